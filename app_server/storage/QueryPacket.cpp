#include "app_server/storage/QueryPacket.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick::server {
namespace {

bool Contains(std::string_view upper, std::string_view word) {
  return upper.find(word) != std::string_view::npos;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool ReadNumber(std::string_view text, size_t pos, size_t digits, int& out) {
  if (pos + digits > text.size()) return false;
  for (size_t i = pos; i < pos + digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  auto result = std::from_chars(text.data() + pos, text.data() + pos + digits, out);
  return result.ec == std::errc();
}

bool ParseDate(std::string_view text, int64_t& days) {
  int y, m, d;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !ReadNumber(text, 0, 4, y) ||
      !ReadNumber(text, 5, 2, m) || !ReadNumber(text, 8, 2, d) || m < 1 || m > 12 || d < 1 ||
      d > 31) {
    return false;
  }
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDaysIn[m - 1] || (m == 2 && d == 29 && !leap)) return false;
  days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

bool ParseDate10(std::string_view text, int64_t& days) {
  return text.size() == 10 && ParseDate(text, days);
}

bool ParseDateTime(std::string_view text, int64_t& ms) {
  int64_t days;
  if (!ParseDate(text, days)) return false;
  int h = 0, mi = 0, s = 0, milli = 0;
  if (text.size() > 10) {
    if ((text[10] != ' ' && text[10] != 'T') || text.size() < 19 || text[13] != ':' ||
        text[16] != ':' || !ReadNumber(text, 11, 2, h) || !ReadNumber(text, 14, 2, mi) ||
        !ReadNumber(text, 17, 2, s) || h > 23 || mi > 59 || s > 59) {
      return false;
    }
    if (text.size() > 19) {
      if (text.size() != 23 || text[19] != '.' || !ReadNumber(text, 20, 3, milli)) return false;
    }
  }
  ms = ((days * 24 + h) * 60 + mi) * 60'000 + s * 1000 + milli;
  return true;
}

[[noreturn]] void BadValue(const FieldDef& field, std::string_view what) {
  throw DatabaseError("column \"" + field.name + "\" " + std::string(what), SQLITE_MISMATCH);
}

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
      builder.AppendCurrency(Currency::FromRaw(IntegerValue(stmt, column, field)));
      return;
    case FieldType::kFloat:
      if (stmt.Kind(column) == ColumnKind::kText || stmt.Kind(column) == ColumnKind::kBlob) {
        BadValue(field, "holds text or bytes where a number is declared");
      }
      builder.AppendFloat(stmt.Double(column));
      return;
    case FieldType::kDate: {
      int64_t days;
      if (stmt.Kind(column) != ColumnKind::kText || !ParseDate10(stmt.Text(column), days)) {
        BadValue(field, "holds \"" + std::string(stmt.Text(column)) +
                            "\", not a date of the form YYYY-MM-DD");
      }
      builder.AppendDate(static_cast<int32_t>(days));
      return;
    }
    case FieldType::kDateTime: {
      int64_t ms;
      if (stmt.Kind(column) != ColumnKind::kText || !ParseDateTime(stmt.Text(column), ms)) {
        BadValue(field, "holds \"" + std::string(stmt.Text(column)) +
                            "\", not a date and time of the form YYYY-MM-DD HH:MM:SS");
      }
      builder.AppendDateTime(ms);
      return;
    }
  }
  BadValue(field, "has an unknown field type");
}

// Resets the statement on every way out, so its locks are released.
struct ResetOnExit {
  Statement& stmt;
  ~ResetOnExit() { stmt.Reset(); }
};

}  // namespace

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
  ResetOnExit reset{stmt};
  const int columns = stmt.ColumnCount();
  std::vector<FieldDef> fields;
  fields.reserve(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    FieldDef field = FieldForColumn(stmt.ColumnName(i), stmt.DeclaredType(i));
    for (const ColumnType& o : overrides) {
      if (o.column == field.name) {
        field.type = o.type;
        field.size = 0;
      }
    }
    fields.push_back(std::move(field));
  }
  PacketBuilder builder(fields);
  const std::vector<FieldDef>& defs = builder.Fields();
  while (stmt.Step()) {
    builder.BeginRow();
    for (int i = 0; i < columns; ++i) AppendValue(builder, stmt, i, defs[static_cast<size_t>(i)]);
  }
  return builder.Finish();
}

}  // namespace tarnwick::server
