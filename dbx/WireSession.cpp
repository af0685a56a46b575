#include "dbx/WireSession.h"

#include "dbx/Errors.h"
#include "protocol/Framing.h"

namespace wire = tarnwick::wire;

WireSession::WireSession(std::unique_ptr<Transport> transport, uint32_t max_frame_size)
    : transport_(std::move(transport)), max_frame_size_(max_frame_size) {}

WireSession::~WireSession() {
  if (transport_) transport_->Close();
}

wire::Response WireSession::Call(const wire::Request& request, wire::Response::BodyCase expected) {
  if (!transport_) {
    throw ETransportError(broken_because_.empty() ? "the connection to the server is closed"
                                                  : "the connection to the server is broken (" +
                                                        broken_because_ + "); connect again");
  }
  std::string frame;
  try {
    frame = wire::EncodeFrame(request, max_frame_size_);
  } catch (const wire::FrameError& e) {
    // Nothing has been sent: the session stays in step.
    throw ETransportError(std::string("the request cannot be sent: ") + e.what());
  }
  wire::Response response;
  try {
    transport_->WriteFrame(frame);
    const std::string body = transport_->ReadFrame(max_frame_size_);
    wire::ParseFrameBody(body, response);
  } catch (const ETransportError& e) {
    Break(e.what());
  } catch (const wire::FrameError& e) {
    Break(std::string("the server's answer is malformed: ") + e.what());
  }
  if (response.body_case() == wire::Response::kError) {
    throw TDBXError(response.error().code(), response.error().message());
  }
  if (response.body_case() != expected) {
    Break("the server's answer does not match the request");
  }
  return response;
}

void WireSession::Disconnect(uint64_t session_handle) noexcept {
  if (!transport_) return;
  try {
    wire::Request request;
    request.mutable_disconnect()->set_session_handle(session_handle);
    transport_->WriteFrame(wire::EncodeFrame(request, max_frame_size_));
  } catch (...) {
    // The session ends either way; the server drops it when the socket closes.
  }
  transport_->Close();
  transport_.reset();
}

void WireSession::Break(const std::string& message) {
  transport_->Close();
  transport_.reset();
  broken_because_ = message;
  throw ETransportError(message);
}
