#pragma once

#include <string_view>
#include <vector>

namespace tarnwick::server {

class Database;

// One schema step. Versions are unique and each area keeps to its range so
// that areas add steps without colliding:
//   1-99     core (shops, users, clients)              CoreSchema.cpp
//   100-199  lookup and record maintenance
//   200-299  reminders, time cards, balances, points
//   300-399  statistics and reports
// A step, once released, never changes: fix a schema with a new step.
struct Migration {
  int version;
  std::string_view description;
  std::string_view sql;  // one or more statements, no parameters
};

// Each area's steps, defined in its own file under app_server/storage/.
std::vector<Migration> CoreMigrations();
std::vector<Migration> MaintenanceMigrations();  // 100-199
std::vector<Migration> ReportsMigrations();  // 300-399
std::vector<Migration> ActivityMigrations();  // 200, shared by the 200 and 300 ranges
std::vector<Migration> CardsMigrations();     // 201-299

// Every area's steps in version order. Throws std::logic_error when two
// steps share a version.
std::vector<Migration> AllMigrations();

// Applies, in version order, each step whose version is not yet recorded in
// schema_migrations, each in its own immediate transaction together with its
// record. Returns the number applied; 0 when the schema is up to date.
// Throws DatabaseError naming the step when one fails; the steps before it
// stay applied.
int ApplyMigrations(Database& db, const std::vector<Migration>& migrations);

// The highest version recorded, 0 for a new database.
int SchemaVersion(Database& db);

}  // namespace tarnwick::server
