#pragma once

#include <cstdint>

namespace tarnwick::server {

class Database;

// Fills the card tables for the clients already in the database: time cards
// sold during the demo year, stored value, commemoration days, a points
// ledger and rebates for every card type in every shop; then computes every
// client's points from the ledger and the visits already seeded. Same seed,
// same rows. Runs inside the caller's transaction; throws DatabaseError
// when a write fails.
void SeedDemoCards(Database& db, uint64_t seed);

}  // namespace tarnwick::server
