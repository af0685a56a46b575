#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datapacket/Packet.h"

// Facts about the encoded form shared by the builder, the reader and the
// client dataset. Not part of the public API.

inline constexpr uint32_t kPacketFormatVersion = 1;

// How a field's values are held once decoded.
enum class ValueStorage : uint8_t { kInt32, kInt64, kFloat, kText };

// The type's name for messages, or empty for a value outside FieldType.
constexpr std::string_view FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::kText:
      return "Text";
    case FieldType::kInt32:
      return "Int32";
    case FieldType::kInt64:
      return "Int64";
    case FieldType::kBoolean:
      return "Boolean";
    case FieldType::kFloat:
      return "Float";
    case FieldType::kCurrency:
      return "Currency";
    case FieldType::kDate:
      return "Date";
    case FieldType::kDateTime:
      return "DateTime";
    case FieldType::kBinary:
      return "Binary";
  }
  return {};
}

constexpr ValueStorage StorageOfType(FieldType type) {
  switch (type) {
    case FieldType::kInt32:
    case FieldType::kBoolean:
    case FieldType::kDate:
      return ValueStorage::kInt32;
    case FieldType::kInt64:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
      return ValueStorage::kInt64;
    case FieldType::kFloat:
      return ValueStorage::kFloat;
    case FieldType::kText:
    case FieldType::kBinary:
      break;
  }
  return ValueStorage::kText;
}

// Shortest text that reads back as the same double: "0.1", "1e+300".
std::string FormatFloat(double value);

// Display text of a value held as an integer: Int32, Int64, Boolean,
// Currency (raw), Date and DateTime.
std::string IntegerDisplayText(FieldType type, int64_t value);
