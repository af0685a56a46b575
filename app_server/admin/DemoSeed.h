#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::server {

class Database;

struct DemoSeedOptions {
  int clients = 5000;
  int shops = 6;
  uint64_t seed = 20240601;  // same seed, same rows
};

struct DemoSeedResult {
  int shops = 0;
  int clients = 0;
};

// Refused seeding: the database already holds clients, or bad options.
class DemoSeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills an empty, migrated database with demo shops and clients in one
// transaction: Chinese names whose NameABC are their real pinyin initials,
// phones, mobiles, card types, internal card ids, states, birthdays. Throws
// DemoSeedError when Clients is not empty (nothing is written) and
// DatabaseError when a write fails (nothing is kept).
DemoSeedResult SeedDemo(Database& db, const DemoSeedOptions& options = {});

// The pinyin initials of a name made of the demo's characters, e.g.
// "王小明" -> "WXM". Throws std::invalid_argument for any other character.
std::string DemoNameLetters(std::string_view name);

}  // namespace tarnwick::server
