/*
 * Turns client-edited data packets into SQL writes on one table described by a DeltaTable.
 * ApplyDelta and AppendRows decode the packet with Open, build a DeltaWriter over it and send each
 * row, by its state, to Insert, Modify or Delete. Those read cells with ValueOf, check them with
 * CheckValue, and build INSERT, UPDATE or DELETE text from the table's constant names, with every
 * value bound as a parameter. A bad value, a broken constraint or a lost concurrent update becomes
 * one entry in the caller's RowErrors rather than an exception; any other DatabaseError is
 * rethrown, and nothing here commits.
 */
#include "app_server/methods/ClientDelta.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include "app_server/methods/MethodCall.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/Database.h"
#include "datapacket/Packet.h"

namespace tarnwick::server {
namespace {

// RowErrors keeps the text of at most this many failures; any later ones are only counted.
constexpr size_t kListedErrors = 20;

// A packet value as SQL stores it: dates and date-times as their ISO texts,
// booleans as 0/1, currency as ten-thousandths.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

// Reads one cell, from the row's current values or, with original set, from the values it had when
// it was read. A null comes back as monostate before the type is looked at. Dates go through
// DisplayText, so they are stored and compared as text.
SqlValue ValueOf(const PacketReader& r, size_t row, size_t field, bool original) {
  if (r.IsNull(row, field, original)) return std::monostate{};
  switch (r.Fields()[field].type) {
    case FieldType::kText:
    case FieldType::kBinary:
      return std::string(r.Text(row, field, original));
    case FieldType::kInt32:
    case FieldType::kInt64:
      return r.Integer(row, field, original);
    case FieldType::kBoolean:
      return static_cast<int64_t>(r.Boolean(row, field, original) ? 1 : 0);
    case FieldType::kFloat:
      return r.Float(row, field, original);
    case FieldType::kCurrency:
      return r.CurrencyValue(row, field, original).Raw();
    case FieldType::kDate:
    case FieldType::kDateTime:
      return r.DisplayText(row, field, original);
  }
  // Reached only for a field type outside the listed cases; such a cell is treated as null.
  return std::monostate{};
}

// Used by the required check, so an empty text fails a required column just as a null does.
bool IsBlank(const SqlValue& v) {
  return std::holds_alternative<std::monostate>(v) ||
         (std::holds_alternative<std::string>(v) && std::get<std::string>(v).empty());
}

// An integer key becomes its decimal text; a double or a null gives an empty key, which Fail then
// leaves out of the message.
std::string KeyText(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return "";
}

// Binds by the alternative held; monostate binds SQL NULL, so a null original used with IS matches
// a NULL column.
void Bind(Statement& stmt, int index, const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    stmt.BindText(index, *s);
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    stmt.BindInt64(index, *i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    stmt.BindDouble(index, *d);
  } else {
    stmt.BindNull(index);
  }
}

// A column of the table and where the packet holds it.
struct Present {
  // Points into table_.columns, so it stays valid only while that DeltaTable lives and its vector
  // is not changed.
  const DeltaColumn* column;
  // Index of the packet field that bears the column's name.
  size_t field;
};

// Why a value may not be stored in its column, or nothing.
std::optional<std::string> CheckValue(const DeltaColumn& c, const SqlValue& v) {
  // The required check runs first, for every type; the form checks below apply only to non-empty
  // text, so a null optional date passes.
  if (c.required && IsBlank(v)) return std::string(c.name) + " is required";
  const auto* text = std::get_if<std::string>(&v);
  if (text == nullptr || text->empty() || c.form == TextForm::kAny) return std::nullopt;
  // The Parse helpers report a bad text by throwing MethodError; its message becomes the row's
  // failure and the parsed value is discarded.
  try {
    switch (c.form) {
      case TextForm::kDate:
        ParseDateParam(c.name, *text);
        break;
      case TextForm::kDateTime:
        ParseDateTimeParam(c.name, *text);
        break;
      case TextForm::kLunarMonthDay:
        ParseLunarMonthDayParam(c.name, *text);
        break;
      case TextForm::kAny:
        break;
    }
  } catch (const MethodError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// SQLite's constraint messages, said in the table's terms.
std::string ConstraintMessage(const DatabaseError& e, std::string_view table) {
  // The error reads 'query failed: "<sql>": <SQLite's message>'.
  std::string_view what = e.what();
  // rfind takes the last quote-colon-space, so quotes inside the SQL text do not cut too early;
  // without one the whole text is kept.
  const size_t cut = what.rfind("\": ");
  if (cut != std::string_view::npos) what.remove_prefix(cut + 3);
  // after drops a leading part the length of head; a UNIQUE message 'UNIQUE constraint failed:
  // Clients.InternalCardID' yields 'Clients.InternalCardID'.
  const auto after = [&](std::string_view head) {
    return std::string(what.substr(std::min(what.size(), head.size())));
  };
  // The extended result code picks the wording; any other code keeps SQLite's own text.
  switch (e.Code()) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return std::string(table) + " already holds a row with this key";
    case SQLITE_CONSTRAINT_UNIQUE:
      return "the value of " + after("UNIQUE constraint failed: ") +
             " is already held by another row";
    case SQLITE_CONSTRAINT_NOTNULL:
      return after("NOT NULL constraint failed: ") + " is required";
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return "a shop or client it names does not exist, or other rows still refer to it";
    case SQLITE_CONSTRAINT_CHECK:
      return "a value is outside what the column allows (" + std::string(what) + ")";
    default:
      return std::string(what);
  }
}

// The low byte of an extended code is its primary code, so every SQLITE_CONSTRAINT_* variant
// counts.
bool IsConstraint(const DatabaseError& e) { return (e.Code() & 0xff) == SQLITE_CONSTRAINT; }

// Applies the rows of one decoded packet to one table and reports failures into errors_. It holds
// only references, so the database, table, reader and errors must outlive it.
class DeltaWriter {
 public:
  DeltaWriter(Database& db, const DeltaTable& table, std::string_view packet_name,
              const PacketReader& r, RowErrors& errors)
      : db_(db), table_(table), packet_(packet_name), r_(r), errors_(errors) {
    // Only table columns the packet carries go into present_, in the table's order; key_field_
    // stays -1 when the key field is absent, which CheckShape reports.
    for (const DeltaColumn& c : table_.columns) {
      const int f = r_.FieldIndex(c.name);
      if (f >= 0) present_.push_back({&c, static_cast<size_t>(f)});
      if (c.name == table_.key) key_field_ = f;
    }
  }

  // False (and one error) when the packet cannot be applied at all.
  bool CheckShape(bool needs_key) {
    // AppendRows does not call this, since a log row is only inserted and never has to be found by
    // key.
    if (needs_key && key_field_ < 0) {
      errors_.AddPacket(packet_, "has no " + std::string(table_.key) + " field");
      return false;
    }
    return true;
  }

  // Every table column is looked at, not only those present, so a required column the packet lacks
  // fails as 'is required'. The first failing column stops the row before anything is written.
  void Insert(size_t row) {
    std::string columns, marks;
    std::vector<SqlValue> values;
    for (const DeltaColumn& c : table_.columns) {
      const int f = r_.FieldIndex(c.name);
      SqlValue v = f >= 0 ? ValueOf(r_, row, static_cast<size_t>(f), false) : SqlValue{};
      if (auto why = CheckValue(c, v)) return Fail(row, std::move(*why));
      // Null values are left out so that column defaults apply.
      if (std::holds_alternative<std::monostate>(v)) continue;
      // columns and marks grow together, one name and one ? per kept value, so the i-th ? binds
      // values[i].
      columns += (values.empty() ? "" : ", ") + std::string(c.name);
      marks += values.empty() ? "?" : ", ?";
      values.push_back(std::move(v));
    }
    Run("INSERT INTO " + std::string(table_.table) + " (" + columns + ") VALUES (" + marks + ")",
        values, row);
  }

  // Finds the row by its original key and writes only the columns whose value changed. Each
  // changed column also adds 'AND col IS ?' with its original value, so the UPDATE matches nothing
  // if someone changed that column meanwhile. Example: Phone changed from A to B gives SET Phone =
  // ? WHERE ID = ? AND Phone IS ?, bound to B, the key and A.
  void Modify(size_t row) {
    const bool has_original = r_.HasOriginal(row);
    const std::string key = Key(row, has_original);
    // With an original, key is the original key, and comparing it with the current one refuses a
    // key edit; without an original both are the current key.
    if (key != Key(row, false)) return Fail(row, std::string(table_.key) + " cannot be changed");
    std::string sets, checks;
    std::vector<SqlValue> set_values, check_values;
    for (const Present& p : present_) {
      if (p.column->name == table_.key) continue;
      SqlValue now = ValueOf(r_, row, p.field, false);
      std::optional<SqlValue> before;
      if (has_original) {
        before = ValueOf(r_, row, p.field, true);
        // An unchanged column is neither written nor checked, so an insert_only column may appear
        // as long as it keeps its value. Without an original every present column counts as
        // changed, is written unchecked and fails if insert_only.
        if (*before == now) continue;
      }
      if (p.column->insert_only) {
        return Fail(row, std::string(p.column->name) + " cannot be changed by a save");
      }
      if (auto why = CheckValue(*p.column, now)) return Fail(row, std::move(*why));
      sets += (set_values.empty() ? "" : ", ") + std::string(p.column->name) + " = ?";
      set_values.push_back(std::move(now));
      if (before) {
        checks += " AND " + std::string(p.column->name) + " IS ?";
        check_values.push_back(std::move(*before));
      }
    }
    // When nothing changed no UPDATE runs, but a row that is gone is still reported.
    if (set_values.empty()) {
      if (!Exists(key)) Fail(row, "does not exist");
      return;
    }
    std::vector<SqlValue> values = std::move(set_values);
    // Bind order follows the SQL: SET values, then the key, then the originals for the IS checks.
    values.emplace_back(key);
    values.insert(values.end(), check_values.begin(), check_values.end());
    if (!Run("UPDATE " + std::string(table_.table) + " SET " + sets + " WHERE " +
                 std::string(table_.key) + " = ?" + checks,
             values, row)) {
      return;
    }
    // Zero changed rows means the key or one of the originals did not match; a second lookup tells
    // a vanished row from a concurrent edit.
    if (db_.Changes() == 0) {
      Fail(row, Exists(key) ? "was changed by someone else since it was read; read it again"
                            : "does not exist");
    }
  }

  // The row is found by its original key when the packet has one. A table's remove hook runs
  // instead of DELETE and may refuse with a reason; a constraint it breaks becomes a row failure,
  // as in Run.
  void Delete(size_t row) {
    const std::string key = Key(row, r_.HasOriginal(row));
    if (table_.remove) {
      try {
        if (auto why = table_.remove(db_, key)) Fail(row, std::move(*why));
      } catch (const DatabaseError& e) {
        if (!IsConstraint(e)) throw;
        Fail(row, ConstraintMessage(e, table_.table));
      }
      return;
    }
    // Changes is read only when the DELETE ran, and zero means no row had the key.
    if (Run("DELETE FROM " + std::string(table_.table) + " WHERE " + std::string(table_.key) +
                " = ?",
            {SqlValue(key)}, row) &&
        db_.Changes() == 0) {
      Fail(row, "does not exist");
    }
  }

 private:
  // Empty when the packet has no key field; errors then name the row by number only.
  std::string Key(size_t row, bool original) const {
    if (key_field_ < 0) return "";
    return KeyText(ValueOf(r_, row, static_cast<size_t>(key_field_), original));
  }

  bool Exists(const std::string& key) {
    Statement stmt = db_.Prepare("SELECT 1 FROM " + std::string(table_.table) + " WHERE " +
                                 std::string(table_.key) + " = ?");
    stmt.BindAll(key);
    return stmt.Step();
  }

  // Runs one statement; a constraint it breaks is the row's failure.
  bool Run(const std::string& sql, const std::vector<SqlValue>& values, size_t row) {
    // Values bind by position from 1, matching the ? marks of sql in order.
    Statement stmt = db_.Prepare(sql);
    for (size_t i = 0; i < values.size(); ++i) Bind(stmt, static_cast<int>(i + 1), values[i]);
    try {
      stmt.Run();
      return true;
    } catch (const DatabaseError& e) {
      // A fault that is not a constraint leaves the writer and reaches the caller.
      if (!IsConstraint(e)) throw;
      Fail(row, ConstraintMessage(e, table_.table));
      return false;
    }
  }

  // Messages number rows from 1 and name them by their current key.
  void Fail(size_t row, std::string why) { errors_.Add(packet_, row + 1, Key(row, false), why); }

  Database& db_;
  const DeltaTable& table_;
  std::string_view packet_;
  const PacketReader& r_;
  RowErrors& errors_;
  std::vector<Present> present_;
  int key_field_ = -1;
};

// Decodes a packet; nullopt (and one error) when it does not decode.
std::optional<PacketReader> Open(std::string_view packet_name, const DataPacket& packet,
                                 RowErrors& errors) {
  // A packet that does not decode is one failure for the whole packet; none of its rows is tried.
  try {
    return PacketReader(packet);
  } catch (const DataPacketError& e) {
    errors.AddPacket(packet_name, std::string("is not a readable data packet: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

// The count grows on every call, the list only until kListedErrors items are held, so Count can
// exceed what Message lists.
void RowErrors::Add(std::string_view packet, size_t row, std::string_view key,
                    std::string_view why) {
  ++count_;
  if (items_.size() >= kListedErrors) return;
  std::string item = std::string(packet) + " row " + std::to_string(row);
  if (!key.empty()) item += " (" + std::string(key) + ")";
  items_.push_back(item + ": " + std::string(why));
}

// Counted like a row failure but listed without a row number or key.
void RowErrors::AddPacket(std::string_view packet, std::string_view why) {
  ++count_;
  if (items_.size() < kListedErrors) items_.push_back(std::string(packet) + " " + std::string(why));
}

// Example: 23 failures with 20 listed read '23 rows failed: ...; and 3 more'.
std::string RowErrors::Message() const {
  if (count_ == 0) return "";
  std::string out = std::to_string(count_) + (count_ == 1 ? " row failed: " : " rows failed: ");
  for (size_t i = 0; i < items_.size(); ++i) out += (i == 0 ? "" : "; ") + items_[i];
  if (static_cast<size_t>(count_) > items_.size()) {
    out += "; and " + std::to_string(static_cast<size_t>(count_) - items_.size()) + " more";
  }
  return out;
}

void ApplyDelta(Database& db, const DeltaTable& table, std::string_view packet_name,
                const DataPacket& delta, RowErrors& errors) {
  // An empty packet returns before the shape check, so it passes even without a key field.
  if (!delta.HasPacket()) return;
  std::optional<PacketReader> r = Open(packet_name, delta, errors);
  if (!r || r->RowCount() == 0) return;
  DeltaWriter writer(db, table, packet_name, *r, errors);
  if (!writer.CheckShape(true)) return;
  // A failing row does not stop the loop, so one call reports every bad row of the packet.
  for (size_t row = 0; row < r->RowCount(); ++row) {
    switch (r->State(row)) {
      case RowState::kInserted:
        writer.Insert(row);
        break;
      case RowState::kModified:
        writer.Modify(row);
        break;
      case RowState::kDeleted:
        writer.Delete(row);
        break;
      case RowState::kUnchanged:
        break;
    }
  }
}

// Without a shape check, every row not marked deleted becomes a new row, whether inserted,
// modified or unchanged.
void AppendRows(Database& db, const DeltaTable& table, std::string_view packet_name,
                const DataPacket& packet, RowErrors& errors) {
  if (!packet.HasPacket()) return;
  std::optional<PacketReader> r = Open(packet_name, packet, errors);
  if (!r) return;
  DeltaWriter writer(db, table, packet_name, *r, errors);
  for (size_t row = 0; row < r->RowCount(); ++row) {
    if (r->State(row) != RowState::kDeleted) writer.Insert(row);
  }
}

}  // namespace tarnwick::server
