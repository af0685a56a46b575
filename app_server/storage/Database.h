#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick::server {

class StatementCache;

// A failure reported by SQLite; the message is SQLite's, with what was being
// done in front of it.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  // SQLite's extended result code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY, ...).
  int Code() const { return code_; }

 private:
  int code_;
};

// SQLite's storage class of one column value.
enum class ColumnKind { kInteger, kFloat, kText, kBlob, kNull };

// One prepared statement. Values reach SQL only through Bind*; indexes are
// 1-based as in SQLite. Column getters read the current row (after Step()
// returned true); the text and blob views stay valid until the next Step,
// Reset or destruction. Move-only; one thread at a time, the thread that
// uses its Database.
//
// Destroyed, it is finalized, or, when it came from Database::PrepareCached,
// reset, its bindings cleared and given back to its connection's cache. A
// Statement must not outlive its Database: destroy it first. (One that does
// is still finalized safely when it goes, but nothing else may be done with
// it once its Database is gone.)
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& BindText(int index, std::string_view value);
  Statement& BindInt64(int index, int64_t value);
  Statement& BindDouble(int index, double value);
  Statement& BindNull(int index);
  Statement& BindBlob(int index, std::string_view bytes);
  // Binds each argument in turn from index 1: text (string_view, string,
  // const char*), integers, bool (0/1), double, nullptr / nullopt (null),
  // std::optional<T> (null or its value).
  template <typename... Args>
  Statement& BindAll(const Args&... args) {
    int index = 1;
    (BindOne(index++, args), ...);
    return *this;
  }

  // Runs to the next row: true when a row is ready, false when done.
  bool Step();
  // Runs a statement that returns no rows (or ignores them) to completion.
  void Run();
  // Back to before the first Step; bindings are kept unless cleared.
  void Reset();
  void ClearBindings();

  int ColumnCount() const;
  std::string_view ColumnName(int column) const;
  // The declared type of the table column behind a result column ("TEXT",
  // "VARCHAR(20)", "DATE"); empty for an expression.
  std::string_view DeclaredType(int column) const;
  ColumnKind Kind(int column) const;
  bool IsNull(int column) const { return Kind(column) == ColumnKind::kNull; }
  int64_t Int64(int column) const;
  double Double(int column) const;
  std::string_view Text(int column) const;
  std::string_view Blob(int column) const;

  // The SQL text, for error messages.
  std::string_view Sql() const;
  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void Check(int rc, std::string_view what) const;
  // Finalizes stmt_ or gives it back to cache_.
  void Release() noexcept;

  void BindOne(int index, std::string_view v) { BindText(index, v); }
  void BindOne(int index, const std::string& v) { BindText(index, v); }
  void BindOne(int index, const char* v) { BindText(index, v); }
  void BindOne(int index, double v) { BindDouble(index, v); }
  void BindOne(int index, std::nullptr_t) { BindNull(index); }
  void BindOne(int index, std::nullopt_t) { BindNull(index); }
  template <typename T>
  requires std::is_integral_v<T>
  void BindOne(int index, T v) { BindInt64(index, static_cast<int64_t>(v)); }
  template <typename T>
  void BindOne(int index, const std::optional<T>& v) {
    if (v) {
      BindOne(index, *v);
    } else {
      BindNull(index);
    }
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  StatementCache* cache_ = nullptr;  // set when stmt_ is lent by a cache
};

// One SQLite connection, opened (and the file created if missing) on
// construction and closed on destruction. Move-only; one thread at a time.
class Database {
 public:
  // Opens path read-write, creating it if missing. Throws DatabaseError
  // naming the path when it cannot be opened.
  explicit Database(const std::string& path);
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Compiles one statement; throws DatabaseError with SQLite's message and
  // the SQL when it does not compile.
  Statement Prepare(std::string_view sql);
  // Prepare, but from this connection's cache of compiled statements: an
  // idle statement for the same SQL text is reused, and the Statement goes
  // back to the cache, reset and unbound, when destroyed. A statement is
  // lent to one holder at a time; asking again while it is out compiles
  // another. The cache keeps up to kStatementCacheCapacity idle statements
  // and finalizes the least recently used beyond that. For SQL that is run
  // again and again; one-off texts are better served by Prepare.
  Statement PrepareCached(std::string_view sql);
  static constexpr size_t kStatementCacheCapacity = 64;
  // Statements idle in the cache now.
  size_t CachedStatements() const;
  // Runs SQL text without parameters (DDL, pragmas, several statements).
  void Exec(std::string_view sql);

  int64_t LastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int64_t Changes() const;
  // True while no transaction is open.
  bool InAutocommit() const;
  const std::string& Path() const { return path_; }
  sqlite3* Handle() const { return db_; }

 private:
  void Close() noexcept;

  sqlite3* db_ = nullptr;
  // On the heap so that a Statement it lends finds it after the Database
  // is moved.
  std::unique_ptr<StatementCache> cache_;
  std::string path_;
};

// BEGIN on construction; ROLLBACK on destruction unless Commit() ran. So a
// failure anywhere inside leaves the database as it was.
class Transaction {
 public:
  enum class Mode { kDeferred, kImmediate };
  explicit Transaction(Database& db, Mode mode = Mode::kDeferred);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void Commit();

 private:
  Database& db_;
  bool open_ = true;
};

// The escape character used with EscapeLike: write
// `LIKE '%' || ? || '%' ESCAPE '\'` with EscapeLike(text) bound. Keep the
// pattern an expression: with a bare parameter on the right of LIKE, SQLite
// compiles the statement again at the first step after every new binding.
inline constexpr char kLikeEscape = '\\';
// Escapes %, _ and the escape character itself so text matches literally
// inside a LIKE pattern.
std::string EscapeLike(std::string_view text);

}  // namespace tarnwick::server
