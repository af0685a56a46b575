/*
 * Drives one TCP client through a strict read-handle-write loop. ReadHeader reads the fixed header
 * and decodes the body length, ReadBody fills body_ in bounded steps, HandleFrame parses the
 * request and passes it to the Session, and Send writes the encoded answer before returning to
 * ReadHeader. Every posted or pending handler holds a shared_from_this copy, so the Connection
 * lives while any of them is outstanding; the destructor then removes it from the Server's table.
 * The public entry points post onto the socket's executor, which the Server gives its own strand,
 * so the loop's members are touched by one handler at a time.
 */
#include "app_server/net/Connection.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "app_server/net/Server.h"

namespace tarnwick::server {
namespace {

// A body is read in steps of this size, so a header that announces a large
// frame costs memory only as fast as the peer really sends.
constexpr size_t kReadStep = 64 * 1024;

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, Server& server,
                       std::unique_ptr<Session> session)
    : socket_(std::move(socket)), server_(server), session_(std::move(session)) {}

// This runs once the last handler drops its shared pointer; the Server keeps only weak pointers,
// so this is what erases the entry.
Connection::~Connection() { server_.Forget(this); }

std::string Connection::PeerName(const asio::ip::tcp::socket& socket) {
  std::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  // A socket already reset by the peer has no remote endpoint; the name only appears in log lines,
  // so a placeholder is enough.
  if (ec) return "unknown peer";
  const auto address = endpoint.address();
  std::string name;
  // Brackets keep an IPv6 address's colons apart from the port, as in [::1]:5000.
  if (address.is_v6()) name += '[';
  name += address.to_string();
  if (address.is_v6()) name += ']';
  name += ':';
  name += std::to_string(endpoint.port());
  return name;
}

void Connection::Start() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
}

void Connection::Refuse(wire::Response response) {
  // close_after is set, so the connection ends after this write and never reads a request.
  asio::post(socket_.get_executor(), [self = shared_from_this(), response = std::move(response)] {
    self->Send(response, true);
  });
}

void Connection::Close() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Shutdown(); });
}

void Connection::Shutdown() {
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void Connection::ReadHeader() {
  asio::async_read(
      socket_, asio::buffer(header_), [self = shared_from_this()](std::error_code ec, size_t) {
        // A closed or reset socket, including one closed by Shutdown, ends the loop here without
        // an answer.
        if (ec) return self->Shutdown();
        try {
          self->body_length_ =
              wire::DecodeFrameLength(self->header_, self->server_.options_.max_frame_size);
        } catch (const wire::FrameError& e) {
          // A header announcing more than max_frame_size gets a limit error, and the connection
          // closes before any body byte is read.
          return self->Send(ErrorResponse(wire::kErrorLimit, e.what()), true);
        }
        self->body_.clear();
        self->ReadBody();
      });
}

void Connection::ReadBody() {
  const size_t have = body_.size();
  // This is reached at once for a zero-length body and after the last step otherwise; body_ then
  // holds exactly body_length_ bytes.
  if (have == body_length_) return HandleFrame();
  // A 150 KiB body is read in steps of 64, 64 and 22 KiB, and each resize grows body_ only by what
  // the next read fills.
  const size_t step = std::min<size_t>(kReadStep, body_length_ - have);
  body_.resize(have + step);
  asio::async_read(socket_, asio::buffer(body_.data() + have, step),
                   [self = shared_from_this()](std::error_code ec, size_t) {
                     if (ec) return self->Shutdown();
                     self->ReadBody();
                   });
}

void Connection::HandleFrame() {
  wire::Request request;
  try {
    wire::ParseFrameBody(body_, request);
  } catch (const wire::FrameError& e) {
    return Send(ErrorResponse(wire::kErrorProtocol, e.what()), true);
  }
  // An idle session keeps no large buffer from its last request.
  if (body_.capacity() > kReadStep) {
    // Swapping with an empty string releases the capacity, which clear alone would keep.
    std::string().swap(body_);
  } else {
    body_.clear();
  }
  Session::Reply reply;
  try {
    reply = session_->Handle(request);
  } catch (const std::exception& e) {
    // A throwing session ends the connection after the internal error is sent.
    reply = {ErrorResponse(wire::kErrorInternal, e.what()), true};
  }
  // No response means the client is to get no answer, as for a disconnect; the loop then either
  // closes or waits for the next header.
  if (!reply.response) {
    if (reply.end_session) return Shutdown();
    return ReadHeader();
  }
  Send(*reply.response, reply.end_session);
}

void Connection::Send(const wire::Response& response, bool close_after) {
  try {
    // out_ must stay alive until async_write completes, so the frame is held in a member rather
    // than a local.
    out_ = wire::EncodeFrame(response, server_.options_.max_frame_size);
  } catch (const wire::FrameError& e) {
    // An answer too large for a frame becomes an error the client can read.
    out_ = wire::EncodeFrame(
        ErrorResponse(wire::kErrorLimit, std::string("the answer is too large: ") + e.what()),
        server_.options_.max_frame_size);
  }
  asio::async_write(socket_, asio::buffer(out_),
                    [self = shared_from_this(), close_after](std::error_code ec, size_t) {
                      // Releases the frame's memory before the connection goes idle.
                      std::string().swap(self->out_);
                      if (ec || close_after) return self->Shutdown();
                      self->ReadHeader();
                    });
}

}  // namespace tarnwick::server
