#pragma once

#include <google/protobuf/message_lite.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocol/Limits.h"

namespace tarnwick::wire {

// A frame that breaks the rules: over the size limit, or a body that does
// not parse as the expected message.
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FrameHeader = std::array<unsigned char, kFrameHeaderSize>;

// Header and body of one frame, ready to write. Throws FrameError when the
// message is larger than max_frame_size.
std::string EncodeFrame(const google::protobuf::MessageLite& message,
                        uint32_t max_frame_size = kDefaultMaxFrameSize);

// The body length that a header announces. Throws FrameError when it exceeds
// max_frame_size, so the caller never allocates for it.
uint32_t DecodeFrameLength(const FrameHeader& header, uint32_t max_frame_size);

// Parses a frame body into message; throws FrameError when it does not parse.
void ParseFrameBody(std::string_view body, google::protobuf::MessageLite& message);

}  // namespace tarnwick::wire
