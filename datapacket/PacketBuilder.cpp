/*
 * Encodes rows into the generated Packet message one value at a time. Impl keeps the message with
 * one current and one original column per field, plus a cursor (in_row, in_original, filled, rows)
 * that every BeginRow, BeginOriginal and Append call checks and advances. The calls must come as
 * BeginRow, then one value per field in field order, then optionally BeginOriginal and a second
 * full set for a modified row. Finish checks the last row, adds the version, row count and any row
 * states, drops null bitmaps and originals that hold nothing, serializes, and resets the builder
 * for reuse with the same fields.
 */
#include <algorithm>
#include <limits>

#include "datapacket.pb.h"
#include "datapacket/Packet.h"
#include "datapacket/PacketFormat.h"

namespace pb = tarnwick::datapacket;

namespace {

[[noreturn]] void Fail(const std::string& why) { throw DataPacketError(why); }

std::string TypeName(FieldType type) { return std::string(FieldTypeName(type)); }

}  // namespace

// ---------------------------------------------------------------------------
// PacketBuilder

struct PacketBuilder::Impl {
  std::vector<FieldDef> fields;
  pb::Packet message;
  // One state byte per row, written into the message only when any_changed_state is set, so a
  // plain dataset carries no states.
  std::string row_states;
  bool any_changed_state = false;
  // Per field, whether any value so far was null; Finish drops the bitmap of each column that had
  // none.
  std::vector<bool> column_has_null;
  std::vector<bool> original_has_null;
  // Progress through the current row: values filled so far, and whether
  // they are going into the originals.
  bool in_row = false;
  bool in_original = false;
  size_t filled = 0;
  uint32_t rows = 0;

  explicit Impl(std::vector<FieldDef> f) : fields(std::move(f)) { Reset(); }

  void Reset() {
    message.Clear();
    for (const FieldDef& field : fields) {
      pb::FieldDef* def = message.add_fields();
      def->set_name(field.name);
      def->set_type(static_cast<uint32_t>(field.type));
      def->set_size(field.size);
      def->set_required(field.required);
      message.add_columns();
      message.add_originals();
    }
    row_states.clear();
    any_changed_state = false;
    column_has_null.assign(fields.size(), false);
    original_has_null.assign(fields.size(), false);
    in_row = in_original = false;
    filled = 0;
    rows = 0;
  }

  // action only words the message; rows - 1 is the index of the row in progress.
  void CheckRowComplete(const char* action) const {
    if (in_row && filled != fields.size()) {
      Fail(std::string("cannot ") + action + ": row " + std::to_string(rows - 1) + " has " +
           std::to_string(filled) + " of " + std::to_string(fields.size()) + " values");
    }
  }

  // The column the next value goes to, after checking its type.
  pb::Column& Next(FieldType wanted) {
    // Only checks and selects; callers append to the column and then advance filled themselves.
    if (!in_row) Fail("cannot append " + TypeName(wanted) + " before BeginRow()");
    if (filled == fields.size()) {
      Fail("cannot append " + TypeName(wanted) + ": the row already has all " +
           std::to_string(fields.size()) + " values");
    }
    const FieldDef& field = fields[filled];
    if (field.type != wanted) {
      Fail("field '" + field.name + "' is " + TypeName(field.type) + "; cannot append " +
           TypeName(wanted));
    }
    return Current();
  }

  pb::Column& Current() {
    return in_original ? *message.mutable_originals(static_cast<int>(filled))
                       : *message.mutable_columns(static_cast<int>(filled));
  }

  void AppendInteger(FieldType type, int64_t value) {
    pb::Column& column = Next(type);
    column.add_ints(value);
    MarkNull(column, false);
    ++filled;
  }

  void AppendBytes(FieldType type, std::string_view value) {
    pb::Column& column = Next(type);
    // Lengths are stored as uint32, so a longer value cannot be described.
    if (value.size() > std::numeric_limits<uint32_t>::max()) Fail("a value over 4 GiB");
    column.mutable_text_data()->append(value);
    column.add_text_lengths(static_cast<uint32_t>(value.size()));
    MarkNull(column, false);
    ++filled;
  }

  void MarkNull(pb::Column& column, bool is_null) {
    // A value's bit position is its row index, or for originals its index among the original rows,
    // since original columns hold only the rows listed in original_rows.
    const size_t slot = in_original ? static_cast<size_t>(message.original_rows_size() - 1)
                                    : static_cast<size_t>(rows - 1);
    std::string& bitmap = *column.mutable_null_bitmap();
    // Every value passes through here, null or not, so the bitmap gains a byte at slots 0, 8, 16
    // and so on and keeps (slots + 7) / 8 bytes, the size the reader demands; slot 10 sets bit 2
    // of byte 1.
    if (slot % 8 == 0) bitmap.push_back('\0');
    if (is_null) {
      bitmap.back() =
          static_cast<char>(static_cast<unsigned char>(bitmap.back()) | (1u << (slot % 8)));
      (in_original ? original_has_null : column_has_null)[filled] = true;
    }
  }
};

PacketBuilder::PacketBuilder(std::vector<FieldDef> fields) {
  for (const FieldDef& field : fields) {
    // Types outside FieldType, such as 0, are rejected before any state exists.
    if (FieldTypeName(field.type).empty()) {
      Fail("field '" + field.name + "' has unknown type " +
           std::to_string(static_cast<unsigned>(field.type)));
    }
  }
  impl_ = std::make_unique<Impl>(std::move(fields));
}
PacketBuilder::~PacketBuilder() = default;
PacketBuilder::PacketBuilder(PacketBuilder&&) noexcept = default;
PacketBuilder& PacketBuilder::operator=(PacketBuilder&&) noexcept = default;

const std::vector<FieldDef>& PacketBuilder::Fields() const { return impl_->fields; }

void PacketBuilder::BeginRow(RowState state) {
  Impl& b = *impl_;
  // The previous row must be full before the next one starts.
  b.CheckRowComplete("begin a row");
  if (static_cast<uint8_t>(state) > static_cast<uint8_t>(RowState::kDeleted)) {
    Fail("unknown row state " + std::to_string(static_cast<unsigned>(state)));
  }
  if (b.fields.empty()) Fail("cannot add rows to a packet without fields");
  // rows is a uint32 and is also the row count Finish writes.
  if (b.rows == std::numeric_limits<uint32_t>::max()) Fail("a packet holds at most 2^32-1 rows");
  ++b.rows;
  b.in_row = true;
  b.in_original = false;
  b.filled = 0;
  b.row_states.push_back(static_cast<char>(state));
  if (state != RowState::kUnchanged) b.any_changed_state = true;
}

void PacketBuilder::BeginOriginal() {
  Impl& b = *impl_;
  if (!b.in_row || b.in_original) Fail("BeginOriginal() needs a row whose values are complete");
  b.CheckRowComplete("begin original values");
  if (static_cast<RowState>(b.row_states.back()) != RowState::kModified) {
    Fail("only a modified row carries original values (row " + std::to_string(b.rows - 1) + ")");
  }
  // Rows only grow, so original_rows stays strictly ascending, as the reader requires.
  b.message.add_original_rows(b.rows - 1);
  b.in_original = true;
  b.filled = 0;
}

void PacketBuilder::AppendNull() {
  Impl& b = *impl_;
  if (!b.in_row) Fail("cannot append null before BeginRow()");
  if (b.filled == b.fields.size()) Fail("cannot append null: the row already has all values");
  pb::Column& column = b.Current();
  // A null still takes a zero placeholder in the list its type is stored in, so every list keeps
  // one entry per row; a text or binary null is a zero length with no bytes.
  switch (StorageOfType(b.fields[b.filled].type)) {
    case ValueStorage::kInt32:
    case ValueStorage::kInt64:
      column.add_ints(0);
      break;
    case ValueStorage::kFloat:
      column.add_floats(0);
      break;
    case ValueStorage::kText:
      column.add_text_lengths(0);
      break;
  }
  b.MarkNull(column, true);
  ++b.filled;
}

void PacketBuilder::AppendInt32(int32_t value) { impl_->AppendInteger(FieldType::kInt32, value); }
void PacketBuilder::AppendInt64(int64_t value) { impl_->AppendInteger(FieldType::kInt64, value); }
// Stored as 1 or 0 in the integer list; the reader rejects any other value for a Boolean field.
void PacketBuilder::AppendBoolean(bool value) {
  impl_->AppendInteger(FieldType::kBoolean, value ? 1 : 0);
}
// Raw ten-thousandths, so an amount of 12.5 travels as 125000.
void PacketBuilder::AppendCurrency(Currency value) {
  impl_->AppendInteger(FieldType::kCurrency, value.Raw());
}
void PacketBuilder::AppendDate(int32_t days) { impl_->AppendInteger(FieldType::kDate, days); }
void PacketBuilder::AppendDateTime(int64_t ms) { impl_->AppendInteger(FieldType::kDateTime, ms); }

void PacketBuilder::AppendFloat(double value) {
  pb::Column& column = impl_->Next(FieldType::kFloat);
  column.add_floats(value);
  impl_->MarkNull(column, false);
  ++impl_->filled;
}

void PacketBuilder::AppendText(std::string_view value) {
  impl_->AppendBytes(FieldType::kText, value);
}
void PacketBuilder::AppendBinary(std::string_view value) {
  impl_->AppendBytes(FieldType::kBinary, value);
}

DataPacket PacketBuilder::Finish() {
  Impl& b = *impl_;
  b.CheckRowComplete("finish the packet");
  b.message.set_format_version(kPacketFormatVersion);
  b.message.set_row_count(b.rows);
  if (b.any_changed_state) b.message.set_row_states(b.row_states);
  for (size_t i = 0; i < b.fields.size(); ++i) {
    // A column with no null keeps no bitmap; the reader treats an empty bitmap as every value
    // present.
    if (!b.column_has_null[i]) b.message.mutable_columns(static_cast<int>(i))->clear_null_bitmap();
    if (!b.original_has_null[i]) {
      b.message.mutable_originals(static_cast<int>(i))->clear_null_bitmap();
    }
  }
  // Originals are left out entirely when no row carries them.
  if (b.message.original_rows_size() == 0) b.message.clear_originals();
  std::string bytes;
  if (!b.message.SerializeToString(&bytes)) Fail("the packet could not be encoded");
  // Reset clears the rows and rebuilds the message but keeps the field definitions, so the same
  // builder can start the next packet.
  b.Reset();
  return DataPacket::FromBytes(std::move(bytes));
}
