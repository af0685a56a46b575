#pragma once

#include <stdexcept>
#include <string>

// The common error type of the connection layer: every failure it reports
// carries a message a person can act on. The console's handlers catch this.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that should have been a number, or a value read as the wrong kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An operation that the object's state does not allow (no connection, a
// command not prepared, an ordinal out of range).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// An error answer of the server: its code and its message, unchanged.
class TDBXError : public Exception {
 public:
  TDBXError(int error_code, const std::string& message) : Exception(message), error_code_(error_code) {}
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};

// The network failed (host not found, refused, reset, closed mid-answer) or
// the peer broke the protocol. The message is the network layer's.
class ETransportError : public Exception {
 public:
  using Exception::Exception;
};
