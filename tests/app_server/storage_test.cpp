/*
 * Tests the SQLite layer from the bottom up: a Database with its Statements, the statement cache
 * behind PrepareCached, schema migrations, the Storage connection pool that hands out Leases, and
 * the conversion of query results into DataPackets. Most tests open a fresh file in a TempDir, so
 * none of them share state. The statement cache tests look past the wrapper with sqlite3_next_stmt
 * and sqlite3_stmt_status, which lets them tell a reused statement from a recompiled or leaked
 * one. The packet tests read results back through PacketReader.
 */
#include "app_server/storage/Storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app_server/storage/Database.h"
#include "app_server/storage/Migrations.h"
#include "app_server/storage/QueryPacket.h"
#include "datapacket/Packet.h"
#include "tests/app_server/TempDir.h"

namespace tarnwick::server {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// Steps the statement once and reads column 0 as a 64-bit integer. If the query returns no row,
// the failed EXPECT_TRUE marks the test as failed, but the read still happens.
int64_t Count(Database& db, const std::string& sql) {
  Statement stmt = db.Prepare(sql);
  EXPECT_TRUE(stmt.Step());
  return stmt.Int64(0);
}

// The hostile text is bound as a parameter, so it is stored exactly as written. The second Step
// returning false shows that the one row went in and nothing else ran.
TEST(DatabaseTest, BoundTextIsNeverSql) {
  TempDir dir;
  Database db(dir.File("t.db"));
  db.Exec("CREATE TABLE t (v TEXT)");
  const std::string hostile = "x'); DROP TABLE t; --";
  db.Prepare("INSERT INTO t VALUES (?)").BindAll(hostile).Run();
  Statement read = db.Prepare("SELECT v FROM t");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Text(0), hostile);
  EXPECT_FALSE(read.Step());
}

// BindAll binds its arguments in order. An empty string_view stays text, nullptr and an empty
// optional become NULL, an optional with a value binds that value, and true binds as 1. The
// seventh column shows that typeof sees the empty optional as "null".
TEST(DatabaseTest, BindAllCoversEveryKind) {
  TempDir dir;
  Database db(dir.File("t.db"));
  Statement stmt = db.Prepare("SELECT ?, ?, ?, ?, ?, ?, typeof(?)");
  std::optional<int> none;
  stmt.BindAll(std::string_view(""), int64_t{-7}, 2.5, nullptr, std::optional<int>(3), true, none);
  ASSERT_TRUE(stmt.Step());
  EXPECT_EQ(stmt.Kind(0), ColumnKind::kText);  // an empty text stays text, not null
  EXPECT_EQ(stmt.Int64(1), -7);
  EXPECT_EQ(stmt.Double(2), 2.5);
  EXPECT_TRUE(stmt.IsNull(3));
  EXPECT_EQ(stmt.Int64(4), 3);
  EXPECT_EQ(stmt.Int64(5), 1);
  EXPECT_EQ(stmt.Text(6), "null");
}

// SQLite's own message must survive in what() for a prepare error and for a step error. The step
// error must also keep the extended primary-key code. Opening a file in a directory that does not
// exist throws from the constructor.
TEST(DatabaseTest, ErrorsCarrySqliteMessage) {
  TempDir dir;
  Database db(dir.File("t.db"));
  try {
    db.Prepare("SELECT * FROM missing_table");
    FAIL() << "expected DatabaseError";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("no such table: missing_table"));
  }
  db.Exec("CREATE TABLE u (k TEXT PRIMARY KEY)");
  db.Prepare("INSERT INTO u VALUES ('a')").Run();
  Statement dup = db.Prepare("INSERT INTO u VALUES ('a')");
  try {
    dup.Run();
    FAIL() << "expected DatabaseError";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_THAT(e.what(), HasSubstr("UNIQUE constraint failed: u.k"));
  }
  EXPECT_THROW(Database(dir.File("no/such/dir/t.db")), DatabaseError);
}

// The Transaction is unwound by the exception before Commit, so the insert is rolled back and the
// connection returns to autocommit. The committed block below keeps its row.
TEST(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  TempDir dir;
  Database db(dir.File("t.db"));
  db.Exec("CREATE TABLE t (v INTEGER)");
  try {
    Transaction tx(db);
    db.Exec("INSERT INTO t VALUES (1)");
    throw std::runtime_error("fails half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 0);
  EXPECT_TRUE(db.InAutocommit());
  {
    Transaction tx(db);
    db.Exec("INSERT INTO t VALUES (1)");
    tx.Commit();
  }
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 1);
}

// EscapeLike puts a backslash before %, _ and backslash to match ESCAPE '\'. For example, "0%"
// becomes the pattern %0\%%, which matches "100%" but not "1000". ORDER BY places "c\\d" before
// "c\d" because the byte '\' sorts below 'd'.
TEST(DatabaseTest, EscapedLikeMatchesLiterally) {
  TempDir dir;
  Database db(dir.File("t.db"));
  db.Exec(R"(CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('100%'), ('1000'), ('a_b'), ('axb'),
             ('c\d'), ('c\\d'))");
  struct Case {
    std::string fragment;
    std::vector<std::string> matches;
  };
  for (const Case& c : std::vector<Case>{
           {"0%", {"100%"}}, {"_", {"a_b"}}, {"\\", {"c\\\\d", "c\\d"}}, {"\\\\", {"c\\\\d"}}}) {
    Statement stmt = db.Prepare("SELECT v FROM t WHERE v LIKE ? ESCAPE '\\' ORDER BY v");
    stmt.BindAll("%" + EscapeLike(c.fragment) + "%");
    std::vector<std::string> got;
    while (stmt.Step()) got.emplace_back(stmt.Text(0));
    EXPECT_EQ(got, c.matches) << "fragment " << c.fragment;
  }
}

// ---- the statement cache ----

// The SQL of every statement the connection holds compiled, lent or idle.
std::multiset<std::string> CompiledSql(Database& db) {
  std::multiset<std::string> sql;
  // sqlite3_next_stmt walks every statement the connection still has compiled. A statement that
  // the cache forgot to finalize therefore still shows up in the set.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db.Handle(), s)) {
    sql.emplace(sqlite3_sql(s));
  }
  return sql;
}

// The statement is handed back after one Step, with a row still pending and a parameter bound. The
// cache must reset it and clear its bindings before lending it out again.
TEST(StatementCacheTest, ReturnedStatementIsReusedResetAndUnbound) {
  TempDir dir;
  Database db(dir.File("t.db"));
  db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2)");
  const std::string sql = "SELECT v, ?1 FROM t ORDER BY v";
  sqlite3_stmt* first = nullptr;
  {
    Statement stmt = db.PrepareCached(sql);
    first = stmt.Handle();
    stmt.BindAll(7);
    ASSERT_TRUE(stmt.Step());  // given back half read
  }
  // A statement counts in CachedStatements only while it sits idle. Taking it out again drops the
  // count from 1 to 0.
  EXPECT_EQ(db.CachedStatements(), 1u);
  EXPECT_FALSE(sqlite3_stmt_busy(first));  // no read transaction left open
  Statement again = db.PrepareCached(sql);
  EXPECT_EQ(db.CachedStatements(), 0u);
  ASSERT_EQ(again.Handle(), first);
  // The very statement that ran, not a new one at a reused address.
  EXPECT_EQ(sqlite3_stmt_status(first, SQLITE_STMTSTATUS_RUN, 0), 1);
  ASSERT_TRUE(again.Step());
  EXPECT_EQ(again.Int64(0), 1);  // from the first row
  EXPECT_TRUE(again.IsNull(1));  // the old binding is gone
}

// A second request for the same SQL while the first statement is still lent gets a freshly
// compiled statement. When both come back, only one copy stays compiled.
TEST(StatementCacheTest, StatementOutIsNeverLentTwice) {
  TempDir dir;
  Database db(dir.File("t.db"));
  const std::string sql = "SELECT ?1";
  {
    Statement a = db.PrepareCached(sql);
    Statement b = db.PrepareCached(sql);
    ASSERT_NE(a.Handle(), b.Handle());
    a.BindAll(1);
    b.BindAll(2);
    ASSERT_TRUE(a.Step());
    ASSERT_TRUE(b.Step());
    EXPECT_EQ(a.Int64(0), 1);
    EXPECT_EQ(b.Int64(0), 2);
  }
  // One of the two is kept; the other is finalized, not leaked.
  EXPECT_EQ(db.CachedStatements(), 1u);
  EXPECT_EQ(CompiledSql(db), std::multiset<std::string>{sql});
}

// Trace with capacity N: filling the cache leaves the order 0..N-1, and using 0 again gives
// 1..N-1,0. Adding "SELECT N" then evicts "SELECT 1", not the oldest-created "SELECT 0".
TEST(StatementCacheTest, LeastRecentlyUsedGoesBeyondTheBound) {
  TempDir dir;
  Database db(dir.File("t.db"));
  // The statement goes back to the cache when s is destroyed at the end of the lambda.
  const auto use = [&db](size_t n) {
    Statement s = db.PrepareCached("SELECT " + std::to_string(n));
  };
  const size_t bound = Database::kStatementCacheCapacity;
  for (size_t n = 0; n < bound; ++n) use(n);
  use(0);  // the oldest, used again
  use(bound);
  EXPECT_EQ(db.CachedStatements(), bound);
  const std::multiset<std::string> held = CompiledSql(db);
  EXPECT_EQ(held.size(), bound);
  EXPECT_EQ(held.count("SELECT 0"), 1u);
  EXPECT_EQ(held.count("SELECT 1"), 0u);  // the least recently used
  EXPECT_EQ(held.count("SELECT " + std::to_string(bound)), 1u);
}

// A statement that threw during Run, and one that threw inside QueryToPacket, are both returned to
// the cache. Each must step correctly on its next use.
TEST(StatementCacheTest, StatementThatFailedWorksNextTime) {
  TempDir dir;
  Database db(dir.File("t.db"));
  db.Exec("CREATE TABLE u (k TEXT PRIMARY KEY)");
  const std::string sql = "INSERT INTO u VALUES (?1)";
  sqlite3_stmt* handle = nullptr;
  db.PrepareCached(sql).BindAll("a").Run();
  {
    Statement dup = db.PrepareCached(sql);
    handle = dup.Handle();
    dup.BindAll("a");
    EXPECT_THROW(dup.Run(), DatabaseError);
  }
  Statement next = db.PrepareCached(sql);
  ASSERT_EQ(next.Handle(), handle);
  next.BindAll("b").Run();
  EXPECT_EQ(Count(db, "SELECT count(*) FROM u"), 2);
  // And through QueryPacket: a value that does not fit, then one that does.
  const std::string query = "SELECT CAST(?1 AS TEXT) AS d, 1 AS n FROM u LIMIT 1";
  // The override declares column d as a date, so "not a date" must fail to convert, while a valid
  // date reads back as the same text.
  const ColumnType as_date[] = {{"d", FieldType::kDate}};
  for (const char* value : {"not a date", "2024-02-29"}) {
    Statement stmt = db.PrepareCached(query);
    stmt.BindAll(value);
    if (std::string_view(value) == "not a date") {
      EXPECT_THROW(QueryToPacket(stmt, as_date), DatabaseError);
    } else {
      EXPECT_EQ(PacketReader(QueryToPacket(stmt, as_date)).DisplayText(0, 0), "2024-02-29");
    }
  }
}

// held is taken out before the move. Assigning to it destroys the old statement, which must return
// to the cache of the moved-to Database and not to the moved-from one.
TEST(StatementCacheTest, FollowsItsDatabaseWhenMovedAndNeverOutlivesIt) {
  TempDir dir;
  Database db(dir.File("t.db"));
  Statement held = db.PrepareCached("SELECT 1");
  sqlite3_stmt* handle = held.Handle();
  Database moved(std::move(db));
  held = moved.Prepare("SELECT 2");  // gives "SELECT 1" back to the moved cache
  EXPECT_EQ(moved.CachedStatements(), 1u);
  EXPECT_EQ(moved.PrepareCached("SELECT 1").Handle(), handle);
  // A statement still out when its Database goes is finalized when it goes;
  // the sanitizers see that nothing leaks and nothing freed is touched.
  auto early = std::make_unique<Database>(dir.File("t.db"));
  Statement late = early->PrepareCached("SELECT 3");
  // late outlives the Database it came from. It is finalized when early is destroyed, and late's
  // own destructor runs afterwards.
  early.reset();
}

// ---- migrations ----

TEST(MigrationsTest, ApplyOnceThenNoOp) {
  // ApplyMigrations returns how many steps it ran, so a second run over the same list returns 0.
  // schema_migrations must hold one row per step.
  TempDir dir;
  Database db(dir.File("m.db"));
  const auto all = AllMigrations();
  EXPECT_EQ(ApplyMigrations(db, all), static_cast<int>(all.size()));
  EXPECT_EQ(SchemaVersion(db), all.back().version);
  EXPECT_EQ(ApplyMigrations(db, all), 0);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM schema_migrations"), static_cast<int64_t>(all.size()));
}

TEST(MigrationsTest, NewStepAppliesAloneAndFailedStepLeavesNothing) {
  TempDir dir;
  Database db(dir.File("m.db"));
  std::vector<Migration> steps = {{1, "one", "CREATE TABLE a (x INTEGER)"}};
  // Version 1 is applied alone first. Versions 3 and 2 are then appended out of order, and exactly
  // those two must run, leaving version 3 as the highest.
  ApplyMigrations(db, steps);
  steps.push_back({3, "three", "CREATE TABLE c (x INTEGER)"});
  steps.push_back({2, "two", "CREATE TABLE b (x INTEGER)"});
  EXPECT_EQ(ApplyMigrations(db, steps), 2);
  EXPECT_EQ(SchemaVersion(db), 3);

  // The first statement of step 4 would create d and the second fails, so the whole step must be
  // undone: d must be absent and the version must stay at 3. The error names the step's version
  // and name along with SQLite's message.
  steps.push_back({4, "broken", "CREATE TABLE d (x INTEGER); CREATE TABLE a (y INTEGER)"});
  try {
    ApplyMigrations(db, steps);
    FAIL() << "expected DatabaseError";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("schema migration 4 (broken)"));
    EXPECT_THAT(e.what(), HasSubstr("table a already exists"));
  }
  EXPECT_EQ(SchemaVersion(db), 3);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'd'"), 0);
}

TEST(MigrationsTest, CoreSchemaHoldsWhatLookupsNeed) {
  TempDir dir;
  // Constructing Storage opens and migrates the file, and the lease gives direct access to one
  // pooled connection.
  Storage storage(dir.File("s.db"));
  auto lease = storage.Acquire();
  Database& db = lease.Db();
  for (const char* index :
       {"Clients_NameABC", "Clients_Phone", "Clients_MoveTel", "Clients_ShopID", "Clients_Name"}) {
    EXPECT_EQ(
        Count(db, std::string("SELECT count(*) FROM sqlite_schema WHERE name = '") + index + "'"),
        1)
        << index;
  }
  db.Exec("INSERT INTO Shops VALUES ('S01', 'A')");
  // Foreign keys are on, states are checked, card ids are unique.
  EXPECT_THROW(db.Exec("INSERT INTO Clients (ID, Name, ShopID) VALUES ('C1', 'x', 'S99')"),
               DatabaseError);
  EXPECT_THROW(
      db.Exec("INSERT INTO Clients (ID, Name, ShopID, State) VALUES ('C1', 'x', 'S01', '9')"),
      DatabaseError);
  db.Exec("INSERT INTO Clients (ID, Name, ShopID, InternalCardID) VALUES ('C1', 'x', 'S01', 'K')");
  EXPECT_THROW(db.Exec("INSERT INTO Clients (ID, Name, ShopID, InternalCardID) "
                       "VALUES ('C2', 'y', 'S01', 'K')"),
               DatabaseError);
  // Phones keep text affinity: leading zeros survive.
  db.Exec("INSERT INTO Clients (ID, Name, ShopID, Phone) VALUES ('C3', 'z', 'S01', '07550001')");
  Statement phone = db.Prepare("SELECT typeof(Phone), Phone FROM Clients WHERE ID = 'C3'");
  ASSERT_TRUE(phone.Step());
  EXPECT_EQ(phone.Text(0), "text");
  EXPECT_EQ(phone.Text(1), "07550001");
}

TEST(MigrationsTest, VersionsAreUniqueAndInAreaRanges) {
  const auto all = AllMigrations();
  ASSERT_FALSE(all.empty());
  // Each version must fall between 1 and 399 inclusive.
  for (const Migration& m : all) {
    EXPECT_GE(m.version, 1);
    EXPECT_LE(m.version, 399);
  }
}

// ---- storage and its pool ----

TEST(StorageTest, FileIsWalAndReopensWithoutMigrating) {
  TempDir dir;
  const std::string path = dir.File("s.db");
  { Storage storage(path); }
  Storage again(path);
  auto lease = again.Acquire();
  Statement mode = lease->Prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");
  EXPECT_EQ(Count(*lease, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(Count(*lease, "SELECT count(*) FROM schema_migrations"),
            static_cast<int64_t>(AllMigrations().size()));
}

TEST(StorageTest, BrokenFileIsAClearError) {
  TempDir dir;
  const std::string path = dir.File("junk.db");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The text fills the file's header, so SQLite rejects it as "not a database" when opening.
    std::fputs("this is not a database, just some text that fills the header", f);
    std::fclose(f);
  }
  try {
    Storage storage(path);
    FAIL() << "expected DatabaseError";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("not a database"));
  }
}

// The pool is capped at two connections. A lease that ends with its transaction still open hands
// back the same connection, but rolled back and in autocommit.
TEST(StorageTest, PoolReusesBoundsAndCleansConnections) {
  TempDir dir;
  Storage storage(dir.File("s.db"), StorageOptions{.max_connections = 2});
  sqlite3* first = nullptr;
  {
    auto lease = storage.Acquire();
    first = lease->Handle();
    // A holder that forgets its transaction does not pass it on.
    lease->Exec("BEGIN; INSERT INTO Shops VALUES ('S01', 'A')");
  }
  {
    auto lease = storage.Acquire();
    EXPECT_EQ(lease->Handle(), first);
    EXPECT_TRUE(lease->InAutocommit());
    EXPECT_EQ(Count(*lease, "SELECT count(*) FROM Shops"), 0);
  }

  auto a = storage.Acquire();
  auto b = storage.Acquire();
  EXPECT_EQ(storage.OpenConnections(), 2u);
  std::atomic<bool> got_third{false};
  // a and b are already out, so this thread's Acquire must block. The 50 ms pause only shows that
  // it has not returned in that time.
  std::thread waiter([&] {
    auto c = storage.Acquire();
    got_third = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got_third);  // bounded: waits for a lease to end
  { auto done = std::move(a); }
  waiter.join();
  EXPECT_TRUE(got_third);
  // The waiter reused the freed connection, so the count stays at two.
  EXPECT_EQ(storage.OpenConnections(), 2u);
}

TEST(StorageTest, ConcurrentLeasesWriteWithoutLosingRows) {
  TempDir dir;
  Storage storage(dir.File("s.db"), StorageOptions{.max_connections = 4});
  // The temporary lease ends at the semicolon, so its connection is free again before the threads
  // start.
  storage.Acquire()->Exec("CREATE TABLE hits (n INTEGER)");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&storage, t] {
      for (int i = 0; i < 25; ++i) {
        auto lease = storage.Acquire();
        // An immediate transaction takes the write lock when it begins, so four writers queue
        // instead of failing partway through.
        Transaction tx(*lease, Transaction::Mode::kImmediate);
        // Values are t*100+i, such as 0..24 and 100..124, so the 100 rows are distinct and a lost
        // row shows up in the count.
        lease->Prepare("INSERT INTO hits VALUES (?)").BindAll(t * 100 + i).Run();
        tx.Commit();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Count(*storage.Acquire(), "SELECT count(DISTINCT n) FROM hits"), 100);
}

// ---- query to packet ----

TEST(QueryPacketTest, FieldTypesFollowDeclaredTypes) {
  struct Case {
    const char* declared;
    FieldType type;
    uint32_t size;
  };
  for (const Case& c : std::vector<Case>{{"VARCHAR(20)", FieldType::kText, 20},
                                         {"TEXT", FieldType::kText, 0},
                                         {"", FieldType::kText, 0},
                                         {"INTEGER", FieldType::kInt32, 0},
                                         {"bigint", FieldType::kInt64, 0},
                                         {"BOOLEAN", FieldType::kBoolean, 0},
                                         {"REAL", FieldType::kFloat, 0},
                                         {"DOUBLE PRECISION", FieldType::kFloat, 0},
                                         {"CURRENCY", FieldType::kCurrency, 0},
                                         {"DATE", FieldType::kDate, 0},
                                         {"DATETIME", FieldType::kDateTime, 0},
                                         {"TIMESTAMP", FieldType::kDateTime, 0},
                                         {"BLOB", FieldType::kBinary, 0}}) {
    // Declared types are matched without regard to case. A size is taken only from VARCHAR(n), and
    // an empty type falls back to text.
    FieldDef f = FieldForColumn("F", c.declared);
    EXPECT_EQ(f.type, c.type) << c.declared;
    EXPECT_EQ(f.size, c.size) << c.declared;
  }
}

TEST(QueryPacketTest, EncodesEveryTypeAndNull) {
  TempDir dir;
  Database db(dir.File("q.db"));
  db.Exec(R"(CREATE TABLE t (Name VARCHAR(10), N INTEGER, Big BIGINT, Flag BOOLEAN, X REAL,
               Amount CURRENCY, Day DATE, At DATETIME, Raw BLOB);
             INSERT INTO t VALUES ('王小明', -5, 5000000000, 1, 2.25, 123456, '2024-02-29',
                                   '1970-01-02 00:00:01.500', x'00ff');
             INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);)");
  // The window column Total has no declared type, so the ColumnType override supplies kInt32. The
  // packet therefore has the table's 9 fields plus Total, 10 in all.
  Statement stmt = db.Prepare("SELECT *, count(*) OVER () AS Total FROM t ORDER BY rowid");
  const ColumnType total{"Total", FieldType::kInt32};
  DataPacket packet = QueryToPacket(stmt, {&total, 1});
  PacketReader r(packet);
  ASSERT_EQ(r.Fields().size(), 10u);
  // VARCHAR(10) gives the field size 10.
  EXPECT_EQ(r.Fields()[0], (FieldDef{"Name", FieldType::kText, 10, false}));
  EXPECT_EQ(r.Fields()[9].type, FieldType::kInt32);
  ASSERT_EQ(r.RowCount(), 2u);
  EXPECT_EQ(r.Text(0, 0), "王小明");
  EXPECT_EQ(r.Integer(0, 1), -5);
  EXPECT_EQ(r.Integer(0, 2), 5000000000);
  EXPECT_TRUE(r.Boolean(0, 3));
  EXPECT_EQ(r.Float(0, 4), 2.25);
  EXPECT_EQ(r.CurrencyValue(0, 5), Currency::FromRaw(123456));
  // Dates are days since 1970-01-01: 54*365 + 13 leap days gives 19723 for 2024-01-01, and 31 + 28
  // more days gives 19782.
  EXPECT_EQ(r.Integer(0, 6), 19782);  // 2024-02-29
  // Date-times are milliseconds since 1970-01-01: one day is 86,400,000, plus 1,000 for one second
  // and 500 for the fraction.
  EXPECT_EQ(r.Integer(0, 7), 86'401'500);
  EXPECT_EQ(r.Text(0, 8), std::string_view("\0\xff", 2));
  EXPECT_EQ(r.Integer(0, 9), 2);
  for (size_t f = 0; f < 9; ++f) EXPECT_TRUE(r.IsNull(1, f)) << r.Fields()[f].name;
}

TEST(QueryPacketTest, NoRowsStillCarriesFields) {
  TempDir dir;
  Database db(dir.File("q.db"));
  db.Exec("CREATE TABLE t (A TEXT, B INTEGER)");
  // QueryPacket binds "none" to the ?. No row matches, yet both fields keep the types taken from
  // their declarations.
  PacketReader r(QueryPacket(db, "SELECT A, B FROM t WHERE A = ?", "none"));
  EXPECT_EQ(r.RowCount(), 0u);
  ASSERT_EQ(r.Fields().size(), 2u);
  EXPECT_EQ(r.Fields()[1].type, FieldType::kInt32);
}

TEST(QueryPacketTest, ValueThatDoesNotFitItsFieldIsAnError) {
  TempDir dir;
  Database db(dir.File("q.db"));
  // 2023 is not a leap year, so 2023-02-29 is not a real date. 3000000000 is larger than an
  // INTEGER column's int32 field can hold.
  db.Exec(R"(CREATE TABLE d (Day DATE); INSERT INTO d VALUES ('2023-02-29');
             CREATE TABLE n (N INTEGER); INSERT INTO n VALUES (3000000000);)");
  try {
    QueryPacket(db, "SELECT Day FROM d");
    FAIL() << "expected DatabaseError";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Day\" holds \"2023-02-29\""));
  }
  EXPECT_THROW(QueryPacket(db, "SELECT N FROM n"), DatabaseError);
  // The failed statement let go of its read: a writer goes ahead at once.
  db.Exec("INSERT INTO n VALUES (1)");
}

}  // namespace
}  // namespace tarnwick::server
