#pragma once

#include <functional>
#include <string_view>

namespace tarnwick::server {

class Database;

// What a session needs from the rest of the server: a password check and a
// database connection to run a method on. Shared by every session, so both
// calls must be safe from several threads at once. Tests wrap it to make a
// chosen step fail.
class SessionBackend {
 public:
  virtual ~SessionBackend() = default;

  // True when user exists and password is theirs. Throws only when the check
  // itself cannot be made (the database is unreachable).
  virtual bool Authenticate(std::string_view user, std::string_view password) = 0;

  // Runs fn with a database connection held for exactly its duration;
  // whatever fn throws passes through.
  virtual void WithDatabase(const std::function<void(Database&)>& fn) = 0;
};

}  // namespace tarnwick::server
