/*
 * Frames protobuf messages with a four-byte big-endian length header. EncodeFrame checks the size
 * against the limit and writes header then body. DecodeFrameLength reads the length back and
 * enforces the limit. ParseFrameBody parses a received body.
 */
#include "protocol/Framing.h"

namespace tarnwick::wire {

std::string EncodeFrame(const google::protobuf::MessageLite& message, uint32_t max_frame_size) {
  const size_t size = message.ByteSizeLong();
  if (size > max_frame_size) {
    throw FrameError("message of " + std::to_string(size) + " bytes exceeds the frame limit of " +
                     std::to_string(max_frame_size) + " bytes");
  }
  // size is at most max_frame_size, a uint32_t, so it fits in the four header bytes.
  std::string frame(kFrameHeaderSize + size, '\0');
  // Most significant byte first: a size of 300 (0x12C) gives the bytes 0x00, 0x00, 0x01, 0x2C.
  frame[0] = static_cast<char>((size >> 24) & 0xFF);
  frame[1] = static_cast<char>((size >> 16) & 0xFF);
  frame[2] = static_cast<char>((size >> 8) & 0xFF);
  frame[3] = static_cast<char>(size & 0xFF);
  if (!message.SerializeToArray(frame.data() + kFrameHeaderSize, static_cast<int>(size))) {
    throw FrameError("message could not be serialized");
  }
  return frame;
}

uint32_t DecodeFrameLength(const FrameHeader& header, uint32_t max_frame_size) {
  const uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                          (uint32_t{header[2]} << 8) | uint32_t{header[3]};
  if (length > max_frame_size) {
    throw FrameError("frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                     std::to_string(max_frame_size) + " bytes");
  }
  return length;
}

void ParseFrameBody(std::string_view body, google::protobuf::MessageLite& message) {
  if (!message.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
    throw FrameError("frame of " + std::to_string(body.size()) + " bytes is not a valid " +
                     message.GetTypeName() + " message");
  }
}

}  // namespace tarnwick::wire
