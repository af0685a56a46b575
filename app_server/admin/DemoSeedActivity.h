#pragma once

#include <cstdint>

namespace tarnwick::server {

class Database;

// The first and last day of the demo's year of activity.
inline constexpr const char* kDemoActivityFirstDay = "2024-06-01";
inline constexpr const char* kDemoActivityLastDay = "2025-05-31";

// Fills Visits, Courses, CourseSessions and ControlLog with a year of
// activity (kDemoActivityFirstDay to kDemoActivityLastDay) for the clients
// already in the database: consumption at the home shop and sometimes at
// another, time-card uses, supplements, courses with their sessions and
// control-log entries. Same seed, same rows. Runs inside the caller's
// transaction; throws DatabaseError when a write fails.
void SeedDemoActivity(Database& db, uint64_t seed);

}  // namespace tarnwick::server
