#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The byte stream under one session: a blocking, frame-at-a-time connection
// to the server. Kept this small so that a test can wrap the real one and
// fail at one chosen step (a write that never goes out, a dropped read).
//
// Every failure throws ETransportError with the network layer's message.
// There are no time-outs: Connect waits as long as the operating system's
// own connect attempt, ReadFrame as long as the server takes to answer.
// One thread uses a transport at a time.
class Transport {
 public:
  virtual ~Transport() = default;

  // Resolves host (an IPv4 or IPv6 address or a name) and connects to the
  // first of its addresses that accepts.
  virtual void Connect(const std::string& host, uint16_t port) = 0;
  // Writes one whole encoded frame (header and body).
  virtual void WriteFrame(std::string_view frame) = 0;
  // Reads one frame and returns its body. A header that announces more than
  // max_frame_size bytes is refused before anything is allocated for it.
  virtual std::string ReadFrame(uint32_t max_frame_size) = 0;
  // Releases the connection. Safe to call at any time, and more than once.
  virtual void Close() noexcept = 0;
};

// Makes the transport a connection opens; tests hand in a wrapper.
using TransportFactory = std::function<std::unique_ptr<Transport>()>;

// A TCP connection over the operating system's sockets.
std::unique_ptr<Transport> NewTcpTransport();
