#pragma once

#include <span>
#include <string_view>

#include "app_server/storage/Database.h"
#include "datapacket/DataPacket.h"
#include "datapacket/Packet.h"

namespace tarnwick::server {

// A field type chosen for one result column by name, for expression
// columns (count(*), CAST, ...) that carry no declared type.
struct ColumnType {
  std::string_view column;
  FieldType type;
};

// The field type a declared column type maps to:
//   BOOLEAN, BOOL                -> kBoolean (0 / non-zero)
//   BIGINT, INT64                -> kInt64
//   other types containing INT   -> kInt32
//   REAL, FLOAT, DOUBLE          -> kFloat
//   CURRENCY, MONEY              -> kCurrency (stored as ten-thousandths)
//   DATE                         -> kDate ("YYYY-MM-DD")
//   DATETIME, TIMESTAMP          -> kDateTime ("YYYY-MM-DD HH:MM:SS[.mmm]")
//   BLOB                         -> kBinary
//   anything else, or none       -> kText; "VARCHAR(n)" gives the size n
FieldDef FieldForColumn(std::string_view name, std::string_view declared_type);

// Runs stmt (parameters already bound) from its first row to its last and
// encodes every row into one DataPacket: one field per result column, named
// as the column, typed by FieldForColumn unless overrides name it. NULL is
// a null value of any type. Throws DatabaseError when a step fails or a
// value does not fit its field (a bad date text, an Int32 out of range).
// The statement is reset afterwards, on success or failure.
DataPacket QueryToPacket(Statement& stmt, std::span<const ColumnType> overrides = {});

// Prepares sql (from the connection's statement cache), binds args from 1
// (Statement::BindAll) and encodes its rows.
template <typename... Args>
DataPacket QueryPacket(Database& db, std::string_view sql, const Args&... args) {
  Statement stmt = db.PrepareCached(sql);
  stmt.BindAll(args...);
  return QueryToPacket(stmt);
}

}  // namespace tarnwick::server
