/*
 * Builds the parts of the shared client search: the UNION ALL subquery of matching client ids, the
 * upper bound of a prefix range, and the upper-cased text that SearchPacket binds.
 */
#include "app_server/methods/ClientSearch.h"

namespace tarnwick::server {

// The id and letters legs are added only on request, but the phone, mobile and name legs are
// always present, so the subquery always ends with the name leg and its closing parenthesis.
std::string MatchingIds(SearchFields fields) {
  std::string sql = "ID IN (";
  if (fields.id) sql += "SELECT ID FROM Clients WHERE ID >= ?1 AND ID < ?2 UNION ALL ";
  if (fields.letters) {
    sql += "SELECT ID FROM Clients WHERE NameABC >= ?3 AND NameABC < ?4 UNION ALL ";
  }
  sql +=
      "SELECT ID FROM Clients WHERE Phone >= ?5 AND Phone < ?6 UNION ALL "
      "SELECT ID FROM Clients WHERE MoveTel >= ?5 AND MoveTel < ?6 UNION ALL "
      "SELECT ID FROM Clients WHERE Name LIKE '%' || ?7 || '%' ESCAPE '\\')";
  return sql;
}

std::string PrefixEnd(std::string_view prefix) {
  std::string end(prefix);
  // For the prefix "13" the range is ["13", "13\xFF"), which holds "135" but not "14".
  end += '\xFF';
  return end;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII a to z change; every other byte, including each byte of a multi-byte UTF-8
    // character, is kept as it is.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace tarnwick::server
