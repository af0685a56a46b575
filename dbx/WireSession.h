#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbx/Transport.h"
#include "protocol/Limits.h"
#include "tarnwick.pb.h"

// One session with the server over one transport: sends a request, waits for
// its one answer. An error answer leaves the session in step and usable; a
// transport failure or an answer that breaks the protocol marks the session
// broken and releases the transport, since the stream can no longer be
// trusted.
//
// Shared by the connection (strong reference) and its commands (weak
// reference), so a command outliving its connection finds the session gone
// instead of touching freed memory. One thread uses a session at a time.
class WireSession {
 public:
  // Takes a transport that is already connected.
  explicit WireSession(std::unique_ptr<Transport> transport,
                       uint32_t max_frame_size = tarnwick::wire::kDefaultMaxFrameSize);
  ~WireSession();

  WireSession(const WireSession&) = delete;
  WireSession& operator=(const WireSession&) = delete;

  // Sends request and returns the answer, whose body must be expected.
  // Throws TDBXError for an error answer (code and message as the server
  // sent them), ETransportError when the session is or becomes broken.
  tarnwick::wire::Response Call(const tarnwick::wire::Request& request,
                                tarnwick::wire::Response::BodyCase expected);

  // Sends the disconnect request (which has no answer) when the session is
  // still usable, ignoring a failure to send it, then releases the
  // transport. Safe to call more than once.
  void Disconnect(uint64_t session_handle) noexcept;

  bool Usable() const { return transport_ != nullptr; }

 private:
  [[noreturn]] void Break(const std::string& message);

  std::unique_ptr<Transport> transport_;  // null once broken or disconnected
  std::string broken_because_;
  uint32_t max_frame_size_;
};
