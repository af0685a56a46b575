/*
 * Tests the length-prefixed framing of protocol messages. EncodeFrame writes a
 * kFrameHeaderSize-byte big-endian length followed by the serialized message. DecodeFrameLength
 * checks that length against a maximum using the header alone, and ParseFrameBody turns the body
 * back into a message. All three report limit and parse problems by throwing FrameError.
 */
#include "protocol/Framing.h"

#include <gtest/gtest.h>

#include "tarnwick.pb.h"

namespace tarnwick::wire {
namespace {

// Copies the first kFrameHeaderSize bytes into a header; the frame must be at least that long.
FrameHeader HeaderOf(std::string_view frame) {
  FrameHeader header{};
  std::copy_n(frame.begin(), kFrameHeaderSize, header.begin());
  return header;
}

// The header length must equal the body size exactly. A short message leaves the most significant
// byte zero, and under big-endian order that byte comes first.
TEST(Framing, RoundTripsAMessageWithABigEndianLength) {
  Request request;
  request.mutable_prepare()->set_text("TClientRule.GetAll");
  const std::string frame = EncodeFrame(request);
  const uint32_t length = DecodeFrameLength(HeaderOf(frame), kDefaultMaxFrameSize);
  ASSERT_EQ(length, frame.size() - kFrameHeaderSize);
  EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0u);

  Request parsed;
  ParseFrameBody(std::string_view(frame).substr(kFrameHeaderSize), parsed);
  EXPECT_EQ(parsed.prepare().text(), "TClientRule.GetAll");
}

// The limit is inclusive: a length equal to the maximum is accepted, and one more is refused
// before any body is read.
TEST(Framing, RefusesALengthOverTheLimitBeforeReadingTheBody) {
  const FrameHeader huge{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_THROW(DecodeFrameLength(huge, kDefaultMaxFrameSize), FrameError);
  const FrameHeader just_over{0, 0, 1, 1};  // 257
  EXPECT_THROW(DecodeFrameLength(just_over, 256), FrameError);
  const FrameHeader at_limit{0, 0, 1, 0};  // 256
  EXPECT_EQ(DecodeFrameLength(at_limit, 256), 256u);
}

// Bytes that do not parse as a Request raise FrameError rather than yielding a partial message.
TEST(Framing, ABodyThatDoesNotParseIsAnError) {
  Request parsed;
  EXPECT_THROW(ParseFrameBody("\xFF\xFF\xFF\xFF\xFF", parsed), FrameError);
  EXPECT_THROW(ParseFrameBody("\x0A\x10", parsed), FrameError);  // field 1 claims 16 bytes, has 0
}

// The second argument is the maximum size; a 300-byte text cannot fit under 100, so encoding
// throws instead of producing an oversized frame.
TEST(Framing, EncodingRefusesAMessageOverTheLimit) {
  Request request;
  request.mutable_prepare()->set_text(std::string(300, 'x'));
  EXPECT_THROW(EncodeFrame(request, 100), FrameError);
}

}  // namespace
}  // namespace tarnwick::wire
