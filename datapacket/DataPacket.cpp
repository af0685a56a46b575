/*
 * Factories set the state, FromBytes moves the bytes into one shared immutable string, and
 * equality compares state and bytes.
 */
#include "datapacket/DataPacket.h"

DataPacket DataPacket::Null() {
  DataPacket packet;
  packet.state_ = State::kNull;
  return packet;
}

DataPacket DataPacket::FromBytes(std::string encoded) {
  DataPacket packet;
  packet.state_ = State::kPacket;
  packet.bytes_ = std::make_shared<const std::string>(std::move(encoded));
  return packet;
}

std::string_view DataPacket::Bytes() const {
  return bytes_ ? std::string_view(*bytes_) : std::string_view();
}

// Null and unassigned packets both have empty bytes, so only the state tells them apart.
bool operator==(const DataPacket& a, const DataPacket& b) {
  return a.state_ == b.state_ && a.Bytes() == b.Bytes();
}
