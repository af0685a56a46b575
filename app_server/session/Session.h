#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app_server/methods/MethodCall.h"
#include "app_server/session/SessionBackend.h"
#include "protocol/Limits.h"
#include "tarnwick.pb.h"

namespace tarnwick::server {

struct SessionOptions {
  uint32_t max_commands = wire::kMaxCommandsPerSession;
};

// The protocol logic of one client session, apart from any socket: one
// Request in, at most one Response out. Not thread-safe; the connection
// that owns it hands it one request at a time. The registry and backend
// must outlive it.
class Session {
 public:
  struct Reply {
    std::optional<wire::Response> response;  // absent for a disconnect
    bool end_session = false;                // close once the response is sent
  };

  // peer names the client in the log ("127.0.0.1:51234").
  Session(const Registry& registry, SessionBackend& backend, std::string peer,
          SessionOptions options = {});

  Reply Handle(const wire::Request& request);

  bool Connected() const { return handle_.has_value(); }
  size_t OpenCommands() const { return commands_.size(); }

 private:
  Reply Connect(const wire::ConnectRequest& request);
  wire::Response Prepare(const wire::PrepareRequest& request);
  wire::Response Execute(const wire::ExecuteRequest& request);
  wire::Response CloseCommand(const wire::CloseCommandRequest& request);

  const Registry& registry_;
  SessionBackend& backend_;
  std::string peer_;
  SessionOptions options_;
  std::optional<uint64_t> handle_;
  std::string user_;
  uint32_t next_command_ = 1;
  std::map<uint32_t, const MethodSpec*> commands_;
};

// A Response that carries only an error.
wire::Response ErrorResponse(wire::ErrorCode code, std::string message);

}  // namespace tarnwick::server
