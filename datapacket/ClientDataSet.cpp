/*
 * Holds a loaded data packet, read in place through a PacketReader, with a sparse overlay of local
 * edits beside it. Each read maps a visible row to a RowId through IdOf, looks for an edited cell
 * in edits_ and otherwise asks the reader. Edits parse text into a Value of the field's type
 * before storing it. The first append or delete builds order_ as an identity mapping, after which
 * order_ alone decides which rows exist and in what order. Each change is bracketed by observer
 * calls through Notify, which stays silent while controls are disabled, and Delta turns the
 * overlay back into a packet.
 */
#include "datapacket/ClientDataSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "datapacket/Calendar.h"
#include "datapacket/PacketFormat.h"

namespace {

// Fields() returns this while closed, so callers get a reference that outlives any dataset state.
const std::vector<FieldDef> kNoFields;

// Never returns, which lets each case in Parse end with a call to it instead of falling through to
// the next case.
[[noreturn]] void BadText(const FieldDef& field, std::string_view text, std::string_view why) {
  throw DataPacketError("'" + std::string(text) + "' is not a valid " +
                        std::string(FieldTypeName(field.type)) + " value for field '" + field.name +
                        "'" + (why.empty() ? "" : ": " + std::string(why)));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // ASCII only; std::equal with four iterators also fails when the lengths differ.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

int64_t ParseInteger(const FieldDef& field, std::string_view text, int64_t low, int64_t high) {
  std::string_view digits = text;
  // from_chars does not take a leading '+', so it is stripped here; "+-5" keeps its '+' so it
  // still fails.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && (value < low || value > high))) {
    BadText(field, text, "out of range");
  }
  // Trailing characters, as in "12abc", or no digits at all, as in "+", give the message with no
  // reason.
  if (error != std::errc() || end != digits.data() + digits.size()) BadText(field, text, "");
  return value;
}

size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (0xC3 0xA9)
    // counts as one character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

// ---------------------------------------------------------------------------
// Loading, opening, notifications

void TClientDataSet::SetData(const DataPacket& packet) {
  auto reader = std::make_unique<PacketReader>(packet);  // throws before anything changes
  // Observers hear of the swap only while the dataset is open; a closed dataset has no rows on
  // show.
  if (active_) Notify([](TDataSetObserver& o) { o.DataSetAboutToReset(); });
  packet_ = packet;
  reader_ = std::move(reader);
  // Runs after reader_ is replaced because the next appended id is taken from the new reader's row
  // count.
  DropEdits();
  if (active_) Notify([](TDataSetObserver& o) { o.DataSetReset(); });
}

void TClientDataSet::Open() {
  if (active_) return;
  if (!reader_) throw std::logic_error("cannot open the dataset: no data packet has been loaded");
  // The reset pair lets a grid model drop and rebuild everything it shows.
  Notify([](TDataSetObserver& o) { o.DataSetAboutToReset(); });
  active_ = true;
  Notify([](TDataSetObserver& o) { o.DataSetReset(); });
}

void TClientDataSet::Close() {
  const bool was_active = active_;
  // Safe on a dataset that was never opened; observers are told only when rows were on show.
  if (was_active) Notify([](TDataSetObserver& o) { o.DataSetAboutToReset(); });
  active_ = false;
  reader_.reset();
  packet_ = DataPacket();
  DropEdits();
  if (was_active) Notify([](TDataSetObserver& o) { o.DataSetReset(); });
}

void TClientDataSet::DisableControls() { ++disable_count_; }

void TClientDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  // The count is already 0 when NotifyReset runs, so its calls get through Notify.
  if (--disable_count_ == 0) NotifyReset();
}

void TClientDataSet::AddObserver(TDataSetObserver* observer) {
  // A duplicate add is ignored, so each observer hears each change once.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void TClientDataSet::RemoveObserver(TDataSetObserver* observer) {
  std::erase(observers_, observer);
}

template <typename Fn>
void TClientDataSet::Notify(Fn&& fn) {
  if (disable_count_ > 0) return;
  // A copy, so an observer may add or remove observers while being told.
  const std::vector<TDataSetObserver*> observers = observers_;
  for (TDataSetObserver* observer : observers) {
    // Skips an observer that an earlier one removed during this round.
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      fn(*observer);
  }
}

void TClientDataSet::NotifyReset() {
  Notify([](TDataSetObserver& o) { o.DataSetAboutToReset(); });
  Notify([](TDataSetObserver& o) { o.DataSetReset(); });
}

void TClientDataSet::DropEdits() {
  edits_.clear();
  deleted_.clear();
  order_.clear();
  // Clearing alone keeps the vector's capacity; this releases memory that can be as large as the
  // loaded row count.
  order_.shrink_to_fit();
  reordered_ = false;
  // Appended ids start after the loaded rows, so they never collide with a loaded row's id.
  next_appended_id_ = reader_ ? static_cast<RowId>(reader_->RowCount()) : 0;
}

// ---------------------------------------------------------------------------
// Reading

const std::vector<FieldDef>& TClientDataSet::Fields() const {
  // reader_ is non-null whenever active_ is true: Open needs a reader, Close clears both and
  // SetData only replaces it.
  return active_ ? reader_->Fields() : kNoFields;
}

int TClientDataSet::FieldIndex(std::string_view name) const {
  return active_ ? reader_->FieldIndex(name) : -1;
}

size_t TClientDataSet::RecordCount() const {
  if (!active_) return 0;
  return reordered_ ? order_.size() : reader_->RowCount();
}

TClientDataSet::RowId TClientDataSet::IdOf(size_t row, size_t field) const {
  // Also covers a closed dataset: with 0 rows and 0 fields every index throws.
  if (row >= RecordCount() || field >= FieldCount()) {
    throw std::out_of_range("no value at row " + std::to_string(row) + ", field " +
                            std::to_string(field) + " of a dataset with " +
                            std::to_string(RecordCount()) + " rows and " +
                            std::to_string(FieldCount()) + " fields");
  }
  // Example: after deleting row 1 of three loaded rows, order_ is {0, 2}, so row 1 reads id 2.
  return reordered_ ? order_[row] : static_cast<RowId>(row);
}

const TClientDataSet::Value* TClientDataSet::Edited(RowId id, size_t field) const {
  const auto it = edits_.find(id);
  // nullptr means the cell was never edited; an edit to null returns a pointer to monostate
  // instead.
  if (it == edits_.end() || !it->second[field]) return nullptr;
  return &*it->second[field];
}

bool TClientDataSet::IsNull(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  if (const Value* value = Edited(id, field)) return std::holds_alternative<std::monostate>(*value);
  return reader_->IsNull(id, field);
}

std::string TClientDataSet::DisplayText(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->DisplayText(id, field);
  const FieldType type = Fields()[field].type;
  if (const auto* text = std::get_if<std::string>(value)) {
    // An edited binary value shows "(BLOB)" just as a loaded one does.
    return type == FieldType::kBinary ? "(BLOB)" : *text;
  }
  if (const auto* real = std::get_if<double>(value)) return FormatFloat(*real);
  if (const auto* integer = std::get_if<int64_t>(value)) return IntegerDisplayText(type, *integer);
  return {};
}

// The edited-value half of the typed getters: the reader checks the type of
// loaded values, this checks it for edited ones.
namespace {

void CheckType(const FieldDef& field, std::initializer_list<FieldType> allowed, const char* as) {
  if (std::find(allowed.begin(), allowed.end(), field.type) == allowed.end()) {
    throw DataPacketError("field '" + field.name + "' is " +
                          std::string(FieldTypeName(field.type)) + ", not read as " + as);
  }
}

}  // namespace

std::string_view TClientDataSet::Text(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->Text(id, field);
  // Only edited cells are checked here; the reader checks loaded ones itself.
  CheckType(Fields()[field], {FieldType::kText, FieldType::kBinary}, "text");
  const auto* text = std::get_if<std::string>(value);
  return text ? std::string_view(*text) : std::string_view();
}

int64_t TClientDataSet::Integer(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->Integer(id, field);
  CheckType(Fields()[field],
            {FieldType::kInt32, FieldType::kInt64, FieldType::kDate, FieldType::kDateTime},
            "an integer");
  const auto* integer = std::get_if<int64_t>(value);
  // A null edit holds monostate, so it reads as 0.
  return integer ? *integer : 0;
}

bool TClientDataSet::Boolean(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->Boolean(id, field);
  CheckType(Fields()[field], {FieldType::kBoolean}, "a boolean");
  const auto* integer = std::get_if<int64_t>(value);
  return integer && *integer != 0;
}

double TClientDataSet::Float(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->Float(id, field);
  CheckType(Fields()[field], {FieldType::kFloat}, "a float");
  const auto* real = std::get_if<double>(value);
  return real ? *real : 0.0;
}

Currency TClientDataSet::CurrencyValue(size_t row, size_t field) const {
  const RowId id = IdOf(row, field);
  const Value* value = Edited(id, field);
  if (!value) return reader_->CurrencyValue(id, field);
  CheckType(Fields()[field], {FieldType::kCurrency}, "a currency");
  const auto* integer = std::get_if<int64_t>(value);
  // Currency edits are kept as the raw integer that Currency::Parse produced.
  return Currency::FromRaw(integer ? *integer : 0);
}

// ---------------------------------------------------------------------------
// Local edits

void TClientDataSet::RequireActive(const char* action) const {
  if (!active_) throw std::logic_error(std::string("cannot ") + action + ": the dataset is closed");
}

TClientDataSet::Value TClientDataSet::Parse(const FieldDef& field, std::string_view text) const {
  // Empty text means null; it never reaches the type-specific parsing below.
  if (text.empty()) {
    if (field.required) {
      throw DataPacketError("field '" + field.name + "' is required and cannot be empty");
    }
    return std::monostate();
  }
  switch (field.type) {
    case FieldType::kText:
    case FieldType::kBinary: {
      const size_t length = field.type == FieldType::kText ? Utf8Length(text) : text.size();
      // A size of 0 means no limit; text is measured in characters and binary in bytes, so "été"
      // (five bytes) fits a size-3 text field.
      if (field.size != 0 && length > field.size) {
        BadText(field, text,
                "longer than the field's " + std::to_string(field.size) +
                    (field.type == FieldType::kText ? " characters" : " bytes"));
      }
      return std::string(text);
    }
    case FieldType::kInt32:
      return ParseInteger(field, text, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
    case FieldType::kInt64:
      return ParseInteger(field, text, std::numeric_limits<int64_t>::min(),
                          std::numeric_limits<int64_t>::max());
    case FieldType::kBoolean:
      // Booleans are kept as 1 or 0; "TRUE" and "1" pass, "yes" fails.
      if (EqualsIgnoringCase(text, "true") || text == "1") return int64_t{1};
      if (EqualsIgnoringCase(text, "false") || text == "0") return int64_t{0};
      BadText(field, text, "expected True or False");
    case FieldType::kFloat: {
      double value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars accepts "inf" and "nan", which isfinite then rejects; out-of-range values come
      // back as an error and fail as well.
      if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        BadText(field, text, "");
      }
      return value;
    }
    case FieldType::kCurrency:
      try {
        return Currency::Parse(text).Raw();
      } catch (const std::invalid_argument&) {
        // Only std::invalid_argument is turned into a DataPacketError naming the field.
        BadText(field, text, "expected a number with at most four decimals that fits in 64 bits");
      }
    case FieldType::kDate:
      // The day count is widened to int64, the one integer alternative of Value.
      if (const auto days = ParseDate(text)) return int64_t{*days};
      BadText(field, text, "expected YYYY-MM-DD");
    case FieldType::kDateTime:
      if (const auto ms = ParseDateTime(text)) return *ms;
      BadText(field, text, "expected YYYY-MM-DD HH:MM:SS");
  }
  // Reached only for a field type outside the cases above.
  BadText(field, text, "unknown field type");
}

void TClientDataSet::SetFieldText(size_t row, size_t field, std::string_view text) {
  RequireActive("change a value");
  const RowId id = IdOf(row, field);
  // Parsing comes before the overlay is touched, so a bad text leaves the dataset as it was.
  Value value = Parse(Fields()[field], text);
  auto [it, added] = edits_.try_emplace(id);
  // A new overlay row has one nullopt cell per field, so its other cells still read from the
  // reader.
  if (added) it->second.resize(FieldCount());
  it->second[field] = std::move(value);
  // Observers get the visible row index, not the id.
  Notify([row](TDataSetObserver& o) { o.RecordChanged(row); });
}

size_t TClientDataSet::AppendRecord() {
  RequireActive("append a record");
  // Ids are 32-bit, so appending stops just before the largest id.
  if (next_appended_id_ == std::numeric_limits<RowId>::max()) {
    throw std::length_error("cannot append a record: the dataset holds 2^32-1 rows");
  }
  if (!reordered_) {
    // The first append or delete turns the implicit mapping into an explicit one: for three loaded
    // rows, order_ becomes {0, 1, 2}.
    order_.resize(reader_->RowCount());
    for (RowId i = 0; i < order_.size(); ++i) order_[i] = i;
    reordered_ = true;
  }
  const size_t row = order_.size();
  // row is the old count, so the new row lands at index 3 in the example above.
  Notify([row](TDataSetObserver& o) { o.RecordsAboutToBeInserted(row, 1); });
  const RowId id = next_appended_id_++;
  // Every cell of an appended row is an explicit null, never nullopt, because the reader has no
  // row with this id to fall back on.
  edits_[id].assign(FieldCount(), Value(std::monostate()));
  order_.push_back(id);
  Notify([row](TDataSetObserver& o) { o.RecordsInserted(row, 1); });
  return row;
}

void TClientDataSet::DeleteRecord(size_t row) {
  RequireActive("delete a record");
  if (row >= RecordCount()) {
    throw std::out_of_range("cannot delete row " + std::to_string(row) + " of a dataset with " +
                            std::to_string(RecordCount()) + " rows");
  }
  if (!reordered_) {
    order_.resize(reader_->RowCount());
    for (RowId i = 0; i < order_.size(); ++i) order_[i] = i;
    reordered_ = true;
  }
  Notify([row](TDataSetObserver& o) { o.RecordsAboutToBeRemoved(row, 1); });
  const RowId id = order_[row];
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
  // The row's edits go with it; an id is never shown again once it leaves order_.
  edits_.erase(id);
  // Only loaded rows are kept as deleted; an appended row that is deleted vanishes and never
  // reaches the delta.
  if (id < reader_->RowCount()) deleted_.push_back(id);
  Notify([row](TDataSetObserver& o) { o.RecordsRemoved(row, 1); });
}

// Each appended row has an entry in edits_, so appending counts; appending and then deleting that
// row leaves this false.
bool TClientDataSet::Modified() const { return !edits_.empty() || !deleted_.empty(); }

void TClientDataSet::CancelUpdates() {
  // Keeps the loaded packet and the open state; only the overlay goes.
  const bool active = active_;
  if (active) Notify([](TDataSetObserver& o) { o.DataSetAboutToReset(); });
  DropEdits();
  if (active) Notify([](TDataSetObserver& o) { o.DataSetReset(); });
}

// ---------------------------------------------------------------------------
// Delta

namespace {

void AppendLoadedValue(PacketBuilder& out, const PacketReader& in, size_t row, size_t f) {
  // Nulls are checked first, since the typed getters read a null as 0, false or empty.
  if (in.IsNull(row, f)) {
    out.AppendNull();
    return;
  }
  switch (in.Fields()[f].type) {
    case FieldType::kText:
      out.AppendText(in.Text(row, f));
      break;
    case FieldType::kBinary:
      out.AppendBinary(in.Text(row, f));
      break;
    case FieldType::kInt32:
      // Int32 and date values come back from Integer as int64 and are narrowed to their stored
      // width.
      out.AppendInt32(static_cast<int32_t>(in.Integer(row, f)));
      break;
    case FieldType::kInt64:
      out.AppendInt64(in.Integer(row, f));
      break;
    case FieldType::kBoolean:
      out.AppendBoolean(in.Boolean(row, f));
      break;
    case FieldType::kFloat:
      out.AppendFloat(in.Float(row, f));
      break;
    case FieldType::kCurrency:
      out.AppendCurrency(in.CurrencyValue(row, f));
      break;
    case FieldType::kDate:
      out.AppendDate(static_cast<int32_t>(in.Integer(row, f)));
      break;
    case FieldType::kDateTime:
      out.AppendDateTime(in.Integer(row, f));
      break;
  }
}

void AppendLoaded(PacketBuilder& out, const PacketReader& in, size_t row) {
  for (size_t f = 0; f < in.Fields().size(); ++f) AppendLoadedValue(out, in, row, f);
}

}  // namespace

DataPacket TClientDataSet::Delta() const {
  // Works on a closed dataset as long as a packet is loaded, since it reads reader_ directly.
  if (!reader_) throw std::logic_error("cannot build a delta: no data packet has been loaded");
  const std::vector<FieldDef>& fields = reader_->Fields();
  const auto base_rows = static_cast<RowId>(reader_->RowCount());
  PacketBuilder out(fields);

  // Current values of a row: edited cells from the overlay, the rest loaded.
  auto append_current = [&](RowId id) {
    const EditedRow* edited = nullptr;
    if (auto it = edits_.find(id); it != edits_.end()) edited = &it->second;
    for (size_t f = 0; f < fields.size(); ++f) {
      // An appended id always finds an edited cell, so AppendLoadedValue is never asked for a row
      // the reader lacks.
      const Value* value = edited && (*edited)[f] ? &*(*edited)[f] : nullptr;
      if (!value) {
        AppendLoadedValue(out, *reader_, id, f);
        continue;
      }
      if (std::holds_alternative<std::monostate>(*value)) {
        out.AppendNull();
      } else if (const auto* text = std::get_if<std::string>(value)) {
        fields[f].type == FieldType::kBinary ? out.AppendBinary(*text) : out.AppendText(*text);
      } else if (const auto* real = std::get_if<double>(value)) {
        out.AppendFloat(*real);
      } else {
        const int64_t integer = std::get<int64_t>(*value);
        switch (fields[f].type) {
          case FieldType::kInt32:
            out.AppendInt32(static_cast<int32_t>(integer));
            break;
          case FieldType::kBoolean:
            out.AppendBoolean(integer != 0);
            break;
          case FieldType::kCurrency:
            out.AppendCurrency(Currency::FromRaw(integer));
            break;
          case FieldType::kDate:
            out.AppendDate(static_cast<int32_t>(integer));
            break;
          case FieldType::kDateTime:
            out.AppendDateTime(integer);
            break;
          // kInt64 lands here; float and text values were handled by the branches above.
          default:
            out.AppendInt64(integer);
            break;
        }
      }
    }
  };

  // DeleteRecord erases a row's edits, so no id is both deleted and edited, and changed has no
  // duplicates.
  std::vector<RowId> changed = deleted_;
  for (const auto& [id, row] : edits_) {
    if (id < base_rows) changed.push_back(id);
  }
  // Sorting ids puts deleted and modified rows in the loaded packet's order.
  std::sort(changed.begin(), changed.end());
  for (RowId id : changed) {
    // Ids in changed come either from edits_ or from deleted_, so an id absent from edits_ was
    // deleted.
    if (!edits_.contains(id)) {
      out.BeginRow(RowState::kDeleted);
      AppendLoaded(out, *reader_, id);
    } else {
      out.BeginRow(RowState::kModified);
      append_current(id);
      out.BeginOriginal();
      AppendLoaded(out, *reader_, id);
    }
  }
  // Example: with 5 loaded rows, editing id 3, deleting id 1 and appending one row emits id 1
  // deleted, id 3 modified with its original values, then id 5 inserted.
  for (RowId id : order_) {
    if (id >= base_rows) {
      out.BeginRow(RowState::kInserted);
      append_current(id);
    }
  }
  return out.Finish();
}
