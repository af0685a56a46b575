#pragma once

#include <cstdint>
#include <deque>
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
// A request whose answer nobody needs (closing a command) can be sent
// without waiting: the session remembers the answer it is owed and, before
// its next request, reads and drops the owed ones. The server answers one
// request at a time, in the order they arrive, so answers are matched to
// requests by order alone.
//
// Shared by the connection (strong reference) and its commands (weak
// reference), so a command outliving its connection finds the session gone
// instead of touching freed memory. One thread uses a session at a time.
class WireSession {
 public:
  // Answers owed at most before Send waits for them; keeps a client that
  // sends many requests in a row without waiting from filling both sides'
  // socket buffers and stalling against a server blocked on its writes.
  static constexpr size_t kMaxOwedAnswers = 64;

  // Takes a transport that is already connected.
  explicit WireSession(std::unique_ptr<Transport> transport,
                       uint32_t max_frame_size = tarnwick::wire::kDefaultMaxFrameSize);
  ~WireSession();

  WireSession(const WireSession&) = delete;
  WireSession& operator=(const WireSession&) = delete;

  // Reads and drops the answers owed to earlier Sends, sends request and
  // returns its answer, whose body must be expected. Throws TDBXError
  // for an error answer to request (code and message as the server sent
  // them), ETransportError when the session is or becomes broken.
  tarnwick::wire::Response Call(const tarnwick::wire::Request& request,
                                tarnwick::wire::Response::BodyCase expected);

  // Sends request without waiting for its answer, which will be read and
  // dropped by a later Call; that answer must be expected or an error, which
  // is dropped too. Waits only when kMaxOwedAnswers are already owed.
  // Throws ETransportError when the session is or becomes broken.
  void Send(const tarnwick::wire::Request& request, tarnwick::wire::Response::BodyCase expected);

  // Sends the disconnect request (which has no answer) when the session is
  // still usable, ignoring a failure to send it, then releases the
  // transport; owed answers are never read. Safe to call more than once.
  void Disconnect(uint64_t session_handle) noexcept;

  bool Usable() const { return transport_ != nullptr; }
  // Answers sent for but not read yet.
  size_t OwedAnswers() const { return owed_.size(); }

 private:
  // Throws ETransportError when the session is broken or closed.
  void RequireUsable() const;
  // Encodes request; nothing is sent when it cannot be encoded.
  std::string Encode(const tarnwick::wire::Request& request) const;
  // Reads one answer; breaks the session on a transport or framing fault.
  tarnwick::wire::Response ReadAnswer();
  // Reads and drops every owed answer.
  void DropOwedAnswers();
  [[noreturn]] void Break(const std::string& message);

  std::unique_ptr<Transport> transport_;  // null once broken or disconnected
  std::string broken_because_;
  uint32_t max_frame_size_;
  // What each owed answer should be, oldest first.
  std::deque<tarnwick::wire::Response::BodyCase> owed_;
};
