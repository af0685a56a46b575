#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick::wire {

inline constexpr uint32_t kProtocolVersion = 1;
inline constexpr std::string_view kProductName = "Tarnwick Application Server";
inline constexpr std::string_view kServerMethodCommandType = "DataSnap.ServerMethod";

inline constexpr uint32_t kFrameHeaderSize = 4;
// Largest frame either end accepts unless configured otherwise. A GetAll of
// a few hundred thousand clients fits; anything larger is refused before a
// byte of its body is allocated.
inline constexpr uint32_t kDefaultMaxFrameSize = 256u * 1024u * 1024u;
// Prepared commands one session may hold open at once.
inline constexpr uint32_t kMaxCommandsPerSession = 1024;

// Error codes carried in wire Error messages.
enum ErrorCode : int32_t {
  kErrorProtocol = 1,        // malformed or unexpected message
  kErrorAuthentication = 2,  // connect refused
  kErrorNotConnected = 3,    // a request before a successful connect
  kErrorUnknownMethod = 4,
  kErrorUnknownCommand = 5,
  kErrorBadParameter = 6,
  kErrorMethodFailed = 7,    // the method's own failure; message says why
  kErrorNotImplemented = 8,
  kErrorLimit = 9,
  kErrorInternal = 10,
};

}  // namespace tarnwick::wire
