/*
 * Carries one client through its protocol states: Handle lets only connect and disconnect through
 * before a login succeeds, then routes prepare, execute and close-command requests. Connect
 * authenticates through the backend and issues a random nonzero session handle. Prepare looks the
 * method up in the registry and stores its spec under a new command handle. Execute checks and
 * converts the inputs by ordinal, runs the registered handler inside the backend's database call,
 * and answers with the outputs and the result; CloseCommand drops a handle. Each Reply says
 * whether the connection ends after the answer.
 */
#include "app_server/session/Session.h"

#include <strings.h>

#include <random>
#include <utility>
#include <vector>

#include "app_server/ServerLog.h"
#include "app_server/session/WireValues.h"

namespace tarnwick::server {
namespace {

// One message for an unknown user and a wrong password alike, so a caller
// cannot learn which user names exist.
constexpr std::string_view kLoginRefused = "login refused: unknown user or wrong password";

// kInOut counts as both, so an in-out parameter must be sent and is also answered.
bool IsInput(ParamDirection d) { return d == ParamDirection::kIn || d == ParamDirection::kInOut; }
bool IsOutput(ParamDirection d) { return d == ParamDirection::kOut || d == ParamDirection::kInOut; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strncasecmp never reads past the shorter name; user_name thus
  // also matches User_Name.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Property(const wire::ConnectRequest& request, std::string_view name) {
  for (const wire::Property& p : request.properties()) {
    if (EqualsIgnoreCase(p.name(), name)) return p.value();
  }
  // A missing property reads as empty and goes to Authenticate as it is.
  return {};
}

uint64_t NewSessionHandle() {
  thread_local std::random_device device;
  uint64_t handle = 0;
  while (handle == 0) handle = (uint64_t{device()} << 32) | device();
  return handle;
}

wire::Response Fail(wire::ErrorCode code, std::string message) {
  return ErrorResponse(code, std::move(message));
}

}  // namespace

wire::Response ErrorResponse(wire::ErrorCode code, std::string message) {
  wire::Response response;
  response.mutable_error()->set_code(code);
  response.mutable_error()->set_message(std::move(message));
  return response;
}

Session::Session(const Registry& registry, SessionBackend& backend, std::string peer,
                 SessionOptions options)
    : registry_(registry), backend_(backend), peer_(std::move(peer)), options_(options) {}

Session::Reply Session::Handle(const wire::Request& request) {
  switch (request.body_case()) {
    case wire::Request::kConnect:
      return Connect(request.connect());
    case wire::Request::kDisconnect:
      // The client ignores any answer, and a wrong handle changes nothing:
      // the connection is the session.
      if (handle_) LogLine("disconnect user=" + Printable(user_) + " peer=" + peer_);
      return {std::nullopt, true};
    case wire::Request::BODY_NOT_SET:
      // An empty request is a protocol fault and ends the connection, unlike the not-connected
      // error below, which leaves it open.
      return {Fail(wire::kErrorProtocol, "the request carries no message"), true};
    default:
      break;
  }
  if (!handle_) {
    // The connection is not closed, so a client that skipped connect can still connect on it.
    return {Fail(wire::kErrorNotConnected, "not connected: send a connect request first"), false};
  }
  switch (request.body_case()) {
    case wire::Request::kPrepare:
      return {Prepare(request.prepare()), false};
    case wire::Request::kExecute:
      return {Execute(request.execute()), false};
    case wire::Request::kCloseCommand:
      return {CloseCommand(request.close_command()), false};
    default:
      // Any body that neither switch handles, such as a kind this server does not know, ends the
      // connection.
      return {Fail(wire::kErrorProtocol, "unexpected request"), true};
  }
}

Session::Reply Session::Connect(const wire::ConnectRequest& request) {
  // A second connect is refused, but the session keeps its login and connection.
  if (handle_) return {Fail(wire::kErrorProtocol, "this session is already connected"), false};
  // Version 0 means the client named no version, and it is accepted like the current one.
  if (request.protocol_version() != 0 && request.protocol_version() != wire::kProtocolVersion) {
    return {Fail(wire::kErrorProtocol, "protocol version " +
                                           std::to_string(request.protocol_version()) +
                                           " is not supported; this server speaks version " +
                                           std::to_string(wire::kProtocolVersion)),
            true};
  }
  const std::string user = Property(request, "User_Name");
  const std::string password = Property(request, "Password");
  bool accepted = false;
  try {
    accepted = backend_.Authenticate(user, password);
  } catch (const std::exception& e) {
    LogLine("connect user=" + Printable(user) + " peer=" + peer_ +
            " failed: " + Printable(e.what()));
    // A backend failure ends the connection, so the client retries on a fresh one.
    return {Fail(wire::kErrorInternal, std::string("the login could not be checked: ") + e.what()),
            true};
  }
  LogLine("connect user=" + Printable(user) + " peer=" + peer_ +
          (accepted ? " accepted" : " refused"));
  // A refused login ends the connection, so each guess costs a new one.
  if (!accepted) return {Fail(wire::kErrorAuthentication, std::string(kLoginRefused)), true};

  // The handle and user are set only after acceptance, so until this point every other request is
  // refused as not connected.
  handle_ = NewSessionHandle();
  user_ = user;
  wire::Response response;
  wire::ConnectResponse& connect = *response.mutable_connect();
  connect.set_session_handle(*handle_);
  connect.set_product_name(std::string(wire::kProductName));
  connect.set_protocol_version(wire::kProtocolVersion);
  return {std::move(response), false};
}

wire::Response Session::Prepare(const wire::PrepareRequest& request) {
  if (request.command_type() != wire::kServerMethodCommandType) {
    return Fail(wire::kErrorProtocol, "command type \"" + Printable(request.command_type()) +
                                          "\" is not supported; use \"" +
                                          std::string(wire::kServerMethodCommandType) + "\"");
  }
  const std::string prefix = std::string(kServerClassName) + ".";
  const std::string& text = request.text();
  // The text must be the server class name, a dot and the method name; anything else, including a
  // bare method name, leaves spec null.
  const MethodSpec* spec = text.starts_with(prefix)
                               ? registry_.FindSpec(std::string_view(text).substr(prefix.size()))
                               : nullptr;
  if (spec == nullptr) {
    return Fail(wire::kErrorUnknownMethod,
                "unknown server method \"" + Printable(text) + "\": expected " + prefix +
                    "<Method> naming a method of " + std::string(kServerClassName));
  }
  // Checked after the method is known, so an unknown name reports that error rather than the
  // limit.
  if (commands_.size() >= options_.max_commands) {
    return Fail(wire::kErrorLimit, "this session already holds " +
                                       std::to_string(options_.max_commands) +
                                       " prepared commands; close one before preparing more");
  }
  // Handles count up and are never reused within a session.
  const uint32_t handle = next_command_++;
  commands_.emplace(handle, spec);

  wire::Response response;
  wire::PrepareResponse& prepare = *response.mutable_prepare();
  prepare.set_command_handle(handle);
  for (size_t i = 0; i < spec->params.size(); ++i) {
    wire::ParameterDescription& d = *prepare.add_parameters();
    d.set_name(std::string(spec->params[i].name));
    d.set_ordinal(static_cast<uint32_t>(i));
    d.set_kind(ToWireKind(spec->params[i].kind));
    d.set_direction(ToWireDirection(spec->params[i].direction));
  }
  // The result is listed after the parameters with direction RETURN, at the ordinal ResultOrdinal
  // gives.
  if (spec->result) {
    wire::ParameterDescription& d = *prepare.add_parameters();
    d.set_name("ReturnParameter");
    d.set_ordinal(static_cast<uint32_t>(spec->ResultOrdinal()));
    d.set_kind(ToWireKind(*spec->result));
    d.set_direction(wire::DIRECTION_RETURN);
  }
  return response;
}

wire::Response Session::Execute(const wire::ExecuteRequest& request) {
  auto command = commands_.find(request.command_handle());
  if (command == commands_.end()) {
    return Fail(wire::kErrorUnknownCommand, "command " + std::to_string(request.command_handle()) +
                                                " is not prepared in this session");
  }
  const MethodSpec& spec = *command->second;
  const std::string method = spec.CommandText();
  try {
    // One slot per parameter plus one for the result at index params.size(); a method with 3
    // parameters and a result has 4 slots, with the result at 3.
    std::vector<ParamValue> values(spec.params.size() + (spec.result ? 1 : 0));
    std::vector<bool> sent(spec.params.size(), false);
    for (const wire::OrdinalValue& input : request.inputs()) {
      const uint32_t ordinal = input.ordinal();
      // The bound is checked before sent is indexed; this refuses an ordinal naming a pure output,
      // and the result ordinal, which equals params.size().
      if (ordinal >= spec.params.size() || !IsInput(spec.params[ordinal].direction)) {
        throw BadParameterError("ordinal " + std::to_string(ordinal) + " is not an input of " +
                                method);
      }
      if (sent[ordinal]) {
        throw BadParameterError("parameter " + std::string(spec.params[ordinal].name) + " of " +
                                method + " is sent twice");
      }
      sent[ordinal] = true;
      // Pure outputs keep std::monostate until the handler sets them, and the check after the call
      // refuses any that are still unset.
      values[ordinal] = FromWire(input.value(), spec.params[ordinal], spec);
    }
    for (size_t i = 0; i < spec.params.size(); ++i) {
      if (IsInput(spec.params[i].direction) && !sent[i]) {
        throw BadParameterError("parameter " + std::string(spec.params[i].name) + " (ordinal " +
                                std::to_string(i) + ") of " + method + " was not sent");
      }
    }

    // A spec can exist without a handler, which is reported without running anything.
    const Handler* handler = registry_.Find(spec.name);
    if (handler == nullptr) {
      return Fail(wire::kErrorNotImplemented, method + " is not implemented by this server");
    }
    // The MethodCall lives only inside the backend's database callback, and values is taken back
    // from it before the callback returns.
    backend_.WithDatabase([&](Database& db) {
      MethodCall call(spec, std::move(values), db);
      (*handler)(call);
      values = call.Values();
    });

    wire::Response response;
    wire::ExecuteResponse& execute = *response.mutable_execute();
    for (size_t i = 0; i < values.size(); ++i) {
      const bool is_result = i == spec.params.size();
      // Pure inputs are not echoed back; outputs, in-outs and the result are, each under its own
      // ordinal.
      if (!is_result && !IsOutput(spec.params[i].direction)) continue;
      if (std::holds_alternative<std::monostate>(values[i])) {
        // Never answer with an invented value for an output left unset.
        throw std::logic_error(
            method + " gave no value for " +
            (is_result ? std::string("its result") : std::string(spec.params[i].name)));
      }
      wire::OrdinalValue& out = *execute.add_outputs();
      out.set_ordinal(static_cast<uint32_t>(i));
      *out.mutable_value() = ToWire(values[i]);
    }
    return response;
  } catch (const MethodError& e) {
    return Fail(wire::kErrorMethodFailed, e.what());
  } catch (const BadParameterError& e) {
    return Fail(wire::kErrorBadParameter, e.what());
  } catch (const std::exception& e) {
    // Only unexpected exceptions are logged, with user and peer; method and parameter errors go
    // back to the client alone.
    LogLine("internal error in " + method + " user=" + Printable(user_) + " peer=" + peer_ + ": " +
            Printable(e.what()));
    return Fail(wire::kErrorInternal, method + " failed inside the server: " + e.what());
  } catch (...) {
    LogLine("internal error in " + method + ": an exception of unknown type");
    return Fail(wire::kErrorInternal, method + " failed inside the server");
  }
}

wire::Response Session::CloseCommand(const wire::CloseCommandRequest& request) {
  // erase returns the count removed, so 0 means the handle was never prepared or is already
  // closed.
  if (commands_.erase(request.command_handle()) == 0) {
    return Fail(wire::kErrorUnknownCommand, "command " + std::to_string(request.command_handle()) +
                                                " is not prepared in this session");
  }
  wire::Response response;
  // An empty close_command body is the acknowledgement.
  response.mutable_close_command();
  return response;
}

}  // namespace tarnwick::server
