#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datapacket/Currency.h"
#include "datapacket/DataPacket.h"

// Building and reading the encoded form of a DataPacket (docs/datapacket.md).
// The server builds packets from query rows and reads deltas; TClientDataSet
// reads packets and builds deltas.

// A packet that does not decode, or a value read as the wrong type.
class DataPacketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FieldType : uint8_t {
  kText = 1,
  kInt32 = 2,
  kInt64 = 3,
  kBoolean = 4,
  kFloat = 5,
  kCurrency = 6,
  kDate = 7,      // days since 1970-01-01
  kDateTime = 8,  // milliseconds since 1970-01-01T00:00:00, local time of the server
  kBinary = 9,
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::kText;
  uint32_t size = 0;  // the largest length of a text or binary field; 0 when unbounded
  bool required = false;

  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// The change kind of a delta row. A plain dataset's rows are all kUnchanged.
enum class RowState : uint8_t { kUnchanged = 0, kInserted = 1, kModified = 2, kDeleted = 3 };

// Appends values row by row, field by field, then encodes. Each Append
// must match the type of the field it fills; a mismatch throws
// DataPacketError naming the field.
class PacketBuilder {
 public:
  explicit PacketBuilder(std::vector<FieldDef> fields);
  ~PacketBuilder();
  PacketBuilder(PacketBuilder&&) noexcept;
  PacketBuilder& operator=(PacketBuilder&&) noexcept;

  const std::vector<FieldDef>& Fields() const;

  // Starts a row. For deltas: the row's change kind; a kModified row may be
  // followed by OriginalValues() and one more set of values, the values the
  // row had before the change.
  void BeginRow(RowState state = RowState::kUnchanged);
  void BeginOriginal();  // the following values are the current row's originals

  void AppendNull();
  void AppendText(std::string_view value);
  void AppendInt32(int32_t value);
  void AppendInt64(int64_t value);
  void AppendBoolean(bool value);
  void AppendFloat(double value);
  void AppendCurrency(Currency value);
  void AppendDate(int32_t days_since_epoch);
  void AppendDateTime(int64_t ms_since_epoch);
  void AppendBinary(std::string_view value);

  // Throws DataPacketError when the last row is incomplete.
  DataPacket Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A decoded packet: read-only, column-wise, values read in place.
class PacketReader {
 public:
  // Throws DataPacketError with a message when packet holds no packet or
  // its bytes do not decode; never allocates more than the bytes justify.
  explicit PacketReader(const DataPacket& packet);
  ~PacketReader();
  PacketReader(PacketReader&&) noexcept;
  PacketReader& operator=(PacketReader&&) noexcept;

  const std::vector<FieldDef>& Fields() const;
  size_t RowCount() const;
  // Index of the field named name (ASCII case-insensitive), or -1.
  int FieldIndex(std::string_view name) const;

  RowState State(size_t row) const;
  bool HasOriginal(size_t row) const;

  // Getters throw DataPacketError when the field's type differs. For
  // original values pass original = true (only where HasOriginal(row)).
  bool IsNull(size_t row, size_t field, bool original = false) const;
  std::string_view Text(size_t row, size_t field, bool original = false) const;  // text and binary
  int64_t Integer(size_t row, size_t field, bool original = false) const;  // int32, int64, date, date-time
  bool Boolean(size_t row, size_t field, bool original = false) const;
  double Float(size_t row, size_t field, bool original = false) const;
  Currency CurrencyValue(size_t row, size_t field, bool original = false) const;
  // Any value as display text: ISO dates ("2026-12-15", "2026-12-15 10:30:00"),
  // "True"/"False", exact currency; empty for null.
  std::string DisplayText(size_t row, size_t field, bool original = false) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
