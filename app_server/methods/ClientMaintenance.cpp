/*
 * Implements the client write methods: saving client, upload, card-record and change-log packets,
 * deleting clients and cabinets, and one-field updates such as photo path, password hash, SMS fee,
 * internal card and state. Packet saves go through ApplyDelta and AppendRows with the DeltaTable
 * descriptions built here, and DeleteClient serves both as the Clients table's remove hook and as
 * the body of DeleteByID. Most write methods work inside an immediate transaction and commit only
 * when nothing was refused; SavePhotoPath and UpdatePassword run without one. Refusals come back
 * through oMessage with a false result or a nonzero oErrorCount, while SaveToLoaclData stores rows
 * as JSON and raises instead.
 */
#include "app_server/methods/ClientMaintenance.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_server/methods/ClientDelta.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/Database.h"
#include "app_server/storage/QueryPacket.h"
#include "app_server/storage/Users.h"
#include "datapacket/Packet.h"

namespace tarnwick::server {
namespace {

// UpdatePassword refuses anything longer before hashing it.
constexpr size_t kMaxPasswordBytes = 1024;
// The aID of SaveToLoaclData must be 1 to this many bytes.
constexpr size_t kMaxLocalSetId = 64;

// True when a Clients row has this ID; it runs inside whatever transaction the caller holds.
bool ClientExists(Database& db, const std::string& id) {
  Statement stmt = db.Prepare("SELECT 1 FROM Clients WHERE ID = ?");
  stmt.BindAll(id);
  return stmt.Step();
}

std::string NoSuchClient(const std::string& id) { return "client '" + id + "' does not exist"; }

// Tables whose rows belong to a client alone and go with it.
constexpr std::string_view kOwnClientTables[] = {"ClientAnaphylaxis", "ClientDataUpload",
                                                 "CardManager", "Cabinets"};

// Every other table row that names the client, as "Visits (3), ...": found
// from the schema's foreign keys, so a table added later is covered too.
std::string OtherRecords(Database& db, const std::string& id) {
  // Filled before any count runs; the schema statement ends at the closing brace below.
  std::vector<std::pair<std::string, std::string>> references;  // table, column
  {
    Statement tables = db.Prepare(
        "SELECT m.name, f.\"from\" FROM sqlite_schema m, pragma_foreign_key_list(m.name) f"
        " WHERE m.type = 'table' AND f.\"table\" = 'Clients' ORDER BY m.name");
    while (tables.Step()) references.emplace_back(tables.Text(0), tables.Text(1));
  }
  std::string found;
  for (const auto& [table, column] : references) {
    // Rows of kOwnClientTables are removed or released by DeleteClient, so they do not block a
    // delete.
    if (std::find(std::begin(kOwnClientTables), std::end(kOwnClientTables), table) !=
        std::end(kOwnClientTables)) {
      continue;
    }
    // Names from the schema itself, quoted as identifiers.
    const auto quote = [](const std::string& name) {
      // Doubling each embedded quote keeps the name a single identifier.
      std::string out = "\"";
      for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      return out + "\"";
    };
    Statement count =
        db.Prepare("SELECT count(*) FROM " + quote(table) + " WHERE " + quote(column) + " = ?");
    count.BindAll(id);
    count.Step();
    // Tables with no rows for the client are left out, so an empty result means nothing else names
    // it.
    if (const int64_t n = count.Int64(0); n > 0) {
      found += (found.empty() ? "" : ", ") + table + " (" + std::to_string(n) + ")";
    }
  }
  return found;
}

// Deletes a client with what belongs to it alone: its anaphylaxis rows,
// uploaded documents and card issue records; its cabinet is freed. Its logs
// stay as history. A client that other records name (visits, balances,
// time cards) is refused: deleting it would take the shop's accounts with it.
std::optional<std::string> DeleteClient(Database& db, const std::string& id) {
  // The reason is a phrase that the caller prefixes with the client's id or row.
  if (!ClientExists(db, id)) return "does not exist";
  if (const std::string others = OtherRecords(db, id); !others.empty()) {
    return "has records in " + others +
           " and cannot be deleted; cancel it with UpdateClientState (state 3) instead";
  }
  // Dependent rows go before the Clients row, so none of them still names the client when it is
  // deleted; the cabinet itself is kept and only released.
  for (std::string_view sql : {
           "DELETE FROM ClientAnaphylaxis WHERE ClientID = ?",
           "DELETE FROM ClientDataUpload WHERE ClientID = ?",
           "DELETE FROM CardManager WHERE ClientID = ?",
           "UPDATE Cabinets SET ClientID = NULL, State = '0' WHERE ClientID = ?",
           "DELETE FROM Clients WHERE ID = ?",
       }) {
    // Each statement is prepared, bound and run at once; a DatabaseError propagates, and
    // ApplyDelta's Delete turns a constraint one into a row failure.
    db.Prepare(sql).BindAll(id).Run();
  }
  return std::nullopt;
}

const DeltaTable& ClientTable() {
  // Entries read name, required, insert_only, form. ID, Name and ShopID are required, State may be
  // given on insert only, the dates are checked by their forms, and DeleteClient replaces the
  // plain DELETE.
  static const DeltaTable table{"Clients",
                                "ID",
                                {{"ID", true},
                                 {"Name", true},
                                 {"NameABC"},
                                 {"Phone"},
                                 {"MoveTel"},
                                 {"ShopID", true},
                                 {"CardType"},
                                 {"InternalCardID"},
                                 {"State", false, true},
                                 {"PhotoPath"},
                                 {"SMSFee"},
                                 {"Birthday", false, false, TextForm::kDate},
                                 {"LunarBirthday", false, false, TextForm::kLunarMonthDay},
                                 {"Gender"},
                                 {"CreateDate", false, false, TextForm::kDate}},
                                DeleteClient};
  return table;
}

const DeltaTable& UploadTable() {
  // No remove hook, so a deleted upload row is a plain DELETE by ID.
  static const DeltaTable table{"ClientDataUpload",
                                "ID",
                                {{"ID", true},
                                 {"ClientID", true},
                                 {"Title"},
                                 {"FilePath"},
                                 {"UploadTime", false, false, TextForm::kDateTime}},
                                {}};
  return table;
}

const DeltaTable& ChangeLogTable() {
  // Used only with AppendRows: AutoID is named as key but is not a listed column, so it is never
  // written and is left to the table itself.
  static const DeltaTable table{"ClientChangeLog",
                                "AutoID",
                                {{"ClientID", true},
                                 {"FieldName"},
                                 {"OldValue"},
                                 {"NewValue"},
                                 {"Operator"},
                                 {"ChangeTime", false, false, TextForm::kDateTime}},
                                {}};
  return table;
}

const DeltaTable& CardManagerTable() {
  static const DeltaTable table{"CardManager",
                                "ID",
                                {{"ID", true},
                                 {"CardID", true},
                                 {"ClientID", true},
                                 {"CardType"},
                                 {"IssueDate", false, false, TextForm::kDate},
                                 {"State"}},
                                {}};
  return table;
}

// A held cabinet names its client; a free or unused one names none.
const DeltaTable& CabinetTable() {
  // ClientID is optional, so a cabinet can be saved free.
  static const DeltaTable table{
      "Cabinets",
      "ID",
      {{"ID", true}, {"ShopID", true}, {"Name", true}, {"ClientID"}, {"State"}},
      {}};
  return table;
}

// The four packets in one transaction: all of them stored, or none.
void Save(MethodCall& call) {
  // All four packets share one RowErrors and one transaction, and each packet is applied even
  // after an earlier one failed, so the reply lists failures from all of them.
  Database& db = call.Db();
  RowErrors errors;
  Transaction tx(db, Transaction::Mode::kImmediate);
  // Clients go first, so upload and card rows in the same call can name a client that aDelta
  // inserts.
  ApplyDelta(db, ClientTable(), "aDelta", call.Packet("aDelta"), errors);
  ApplyDelta(db, UploadTable(), "aDataUpLoadDelta", call.Packet("aDataUpLoadDelta"), errors);
  ApplyDelta(db, CardManagerTable(), "aCardMangerDelta", call.Packet("aCardMangerDelta"), errors);
  // Appended, not applied: each row of aChangeLog not marked deleted becomes a new log row.
  AppendRows(db, ChangeLogTable(), "aChangeLog", call.Packet("aChangeLog"), errors);
  // With any error counted the transaction is not committed, so nothing of the four packets is
  // kept.
  if (errors.Count() == 0) tx.Commit();
  call.SetInt32("oErrorCount", errors.Count());
  call.SetText("oMessage", errors.Message());
}

void DeleteByID(MethodCall& call) {
  // Cleared first so that a successful call returns an empty message.
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aID");
  Transaction tx(call.Db(), Transaction::Mode::kImmediate);
  // The same rules as a deleted aDelta row: a missing client or one named by other records is
  // refused, and the transaction then ends uncommitted.
  std::optional<std::string> why = DeleteClient(call.Db(), id);
  if (why) {
    call.SetText("oMessage", "client '" + id + "' " + *why);
    call.SetResult(false);
    return;
  }
  tx.Commit();
  call.SetResult(true);
}

// An empty path clears the photo.
void SavePhotoPath(MethodCall& call) {
  const std::string& id = call.Text("aID");
  const std::string& path = call.Text("aPhotoPath");
  Database& db = call.Db();
  Statement stmt = db.Prepare("UPDATE Clients SET PhotoPath = ? WHERE ID = ?");
  // An empty path binds NULL rather than an empty text.
  stmt.BindAll(path.empty() ? std::nullopt : std::optional<std::string>(path), id).Run();
  // SQLite counts a matched row even when PhotoPath already held this value, so 1 means the client
  // exists and 0 is reported as an unknown client.
  const bool done = db.Changes() == 1;
  call.SetInt32("oErrorCount", done ? 0 : 1);
  call.SetText("oMessage", done ? "" : NoSuchClient(id));
}

// Only an Argon2id hash of the password is stored.
void UpdatePassword(MethodCall& call) {
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aClientID");
  const std::string& password = call.Text("aNewPassword");
  const auto refuse = [&](std::string message) {
    call.SetText("oMessage", std::move(message));
    call.SetResult(false);
  };
  // The cheap checks run before the hash, which is the costly step.
  if (password.empty()) return refuse("the new password is empty");
  if (password.size() > kMaxPasswordBytes) {
    return refuse("the new password is longer than " + std::to_string(kMaxPasswordBytes) +
                  " bytes");
  }
  if (!ClientExists(call.Db(), id)) return refuse(NoSuchClient(id));
  // Only the hash text is bound; the password itself is never written.
  const std::string hash = HashPassword(password, PasswordHashing::Interactive());
  Statement stmt = call.Db().Prepare("UPDATE Clients SET PasswordHash = ? WHERE ID = ?");
  stmt.BindAll(hash, id).Run();
  // No transaction spans the existence check and this update, so a client removed in between is
  // caught here.
  if (call.Db().Changes() != 1) return refuse(NoSuchClient(id));
  call.SetResult(true);
}

// Marks the client as paying the SMS fee, which puts it in the SMS search.
// A client without a mobile number could receive no message, so it is
// refused.
void UpdateSMSFee(MethodCall& call) {
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aClientID");
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  // coalesce turns a NULL mobile number into '', so one empty test covers both.
  Statement read = db.Prepare("SELECT coalesce(MoveTel, ''), SMSFee FROM Clients WHERE ID = ?");
  read.BindAll(id);
  if (!read.Step()) {
    call.SetText("oMessage", NoSuchClient(id));
    call.SetResult(false);
    return;
  }
  if (read.Text(0).empty()) {
    call.SetText("oMessage", "client '" + id + "' has no mobile number to send messages to");
    call.SetResult(false);
    return;
  }
  // A client already paying is a success with a note, and nothing is written or committed.
  if (read.Int64(1) != 0) {
    call.SetText("oMessage", "client '" + id + "' already pays the SMS fee");
    call.SetResult(true);
    return;
  }
  // Reset ends the read before the update runs on the same table.
  read.Reset();
  db.Prepare("UPDATE Clients SET SMSFee = 1 WHERE ID = ?").BindAll(id).Run();
  tx.Commit();
  call.SetResult(true);
}

// An empty card id takes the card away from the client.
void UpdateInternalCardID(MethodCall& call) {
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aClientID");
  const std::string& card = call.Text("aCardId");
  Database& db = call.Db();
  const auto refuse = [&](std::string message) {
    call.SetText("oMessage", std::move(message));
    call.SetResult(false);
  };
  Transaction tx(db, Transaction::Mode::kImmediate);
  if (!ClientExists(db, id)) return refuse(NoSuchClient(id));
  // An empty card skips the holder check and is stored as NULL below.
  if (!card.empty()) {
    Statement holder = db.Prepare("SELECT ID FROM Clients WHERE InternalCardID = ?");
    holder.BindAll(card);
    // A client setting the card it already holds passes; only a different holder is refused.
    if (holder.Step() && holder.Text(0) != id) {
      return refuse("card '" + card + "' is already held by client '" +
                    std::string(holder.Text(0)) + "'");
    }
  }
  db.Prepare("UPDATE Clients SET InternalCardID = ? WHERE ID = ?")
      .BindAll(card.empty() ? std::nullopt : std::optional<std::string>(card), id)
      .Run();
  tx.Commit();
  call.SetResult(true);
}

void GetAllCabinetByShopId(MethodCall& call) {
  // The LEFT JOIN keeps free cabinets, with a null ClientName.
  call.SetResult(
      QueryPacket(call.Db(),
                  "SELECT c.ID, c.ShopID, c.Name, c.ClientID, cl.Name AS ClientName, c.State"
                  " FROM Cabinets c LEFT JOIN Clients cl ON cl.ID = c.ClientID"
                  " WHERE c.ShopID = ? ORDER BY c.ID",
                  call.Text("aShopId")));
}

void SaveCabinet(MethodCall& call) {
  Database& db = call.Db();
  RowErrors errors;
  Transaction tx(db, Transaction::Mode::kImmediate);
  ApplyDelta(db, CabinetTable(), "aDelta", call.Packet("aDelta"), errors);
  if (errors.Count() == 0) tx.Commit();
  call.SetInt32("oErrorCount", errors.Count());
  call.SetText("oMessage", errors.Message());
}

// A held cabinet is freed first, so no client loses one unnoticed.
void DeleteCabinetByID(MethodCall& call) {
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aID");
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  // coalesce maps a free cabinet's NULL ClientID to '', which the next test reads as not held.
  Statement read = db.Prepare("SELECT coalesce(ClientID, '') FROM Cabinets WHERE ID = ?");
  read.BindAll(id);
  std::string message;
  if (!read.Step()) {
    message = "cabinet '" + id + "' does not exist";
  } else if (!read.Text(0).empty()) {
    message = "cabinet '" + id + "' is held by client '" + std::string(read.Text(0)) +
              "'; free it before deleting it";
  }
  // The read is reset on every path, before either the early return or the delete.
  read.Reset();
  if (!message.empty()) {
    call.SetText("oMessage", std::move(message));
    call.SetResult(false);
    return;
  }
  db.Prepare("DELETE FROM Cabinets WHERE ID = ?").BindAll(id).Run();
  tx.Commit();
  call.SetResult(true);
}

// The notes of a change-log packet: its ChangeLog field (or, without one,
// its first text field), the non-empty rows joined by "; ".
std::string ChangeNotes(const DataPacket& packet) {
  if (!packet.HasPacket()) return "";
  PacketReader r(packet);
  // The loop runs only while no field is chosen, so it stops at the first text field. Rows 'moved
  // shop', '' and a null give 'moved shop'.
  int field = r.FieldIndex("ChangeLog");
  for (size_t f = 0; field < 0 && f < r.Fields().size(); ++f) {
    if (r.Fields()[f].type == FieldType::kText) field = static_cast<int>(f);
  }
  std::string notes;
  if (field < 0) return notes;
  for (size_t row = 0; row < r.RowCount(); ++row) {
    // Deleted rows, nulls and empty texts add nothing, so the notes may end up empty.
    if (r.State(row) == RowState::kDeleted || r.IsNull(row, static_cast<size_t>(field))) continue;
    std::string_view text = r.Text(row, static_cast<size_t>(field));
    if (text.empty()) continue;
    if (!notes.empty()) notes += "; ";
    notes += text;
  }
  return notes;
}

bool IsClientState(std::string_view state) {
  return state == kClientStateNormal || state == kClientStateFrozen || state == kClientStateLost ||
         state == kClientStateCancelled;
}

// Changes the state and logs the change in one transaction. Setting the
// state a client already has changes and logs nothing.
void UpdateClientState(MethodCall& call) {
  call.SetText("oMessage", "");
  const std::string& id = call.Text("aClientID");
  const std::string& state = call.Text("aState");
  const std::string& prefix = call.Text("aPrefix");
  const auto refuse = [&](std::string message) {
    call.SetText("oMessage", std::move(message));
    call.SetResult(false);
  };
  // Checked before any database work, so a bad state or an unreadable aChangeLog takes no lock.
  if (!IsClientState(state)) {
    return refuse("aState '" + state +
                  "' is not a client state: 0 normal, 1 frozen, 2 lost or 3 cancelled");
  }
  std::string notes;
  try {
    notes = ChangeNotes(call.Packet("aChangeLog"));
  } catch (const DataPacketError& e) {
    return refuse(std::string("aChangeLog is not a readable data packet: ") + e.what());
  }
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  Statement read = db.Prepare("SELECT State, ShopID FROM Clients WHERE ID = ?");
  read.BindAll(id);
  if (!read.Step()) return refuse(NoSuchClient(id));
  const std::string old_state(read.Text(0));
  // The log takes the shop from the client row, not from the caller.
  const std::string shop(read.Text(1));
  read.Reset();
  // Compared as text; the same state returns true with a note, no log row and no commit.
  if (old_state == state) {
    call.SetText("oMessage", "client '" + id + "' is already in state " + state);
    call.SetResult(true);
    return;
  }
  // The update and its log row share the transaction, so one is kept only together with the other.
  db.Prepare("UPDATE Clients SET State = ? WHERE ID = ?").BindAll(state, id).Run();
  db.Prepare(
        "INSERT INTO ClientStateLog (ClientID, ShopID, OldState, NewState, Prefix, ChangeLog,"
        " ChangeTime) VALUES (?, ?, ?, ?, ?, ?, datetime('now', 'localtime'))")
      .BindAll(id, shop, old_state, state, prefix, notes)
      .Run();
  tx.Commit();
  call.SetResult(true);
}

// Both ends of the range count; an empty shop or client id means all.
void GetcClientStateChangeLog(MethodCall& call) {
  // ParseDateParam throws MethodError for a bad date. Binding FormatDate(last + 1) makes the range
  // ChangeTime below the day after aEndDate, so any time on the end date is included.
  const int64_t first = ParseDateParam("aStartDate", call.Text("aStartDate"));
  const int64_t last = ParseDateParam("aEndDate", call.Text("aEndDate"));
  call.SetResult(QueryPacket(
      call.Db(),
      "SELECT l.AutoID, l.ClientID, c.Name, l.ShopID, l.OldState, l.NewState, l.Prefix,"
      " l.ChangeLog, l.ChangeTime FROM ClientStateLog l LEFT JOIN Clients c ON c.ID = l.ClientID"
      " WHERE l.ChangeTime >= ?1 AND l.ChangeTime < ?2 AND (?3 = '' OR l.ShopID = ?3)"
      " AND (?4 = '' OR l.ClientID = ?4) ORDER BY l.ChangeTime, l.AutoID",
      FormatDate(first), FormatDate(last + 1), call.Text("aShopID"), call.Text("aClientID")));
}

// The rows of a delta kept under aID: one LocalData row per dataset row,
// keyed by its ID field (or its first field), its values as a JSON object
// of display texts. Unchanged rows are kept as they stand, so a whole
// dataset can be saved too. Any failing row stores nothing and raises.
void SaveToLoaclData(MethodCall& call) {
  const std::string& set = call.Text("aID");
  // An empty or overlong id raises before the packet is read.
  if (set.empty() || set.size() > kMaxLocalSetId) {
    throw MethodError("aID '" + set + "' must be 1 to " + std::to_string(kMaxLocalSetId) +
                      " bytes long");
  }
  const DataPacket& delta = call.Packet("aDelta");
  // No packet, or a packet without fields, saves nothing and raises nothing.
  if (!delta.HasPacket()) return;
  std::optional<PacketReader> r;
  try {
    r.emplace(delta);
  } catch (const DataPacketError& e) {
    throw MethodError(std::string("aDelta is not a readable data packet: ") + e.what());
  }
  if (r->Fields().empty()) return;
  int key_field = r->FieldIndex("ID");
  // Without an ID field the first field keys the rows.
  if (key_field < 0) key_field = 0;
  const size_t key = static_cast<size_t>(key_field);

  // Each field goes in under its name, as its display text or JSON null, for example
  // {"ID":"7","Name":null}.
  const auto content = [&](size_t row) {
    nlohmann::json object = nlohmann::json::object();
    for (size_t f = 0; f < r->Fields().size(); ++f) {
      object[r->Fields()[f].name] =
          r->IsNull(row, f) ? nlohmann::json(nullptr) : nlohmann::json(r->DisplayText(row, f));
    }
    return object.dump();
  };
  Database& db = call.Db();
  RowErrors errors;
  Transaction tx(db, Transaction::Mode::kImmediate);
  // The four statements are prepared once and reset before each use, since they serve every row.
  Statement insert = db.Prepare(
      "INSERT INTO LocalData (SetID, RowKey, Content, SavedAt)"
      " VALUES (?, ?, ?, datetime('now', 'localtime'))");
  Statement upsert = db.Prepare(
      "INSERT INTO LocalData (SetID, RowKey, Content, SavedAt)"
      " VALUES (?1, ?2, ?3, datetime('now', 'localtime')) ON CONFLICT (SetID, RowKey)"
      " DO UPDATE SET Content = excluded.Content, SavedAt = excluded.SavedAt");
  Statement update = db.Prepare(
      "UPDATE LocalData SET RowKey = ?, Content = ?, SavedAt = datetime('now', 'localtime')"
      " WHERE SetID = ? AND RowKey = ?");
  Statement remove = db.Prepare("DELETE FROM LocalData WHERE SetID = ? AND RowKey = ?");
  for (size_t row = 0; row < r->RowCount(); ++row) {
    // A modified or deleted row is found by its original key; a modified one may move to its new
    // key.
    const std::string now_key = r->DisplayText(row, key);
    const std::string old_key = r->HasOriginal(row) ? r->DisplayText(row, key, true) : now_key;
    const auto fail = [&](std::string_view why) { errors.Add("aDelta", row + 1, now_key, why); };
    // A deleted row may have an empty current key, since only its original key is used.
    if (now_key.empty() && r->State(row) != RowState::kDeleted) {
      fail(r->Fields()[key].name + " is required");
      continue;
    }
    try {
      switch (r->State(row)) {
        // An unchanged row overwrites or creates its entry, which is how a whole dataset is saved.
        case RowState::kUnchanged:
          upsert.Reset();
          upsert.BindAll(set, now_key, content(row)).Run();
          break;
        case RowState::kInserted:
          // A plain insert, so a key already stored under this set breaks the unique constraint
          // and is reported as already present.
          insert.Reset();
          insert.BindAll(set, now_key, content(row)).Run();
          break;
        case RowState::kModified:
          update.Reset();
          update.BindAll(now_key, content(row), set, old_key).Run();
          // No row under the old key means it was never stored under this set.
          if (db.Changes() == 0) fail("is not in the local data of '" + set + "'");
          break;
        case RowState::kDeleted:
          remove.Reset();
          remove.BindAll(set, old_key).Run();
          if (db.Changes() == 0) fail("is not in the local data of '" + set + "'");
          break;
      }
    } catch (const DatabaseError& e) {
      // Only constraint errors, a key collision on insert or on renaming, become row failures;
      // others propagate.
      if ((e.Code() & 0xff) != SQLITE_CONSTRAINT) throw;
      fail("is already in the local data of '" + set + "'");
    }
  }
  // Every row is tried first, so the message lists all failures; the throw leaves the transaction
  // uncommitted.
  if (errors.Count() > 0) throw MethodError("nothing was saved: " + errors.Message());
  tx.Commit();
}

}  // namespace

// Each handler is reachable only under the name it is given here.
void RegisterClientMaintenanceMethods(Registry& registry) {
  registry.Register("Save", Save);
  registry.Register("DeleteByID", DeleteByID);
  registry.Register("SavePhotoPath", SavePhotoPath);
  registry.Register("UpdatePassword", UpdatePassword);
  registry.Register("UpdateSMSFee", UpdateSMSFee);
  registry.Register("UpdateInternalCardID", UpdateInternalCardID);
  registry.Register("GetAllCabinetByShopId", GetAllCabinetByShopId);
  registry.Register("SaveCabinet", SaveCabinet);
  registry.Register("DeleteCabinetByID", DeleteCabinetByID);
  registry.Register("UpdateClientState", UpdateClientState);
  registry.Register("GetcClientStateChangeLog", GetcClientStateChangeLog);
  registry.Register("SaveToLoaclData", SaveToLoaclData);
}

}  // namespace tarnwick::server
