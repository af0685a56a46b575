#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::server {

class Database;

// The Argon2id cost of new password hashes. A stored hash carries its own
// cost, so changing this affects only hashes made afterwards.
struct PasswordHashing {
  uint64_t ops_limit;
  size_t mem_limit;

  static PasswordHashing Interactive();  // the server's default
  static PasswordHashing Moderate();
  static PasswordHashing Minimal();  // tests only: cheap, not for real passwords
};

// A refused user change: bad name, existing or unknown user, empty password.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An Argon2id hash string (crypto_pwhash_str form) of password.
std::string HashPassword(std::string_view password, const PasswordHashing& cost);

// True when user exists and password is its password. An unknown user costs
// one verification against a dummy hash of the given cost, so the time and
// the answer do not tell an unknown user from a wrong password.
bool Authenticate(Database& db, std::string_view user, std::string_view password,
                  const PasswordHashing& cost = PasswordHashing::Interactive());

// User names: 1 to 64 bytes of UTF-8 without control characters, compared
// exactly (case-sensitive). Passwords: 1 to 1024 bytes.
void AddUser(Database& db, std::string_view user, std::string_view password,
             const PasswordHashing& cost = PasswordHashing::Interactive());
void RemoveUser(Database& db, std::string_view user);
void SetPassword(Database& db, std::string_view user, std::string_view password,
                 const PasswordHashing& cost = PasswordHashing::Interactive());
bool UserExists(Database& db, std::string_view user);

}  // namespace tarnwick::server
