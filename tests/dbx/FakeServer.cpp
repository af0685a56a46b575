/*
 * Runs a fake server for client tests on a real TCP socket. The constructor binds an ephemeral
 * port and starts one thread. That thread accepts connections one at a time, reads length-prefixed
 * request frames, records each request and passes it to a Script, which answers through a
 * FakePeer. Every counter and the request log sit under mutex_, and changed_ is notified when they
 * change, so tests can wait for requests or closed connections with a ten-second limit. The
 * destructor shuts the sockets down to wake the thread, then joins it.
 */
#include "tests/dbx/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "protocol/Framing.h"

namespace tarnwick::testing {
namespace {

// Loops until size bytes have arrived, because recv may return fewer; it returns false on end of
// stream or on any error other than EINTR.
bool ReadExactly(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::recv(fd, data + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 means the client closed the connection; the frame is incomplete, so the caller
    // stops serving.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Bounds every wait, so a client that never sends fails its test instead of hanging it.
constexpr auto kWaitLimit = std::chrono::seconds(10);

}  // namespace

void FakePeer::Reply(const wire::Response& response) { WriteRaw(wire::EncodeFrame(response)); }

void FakePeer::WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
    // which would end the test process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the client went away; its side reports that
    // send may accept only part of the buffer; the rest is sent on the next pass.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

FakeServer::FakeServer(Script script, const std::string& bind_address)
    : script_(std::move(script)) {
  // Any colon in the address is taken to mean IPv6; otherwise IPv4 is assumed.
  const bool v6 = bind_address.find(':') != std::string::npos;
  listen_fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error(std::strerror(errno));
  // The zeroed structure leaves the port at 0, so the kernel picks a free port; getsockname then
  // reads back which one.
  sockaddr_storage address{};
  socklen_t length = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, bind_address.c_str(), &a->sin6_addr);
    length = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    ::inet_pton(AF_INET, bind_address.c_str(), &a->sin_addr);
    length = sizeof(*a);
  }
  // length is passed in as the structure's size and rewritten by getsockname. The three calls run
  // in order and stop at the first failure, whose errno is kept before close can change it.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string message = std::strerror(errno);
    ::close(listen_fd_);
    throw std::runtime_error("cannot listen on " + bind_address + ": " + message);
  }
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  // The thread starts last, after port_ and the listening socket are set, so Run sees both ready.
  thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock, so Run either sees it after its next accept or is woken by
    // the shutdown below.
    stopping_ = true;
    // Wakes a blocked accept or recv.
    ::shutdown(listen_fd_, SHUT_RDWR);
    // Only the connection being served can be blocked in recv; shutting it down makes ReadExactly
    // return false and Serve end.
    if (active_fd_ >= 0) ::shutdown(active_fd_, SHUT_RDWR);
  }
  // The listening socket is closed only after the join, so Run never calls accept on a closed
  // descriptor.
  thread_.join();
  ::close(listen_fd_);
}

void FakeServer::Run() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // These two errors are transient; any other failure, including the one caused by the
      // destructor's shutdown, ends the thread.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // A connection accepted while the server stops is closed unserved.
      if (stopping_) {
        ::close(fd);
        return;
      }
      // Stored so the destructor can shut down a connection that is blocked in recv.
      active_fd_ = fd;
      ++accepted_;
    }
    Serve(fd);
    {
      std::lock_guard lock(mutex_);
      active_fd_ = -1;
      ++closed_;
    }
    ::close(fd);
    // Wakes WaitForClosedConnections once closed_ has grown.
    changed_.notify_all();
  }
}

void FakeServer::Serve(int fd) {
  FakePeer peer(fd);
  // Serves frames until the script calls Hangup, or until the client closes the connection or
  // sends a short frame.
  while (!peer.hung_up()) {
    wire::FrameHeader header{};
    if (!ReadExactly(fd, reinterpret_cast<char*>(header.data()), header.size())) return;
    // The body's size comes from the header, checked against the default maximum frame size.
    std::string body(wire::DecodeFrameLength(header, wire::kDefaultMaxFrameSize), '\0');
    if (!ReadExactly(fd, body.data(), body.size())) return;
    wire::Request request;
    wire::ParseFrameBody(body, request);
    {
      std::lock_guard lock(mutex_);
      // The request is logged before the script runs, so waiters see it even while a script delays
      // or withholds its answer.
      requests_.push_back(request);
    }
    changed_.notify_all();
    script_(request, peer);
  }
}

std::vector<wire::Request> FakeServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeServer::WaitForRequests(size_t count) {
  std::unique_lock lock(mutex_);
  // With a predicate, wait_for returns the predicate's value at the time limit, so false means the
  // count was not reached.
  return changed_.wait_for(lock, kWaitLimit, [&] { return requests_.size() >= count; });
}

bool FakeServer::WaitForClosedConnections(int count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWaitLimit, [&] { return closed_ >= count; });
}

int FakeServer::accepted_connections() {
  std::lock_guard lock(mutex_);
  return accepted_;
}

wire::ParameterDescription Describe(std::string name, uint32_t ordinal, wire::Kind kind,
                                    wire::Direction direction) {
  wire::ParameterDescription description;
  description.set_name(std::move(name));
  description.set_ordinal(ordinal);
  description.set_kind(kind);
  description.set_direction(direction);
  return description;
}

FakeServer::Script WellBehaved(ScriptedAnswers answers) {
  // The answers are moved into the closure, which the server keeps for every request it handles.
  return [answers = std::move(answers)](const wire::Request& request, FakePeer& peer) {
    wire::Response response;
    switch (request.body_case()) {
      case wire::Request::kConnect:
        // Fixed handles, 42 for the session and 7 for every command, so tests can check that the
        // client sends them back.
        response.mutable_connect()->set_session_handle(42);
        response.mutable_connect()->set_product_name("Fake Server");
        response.mutable_connect()->set_protocol_version(wire::kProtocolVersion);
        break;
      case wire::Request::kPrepare:
        response.mutable_prepare()->set_command_handle(7);
        for (const auto& p : answers.parameters) *response.mutable_prepare()->add_parameters() = p;
        break;
      case wire::Request::kExecute:
        for (const auto& o : answers.outputs) *response.mutable_execute()->add_outputs() = o;
        break;
      case wire::Request::kCloseCommand:
        response.mutable_close_command();
        break;
      case wire::Request::kDisconnect:
        // A disconnect gets no reply: Hangup makes Serve stop after this request, and the
        // connection closes.
        peer.Hangup();
        return;
      default:
        response.mutable_error()->set_code(wire::kErrorProtocol);
        response.mutable_error()->set_message("unexpected request");
    }
    peer.Reply(response);
  };
}

}  // namespace tarnwick::testing
