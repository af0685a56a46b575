/*
 * Serves the two client-list methods over the grid columns of kClientGridColumns. One lists every
 * client in id order, and the other runs the shared client search on the letters, phone, mobile
 * and name. RegisterLookupMethods binds both methods to the registry under their catalogue names.
 */
#include "app_server/methods/Lookup.h"

#include <string>

#include "app_server/methods/ClientSearch.h"
#include "app_server/methods/MethodCall.h"
#include "app_server/storage/CoreSchema.h"
#include "app_server/storage/QueryPacket.h"

namespace tarnwick::server {
namespace {

void GetAll(MethodCall& call) {
  call.SetResult(QueryPacket(
      call.Db(), "SELECT " + std::string(kClientGridColumns) + " FROM Clients ORDER BY ID"));
}

// A search for nothing finds nothing; GetAll lists everyone.
void GetByNamePhoneMoveTelNameABC(MethodCall& call) {
  // Built once on the first call. The id leg is left out, so a search text never matches a client
  // by id alone; the letters leg is kept.
  static const std::string sql = "SELECT " + std::string(kClientGridColumns) +
                                 " FROM Clients WHERE " +
                                 MatchingIds({.id = false, .letters = true}) + " ORDER BY ID";
  call.SetResult(SearchPacket(call.Db(), sql, call.Text("aValue")));
}

}  // namespace

void RegisterLookupMethods(Registry& registry) {
  // Register throws for a name that is not in the catalogue, so both names must match
  // TClientRule's declarations exactly.
  registry.Register("GetAll", GetAll);
  registry.Register("GetByNamePhoneMoveTelNameABC", GetByNamePhoneMoveTelNameABC);
}

}  // namespace tarnwick::server
