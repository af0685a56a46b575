#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tarnwick.pb.h"

namespace tarnwick::testing {

// The open connection a script answers on.
class FakePeer {
 public:
  explicit FakePeer(int fd) : fd_(fd) {}
  void Reply(const wire::Response& response);
  // Bytes exactly as given: half a frame, a lying header.
  void WriteRaw(std::string_view bytes);
  // Ends the connection after the current request.
  void Hangup() { hung_up_ = true; }
  bool hung_up() const { return hung_up_; }

 private:
  int fd_;
  bool hung_up_ = false;
};

// A scripted server on a real loopback socket: accepts connections one after
// another, reads request frames, records them and lets the script answer.
// Runs on its own thread; the destructor stops and joins it.
class FakeServer {
 public:
  using Script = std::function<void(const wire::Request&, FakePeer&)>;

  // Throws std::runtime_error when bind_address cannot be bound.
  explicit FakeServer(Script script, const std::string& bind_address = "127.0.0.1");
  ~FakeServer();

  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  uint16_t port() const { return port_; }
  // Every request received so far, over all connections.
  std::vector<wire::Request> Requests();
  // Waits up to ten seconds for count requests; false if they did not come.
  bool WaitForRequests(size_t count);
  // Waits up to ten seconds for count connections to have ended.
  bool WaitForClosedConnections(int count);
  int accepted_connections();

 private:
  void Run();
  void Serve(int fd);

  Script script_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<wire::Request> requests_;
  int accepted_ = 0;
  int closed_ = 0;
  int active_fd_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

// Answers like a well-behaved server: accepts every connect with session
// handle 42, describes every command as describe says, answers executes with
// execute_outputs, acknowledges closes.
struct ScriptedAnswers {
  std::vector<wire::ParameterDescription> parameters;
  std::vector<wire::OrdinalValue> outputs;
};
FakeServer::Script WellBehaved(ScriptedAnswers answers = {});

wire::ParameterDescription Describe(std::string name, uint32_t ordinal, wire::Kind kind,
                                    wire::Direction direction);

}  // namespace tarnwick::testing
