#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarnwick.pb.h"

namespace tarnwick::testing {

// A bare protocol client for server tests: sends frames (or any bytes) and
// reads answers, blocking at most a few seconds on each, so a server that
// fails to answer fails the test instead of hanging it. Throws
// std::runtime_error on a transport failure or a time-out.
class WireTestClient {
 public:
  WireTestClient(const std::string& host, uint16_t port);
  ~WireTestClient();
  WireTestClient(const WireTestClient&) = delete;
  WireTestClient& operator=(const WireTestClient&) = delete;

  void SendRaw(std::string_view bytes);
  void Send(const wire::Request& request);
  wire::Response Receive();
  // Send then Receive.
  wire::Response Call(const wire::Request& request);
  // True when the server has closed the connection (reads end of stream,
  // or a reset) within the time-out, after any pending frame is read.
  bool ClosedByServer();
  // Closes the writing side only, the "hang up" of a client.
  void HangUp();

  // Shorthands for the common requests; each returns the answer.
  wire::Response Connect(const std::string& user, const std::string& password);
  wire::Response Prepare(const std::string& text,
                         const std::string& command_type = "DataSnap.ServerMethod");
  wire::Response Execute(uint32_t command, const wire::ExecuteRequest& inputs = {});
  wire::Response CloseCommand(uint32_t command);
  void Disconnect(uint64_t session_handle);

 private:
  void ReadExactly(char* data, size_t size);
  int fd_ = -1;
};

// "Error code message" or the body's name, for failure messages.
std::string Describe(const wire::Response& response);

}  // namespace tarnwick::testing
