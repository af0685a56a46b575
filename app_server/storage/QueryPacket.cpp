/*
 * Turns the rows of a prepared SQLite statement into a DataPacket. FieldForColumn derives each
 * field's type from the column's declared type, and caller overrides replace that type by column
 * name. AppendValue then converts each cell to its field's type and throws DatabaseError with
 * SQLITE_MISMATCH when the stored value does not fit. ResetOnExit resets the statement on every
 * way out of QueryToPacket.
 */
#include "app_server/storage/QueryPacket.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datapacket/Calendar.h"

namespace tarnwick::server {
namespace {

// Plain substring match, so a keyword counts anywhere in the upper-cased declared type.
bool Contains(std::string_view upper, std::string_view word) {
  return upper.find(word) != std::string_view::npos;
}

[[noreturn]] void BadValue(const FieldDef& field, std::string_view what) {
  throw DatabaseError("column \"" + field.name + "\" " + std::string(what), SQLITE_MISMATCH);
}

// A float is accepted only when it is whole and within 9.0e18, which is below the int64 limit of
// about 9.22e18, so the cast cannot overflow: 3.0 gives 3, while 2.5 throws. Text and blobs throw;
// nulls are handled by the caller before this is reached.
int64_t IntegerValue(const Statement& stmt, int column, const FieldDef& field) {
  switch (stmt.Kind(column)) {
    case ColumnKind::kInteger:
      return stmt.Int64(column);
    case ColumnKind::kFloat: {
      double v = stmt.Double(column);
      if (std::trunc(v) != v || std::abs(v) > 9.0e18) BadValue(field, "holds a non-integer number");
      return static_cast<int64_t>(v);
    }
    default:
      BadValue(field, "holds text or bytes where a number is declared");
  }
}

void AppendValue(PacketBuilder& builder, const Statement& stmt, int column, const FieldDef& field) {
  // NULL becomes a null value whatever the field type, so the conversions below never see it.
  if (stmt.IsNull(column)) {
    builder.AppendNull();
    return;
  }
  switch (field.type) {
    case FieldType::kText:
      builder.AppendText(stmt.Text(column));
      return;
    case FieldType::kBinary:
      builder.AppendBinary(stmt.Blob(column));
      return;
    case FieldType::kInt32: {
      int64_t v = IntegerValue(stmt, column, field);
      // SQLite stores 64-bit integers, so a value such as 3000000000 passes IntegerValue but
      // throws here.
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        BadValue(field, "holds " + std::to_string(v) + ", out of the 32-bit range");
      }
      builder.AppendInt32(static_cast<int32_t>(v));
      return;
    }
    case FieldType::kInt64:
      builder.AppendInt64(IntegerValue(stmt, column, field));
      return;
    case FieldType::kBoolean:
      builder.AppendBoolean(IntegerValue(stmt, column, field) != 0);
      return;
    case FieldType::kCurrency:
      // The stored integer is passed unscaled as the raw currency value.
      builder.AppendCurrency(Currency::FromRaw(IntegerValue(stmt, column, field)));
      return;
    case FieldType::kFloat:
      // Integers pass and are read through Double; only text and blobs are refused.
      if (stmt.Kind(column) == ColumnKind::kText || stmt.Kind(column) == ColumnKind::kBlob) {
        BadValue(field, "holds text or bytes where a number is declared");
      }
      builder.AppendFloat(stmt.Double(column));
      return;
    case FieldType::kDate: {
      // Only text is parsed, so a date stored as a number fails the same way as text that does not
      // parse.
      const auto days =
          stmt.Kind(column) == ColumnKind::kText ? ::ParseDate(stmt.Text(column)) : std::nullopt;
      if (!days) {
        BadValue(field, "holds \"" + std::string(stmt.Text(column)) +
                            "\", not a date of the form YYYY-MM-DD");
      }
      builder.AppendDate(*days);
      return;
    }
    case FieldType::kDateTime: {
      const auto ms = stmt.Kind(column) == ColumnKind::kText ? ::ParseDateTime(stmt.Text(column))
                                                             : std::nullopt;
      if (!ms) {
        BadValue(field, "holds \"" + std::string(stmt.Text(column)) +
                            "\", not a date and time of the form YYYY-MM-DD HH:MM:SS");
      }
      builder.AppendDateTime(*ms);
      return;
    }
  }
  // Reached only for a type value that none of the cases handles.
  BadValue(field, "has an unknown field type");
}

// Resets the statement on every way out, so its locks are released.
struct ResetOnExit {
  Statement& stmt;
  ~ResetOnExit() { stmt.Reset(); }
};

}  // namespace

// Tests run in order and the first match wins, so a longer keyword comes before any it contains:
// BIGINT before INT, DATETIME before DATE. When no keyword matches, a size is taken only from a
// bare number closed by ')': "VARCHAR(20)" gives 20, while "DECIMAL(10,2)" stops at the comma and
// keeps size 0.
FieldDef FieldForColumn(std::string_view name, std::string_view declared_type) {
  std::string upper(declared_type);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  FieldDef field{std::string(name), FieldType::kText, 0, false};
  if (Contains(upper, "BOOL")) {
    field.type = FieldType::kBoolean;
  } else if (Contains(upper, "BIGINT") || Contains(upper, "INT64")) {
    field.type = FieldType::kInt64;
  } else if (Contains(upper, "INT")) {
    field.type = FieldType::kInt32;
  } else if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB")) {
    field.type = FieldType::kFloat;
  } else if (Contains(upper, "CURRENCY") || Contains(upper, "MONEY")) {
    field.type = FieldType::kCurrency;
  } else if (Contains(upper, "DATETIME") || Contains(upper, "TIMESTAMP")) {
    field.type = FieldType::kDateTime;
  } else if (Contains(upper, "DATE")) {
    field.type = FieldType::kDate;
  } else if (Contains(upper, "BLOB")) {
    field.type = FieldType::kBinary;
  } else if (auto open = upper.find('('); open != std::string::npos) {
    uint32_t size = 0;
    auto [end, ec] = std::from_chars(upper.data() + open + 1, upper.data() + upper.size(), size);
    if (ec == std::errc() && end < upper.data() + upper.size() && *end == ')') field.size = size;
  }
  return field;
}

DataPacket QueryToPacket(Statement& stmt, std::span<const ColumnType> overrides) {
  // Declared before any step, so the reset also runs when a step or a conversion throws.
  ResetOnExit reset{stmt};
  const int columns = stmt.ColumnCount();
  std::vector<FieldDef> fields;
  fields.reserve(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    FieldDef field = FieldForColumn(stmt.ColumnName(i), stmt.DeclaredType(i));
    for (const ColumnType& o : overrides) {
      // Every override naming the column is applied in turn, so the last one wins, and the size
      // taken from the declared type is dropped.
      if (o.column == field.name) {
        field.type = o.type;
        field.size = 0;
      }
    }
    fields.push_back(std::move(field));
  }
  PacketBuilder builder(fields);
  const std::vector<FieldDef>& defs = builder.Fields();
  // Each row's cells are appended in column order after its BeginRow call.
  while (stmt.Step()) {
    builder.BeginRow();
    for (int i = 0; i < columns; ++i) AppendValue(builder, stmt, i, defs[static_cast<size_t>(i)]);
  }
  return builder.Finish();
}

}  // namespace tarnwick::server
