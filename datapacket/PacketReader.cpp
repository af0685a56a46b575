/*
 * Turns a DataPacket's bytes into a PacketReader that serves typed values by row and field. Decode
 * reads the top-level fields as views, checks the format version, row count, row states and the
 * list of rows with originals, then parses each field's column with ReadRawColumn and converts it
 * with DecodeColumn, which counts every list before allocating and rejects counts that differ from
 * the rows. Every getter passes through Locate, which range-checks and maps a row to its slot
 * among the originals, and most also through Typed, which checks the field's type. The reader
 * keeps its own copy of the DataPacket, whose shared bytes back every text view it returns.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "datapacket/Calendar.h"
#include "datapacket/Packet.h"
#include "datapacket/PacketFormat.h"
#include "datapacket/WireReader.h"

// Decodes by walking the wire bytes directly rather than through the
// generated message classes: texts stay views into the packet's shared
// bytes, and every count is checked against the bytes present before
// anything is allocated for it. Field numbers follow datapacket.proto.

namespace {

// Field numbers of datapacket.proto.
enum PacketField : uint32_t {
  // Decode fails a number from this range that arrives with an unexpected wire type and skips any
  // number outside it.
  kFormatVersion = 1,
  kFields = 2,
  kRowCount = 3,
  kColumns = 4,
  kRowStates = 5,
  kOriginalRows = 6,
  kOriginals = 7,
};
enum FieldDefField : uint32_t { kName = 1, kType = 2, kSize = 3, kRequired = 4 };
enum ColumnField : uint32_t {
  kNullBitmap = 1,
  kInts = 2,
  kFloats = 3,
  kTextData = 4,
  kTextLengths = 5
};

// A repeated scalar as it sits in the bytes: packed chunks, or single
// unpacked values, each of which reads as a chunk of one.
using Chunks = std::vector<std::string_view>;

// Views into one column message before any checking; repeated number fields may arrive in several
// chunks.
struct RawColumn {
  std::string_view null_bitmap;
  Chunks ints;
  Chunks floats;
  std::string_view text_data;
  Chunks text_lengths;
};

// RawVarint yields the bytes of one varint, so a single value and a packed run are stored alike
// and parsed later by ForEachVarint.
void AddVarints(WireReader& in, uint32_t wire_type, Chunks& chunks) {
  if (wire_type == WireReader::kLengthDelimited) {
    chunks.push_back(in.LengthDelimited());
  } else if (wire_type == WireReader::kVarint) {
    chunks.push_back(in.RawVarint());
  } else {
    in.Fail("a packed number list has wire type " + std::to_string(wire_type));
  }
}

// Counts the varints in packed chunks: one per byte without the high bit.
size_t CountVarints(const Chunks& chunks, const WireReader& in) {
  // A chunk whose last byte has the high bit set ends inside a number that would otherwise go
  // uncounted; counting needs no decoding, so bytes 0x96 0x01 0x05 count as two varints.
  size_t count = 0;
  for (std::string_view chunk : chunks) {
    if (!chunk.empty() && (static_cast<unsigned char>(chunk.back()) & 0x80) != 0) {
      in.Fail("packed numbers end in the middle of a number");
    }
    for (char c : chunk) count += (static_cast<unsigned char>(c) & 0x80) == 0;
  }
  return count;
}

size_t CountDoubles(const Chunks& chunks) {
  size_t bytes = 0;
  for (std::string_view chunk : chunks) bytes += chunk.size();
  // Packed chunks were already checked to be whole multiples of eight, and each fixed64 value is
  // eight bytes.
  return bytes / 8;
}

template <typename Fn>
void ForEachVarint(const Chunks& chunks, std::string_view what, Fn&& fn) {
  for (std::string_view chunk : chunks) {
    // Each chunk gets its own WireReader labelled what, so errors inside a chunk carry that label.
    WireReader values(chunk, what);
    while (!values.AtEnd()) fn(values.Varint());
  }
}

RawColumn ReadRawColumn(std::string_view bytes, std::string_view what) {
  RawColumn raw;
  WireReader in(bytes, what);
  while (!in.AtEnd()) {
    uint32_t field, wire_type;
    in.Tag(field, wire_type);
    switch (field) {
      case kNullBitmap:
      case kTextData:
        if (wire_type != WireReader::kLengthDelimited)
          in.Fail("bytes field with a wrong wire type");
        (field == kNullBitmap ? raw.null_bitmap : raw.text_data) = in.LengthDelimited();
        break;
      case kInts:
        AddVarints(in, wire_type, raw.ints);
        break;
      case kTextLengths:
        AddVarints(in, wire_type, raw.text_lengths);
        break;
      case kFloats:
        // Floats come as single fixed64 values or packed runs; both end up as eight-byte groups in
        // floats.
        if (wire_type == WireReader::kFixed64) {
          raw.floats.push_back(in.Bytes(8));
        } else if (wire_type == WireReader::kLengthDelimited) {
          raw.floats.push_back(in.LengthDelimited());
          if (raw.floats.back().size() % 8 != 0) in.Fail("packed floats not a multiple of 8 bytes");
        } else {
          in.Fail("floats with wire type " + std::to_string(wire_type));
        }
        break;
      default:
        in.Skip(wire_type);
    }
  }
  return raw;
}

FieldDef ReadFieldDef(std::string_view bytes, size_t index) {
  const std::string what = "field definition " + std::to_string(index);
  WireReader in(bytes, what);
  FieldDef def;
  uint32_t type = 0;
  while (!in.AtEnd()) {
    uint32_t field, wire_type;
    in.Tag(field, wire_type);
    if (field == kName && wire_type == WireReader::kLengthDelimited) {
      def.name = std::string(in.LengthDelimited());
    } else if (field == kType && wire_type == WireReader::kVarint) {
      type = in.Varint32();
    } else if (field == kSize && wire_type == WireReader::kVarint) {
      def.size = in.Varint32();
    } else if (field == kRequired && wire_type == WireReader::kVarint) {
      def.required = in.Varint() != 0;
    } else if (field >= kName && field <= kRequired) {
      in.Fail("field " + std::to_string(field) + " has wire type " + std::to_string(wire_type));
    } else {
      in.Skip(wire_type);
    }
  }
  def.type = static_cast<FieldType>(type);
  // The type > 255 test is needed because the cast to the one-byte FieldType keeps only the low
  // byte, so 257 would otherwise pass as Text; a missing type stays 0, which has no name and
  // fails.
  if (type > 255 || FieldTypeName(def.type).empty()) {
    in.Fail("unknown field type " + std::to_string(type) + " for field '" + def.name + "'");
  }
  return def;
}

}  // namespace

// The decoded values of one field: numbers widened into arrays, texts left
// in the packet's bytes with an offset table beside them.
struct DecodedColumn {
  // Empty when the packet carried no bitmap, meaning no value is null.
  std::string_view null_bitmap;
  // Only the array matching the field's ValueStorage is filled: ints32 for Int32, Boolean and
  // Date, ints64 for Int64, Currency and DateTime.
  std::vector<int32_t> ints32;
  std::vector<int64_t> ints64;
  std::vector<double> floats;
  std::string_view text_data;
  std::vector<uint32_t> text_offsets;  // rows + 1 entries

  // Bit slot % 8 of byte slot / 8, low bit first: slot 10 is bit 2 of byte 1.
  bool IsNull(size_t slot) const {
    return !null_bitmap.empty() &&
           (static_cast<unsigned char>(null_bitmap[slot / 8]) >> (slot % 8) & 1) != 0;
  }
  std::string_view Text(size_t slot) const {
    // Lengths 3 and 2 give offsets 0, 3, 5, so slot 1 is bytes 3 to 5.
    return text_data.substr(text_offsets[slot], text_offsets[slot + 1] - text_offsets[slot]);
  }
  // Serves either integer storage by choosing whichever array was filled.
  int64_t Integer(size_t slot) const { return ints64.empty() ? ints32[slot] : ints64[slot]; }
};

namespace {

// rows is the packet's row count for a current column, or the number of original rows for an
// original one; every list is counted and compared with it before anything is reserved, which ties
// each allocation to bytes actually present.
DecodedColumn DecodeColumn(const RawColumn& raw, const FieldDef& def, size_t rows,
                           const std::string& what) {
  // An empty reader used only to throw failures labelled with what.
  WireReader in({}, what);
  DecodedColumn column;
  if (!raw.null_bitmap.empty()) {
    // Nine rows need (9 + 7) / 8 = 2 bytes, and in the second of them only bit 0 may be set.
    if (raw.null_bitmap.size() != (rows + 7) / 8) {
      in.Fail("null bitmap has " + std::to_string(raw.null_bitmap.size()) + " bytes for " +
              std::to_string(rows) + " rows");
    }
    if (rows % 8 != 0 && (static_cast<unsigned char>(raw.null_bitmap.back()) >> (rows % 8)) != 0) {
      in.Fail("null bitmap marks rows past the last row");
    }
    column.null_bitmap = raw.null_bitmap;
  }
  const ValueStorage storage = StorageOfType(def.type);
  const bool holds_ints = storage == ValueStorage::kInt32 || storage == ValueStorage::kInt64;
  const size_t ints = CountVarints(raw.ints, in);
  const size_t floats = CountDoubles(raw.floats);
  const size_t lengths = CountVarints(raw.text_lengths, in);
  const std::string type_name(FieldTypeName(def.type));
  auto expect = [&](const char* list, size_t have, size_t want) {
    if (have != want) {
      in.Fail(type_name + " field '" + def.name + "' has " + std::to_string(have) + " " + list +
              " for " + std::to_string(want) + " rows");
    }
  };
  // A list the type does not use must be empty, so an Int32 field with floats or text lengths
  // fails.
  expect("integer values", ints, holds_ints ? rows : 0);
  expect("float values", floats, storage == ValueStorage::kFloat ? rows : 0);
  expect("text lengths", lengths, storage == ValueStorage::kText ? rows : 0);
  if (storage != ValueStorage::kText && !raw.text_data.empty()) {
    in.Fail(type_name + " field '" + def.name + "' carries text bytes");
  }

  switch (storage) {
    case ValueStorage::kInt32: {
      column.ints32.reserve(rows);
      // Booleans must be 0 or 1 and other 32-bit storage must fit int32; 64-bit storage takes any
      // value.
      const int64_t low = def.type == FieldType::kBoolean ? 0 : std::numeric_limits<int32_t>::min();
      const int64_t high =
          def.type == FieldType::kBoolean ? 1 : std::numeric_limits<int32_t>::max();
      ForEachVarint(raw.ints, what, [&](uint64_t v) {
        // Zigzag decoding: 0, 1, 2, 3, 4 map to 0, -1, 1, -2, 2.
        const int64_t value = static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
        if (value < low || value > high) {
          in.Fail(type_name + " field '" + def.name + "' holds out-of-range value " +
                  std::to_string(value));
        }
        column.ints32.push_back(static_cast<int32_t>(value));
      });
      break;
    }
    case ValueStorage::kInt64:
      column.ints64.reserve(rows);
      ForEachVarint(raw.ints, what, [&](uint64_t v) {
        column.ints64.push_back(static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1));
      });
      break;
    case ValueStorage::kFloat:
      // Sized to rows up front, which the count check above made equal to the number of doubles
      // present.
      column.floats.resize(rows);
      {
        size_t at = 0;
        for (std::string_view chunk : raw.floats) {
          for (size_t i = 0; i < chunk.size(); i += 8) {
            // Bytes are little-endian: byte i + 7 becomes the high byte and byte i the low one,
            // then the bits are copied into the double.
            uint64_t bits = 0;
            for (int b = 7; b >= 0; --b)
              bits = bits << 8 | static_cast<unsigned char>(chunk[i + b]);
            std::memcpy(&column.floats[at++], &bits, 8);
          }
        }
      }
      break;
    case ValueStorage::kText: {
      // Offsets are uint32, so text_data must fit that range.
      if (raw.text_data.size() > std::numeric_limits<uint32_t>::max()) {
        in.Fail("text data over 4 GiB");
      }
      column.text_data = raw.text_data;
      column.text_offsets.reserve(rows + 1);
      column.text_offsets.push_back(0);
      uint64_t end = 0;
      ForEachVarint(raw.text_lengths, what, [&](uint64_t length) {
        end += length;
        // Testing length alone first keeps a huge length from wrapping end past 2^64 and slipping
        // under the second test.
        if (length > raw.text_data.size() || end > raw.text_data.size()) {
          in.Fail("text lengths of field '" + def.name + "' run past its " +
                  std::to_string(raw.text_data.size()) + " text bytes");
        }
        column.text_offsets.push_back(static_cast<uint32_t>(end));
      });
      // The lengths must cover the text bytes exactly, leaving none unaccounted for.
      if (end != raw.text_data.size()) {
        in.Fail("text lengths of field '" + def.name + "' add up to " + std::to_string(end) +
                ", not its " + std::to_string(raw.text_data.size()) + " text bytes");
      }
      break;
    }
  }
  return column;
}

}  // namespace

struct PacketReader::Impl {
  DataPacket packet;  // owns the bytes that the views below point into
  std::vector<FieldDef> fields;
  size_t row_count = 0;
  std::vector<DecodedColumn> columns;
  // One byte per row, or empty when every row is kUnchanged.
  std::string_view row_states;
  // Indexes of rows with originals, strictly ascending, so a binary search finds a row's slot in
  // originals.
  std::vector<uint32_t> original_rows;
  // One per field when present, each with one slot per entry of original_rows.
  std::vector<DecodedColumn> originals;

  void Decode();
  std::pair<const DecodedColumn*, size_t> Locate(size_t row, size_t field, bool original) const;
  const DecodedColumn& Typed(size_t row, size_t field, bool original, size_t& slot,
                             std::initializer_list<FieldType> allowed, const char* as) const;
};

void PacketReader::Impl::Decode() {
  WireReader in(packet.Bytes(), "packet");
  uint64_t version = 0;
  uint64_t rows = 0;
  // Collected as views first, since the field definitions and row count must be known before any
  // column can be decoded.
  std::vector<std::string_view> raw_columns, raw_originals;
  Chunks original_row_chunks;
  while (!in.AtEnd()) {
    uint32_t field, wire_type;
    in.Tag(field, wire_type);
    const bool varint = wire_type == WireReader::kVarint;
    const bool bytes = wire_type == WireReader::kLengthDelimited;
    // Fields may come in any order, and a repeated scalar such as the row count keeps its last
    // value.
    if (field == kFormatVersion && varint) {
      version = in.Varint();
    } else if (field == kFields && bytes) {
      fields.push_back(ReadFieldDef(in.LengthDelimited(), fields.size()));
    } else if (field == kRowCount && varint) {
      rows = in.Varint();
    } else if (field == kColumns && bytes) {
      raw_columns.push_back(in.LengthDelimited());
    } else if (field == kRowStates && bytes) {
      row_states = in.LengthDelimited();
    } else if (field == kOriginalRows && (varint || bytes)) {
      AddVarints(in, wire_type, original_row_chunks);
    } else if (field == kOriginals && bytes) {
      raw_originals.push_back(in.LengthDelimited());
    } else if (field >= kFormatVersion && field <= kOriginals) {
      in.Fail("field " + std::to_string(field) + " has wire type " + std::to_string(wire_type));
    } else {
      in.Skip(wire_type);
    }
  }
  if (version != kPacketFormatVersion) {
    // A version of 0 means the field was absent.
    in.Fail(version == 0 ? std::string("no format version (is this a data packet?)")
                         : "format version " + std::to_string(version) + " is not supported (" +
                               std::to_string(kPacketFormatVersion) + " is)");
  }
  if (rows > std::numeric_limits<uint32_t>::max()) in.Fail("row count over 2^32-1");
  row_count = static_cast<size_t>(rows);
  // Without fields no column could hold a row.
  if (fields.empty() && row_count != 0) in.Fail("rows without any field");
  // Columns are matched to field definitions by position.
  if (raw_columns.size() != fields.size()) {
    in.Fail(std::to_string(raw_columns.size()) + " columns for " + std::to_string(fields.size()) +
            " fields");
  }
  // Row states are optional, but when present there is one per row.
  if (!row_states.empty() && row_states.size() != row_count) {
    in.Fail(std::to_string(row_states.size()) + " row states for " + std::to_string(row_count) +
            " rows");
  }
  for (size_t i = 0; i < row_states.size(); ++i) {
    if (static_cast<unsigned char>(row_states[i]) > static_cast<uint8_t>(RowState::kDeleted)) {
      in.Fail("row " + std::to_string(i) + " has unknown state " +
              std::to_string(static_cast<unsigned char>(row_states[i])));
    }
  }
  // Original rows: ascending, each a modified row of this packet.
  original_rows.reserve(std::min(CountVarints(original_row_chunks, in), row_count));
  ForEachVarint(original_row_chunks, "original rows", [&](uint64_t row) {
    // Strictly increasing and below row_count, so no row appears twice and Locate can binary
    // search.
    if (row >= row_count || (!original_rows.empty() && row <= original_rows.back())) {
      in.Fail("original row " + std::to_string(row) + " out of order or past row " +
              std::to_string(row_count));
    }
    // Empty row states mean every row is unchanged, so any original row then fails.
    if (row_states.empty() || static_cast<RowState>(row_states[row]) != RowState::kModified) {
      in.Fail("row " + std::to_string(row) + " carries original values but is not modified");
    }
    original_rows.push_back(static_cast<uint32_t>(row));
  });
  // Any sign of originals requires a full set of original columns, one per field.
  if (!raw_originals.empty() || !original_rows.empty()) {
    if (raw_originals.size() != fields.size()) {
      in.Fail(std::to_string(raw_originals.size()) + " original columns for " +
              std::to_string(fields.size()) + " fields");
    }
  }
  columns.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string what = "column " + std::to_string(i);
    columns.push_back(
        DecodeColumn(ReadRawColumn(raw_columns[i], what), fields[i], row_count, what));
  }
  originals.reserve(raw_originals.size());
  for (size_t i = 0; i < raw_originals.size(); ++i) {
    const std::string what = "original column " + std::to_string(i);
    // Original columns hold only the listed rows, so they are decoded with original_rows.size() as
    // their row count.
    originals.push_back(
        DecodeColumn(ReadRawColumn(raw_originals[i], what), fields[i], original_rows.size(), what));
  }
}

// Returns the column and the slot in it: the row itself for current values, or the row's position
// in original_rows; with original_rows {2, 5}, row 5 maps to slot 1 and row 3 throws.
std::pair<const DecodedColumn*, size_t> PacketReader::Impl::Locate(size_t row, size_t field,
                                                                   bool original) const {
  if (row >= row_count || field >= fields.size()) {
    throw DataPacketError("no value at row " + std::to_string(row) + ", field " +
                          std::to_string(field) + " of a packet with " + std::to_string(row_count) +
                          " rows and " + std::to_string(fields.size()) + " fields");
  }
  if (!original) return {&columns[field], row};
  const auto it = std::lower_bound(original_rows.begin(), original_rows.end(), row);
  if (it == original_rows.end() || *it != row) {
    throw DataPacketError("row " + std::to_string(row) + " has no original values");
  }
  return {&originals[field], static_cast<size_t>(it - original_rows.begin())};
}

// Locate runs first, so a bad row or field is reported before a type mismatch; slot is set only on
// success.
const DecodedColumn& PacketReader::Impl::Typed(size_t row, size_t field, bool original,
                                               size_t& slot,
                                               std::initializer_list<FieldType> allowed,
                                               const char* as) const {
  const auto [column, at] = Locate(row, field, original);
  const FieldType type = fields[field].type;
  if (std::find(allowed.begin(), allowed.end(), type) == allowed.end()) {
    throw DataPacketError("field '" + fields[field].name + "' is " +
                          std::string(FieldTypeName(type)) + ", not read as " + as);
  }
  slot = at;
  return *column;
}

// The copy shares the bytes, keeping every view valid for the reader's lifetime.
PacketReader::PacketReader(const DataPacket& packet) : impl_(std::make_unique<Impl>()) {
  if (!packet.HasPacket()) {
    throw DataPacketError(packet.IsNull() ? "the data packet is null" : "no data packet assigned");
  }
  impl_->packet = packet;
  impl_->Decode();
}
PacketReader::~PacketReader() = default;
PacketReader::PacketReader(PacketReader&&) noexcept = default;
PacketReader& PacketReader::operator=(PacketReader&&) noexcept = default;

const std::vector<FieldDef>& PacketReader::Fields() const { return impl_->fields; }
size_t PacketReader::RowCount() const { return impl_->row_count; }

int PacketReader::FieldIndex(std::string_view name) const {
  // Folds only A to Z; std::equal over both ranges also requires equal lengths, and the first
  // matching field wins when names repeat.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < impl_->fields.size(); ++i) {
    const std::string& candidate = impl_->fields[i].name;
    if (std::equal(candidate.begin(), candidate.end(), name.begin(), name.end(),
                   [&](char a, char b) { return lower(a) == lower(b); })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

RowState PacketReader::State(size_t row) const {
  if (row >= impl_->row_count) {
    throw DataPacketError("no row " + std::to_string(row) + " in a packet with " +
                          std::to_string(impl_->row_count) + " rows");
  }
  return impl_->row_states.empty() ? RowState::kUnchanged
                                   : static_cast<RowState>(impl_->row_states[row]);
}

// No range check: a row past the end is simply not found.
bool PacketReader::HasOriginal(size_t row) const {
  return std::binary_search(impl_->original_rows.begin(), impl_->original_rows.end(), row);
}

bool PacketReader::IsNull(size_t row, size_t field, bool original) const {
  const auto [column, slot] = impl_->Locate(row, field, original);
  return column->IsNull(slot);
}

// Binary fields read through here too, as their raw bytes.
std::string_view PacketReader::Text(size_t row, size_t field, bool original) const {
  size_t slot;
  return impl_->Typed(row, field, original, slot, {FieldType::kText, FieldType::kBinary}, "text")
      .Text(slot);
}

// Boolean and Currency are excluded; each has its own getter.
int64_t PacketReader::Integer(size_t row, size_t field, bool original) const {
  size_t slot;
  return impl_
      ->Typed(row, field, original, slot,
              {FieldType::kInt32, FieldType::kInt64, FieldType::kDate, FieldType::kDateTime},
              "an integer")
      .Integer(slot);
}

// Boolean storage is ints32, already limited to 0 or 1 by DecodeColumn.
bool PacketReader::Boolean(size_t row, size_t field, bool original) const {
  size_t slot;
  return impl_->Typed(row, field, original, slot, {FieldType::kBoolean}, "a boolean")
             .ints32[slot] != 0;
}

double PacketReader::Float(size_t row, size_t field, bool original) const {
  size_t slot;
  return impl_->Typed(row, field, original, slot, {FieldType::kFloat}, "a float").floats[slot];
}

// Raw ten-thousandths, as AppendCurrency stored them.
Currency PacketReader::CurrencyValue(size_t row, size_t field, bool original) const {
  size_t slot;
  return Currency::FromRaw(
      impl_->Typed(row, field, original, slot, {FieldType::kCurrency}, "a currency").ints64[slot]);
}

std::string FormatFloat(double value) {
  char buffer[32];
  // to_chars with no format argument picks the shortest round-trip form; the text runs from buffer
  // to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Int32 and Int64 fall to the default and print as plain decimals; a Currency raw value of 125000
// prints "12.5".
std::string IntegerDisplayText(FieldType type, int64_t value) {
  switch (type) {
    case FieldType::kBoolean:
      return value != 0 ? "True" : "False";
    case FieldType::kCurrency:
      return Currency::FromRaw(value).ToString();
    case FieldType::kDate:
      return FormatDate(value);
    case FieldType::kDateTime:
      return FormatDateTime(value);
    default:
      return std::to_string(value);
  }
}

// Reads by the field's type without Typed, so every type is accepted; a null gives empty text
// before the type is looked at.
std::string PacketReader::DisplayText(size_t row, size_t field, bool original) const {
  const auto [column, slot] = impl_->Locate(row, field, original);
  if (column->IsNull(slot)) return {};
  switch (impl_->fields[field].type) {
    case FieldType::kText:
      return std::string(column->Text(slot));
    case FieldType::kBinary:
      // Binary values get a fixed placeholder instead of their bytes.
      return "(BLOB)";
    case FieldType::kFloat:
      return FormatFloat(column->floats[slot]);
    default:
      return IntegerDisplayText(impl_->fields[field].type, column->Integer(slot));
  }
}
