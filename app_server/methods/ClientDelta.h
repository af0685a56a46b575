#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datapacket/DataPacket.h"

namespace tarnwick::server {

class Database;

// How a text is checked before it is stored in a column.
enum class TextForm { kAny, kDate, kDateTime, kLunarMonthDay };

struct DeltaColumn {
  std::string_view name;
  bool required = false;
  // Settable when a row is inserted but not changed afterwards (a client's
  // state changes only through UpdateClientState, which logs it).
  bool insert_only = false;
  TextForm form = TextForm::kAny;
};

// The table a delta packet is applied to. Only the columns listed here are
// written; a packet's other fields (a shop's name shown beside a client)
// are read past. Table and column names are constants of the server, so
// the SQL built from them holds no caller's text.
struct DeltaTable {
  std::string_view table;
  std::string_view key;  // a text key column, never changed by a delta
  std::vector<DeltaColumn> columns;
  // Deletes one row by key inside the caller's transaction; returns why it
  // could not. Empty: a plain DELETE by key.
  std::function<std::optional<std::string>(Database&, const std::string&)> remove;
};

// The failures of one call, across its packets: counted, and listed in a
// message a person can act on.
class RowErrors {
 public:
  void Add(std::string_view packet, size_t row, std::string_view key, std::string_view why);
  void AddPacket(std::string_view packet, std::string_view why);
  int Count() const { return count_; }
  // "" when nothing failed; else "2 rows failed: aDelta row 3 (C000012):
  // client does not exist; aDelta row 5: Name is required". At most 20
  // failures are listed, then "and N more".
  std::string Message() const;

 private:
  int count_ = 0;
  std::vector<std::string> items_;
};

// Applies the inserted, modified and deleted rows of delta to table,
// inside the caller's transaction, row by row in packet order. A modified
// row is found by its original key and changed only where its stored values
// still equal its original values, so a concurrent change is reported, not
// overwritten. Each row that cannot be applied adds one error and leaves the
// database as before that row; the caller rolls back when any error is
// counted. Unchanged rows are ignored. A null or unassigned packet is
// nothing to apply. Throws DatabaseError for faults other than a row's
// (a busy or broken database).
void ApplyDelta(Database& db, const DeltaTable& table, std::string_view packet_name,
                const DataPacket& delta, RowErrors& errors);

// Appends every row of packet that is not marked deleted as a new row of
// table (a log), with the same checks as an inserted row.
void AppendRows(Database& db, const DeltaTable& table, std::string_view packet_name,
                const DataPacket& packet, RowErrors& errors);

}  // namespace tarnwick::server
