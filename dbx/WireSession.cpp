#include "dbx/WireSession.h"

#include "dbx/Errors.h"
#include "protocol/Framing.h"

namespace wire = tarnwick::wire;

WireSession::WireSession(std::unique_ptr<Transport> transport, uint32_t max_frame_size)
    : transport_(std::move(transport)), max_frame_size_(max_frame_size) {}

WireSession::~WireSession() {
  if (transport_) transport_->Close();
}

void WireSession::RequireUsable() const {
  if (transport_) return;
  throw ETransportError(broken_because_.empty() ? "the connection to the server is closed"
                                                : "the connection to the server is broken (" +
                                                      broken_because_ + "); connect again");
}

std::string WireSession::Encode(const wire::Request& request) const {
  try {
    return wire::EncodeFrame(request, max_frame_size_);
  } catch (const wire::FrameError& e) {
    // Nothing has been sent: the session stays in step.
    throw ETransportError(std::string("the request cannot be sent: ") + e.what());
  }
}

wire::Response WireSession::ReadAnswer() {
  wire::Response response;
  try {
    const std::string body = transport_->ReadFrame(max_frame_size_);
    wire::ParseFrameBody(body, response);
  } catch (const ETransportError& e) {
    Break(e.what());
  } catch (const wire::FrameError& e) {
    Break(std::string("the server's answer is malformed: ") + e.what());
  }
  return response;
}

void WireSession::DropOwedAnswers() {
  while (!owed_.empty()) {
    const wire::Response answer = ReadAnswer();
    // An error answer to a request nobody waits for changes nothing here: a
    // command the server would not release is gone on this side either way.
    if (answer.body_case() != owed_.front() && answer.body_case() != wire::Response::kError) {
      Break("the server's answer does not match the request");
    }
    owed_.pop_front();
  }
}

wire::Response WireSession::Call(const wire::Request& request, wire::Response::BodyCase expected) {
  RequireUsable();
  const std::string frame = Encode(request);
  // By now the owed answers have usually arrived and cost no wait. Reading
  // them before sending, not after, keeps the answer to a close from waking
  // this thread between sending a request and its answer.
  DropOwedAnswers();
  try {
    transport_->WriteFrame(frame);
  } catch (const ETransportError& e) {
    Break(e.what());
  }
  const wire::Response response = ReadAnswer();
  if (response.body_case() == wire::Response::kError) {
    throw TDBXError(response.error().code(), response.error().message());
  }
  if (response.body_case() != expected) {
    Break("the server's answer does not match the request");
  }
  return response;
}

void WireSession::Send(const wire::Request& request, wire::Response::BodyCase expected) {
  RequireUsable();
  const std::string frame = Encode(request);
  if (owed_.size() >= kMaxOwedAnswers) DropOwedAnswers();
  try {
    transport_->WriteFrame(frame);
  } catch (const ETransportError& e) {
    Break(e.what());
  }
  owed_.push_back(expected);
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
  owed_.clear();
}

void WireSession::Break(const std::string& message) {
  transport_->Close();
  transport_.reset();
  owed_.clear();
  broken_because_ = message;
  throw ETransportError(message);
}
