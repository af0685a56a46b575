#pragma once

#include <cstdint>

namespace tarnwick::server {

class Database;

// Fills the lookup and maintenance tables for the clients already in the
// database: the hair-mass and anaphylaxis lists, some clients' anaphylaxis
// rows, thirty cabinets per shop (some held, some out of use), a state-log
// row for every client not in the normal state, and an issue record for
// every internal card. Same seed, same rows. Runs inside the caller's
// transaction; throws DatabaseError when a write fails.
void SeedDemoMaintenance(Database& db, uint64_t seed);

}  // namespace tarnwick::server
