#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datapacket/Packet.h"

// A bounds-checked walk over protobuf wire bytes that hands out views into
// them instead of copies. Every read that would pass the end throws
// DataPacketError naming `what`, the part being read.
class WireReader {
 public:
  enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

  WireReader(std::string_view bytes, std::string_view what) : rest_(bytes), what_(what) {}

  bool AtEnd() const { return rest_.empty(); }

  // Reads a tag; sets field number and wire type.
  void Tag(uint32_t& field, uint32_t& wire_type) {
    const uint64_t tag = Varint();
    field = static_cast<uint32_t>(tag >> 3);
    wire_type = static_cast<uint32_t>(tag & 7);
    if (field == 0 || tag >> 32 != 0) Fail("invalid field tag");
  }

  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (rest_.empty()) Fail("truncated number");
      const auto byte = static_cast<unsigned char>(rest_.front());
      rest_.remove_prefix(1);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    Fail("number longer than ten bytes");
  }

  // The encoded bytes of one varint, for packed-array readers.
  std::string_view RawVarint() {
    const std::string_view start = rest_;
    Varint();
    return start.substr(0, start.size() - rest_.size());
  }

  uint32_t Varint32() {
    const uint64_t value = Varint();
    if (value > UINT32_MAX) Fail("number does not fit in 32 bits");
    return static_cast<uint32_t>(value);
  }

  std::string_view Bytes(size_t size) {
    if (size > rest_.size())
      Fail("truncated: needs " + std::to_string(size) + " bytes, " + std::to_string(rest_.size()) +
           " left");
    std::string_view out = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return out;
  }

  std::string_view LengthDelimited() { return Bytes(Varint()); }

  // Skips a field this decoder does not know, so newer writers can add some.
  void Skip(uint32_t wire_type) {
    switch (wire_type) {
      case kVarint:
        Varint();
        return;
      case kFixed64:
        Bytes(8);
        return;
      case kLengthDelimited:
        LengthDelimited();
        return;
      case kFixed32:
        Bytes(4);
        return;
      default:
        Fail("unsupported wire type " + std::to_string(wire_type));
    }
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw DataPacketError("data packet does not decode: " + std::string(what_) + ": " + why);
  }

 private:
  std::string_view rest_;
  std::string_view what_;
};
