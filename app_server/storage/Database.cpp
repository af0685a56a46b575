#include "app_server/storage/Database.h"

#include <sqlite3.h>

#include <utility>

namespace tarnwick::server {
namespace {

[[noreturn]] void Throw(sqlite3* db, int rc, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  throw DatabaseError(message, code);
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Check(int rc, std::string_view what) const {
  if (rc != SQLITE_OK) {
    std::string context(what);
    context += " in \"";
    context += Sql();
    context += '"';
    Throw(db_, rc, context);
  }
}

Statement& Statement::BindText(int index, std::string_view value) {
  // An empty view may carry a null data pointer, which SQLite would bind as
  // NULL; bind a real empty text instead.
  const char* data = value.data() != nullptr ? value.data() : "";
  Check(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "cannot bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::BindInt64(int index, int64_t value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "cannot bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::BindDouble(int index, double value) {
  Check(sqlite3_bind_double(stmt_, index, value), "cannot bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(sqlite3_bind_null(stmt_, index), "cannot bind parameter " + std::to_string(index));
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  Check(bytes.empty()
            ? sqlite3_bind_zeroblob(stmt_, index, 0)
            : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
        "cannot bind parameter " + std::to_string(index));
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string context = "query failed: \"";
  context += Sql();
  context += '"';
  // The statement must be reset before its next use; the error stays on db_.
  std::string message = sqlite3_errmsg(db_);
  int code = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  throw DatabaseError(context + ": " + message, code);
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() { sqlite3_reset(stmt_); }

void Statement::ClearBindings() { sqlite3_clear_bindings(stmt_); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string_view Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

std::string_view Statement::DeclaredType(int column) const {
  const char* type = sqlite3_column_decltype(stmt_, column);
  return type != nullptr ? std::string_view(type) : std::string_view();
}

ColumnKind Statement::Kind(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return ColumnKind::kInteger;
    case SQLITE_FLOAT:
      return ColumnKind::kFloat;
    case SQLITE_TEXT:
      return ColumnKind::kText;
    case SQLITE_BLOB:
      return ColumnKind::kBlob;
    default:
      return ColumnKind::kNull;
  }
}

int64_t Statement::Int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view Statement::Text(int column) const {
  auto data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
}

std::string_view Statement::Blob(int column) const {
  auto data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
}

std::string_view Statement::Sql() const {
  const char* sql = sqlite3_sql(stmt_);
  return sql != nullptr ? std::string_view(sql) : std::string_view();
}

// ---- Database ----

Database::Database(const std::string& path) : path_(path) {
  int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = "cannot open database \"" + path + "\": ";
    message += db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    throw DatabaseError(message, rc);
  }
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Database::~Database() { Close(); }

void Database::Close() noexcept {
  // Every Statement is finalized by its owner first; v2 defers the close
  // instead of failing if one is still alive.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

Statement Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Throw(db_, rc, "cannot prepare \"" + std::string(sql) + "\"");
  }
  if (stmt == nullptr) {
    throw DatabaseError("cannot prepare \"" + std::string(sql) + "\": no statement in it",
                        SQLITE_MISUSE);
  }
  return Statement(db_, stmt);
}

void Database::Exec(std::string_view sql) {
  std::string text(sql);  // sqlite3_exec wants a terminated string
  char* error = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    int code = sqlite3_extended_errcode(db_);
    std::string head = text.substr(0, 80);
    throw DatabaseError(
        "cannot run \"" + head + (text.size() > 80 ? "...\"" : "\"") + ": " + message, code);
  }
}

int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int64_t Database::Changes() const { return sqlite3_changes64(db_); }

bool Database::InAutocommit() const { return sqlite3_get_autocommit(db_) != 0; }

// ---- Transaction ----

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
  db_.Exec(mode == Mode::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (open_ && !db_.InAutocommit()) {
    // Nothing useful can be done about a failed rollback here; SQLite rolls
    // back on its own when the connection closes.
    sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::Commit() {
  db_.Exec("COMMIT");
  open_ = false;
}

std::string EscapeLike(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == kLikeEscape) out += kLikeEscape;
    out += c;
  }
  return out;
}

}  // namespace tarnwick::server
