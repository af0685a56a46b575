#include "app_server/methods/Lookup.h"

#include <string>

#include "app_server/methods/MethodCall.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/QueryPacket.h"

namespace tarnwick::server {
namespace {

// Every client row of the search text's forms (docs/server-methods.md).
// Each leg but the name's is a range on its own index; the name fragment
// can sit anywhere in the name, so its leg scans the (narrow) name index.
const std::string& SearchSql() {
  static const std::string sql = "SELECT " + std::string(kClientGridColumns) +
                                 " FROM Clients WHERE rowid IN ("
                                 " SELECT rowid FROM Clients WHERE NameABC >= ?1 AND NameABC < ?2"
                                 " UNION ALL"
                                 " SELECT rowid FROM Clients WHERE Phone >= ?3 AND Phone < ?4"
                                 " UNION ALL"
                                 " SELECT rowid FROM Clients WHERE MoveTel >= ?3 AND MoveTel < ?4"
                                 " UNION ALL"
                                 " SELECT rowid FROM Clients WHERE Name LIKE ?5 ESCAPE '\\')"
                                 " ORDER BY ID";
  return sql;
}

// The least text above every text that starts with prefix: no UTF-8 text
// holds the byte 0xFF, so [prefix, prefix + 0xFF) is exactly the texts
// starting with prefix under binary collation.
std::string PrefixEnd(std::string_view prefix) {
  std::string end(prefix);
  end += '\xFF';
  return end;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void GetAll(MethodCall& call) {
  call.SetResult(QueryPacket(
      call.Db(), "SELECT " + std::string(kClientGridColumns) + " FROM Clients ORDER BY ID"));
}

void GetByNamePhoneMoveTelNameABC(MethodCall& call) {
  const std::string& value = call.Text("aValue");
  if (value.empty()) {
    // A search for nothing finds nothing; GetAll lists everyone.
    call.SetResult(QueryPacket(
        call.Db(), "SELECT " + std::string(kClientGridColumns) + " FROM Clients WHERE 0"));
    return;
  }
  const std::string letters = AsciiUpper(value);
  call.SetResult(QueryPacket(call.Db(), SearchSql(), letters, PrefixEnd(letters), value,
                             PrefixEnd(value), "%" + EscapeLike(value) + "%"));
}

}  // namespace

void RegisterLookupMethods(Registry& registry) {
  registry.Register("GetAll", GetAll);
  registry.Register("GetByNamePhoneMoveTelNameABC", GetByNamePhoneMoveTelNameABC);
}

}  // namespace tarnwick::server
