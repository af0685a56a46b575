#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app_server/storage/QueryPacket.h"

// The one client search behind every lookup by a search text: the id or
// the name's letters start with the text (where a method lists them), the
// phone or mobile starts with it, or the name contains it. Letters compare
// in upper case; every leg but the name's is a range on its own index.
namespace tarnwick::server {

struct SearchFields {
  bool id;
  bool letters;
};

// "ID IN (...)" over Clients, with the parameters ?1 to ?7 that
// SearchPacket binds; a query's own parameters start at ?8.
std::string MatchingIds(SearchFields fields);

// Everything that starts with prefix lies in [prefix, PrefixEnd(prefix))
// under binary collation: no UTF-8 text holds the byte 0xFF.
std::string PrefixEnd(std::string_view prefix);
std::string AsciiUpper(std::string_view text);

// Runs sql, built on MatchingIds, for the search text value, binding extra
// from ?8 on. An empty text finds nothing: every search parameter is then
// null, and comparisons with null never hold (nor does LIKE against the
// null that '%' || null || '%' makes).
template <typename... Extra>
DataPacket SearchPacket(Database& db, const std::string& sql, const std::string& value,
                        const Extra&... extra) {
  if (value.empty()) {
    return QueryPacket(db, sql, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, extra...);
  }
  const std::string letters = AsciiUpper(value);
  return QueryPacket(db, sql, value, PrefixEnd(value), letters, PrefixEnd(letters), value,
                     PrefixEnd(value), EscapeLike(value), extra...);
}

}  // namespace tarnwick::server
