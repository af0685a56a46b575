/*
 * Implements the TCP transport over POSIX sockets. Connect resolves the host, tries each address
 * in turn and keeps the first socket that connects. WriteFrame sends a whole encoded frame.
 * ReadFrame reads the fixed-size header, checks the announced length against the limit, and then
 * reads exactly that many body bytes. The Socket wrapper owns the descriptor, so replacing or
 * destroying it closes the previous one. Send, recv and poll are retried when a signal interrupts
 * them.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "dbx/Errors.h"
#include "dbx/Transport.h"
#include "protocol/Framing.h"

namespace {

// Thread-safe, unlike strerror.
std::string ErrnoText(int error) { return std::system_category().message(error); }

// Owns one socket descriptor.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Socket() { Reset(); }

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes any descriptor already held before taking fd; the default of -1 leaves the wrapper
  // empty.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Connects fd to address; returns 0 or the errno of the failure. A connect
// interrupted by a signal goes on in the background, so wait for its end.
int ConnectOne(int fd, const sockaddr* address, socklen_t length) {
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINTR && errno != EINPROGRESS) return errno;
  // A timeout of -1 waits with no limit until the socket becomes writable, which ends the connect
  // attempt whether it succeeded or failed; SO_ERROR then gives the outcome, 0 for success.
  pollfd waiting{fd, POLLOUT, 0};
  while (::poll(&waiting, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  int error = 0;
  socklen_t size = sizeof(error);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

class TcpTransport final : public Transport {
 public:
  void Connect(const std::string& host, uint16_t port) override {
    // If resolution fails or no address accepts, the transport is left closed.
    Close();
    const std::string where = " (" + host + ", port " + std::to_string(port) + ")";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the decimal port, so no service-name lookup is done.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
      const std::string message =
          resolved == EAI_SYSTEM ? ErrnoText(errno) : std::string(::gai_strerror(resolved));
      throw ETransportError(message + where);
    }
    // Frees the address list on every exit, the throw included.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    // Kept only when the loop tries no address at all.
    int last_error = EADDRNOTAVAIL;
    for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
      // SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
      Socket candidate(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
      if (!candidate.valid()) {
        last_error = errno;
        continue;
      }
      // A failed candidate is closed by its destructor at the end of the iteration, and only the
      // latest error is kept: an IPv6 address that is refused followed by an IPv4 address that is
      // unreachable reports the unreachable error.
      last_error = ConnectOne(candidate.fd(), a->ai_addr, a->ai_addrlen);
      if (last_error == 0) {
        // Requests are small and each waits for its answer: send at once.
        const int on = 1;
        ::setsockopt(candidate.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        socket_ = std::move(candidate);
        return;
      }
    }
    throw ETransportError(ErrnoText(last_error) + where);
  }

  void WriteFrame(std::string_view frame) override {
    RequireOpen();
    while (!frame.empty()) {
      // MSG_NOSIGNAL: a peer that has gone away is an error, not SIGPIPE.
      const ssize_t sent = ::send(socket_.fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        throw ETransportError(ErrnoText(errno));
      }
      // send may write only part: for a 10-byte frame with 6 sent, the next pass sends the
      // remaining 4.
      frame.remove_prefix(static_cast<size_t>(sent));
    }
  }

  std::string ReadFrame(uint32_t max_frame_size) override {
    RequireOpen();
    tarnwick::wire::FrameHeader header{};
    // false: a close before any header byte arrives is reported as a plain close between answers.
    ReadExactly(reinterpret_cast<char*>(header.data()), header.size(), false);
    uint32_t length = 0;
    try {
      length = tarnwick::wire::DecodeFrameLength(header, max_frame_size);
    } catch (const tarnwick::wire::FrameError& e) {
      throw ETransportError(std::string("the server sent a frame that is too large: ") + e.what());
    }
    // The length has already passed the limit check, so this allocation is bounded; a length of 0
    // gives an empty body, and ReadExactly returns at once.
    std::string body(length, '\0');
    ReadExactly(body.data(), body.size(), true);
    return body;
  }

  void Close() noexcept override { socket_.Reset(); }

 private:
  void RequireOpen() const {
    if (!socket_.valid()) throw ETransportError("not connected to the server");
  }

  void ReadExactly(char* data, size_t size, bool inside_frame) {
    size_t done = 0;
    while (done < size) {
      const ssize_t got = ::recv(socket_.fd(), data + done, size - done, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw ETransportError(ErrnoText(errno));
      }
      if (got == 0) {
        // done > 0 means part of the header had arrived, so that close also happens in the middle
        // of an answer.
        throw ETransportError(inside_frame || done > 0
                                  ? "the server closed the connection in the middle of an answer"
                                  : "the server closed the connection");
      }
      done += static_cast<size_t>(got);
    }
  }

  Socket socket_;
};

}  // namespace

std::unique_ptr<Transport> NewTcpTransport() { return std::make_unique<TcpTransport>(); }
