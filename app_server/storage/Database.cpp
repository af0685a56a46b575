#include "app_server/storage/Database.h"

#include <sqlite3.h>

#include <list>
#include <string>
#include <unordered_map>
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

// ---- StatementCache ----

// One connection's compiled statements: the idle ones by SQL text, most
// recently used first, and the SQL of those lent out, to file them under
// when they come back. Owned by its Database; when the Database closes
// while statements are still out, it lets go of the cache instead, which
// then finalizes what comes back and deletes itself with the last.
class StatementCache {
 public:
  explicit StatementCache(size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { FinalizeIdle(); }

  // The idle statement for sql, now marked out; null when there is none.
  sqlite3_stmt* Take(std::string_view sql) {
    auto found = by_sql_.find(sql);
    if (found == by_sql_.end()) return nullptr;
    auto entry = found->second;
    by_sql_.erase(found);  // its key views entry->sql: drop it before the move
    sqlite3_stmt* stmt = entry->stmt;
    out_.emplace(stmt, std::move(entry->sql));
    idle_.erase(entry);
    return stmt;
  }

  // Marks a freshly compiled stmt out. On a throw nothing is recorded.
  void Lend(sqlite3_stmt* stmt, std::string_view sql) { out_.emplace(stmt, std::string(sql)); }

  // Back from its holder: reset, unbound and filed as the most recently
  // used, unless an idle one for the same SQL is there already.
  void GiveBack(sqlite3_stmt* stmt) noexcept {
    // Reset also clears an error the last step left behind.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto lent = out_.find(stmt);
    if (lent == out_.end()) {  // not lent by this cache: nothing to file it under
      sqlite3_finalize(stmt);
      return;
    }
    auto node = out_.extract(lent);
    if (orphaned_) {
      sqlite3_finalize(stmt);
      if (out_.empty()) delete this;
      return;
    }
    if (by_sql_.contains(node.mapped())) {
      sqlite3_finalize(stmt);
      return;
    }
    try {
      idle_.push_front(Idle{std::move(node.mapped()), stmt});
    } catch (...) {
      sqlite3_finalize(stmt);
      return;
    }
    try {
      by_sql_.emplace(idle_.front().sql, idle_.begin());
    } catch (...) {
      idle_.pop_front();
      sqlite3_finalize(stmt);
      return;
    }
    if (idle_.size() > capacity_) {
      by_sql_.erase(idle_.back().sql);
      sqlite3_finalize(idle_.back().stmt);
      idle_.pop_back();
    }
  }

  // The Database is closing: finalizes the idle statements. True when none
  // is out and the cache may go now; otherwise the last one back deletes it.
  bool Orphan() noexcept {
    FinalizeIdle();
    orphaned_ = true;
    return out_.empty();
  }

  size_t IdleCount() const { return idle_.size(); }

 private:
  struct Idle {
    std::string sql;
    sqlite3_stmt* stmt;
  };

  void FinalizeIdle() noexcept {
    by_sql_.clear();
    for (Idle& idle : idle_) sqlite3_finalize(idle.stmt);
    idle_.clear();
  }

  size_t capacity_;
  std::list<Idle> idle_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Idle>::iterator> by_sql_;
  std::unordered_map<sqlite3_stmt*, std::string> out_;
  bool orphaned_ = false;
};

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Release();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
  }
  return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release() noexcept {
  if (stmt_ == nullptr) return;
  if (cache_ != nullptr) {
    cache_->GiveBack(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cache_ = nullptr;
}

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

Database::Database(const std::string& path)
    : cache_(std::make_unique<StatementCache>(kStatementCacheCapacity)), path_(path) {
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
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    path_ = std::move(other.path_);
  }
  return *this;
}

Database::~Database() { Close(); }

void Database::Close() noexcept {
  // Every Statement is finalized by its owner first; should one still be
  // alive, the cache that lent it stays until it comes back, and v2 defers
  // the close instead of failing.
  if (StatementCache* cache = cache_.release(); cache != nullptr && cache->Orphan()) {
    delete cache;
  }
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

Statement Database::PrepareCached(std::string_view sql) {
  if (cache_ == nullptr) return Prepare(sql);  // moved from: Prepare reports it
  if (sqlite3_stmt* stmt = cache_->Take(sql); stmt != nullptr) {
    Statement cached(db_, stmt);
    cached.cache_ = cache_.get();
    return cached;
  }
  Statement fresh = Prepare(sql);
  cache_->Lend(fresh.stmt_, sql);  // on a throw, fresh is finalized as usual
  fresh.cache_ = cache_.get();
  return fresh;
}

size_t Database::CachedStatements() const { return cache_ != nullptr ? cache_->IdleCount() : 0; }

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
