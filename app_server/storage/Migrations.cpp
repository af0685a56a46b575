/*
 * Gathers every area's schema steps into one list sorted by version, and applies each step not yet
 * recorded in the schema_migrations ledger table. EnsureLedger runs before any ledger read, so a
 * new file gets the table first, and IsApplied is checked both before and inside each step's
 * transaction.
 */
#include "app_server/storage/Migrations.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app_server/storage/Database.h"

namespace tarnwick::server {
namespace {

// IF NOT EXISTS makes every call after the first do nothing; applied_at defaults to UTC time from
// datetime('now').
void EnsureLedger(Database& db) {
  db.Exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      "  version INTEGER PRIMARY KEY,"
      "  description TEXT NOT NULL,"
      "  applied_at TEXT NOT NULL DEFAULT (datetime('now')))");
}

bool IsApplied(Database& db, int version) {
  Statement stmt = db.Prepare("SELECT 1 FROM schema_migrations WHERE version = ?");
  stmt.BindAll(version);
  // True when the ledger holds a row for this version; at most one can match, since version is the
  // primary key.
  return stmt.Step();
}

}  // namespace

std::vector<Migration> AllMigrations() {
  // Each area appends its own function here.
  std::vector<std::vector<Migration>> areas = {
      CoreMigrations(),
      MaintenanceMigrations(),
      ActivityMigrations(),
      CardsMigrations(),
      ReportsMigrations(),
  };
  std::vector<Migration> all;
  for (auto& area : areas) all.insert(all.end(), area.begin(), area.end());
  std::sort(all.begin(), all.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  // After sorting, equal versions sit side by side, so one adjacent pass finds any duplicate.
  auto twin = std::adjacent_find(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.version == b.version;
  });
  if (twin != all.end()) {
    throw std::logic_error("two schema migrations share version " + std::to_string(twin->version));
  }
  return all;
}

int ApplyMigrations(Database& db, const std::vector<Migration>& migrations) {
  EnsureLedger(db);
  // Sorting pointers orders the steps without copying or reordering the caller's vector.
  std::vector<const Migration*> ordered;
  for (const Migration& m : migrations) ordered.push_back(&m);
  std::sort(ordered.begin(), ordered.end(),
            [](const Migration* a, const Migration* b) { return a->version < b->version; });

  int applied = 0;
  for (const Migration* m : ordered) {
    if (IsApplied(db, m->version)) continue;
    // Immediate: a second server starting on the same file waits here and
    // then sees the step recorded instead of applying it twice.
    Transaction tx(db, Transaction::Mode::kImmediate);
    // Checked again under the write lock, because another connection may have recorded this step
    // since the first check; continuing lets tx roll back an empty transaction.
    if (IsApplied(db, m->version)) continue;
    try {
      db.Exec(m->sql);
    } catch (const DatabaseError& e) {
      // Leaving by this throw destroys tx, which rolls back whatever the step had done, and no
      // ledger row is written for it.
      throw DatabaseError("schema migration " + std::to_string(m->version) + " (" +
                              std::string(m->description) + ") failed: " + e.what(),
                          e.Code());
    }
    Statement record =
        db.Prepare("INSERT INTO schema_migrations (version, description) VALUES (?, ?)");
    record.BindAll(m->version, m->description);
    record.Run();
    tx.Commit();
    ++applied;
  }
  return applied;
}

int SchemaVersion(Database& db) {
  EnsureLedger(db);
  // An aggregate always yields one row; coalesce turns the NULL max of an empty ledger into 0.
  Statement stmt = db.Prepare("SELECT coalesce(max(version), 0) FROM schema_migrations");
  stmt.Step();
  return static_cast<int>(stmt.Int64(0));
}

}  // namespace tarnwick::server
