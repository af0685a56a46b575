/*
 * Implements the TClientRule handlers for time cards, stored value, points and card rebates, and
 * registers them under their method names. Read handlers build their SQL once, into function-local
 * statics, from shared SELECT stems. They answer through QueryPacket or TypedQueryPacket and name
 * a field type for each computed column. The stored-value and points writes run in an immediate
 * transaction and report either a false result with an oMessage text or a thrown MethodError.
 * Stored-value items go through ApplyMoneyItem one by one and are committed only when every item
 * succeeds.
 */
#include "app_server/methods/CardsAndPoints.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_server/methods/CardsQuery.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/methods/ServerClock.h"
#include "app_server/methods/TextForms.h"
#include "app_server/storage/CardsSchema.h"
#include "datapacket/Currency.h"

namespace tarnwick::server {
namespace {

// ---- time cards ----------------------------------------------------------

constexpr std::string_view kTimeCardSql =
    "SELECT ID, ClientID, ShopID, CardType, TotalTimes, UsedTimes, StartDate, EndDate,"
    " CheckOutID, Price, State FROM MemberByTime";

// The V form adds the client's and the shop's names and the uses left.
constexpr std::string_view kVTimeCardSql =
    "SELECT t.ID, t.ClientID, c.Name AS ClientName, c.MoveTel, t.ShopID, s.Name AS ShopName,"
    " t.CardType, t.TotalTimes, t.UsedTimes, t.TotalTimes - t.UsedTimes AS RemainTimes,"
    " t.StartDate, t.EndDate, t.CheckOutID, t.Price, t.State"
    " FROM MemberByTime t JOIN Clients c ON c.ID = t.ClientID JOIN Shops s ON s.ID = t.ShopID";

// Names only the computed RemainTimes column, as a 32-bit integer field; no other column is listed
// here.
constexpr ColumnType kVTimeCardTypes[] = {{"RemainTimes", FieldType::kInt32}};

void GetVMemberByTimeAll(MethodCall& call) {
  // A function-local static, so the statement text is concatenated once, on the first call, and
  // reused afterwards.
  static const std::string sql = std::string(kVTimeCardSql) + " ORDER BY t.ID";
  call.SetResult(TypedQueryPacket(call.Db(), sql, kVTimeCardTypes));
}

void GetMemberByTimeByID(MethodCall& call) {
  static const std::string sql = std::string(kTimeCardSql) + " WHERE ID = ?1";
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aID")));
}

void GetVMemberByTimeByID(MethodCall& call) {
  static const std::string sql = std::string(kVTimeCardSql) + " WHERE t.ID = ?1";
  call.SetResult(TypedQueryPacket(call.Db(), sql, kVTimeCardTypes, call.Text("aID")));
}

// Trims only spaces and tabs; an all-blank text gives an empty view, which SplitIds rejects.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "T001, T002,T003": ids separated by commas, blanks around each trimmed.
std::vector<std::string> SplitIds(std::string_view param, std::string_view text) {
  // Trace of "T001, T002,T003": the comma at 4 gives "T001", the comma at 10 gives "T002" after
  // trimming, and no comma after 11 gives "T003" and returns. An empty text, a trailing comma or
  // ",," throws; duplicate ids are kept.
  std::vector<std::string> ids;
  size_t pos = 0;
  while (true) {
    const size_t comma = text.find(',', pos);
    // When no comma is left, npos as the length takes the rest of the text.
    const std::string_view item =
        TrimBlanks(text.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
    if (item.empty()) {
      throw MethodError(std::string(param) + " '" + std::string(text) +
                        "' holds an empty id; give ids separated by commas, e.g. T001,T002");
    }
    ids.emplace_back(item);
    if (comma == std::string_view::npos) return ids;
    pos = comma + 1;
  }
}

void GetMemberByTimeByIDs(MethodCall& call) {
  static const std::string sql =
      std::string(kTimeCardSql) + " WHERE ID IN (SELECT value FROM json_each(?1)) ORDER BY ID";
  const std::vector<std::string> ids = SplitIds("aIDs", call.Text("aIDs"));
  // The ids travel as one JSON array bound to ?1 and are unpacked by json_each, so any number of
  // ids needs only one parameter. Rows come back in ID order whatever the input order, and an id
  // with no card gives no row.
  call.SetResult(QueryPacket(call.Db(), sql, nlohmann::json(ids).dump()));
}

void GetMemberByTimeByCheckOutID(MethodCall& call) {
  static const std::string sql = std::string(kTimeCardSql) + " WHERE CheckOutID = ?1 ORDER BY ID";
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aID")));
}

// IsAll false: only the cards still valid today (open, uses left, not past
// their end date).
void GetVMenberByTimeDataByShopID(MethodCall& call) {
  // A true ?2 makes the OR true, so every card of the shop is listed; a false one keeps only state
  // '0' cards with uses left whose EndDate text is not before ?3.
  static const std::string sql =
      std::string(kVTimeCardSql) +
      " WHERE t.ShopID = ?1 AND (?2 OR (t.State = '0' AND t.UsedTimes < t.TotalTimes"
      "  AND t.EndDate >= ?3)) ORDER BY t.ID";
  call.SetResult(TypedQueryPacket(call.Db(), sql, kVTimeCardTypes, call.Text("aShopID"),
                                  call.Boolean("IsAll"), ServerToday()));
}

// ---- stored value --------------------------------------------------------

constexpr std::string_view kAmountSql =
    "SELECT ClientID, ShopID, Amount, FrozenAmount, UpdateTime FROM MemberAmount";

constexpr std::string_view kVAmountSql =
    "SELECT a.ClientID, c.Name AS ClientName, c.CardType, a.ShopID, s.Name AS ShopName,"
    " a.Amount, a.FrozenAmount, a.Amount - a.FrozenAmount AS CanCostMoney, a.UpdateTime"
    " FROM MemberAmount a JOIN Clients c ON c.ID = a.ClientID JOIN Shops s ON s.ID = a.ShopID";

// CanCostMoney is computed as Amount minus FrozenAmount, so it is declared a currency field like
// the two columns it comes from.
constexpr ColumnType kCanCostTypes[] = {{"CanCostMoney", FieldType::kCurrency}};

void GetVMemberAmount(MethodCall& call) {
  static const std::string sql = std::string(kVAmountSql) + " ORDER BY a.ClientID";
  call.SetResult(TypedQueryPacket(call.Db(), sql, kCanCostTypes));
}

void GetMemberAmountByID(MethodCall& call) {
  static const std::string sql = std::string(kAmountSql) + " WHERE ClientID = ?1";
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aID")));
}

void GetVMemberAmountByID(MethodCall& call) {
  static const std::string sql = std::string(kVAmountSql) + " WHERE a.ClientID = ?1";
  call.SetResult(TypedQueryPacket(call.Db(), sql, kCanCostTypes, call.Text("aID")));
}

// At most one row per client, so no ORDER BY is needed.
void GetCancostmoneyByID(MethodCall& call) {
  call.SetResult(TypedQueryPacket(
      call.Db(),
      "SELECT ClientID, Amount, FrozenAmount, Amount - FrozenAmount AS CanCostMoney"
      " FROM MemberAmount WHERE ClientID = ?1",
      kCanCostTypes, call.Text("aID")));
}

// ?1 first day, ?2 last day, ?3 shop: the stored-value holders of the shop
// who topped up or consumed in the range, with those sums.
constexpr std::string_view kCanCostInfoSql =
    "SELECT a.ClientID, c.Name AS ClientName, a.Amount, a.FrozenAmount,"
    " a.Amount - a.FrozenAmount AS CanCostMoney,"
    " sum(CASE WHEN v.Kind = 'supplement' THEN v.Amount ELSE 0 END) AS Supplement,"
    " sum(CASE WHEN v.Kind = 'consume' THEN v.Amount ELSE 0 END) AS Consume"
    " FROM MemberAmount a JOIN Clients c ON c.ID = a.ClientID"
    " JOIN Visits v ON v.ClientID = a.ClientID AND v.Kind IN ('supplement', 'consume')"
    "  AND v.VisitTime >= ?1 AND v.VisitTime < date(?2, '+1 day')"
    " WHERE a.ShopID = ?3 GROUP BY a.ClientID ORDER BY a.ClientID";

// Both dates are checked by ParseDateParam under their own parameter names before any query runs.
// The info query adds one day to the end date, so the end day counts in full: an end of 2024-06-30
// takes visits before 2024-07-01.
void ReadShopRange(const MethodCall& call, std::string& start, std::string& end) {
  start = call.Text("aStartDate");
  end = call.Text("aEndDate");
  ParseDateParam("aStartDate", start);
  ParseDateParam("aEndDate", end);
}

// The inner join with Visits leaves out holders with no supplement or consume visit in the range,
// even when they hold a balance.
void GetCanCostMoneyInfo(MethodCall& call) {
  std::string start, end;
  ReadShopRange(call, start, end);
  call.SetResult(TypedQueryPacket(call.Db(), kCanCostInfoSql,
                                  {{"CanCostMoney", FieldType::kCurrency},
                                   {"Supplement", FieldType::kCurrency},
                                   {"Consume", FieldType::kCurrency}},
                                  start, end, call.Text("aShopID")));
}

// The totals of the info rows, from the very same query; no row when the
// info has none.
void GetCanCostMoneyTotalInfo(MethodCall& call) {
  // An aggregate without GROUP BY always yields one row, with a count of 0 and null sums on empty
  // input; HAVING drops that row.
  static const std::string sql =
      "SELECT ?3 AS ShopID, count(*) AS ClientCount, sum(Amount) AS Amount,"
      " sum(FrozenAmount) AS FrozenAmount, sum(CanCostMoney) AS CanCostMoney,"
      " sum(Supplement) AS Supplement, sum(Consume) AS Consume FROM (" +
      std::string(kCanCostInfoSql) + ") HAVING count(*) > 0";
  std::string start, end;
  ReadShopRange(call, start, end);
  // ShopID is the bound ?3 echoed back, so its type is stated here as text.
  call.SetResult(TypedQueryPacket(call.Db(), sql,
                                  {{"ShopID", FieldType::kText},
                                   {"ClientCount", FieldType::kInt32},
                                   {"Amount", FieldType::kCurrency},
                                   {"FrozenAmount", FieldType::kCurrency},
                                   {"CanCostMoney", FieldType::kCurrency},
                                   {"Supplement", FieldType::kCurrency},
                                   {"Consume", FieldType::kCurrency}},
                                  start, end, call.Text("aShopID")));
}

void DeleteMemberAmountIsZero(MethodCall& call) {
  Database& db = call.Db();
  db.Prepare("DELETE FROM MemberAmount WHERE Amount = 0 AND FrozenAmount = 0").Run();
  // Changes() counts only the rows this DELETE removed; the result is true even when none were
  // removed.
  call.SetText("oMessage", std::to_string(db.Changes()) + " member amounts of zero deleted");
  call.SetResult(true);
}

// One "ClientID=Amount" item applied to the client's stored value; returns
// the new balance. Throws MethodError with the reason when it cannot apply.
Currency ApplyMoneyItem(Database& db, const std::string& client_id, std::string_view amount_text,
                        const std::string& now) {
  // Parse errors become a MethodError, so the caller can record them against the item instead of
  // failing the whole call.
  Currency delta;
  try {
    delta = Currency::Parse(amount_text);
  } catch (const std::invalid_argument&) {
    throw MethodError("'" + std::string(amount_text) + "' is not an amount like 12.50 or -3");
  }
  // LEFT JOIN: a client with no MemberAmount row reads as amount 0 and frozen 0, and the upsert
  // below creates that row under the client's shop.
  Statement client = db.Prepare(
      "SELECT c.ShopID, a.Amount, a.FrozenAmount FROM Clients c"
      " LEFT JOIN MemberAmount a ON a.ClientID = c.ID WHERE c.ID = ?");
  client.BindAll(client_id);
  if (!client.Step()) throw MethodError("no such client");
  const std::string shop(client.Text(0));
  const int64_t amount = client.IsNull(1) ? 0 : client.Int64(1);
  const int64_t frozen = client.IsNull(2) ? 0 : client.Int64(2);
  // Finishes the read before the same table is written.
  client.Reset();
  int64_t balance = 0;
  if (__builtin_add_overflow(amount, delta.Raw(), &balance)) {
    throw MethodError("the balance would overflow");
  }
  // Only debits are checked against the frozen part. Example: amount 100, frozen 30 and an item of
  // -80 give a balance of 20, which is under 30, so the item is refused with 70 reported as
  // spendable.
  if (delta.Raw() < 0 && balance < frozen) {
    throw MethodError("only " + Currency::FromRaw(amount - frozen).ToString() + " can be spent");
  }
  // On update, only Amount and UpdateTime change; ShopID and FrozenAmount keep their stored
  // values.
  db.Prepare(
        "INSERT INTO MemberAmount (ClientID, ShopID, Amount, UpdateTime) VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT(ClientID) DO UPDATE SET Amount = excluded.Amount,"
        " UpdateTime = excluded.UpdateTime")
      .BindAll(client_id, shop, balance, now)
      .Run();
  return Currency::FromRaw(balance);
}

std::string NowText(Database& db) {
  // SQLite's local time as "YYYY-MM-DD HH:MM:SS", fetched once per call so that every item of a
  // call shares one UpdateTime.
  Statement stmt = db.Prepare("SELECT datetime('now', 'localtime')");
  stmt.Step();
  return std::string(stmt.Text(0));
}

// Items "ClientID=Amount" credit (or, negative, debit) stored value by
// client id; all items or none. The answer holds one item per input:
// "ClientID=NewBalance", or "ClientID=ERROR:<reason>" for each item when
// any failed. Null in: false and null back.
void OnlyIDToMeneySave(MethodCall& call) {
  const std::optional<StringList> items = call.Strings("ICardContentItems");
  if (!items) {
    call.SetStrings("ICardContentItems", std::nullopt);
    call.SetResult(false);
    return;
  }
  Database& db = call.Db();
  // Immediate mode takes the write lock before the first read, so the balances read stay current
  // until the last write. The transaction is committed only in the all-succeeded branch below.
  Transaction tx(db, Transaction::Mode::kImmediate);
  const std::string now = NowText(db);
  StringList answer;
  std::vector<bool> failed;
  bool any_failed = false;
  // Items apply in order, so a later item for the same client sees the earlier one: with a balance
  // of 0, "C1=10" then "C1=-15" refuses the second item, because the balance would be -5.
  for (const std::string& item : *items) {
    const size_t eq = item.find('=');
    // With no '=', the whole item becomes the id in the error answer; "=5" leaves an empty id and
    // is refused the same way. Errors other than MethodError are not caught here and leave the
    // call.
    const std::string id = item.substr(0, eq);
    try {
      if (eq == std::string::npos || id.empty()) {
        throw MethodError("not of the form ClientID=Amount");
      }
      answer.push_back(
          id + "=" + ApplyMoneyItem(db, id, std::string_view(item).substr(eq + 1), now).ToString());
      failed.push_back(false);
    } catch (const MethodError& e) {
      answer.push_back(id + "=ERROR:" + e.what());
      failed.push_back(true);
      any_failed = true;
    }
  }
  // Successes are rewritten as errors, so the caller never sees a new balance that was not stored.
  // Taking the text up to the first '=' recovers the id, because an id never contains '='.
  if (any_failed) {
    for (size_t i = 0; i < answer.size(); ++i) {
      if (!failed[i]) {
        answer[i] =
            answer[i].substr(0, answer[i].find('=')) + "=ERROR:not saved, another item failed";
      }
    }
  } else {
    tx.Commit();
  }
  call.SetStrings("ICardContentItems", std::move(answer));
  call.SetResult(!any_failed);
}

// ---- points --------------------------------------------------------------

bool ClientExists(Database& db, const std::string& id) {
  return RowExists(db, "SELECT 1 FROM Clients WHERE ID = ?", id);
}

// aIntegral is read as a currency value and stored in its raw units, in both the log and the
// total. A missing client or an overflow returns false before any write, and the transaction is
// then left uncommitted.
void AddIntegral(MethodCall& call) {
  const std::string& client = call.Text("aClientID");
  const Currency delta = call.CurrencyValue("aIntegral");
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  if (!ClientExists(db, client)) {
    call.SetText("oMessage", "client '" + client + "' does not exist");
    call.SetResult(false);
    return;
  }
  Statement current = db.Prepare("SELECT Points FROM Integral WHERE ClientID = ?");
  current.BindAll(client);
  const int64_t points = current.Step() ? current.Int64(0) : 0;
  current.Reset();
  int64_t sum = 0;
  if (__builtin_add_overflow(points, delta.Raw(), &sum)) {
    call.SetText("oMessage", "adding " + delta.ToString() + " points to client '" + client +
                                 "' would overflow");
    call.SetResult(false);
    return;
  }
  const std::string now = NowText(db);
  // The log row and the new total are written in the same transaction, so the log never lacks the
  // entry for a committed total.
  db.Prepare("INSERT INTO IntegralLog (ClientID, Delta, Reason, Time) VALUES (?, ?, 'added', ?)")
      .BindAll(client, delta.Raw(), now)
      .Run();
  db.Prepare(
        "INSERT INTO Integral (ClientID, Points, UpdateTime) VALUES (?1, ?2, ?3)"
        " ON CONFLICT(ClientID) DO UPDATE SET Points = excluded.Points,"
        " UpdateTime = excluded.UpdateTime")
      .BindAll(client, sum, now)
      .Run();
  tx.Commit();
  call.SetText("oMessage",
               "client '" + client + "' now has " + Currency::FromRaw(sum).ToString() + " points");
  call.SetResult(true);
}

void UpdateIntegralByID(MethodCall& call) {
  const std::string& client = call.Text("aID");
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  if (!ClientExists(db, client)) {
    call.SetText("oMessage", "client '" + client + "' does not exist");
    call.SetResult(false);
    return;
  }
  // Runs the shared recompute statement for this one client, then reads back the total it stored,
  // inside the same transaction.
  db.Prepare(kRecomputePointsSql).BindAll(client).Run();
  Statement points = db.Prepare("SELECT Points FROM Integral WHERE ClientID = ?");
  points.BindAll(client);
  points.Step();
  const Currency value = Currency::FromRaw(points.Int64(0));
  points.Reset();
  tx.Commit();
  call.SetText("oMessage", "points of client '" + client + "' recomputed: " + value.ToString());
  call.SetResult(true);
}

void UpdateAllIntegral(MethodCall& call) {
  Database& db = call.Db();
  Transaction tx(db, Transaction::Mode::kImmediate);
  // The same recompute statement, bound to null here; the number of rows it changed is reported as
  // the number of clients.
  db.Prepare(kRecomputePointsSql).BindAll(nullptr).Run();
  const int64_t clients = db.Changes();
  tx.Commit();
  call.SetText("oMessage", "points of " + std::to_string(clients) + " clients recomputed");
  call.SetResult(true);
}

// ---- rebates -------------------------------------------------------------

struct RebateField {
  // A caller-facing rebate column name paired with its constant upsert statement.
  std::string_view name;
  std::string_view upsert_sql;  // ?1 card type, ?2 shop, ?3 rebate
};

// String-literal concatenation builds each statement at compile time. "HairRebate" gives an upsert
// that, on conflict, sets only HairRebate and leaves the other rebate columns of that card type
// and shop unchanged. The macro is undefined right after the table.
#define TARNWICK_REBATE_UPSERT(field)                 \
  "INSERT INTO CardRebates (CardType, ShopID, " field \
  ") VALUES (?1, ?2, ?3)"                             \
  " ON CONFLICT(CardType, ShopID) DO UPDATE SET " field " = excluded." field

// The only rebate fields a caller may name; each has its own constant SQL,
// so the caller's text never becomes part of a statement.
constexpr std::array<RebateField, 5> kRebateFields{{
    {"HairRebate", TARNWICK_REBATE_UPSERT("HairRebate")},
    {"FaceRebate", TARNWICK_REBATE_UPSERT("FaceRebate")},
    {"BodyRebate", TARNWICK_REBATE_UPSERT("BodyRebate")},
    {"NailRebate", TARNWICK_REBATE_UPSERT("NailRebate")},
    {"SpaRebate", TARNWICK_REBATE_UPSERT("SpaRebate")},
}};
#undef TARNWICK_REBATE_UPSERT

// Checks run in order: field name, a percent from 0 to 100, a non-empty card type and an existing
// shop. Each refusal returns false with a message rather than throwing, and nothing is written
// until all four pass.
void ModifyClientRebateByCardTypeAndRebateFieldName(MethodCall& call) {
  const std::string& card_type = call.Text("CardType");
  const std::string& field_name = call.Text("RebateFieldName");
  const int32_t rebate = call.Int32("NewRebate");
  const std::string& shop = call.Text("ShopID");
  auto refuse = [&call](std::string message) {
    call.SetText("oMessage", std::move(message));
    call.SetResult(false);
  };
  const RebateField* field = nullptr;
  for (const RebateField& f : kRebateFields) {
    // An exact, case-sensitive match against the five names.
    if (f.name == field_name) field = &f;
  }
  if (field == nullptr) {
    std::string allowed;
    for (const RebateField& f : kRebateFields) {
      // Builds "HairRebate, FaceRebate, ..." for the refusal message.
      allowed += (allowed.empty() ? "" : ", ") + std::string(f.name);
    }
    return refuse("RebateFieldName '" + field_name + "' is not a rebate field; use one of " +
                  allowed);
  }
  if (rebate < 0 || rebate > 100) {
    return refuse("NewRebate " + std::to_string(rebate) + " is not a percent from 0 to 100");
  }
  if (card_type.empty()) return refuse("CardType is empty");
  Database& db = call.Db();
  if (!RowExists(db, "SELECT 1 FROM Shops WHERE ID = ?", shop)) {
    return refuse("shop '" + shop + "' does not exist");
  }
  db.Prepare(field->upsert_sql).BindAll(card_type, shop, rebate).Run();
  // The holder count is only reported; the rebate is stored even when no client of that card type
  // is in the shop.
  const int32_t holders =
      CountRows(db, "SELECT 1 FROM Clients WHERE CardType = ?1 AND ShopID = ?2", card_type, shop);
  call.SetText("oMessage", std::string(field->name) + " of card type '" + card_type +
                               "' in shop '" + shop + "' set to " + std::to_string(rebate) +
                               " for " + std::to_string(holders) + " clients");
  call.SetResult(true);
}

}  // namespace

// Registered under the exact TClientRule method names, with their spellings as they stand.
void RegisterCardsAndPointsMethods(Registry& registry) {
  registry.Register("GetVMemberByTimeAll", GetVMemberByTimeAll);
  registry.Register("GetMemberByTimeByID", GetMemberByTimeByID);
  registry.Register("GetMemberByTimeByIDs", GetMemberByTimeByIDs);
  registry.Register("GetMemberByTimeByCheckOutID", GetMemberByTimeByCheckOutID);
  registry.Register("GetVMemberByTimeByID", GetVMemberByTimeByID);
  registry.Register("GetVMemberAmount", GetVMemberAmount);
  registry.Register("GetCancostmoneyByID", GetCancostmoneyByID);
  registry.Register("GetVMemberAmountByID", GetVMemberAmountByID);
  registry.Register("GetMemberAmountByID", GetMemberAmountByID);
  registry.Register("DeleteMemberAmountIsZero", DeleteMemberAmountIsZero);
  registry.Register("AddIntegral", AddIntegral);
  registry.Register("OnlyIDToMeneySave", OnlyIDToMeneySave);
  registry.Register("GetCanCostMoneyInfo", GetCanCostMoneyInfo);
  registry.Register("GetCanCostMoneyTotalInfo", GetCanCostMoneyTotalInfo);
  registry.Register("GetVMenberByTimeDataByShopID", GetVMenberByTimeDataByShopID);
  registry.Register("UpdateIntegralByID", UpdateIntegralByID);
  registry.Register("UpdateAllIntegral", UpdateAllIntegral);
  registry.Register("ModifyClientRebateByCardTypeAndRebateFieldName",
                    ModifyClientRebateByCardTypeAndRebateFieldName);
}

}  // namespace tarnwick::server
