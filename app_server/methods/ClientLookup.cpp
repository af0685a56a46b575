#include "app_server/methods/ClientLookup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app_server/methods/ClientSearch.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/QueryPacket.h"

namespace tarnwick::server {
namespace {

// The columns of the VClients view: a client row with its shop's name and
// its state's name. The V forms read the view, which leaves out cancelled
// clients; the plain forms read Clients and show every client.
constexpr std::string_view kVClientColumns =
    "ID, Name, NameABC, Phone, MoveTel, ShopID, ShopName, CardType, InternalCardID, State, "
    "StateName, PhotoPath, SMSFee, Birthday, LunarBirthday, Gender, CreateDate";

std::string SelectV(std::string_view where_and_order) {
  return "SELECT " + std::string(kVClientColumns) + " FROM VClients WHERE " +
         std::string(where_and_order);
}

std::string SelectPlain(std::string_view where_and_order) {
  return "SELECT " + std::string(kClientGridColumns) + " FROM Clients WHERE " +
         std::string(where_and_order);
}

// Clients reachable by SMS: a mobile number and the SMS fee paid.
void GetSMSByNamePhoneMoveTelNameABC(MethodCall& call) {
  static const std::string sql =
      "SELECT ID, Name, NameABC, MoveTel, ShopID, ShopName, SMSFee FROM VClients WHERE " +
      MatchingIds({.id = false, .letters = true}) +
      " AND MoveTel IS NOT NULL AND MoveTel <> '' AND SMSFee = 1"
      " AND (?8 = '' OR ShopID = ?8) ORDER BY ID";
  call.SetResult(SearchPacket(call.Db(), sql, call.Text("aValue"), call.Text("aShopID")));
}

void GetVByShopID(MethodCall& call) {
  static const std::string sql = SelectV("ShopID = ?1 ORDER BY ID");
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aShopID")));
}

// Rows of the shop by id: skip topCount, take nextPageCount. A negative
// topCount skips nothing; a nextPageCount of zero or less is an empty page.
void GetVPageByShopID(MethodCall& call) {
  static const std::string sql =
      SelectV("ShopID = ?1 AND (?2 = 0 OR State = '0') ORDER BY ID LIMIT ?3 OFFSET ?4");
  const int64_t skip = std::max<int32_t>(call.Int32("topCount"), 0);
  const int64_t take = std::max<int32_t>(call.Int32("nextPageCount"), 0);
  call.SetResult(
      QueryPacket(call.Db(), sql, call.Text("aShopID"), call.Boolean("IsOnlyNormal"), take, skip));
}

// The exact phone or mobile number.
void GetVByPhone(MethodCall& call) {
  static const std::string sql = SelectV(
      "ID IN (SELECT ID FROM Clients WHERE Phone = ?1 UNION SELECT ID FROM Clients"
      " WHERE MoveTel = ?1) ORDER BY ID");
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aPhone")));
}

void GetByNamePhoneMoveTel(MethodCall& call) {
  static const std::string sql =
      SelectPlain(MatchingIds({.id = false, .letters = false}) + " ORDER BY ID");
  call.SetResult(SearchPacket(call.Db(), sql, call.Text("aValue")));
}

// Searches one shop, or every shop for an empty aShopID.
void GetVByIDNamePhoneMoveTel(MethodCall& call) {
  static const std::string sql = SelectV(MatchingIds({.id = true, .letters = false}) +
                                         " AND (?8 = '' OR ShopID = ?8) ORDER BY ID");
  call.SetResult(SearchPacket(call.Db(), sql, call.Text("aValue"), call.Text("aShopID")));
}

// With IfShowOtherShop, every shop's matches, the given shop's first.
void GetVByIDNamePhoneMoveTelOtherShop(MethodCall& call) {
  static const std::string own = SelectV(MatchingIds({.id = true, .letters = false}) +
                                         " AND (?8 = '' OR ShopID = ?8) ORDER BY ID");
  static const std::string all =
      SelectV(MatchingIds({.id = true, .letters = false}) + " ORDER BY ShopID <> ?8, ShopID, ID");
  call.SetResult(SearchPacket(call.Db(), call.Boolean("IfShowOtherShop") ? all : own, call.Text("aValue"),
                        call.Text("aShopID")));
}

void GetByID(MethodCall& call) {
  static const std::string sql = SelectPlain("ID = ?1");
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aID")));
}

void GetVByID(MethodCall& call) {
  static const std::string sql = SelectV("ID = ?1");
  call.SetResult(QueryPacket(call.Db(), sql, call.Text("aID")));
}

// The reference lists are a handful of rows read afresh on every call, so
// aIsReGet has nothing to refresh: every answer is already current.
void GetHairmass(MethodCall& call) {
  (void)call.Boolean("aIsReGet");
  call.SetResult(QueryPacket(call.Db(),
                             "SELECT ID, Name, SortOrder FROM Hairmass"
                             " ORDER BY SortOrder, ID"));
}

void GetAnaphylaxis(MethodCall& call) {
  (void)call.Boolean("aIsReGet");
  call.SetResult(QueryPacket(call.Db(),
                             "SELECT ID, Name, SortOrder FROM Anaphylaxis"
                             " ORDER BY SortOrder, ID"));
}

// True when a client holds the card; oClientId is that client's id, or
// empty when no one does.
void CheckInternalCardID(MethodCall& call) {
  const std::string& card = call.Text("aCardId");
  std::string holder;
  if (!card.empty()) {
    Statement stmt = call.Db().Prepare("SELECT ID FROM Clients WHERE InternalCardID = ?");
    stmt.BindAll(card);
    if (stmt.Step()) holder = std::string(stmt.Text(0));
  }
  const bool known = !holder.empty();
  call.SetText("oClientId", std::move(holder));
  call.SetResult(known);
}

// aInputId is a client id or the client's internal card id.
void ClientAnaphylaxis(MethodCall& call) {
  call.SetResult(QueryPacket(
      call.Db(),
      "SELECT ca.ClientID, ca.AnaphylaxisID, a.Name, ca.Note FROM ClientAnaphylaxis ca"
      " JOIN Anaphylaxis a ON a.ID = ca.AnaphylaxisID"
      " WHERE ca.ClientID = (SELECT ID FROM Clients WHERE ID = ?1"
      "                      UNION ALL SELECT ID FROM Clients WHERE InternalCardID = ?1 LIMIT 1)"
      " ORDER BY a.SortOrder, a.ID",
      call.Text("aInputId")));
}

void GetClientIDsByShopID(MethodCall& call) {
  call.SetResult(QueryPacket(call.Db(), "SELECT ID FROM Clients WHERE ShopID = ? ORDER BY ID",
                             call.Text("aShopID")));
}

// Every shop's matches, the shop aShopId's first, then by shop id and id.
void GetByNameByPhoneByMoveTelByNameABCOrderByShopId(MethodCall& call) {
  static const std::string sql = SelectPlain(MatchingIds({.id = false, .letters = true}) +
                                             " ORDER BY ShopID <> ?8, ShopID, ID");
  call.SetResult(SearchPacket(call.Db(), sql, call.Text("aValue"), call.Text("aShopId")));
}

}  // namespace

void RegisterClientLookupMethods(Registry& registry) {
  registry.Register("GetSMSByNamePhoneMoveTelNameABC", GetSMSByNamePhoneMoveTelNameABC);
  registry.Register("GetVByShopID", GetVByShopID);
  registry.Register("GetVPageByShopID", GetVPageByShopID);
  registry.Register("GetVByPhone", GetVByPhone);
  registry.Register("GetByNamePhoneMoveTel", GetByNamePhoneMoveTel);
  registry.Register("GetVByIDNamePhoneMoveTel", GetVByIDNamePhoneMoveTel);
  registry.Register("GetVByIDNamePhoneMoveTelOtherShop", GetVByIDNamePhoneMoveTelOtherShop);
  registry.Register("GetByID", GetByID);
  registry.Register("GetVByID", GetVByID);
  registry.Register("GetHairmass", GetHairmass);
  registry.Register("GetAnaphylaxis", GetAnaphylaxis);
  registry.Register("CheckInternalCardID", CheckInternalCardID);
  registry.Register("ClientAnaphylaxis", ClientAnaphylaxis);
  registry.Register("GetClientIDsByShopID", GetClientIDsByShopID);
  registry.Register("GetByNameByPhoneByMoveTelByNameABCOrderByShopId",
                    GetByNameByPhoneByMoveTelByNameABCOrderByShopId);
}

}  // namespace tarnwick::server
