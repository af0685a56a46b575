/*
 * Checks user names and passwords, hashes passwords with libsodium's Argon2id, and reads and
 * writes rows of the Users table through a caller's Database. Every entry point that hashes or
 * verifies calls InitSodium first. Authenticate sends unknown users and over-long passwords
 * through DummyHash, so both still cost one Argon2id verification. Each writing function reports a
 * missing or clashing row by throwing UserError when the statement changed no row.
 */
#include "app_server/storage/Users.h"

#include <sodium.h>

#include <map>
#include <mutex>
#include <utility>

#include "app_server/storage/Database.h"

namespace tarnwick::server {
namespace {

constexpr size_t kMaxUserName = 64;
constexpr size_t kMaxPassword = 1024;

// The function-local static runs sodium_init once, even across threads; a failed result stays
// stored, so every later call throws again.
void InitSodium() {
  static const int rc = sodium_init();
  if (rc < 0) throw std::runtime_error("libsodium failed to initialise");
}

void CheckUserName(std::string_view user) {
  if (user.empty() || user.size() > kMaxUserName) {
    throw UserError("a user name must be 1 to 64 bytes long");
  }
  // Checks bytes, not code points: bytes 0x00 to 0x1F and 0x7F are refused, and bytes of 0x80 and
  // up pass, so multibyte UTF-8 is allowed.
  for (unsigned char c : user) {
    if (c < 0x20 || c == 0x7f) throw UserError("a user name must not hold control characters");
  }
}

void CheckPassword(std::string_view password) {
  if (password.empty()) throw UserError("the password must not be empty");
  if (password.size() > kMaxPassword) throw UserError("the password is longer than 1024 bytes");
}

// One hash per cost, made on first use, for verifying unknown users.
const std::string& DummyHash(const PasswordHashing& cost) {
  static std::mutex mutex;
  static std::map<std::pair<uint64_t, size_t>, std::string> hashes;
  std::lock_guard lock(mutex);
  auto [it, inserted] = hashes.try_emplace({cost.ops_limit, cost.mem_limit});
  if (inserted) {
    // The dummy hash is of 16 random bytes, so no real password can match it.
    unsigned char noise[16];
    randombytes_buf(noise, sizeof noise);
    it->second = HashPassword(std::string_view(reinterpret_cast<char*>(noise), sizeof noise), cost);
  }
  return it->second;
}

bool Verify(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace

PasswordHashing PasswordHashing::Interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashing PasswordHashing::Moderate() {
  return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

PasswordHashing PasswordHashing::Minimal() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::string HashPassword(std::string_view password, const PasswordHashing& cost) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  // crypto_pwhash_str_alg writes a NUL-terminated string into the buffer, which the return
  // converts to std::string.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.ops_limit, cost.mem_limit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("cannot hash a password: out of memory");
  }
  return hash;
}

bool Authenticate(Database& db, std::string_view user, std::string_view password,
                  const PasswordHashing& cost) {
  InitSodium();
  std::string hash;
  bool known = false;
  {
    Statement stmt = db.Prepare("SELECT PasswordHash FROM Users WHERE Name = ?");
    stmt.BindAll(user);
    // The statement is scoped so it is finished before the slow verification runs.
    if (stmt.Step()) {
      hash = stmt.Text(0);
      known = true;
    }
  }
  // A password over 1024 bytes is refused like an unknown user, yet is still verified against the
  // dummy hash, truncated to the limit, so both cases take the same time.
  if (!known || password.size() > kMaxPassword) {
    Verify(DummyHash(cost), password.substr(0, kMaxPassword));
    return false;
  }
  return Verify(hash, password);
}

void AddUser(Database& db, std::string_view user, std::string_view password,
             const PasswordHashing& cost) {
  CheckUserName(user);
  CheckPassword(password);
  std::string hash = HashPassword(password, cost);
  // OR IGNORE turns a constraint conflict into a skipped row rather than an error, so zero changes
  // is read as an existing user.
  Statement stmt = db.Prepare("INSERT OR IGNORE INTO Users (Name, PasswordHash) VALUES (?, ?)");
  stmt.BindAll(user, hash);
  stmt.Run();
  if (db.Changes() == 0) throw UserError("user \"" + std::string(user) + "\" already exists");
}

void RemoveUser(Database& db, std::string_view user) {
  Statement stmt = db.Prepare("DELETE FROM Users WHERE Name = ?");
  stmt.BindAll(user);
  stmt.Run();
  if (db.Changes() == 0) throw UserError("no user \"" + std::string(user) + "\"");
}

void SetPassword(Database& db, std::string_view user, std::string_view password,
                 const PasswordHashing& cost) {
  CheckPassword(password);
  // The hash is computed before the lookup, so an unknown user still costs a full hash before
  // UserError.
  std::string hash = HashPassword(password, cost);
  Statement stmt = db.Prepare("UPDATE Users SET PasswordHash = ? WHERE Name = ?");
  // Binding order follows the placeholders: the hash first, then the name in the WHERE clause.
  stmt.BindAll(hash, user);
  stmt.Run();
  if (db.Changes() == 0) throw UserError("no user \"" + std::string(user) + "\"");
}

bool UserExists(Database& db, std::string_view user) {
  Statement stmt = db.Prepare("SELECT 1 FROM Users WHERE Name = ?");
  stmt.BindAll(user);
  return stmt.Step();
}

}  // namespace tarnwick::server
