#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app_server/storage/Database.h"
#include "app_server/storage/QueryPacket.h"

// Small query helpers shared by the reminder and card handlers: a dataset
// whose expression columns carry their field types, and a count that runs
// the very SQL of the list it counts.
namespace tarnwick::server {

template <typename... Args>
DataPacket TypedQueryPacket(Database& db, std::string_view sql, std::span<const ColumnType> types,
                            const Args&... args) {
  Statement stmt = db.Prepare(sql);
  stmt.BindAll(args...);
  return QueryToPacket(stmt, types);
}

template <typename... Args>
DataPacket TypedQueryPacket(Database& db, std::string_view sql,
                            std::initializer_list<ColumnType> types, const Args&... args) {
  return TypedQueryPacket(db, sql, std::span<const ColumnType>(types.begin(), types.size()),
                          args...);
}

// The number of rows list_sql yields; list_sql is a constant list query.
template <typename... Args>
int32_t CountRows(Database& db, std::string_view list_sql, const Args&... args) {
  Statement stmt = db.Prepare("SELECT count(*) FROM (" + std::string(list_sql) + ")");
  stmt.BindAll(args...);
  stmt.Step();
  return static_cast<int32_t>(stmt.Int64(0));
}

// True when one row exists for the constant query sql and its arguments.
template <typename... Args>
bool RowExists(Database& db, std::string_view sql, const Args&... args) {
  Statement stmt = db.Prepare(sql);
  stmt.BindAll(args...);
  return stmt.Step();
}

}  // namespace tarnwick::server
