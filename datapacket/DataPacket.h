#pragma once

#include <memory>
#include <string>
#include <string_view>

// The value through which datasets and deltas cross a server call: either
// unassigned, null, or one encoded packet (docs/datapacket.md). Immutable;
// copies share the encoded bytes, so passing one around costs a reference
// count. Only TClientDataSet and the server look inside.
class DataPacket {
 public:
  DataPacket() = default;  // unassigned
  static DataPacket Null();
  // Wraps encoded bytes without checking them; decoding checks.
  static DataPacket FromBytes(std::string encoded);

  bool IsUnassigned() const { return state_ == State::kUnassigned; }
  bool IsNull() const { return state_ == State::kNull; }
  bool HasPacket() const { return state_ == State::kPacket; }

  // The encoded packet; empty unless HasPacket().
  std::string_view Bytes() const;

  friend bool operator==(const DataPacket& a, const DataPacket& b);

 private:
  enum class State : unsigned char { kUnassigned, kNull, kPacket };
  State state_ = State::kUnassigned;
  std::shared_ptr<const std::string> bytes_;
};
