/*
 * A blocking TCP client that talks the server's framed protocol for tests, with each send and
 * receive limited to ten seconds. Send encodes a protobuf Request into a frame. Receive reads the
 * fixed-size header, then a body of the length that header gives, and parses it into a Response.
 * Call pairs the two. The request helpers build each Request and go through Call, apart from
 * Disconnect, which only sends.
 */
#include "tests/support/WireTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "protocol/Framing.h"

namespace tarnwick::testing {
namespace {

// Used as both SO_RCVTIMEO and SO_SNDTIMEO; a timed-out send or recv returns -1 and surfaces as
// SocketError, or as false in ClosedByServer.
constexpr int kTimeoutSeconds = 10;

std::runtime_error SocketError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

WireTestClient::WireTestClient(const std::string& host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton takes only a numeric IPv4 address, so a host name is rejected here.
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    throw std::runtime_error("not an IPv4 address: " + host);
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw SocketError("socket");
  timeval timeout{kTimeoutSeconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The error is built before close so its message carries connect's errno, not one that close
    // might set.
    const auto error = SocketError("connect to " + host + ":" + std::to_string(port));
    ::close(fd_);
    throw error;
  }
}

WireTestClient::~WireTestClient() { ::close(fd_); }

void WireTestClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process; the loop resends whatever was only partly sent.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SocketError("send");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void WireTestClient::Send(const wire::Request& request) { SendRaw(wire::EncodeFrame(request)); }

void WireTestClient::ReadExactly(char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd_, data, size, 0);
    // An end of stream in the middle of a frame is an error, not a clean close.
    if (n == 0) throw std::runtime_error("the server closed the connection");
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SocketError("recv");
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

wire::Response WireTestClient::Receive() {
  wire::FrameHeader header{};
  ReadExactly(reinterpret_cast<char*>(header.data()), header.size());
  // The body length is decoded from the header together with the default maximum frame size.
  std::string body(wire::DecodeFrameLength(header, wire::kDefaultMaxFrameSize), '\0');
  ReadExactly(body.data(), body.size());
  wire::Response response;
  wire::ParseFrameBody(body, response);
  return response;
}

wire::Response WireTestClient::Call(const wire::Request& request) {
  Send(request);
  return Receive();
}

// Reads and discards one byte at a time until the stream ends; a time-out or any error other than
// ECONNRESET counts as still open.
bool WireTestClient::ClosedByServer() {
  char byte;
  for (;;) {
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == ECONNRESET;  // a time-out means still open
    }
    // Data still arriving (an answer nobody read): keep draining.
  }
}

// Only sending is shut down, so answers that are already on the way can still be received.
void WireTestClient::HangUp() { ::shutdown(fd_, SHUT_WR); }

wire::Response WireTestClient::Connect(const std::string& user, const std::string& password) {
  wire::Request request;
  wire::ConnectRequest& connect = *request.mutable_connect();
  connect.set_protocol_version(wire::kProtocolVersion);
  auto add = [&](const char* name, const std::string& value) {
    wire::Property& p = *connect.add_properties();
    p.set_name(name);
    p.set_value(value);
  };
  add("DriverName", "DataSnap");
  add("HostName", "127.0.0.1");
  add("User_Name", user);
  add("Password", password);
  return Call(request);
}

wire::Response WireTestClient::Prepare(const std::string& text, const std::string& command_type) {
  wire::Request request;
  request.mutable_prepare()->set_command_type(command_type);
  request.mutable_prepare()->set_text(text);
  return Call(request);
}

wire::Response WireTestClient::Execute(uint32_t command, const wire::ExecuteRequest& inputs) {
  wire::Request request;
  *request.mutable_execute() = inputs;
  // The handle is set after inputs are copied, so it overrides any handle that inputs carried.
  request.mutable_execute()->set_command_handle(command);
  return Call(request);
}

wire::Response WireTestClient::CloseCommand(uint32_t command) {
  wire::Request request;
  request.mutable_close_command()->set_command_handle(command);
  return Call(request);
}

void WireTestClient::Disconnect(uint64_t session_handle) {
  wire::Request request;
  request.mutable_disconnect()->set_session_handle(session_handle);
  // No Receive follows, so the call does not wait for an answer.
  Send(request);
}

std::string Describe(const wire::Response& response) {
  if (response.has_error()) {
    return "error " + std::to_string(response.error().code()) + " " + response.error().message();
  }
  return response.ShortDebugString();
}

}  // namespace tarnwick::testing
