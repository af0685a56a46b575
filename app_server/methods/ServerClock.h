#pragma once

#include <optional>
#include <string>

namespace tarnwick::server {

// Today's date, "YYYY-MM-DD", on the server's local clock: the day that
// reports counting back from "today" start from. Thread-safe.
std::string ServerToday();

// Fixes ServerToday() to one day while it lives, so tests can place rows
// relative to a known "today". One at a time; restores the real clock.
class ScopedServerToday {
 public:
  explicit ScopedServerToday(std::string day);
  ~ScopedServerToday();
  ScopedServerToday(const ScopedServerToday&) = delete;
  ScopedServerToday& operator=(const ScopedServerToday&) = delete;
};

}  // namespace tarnwick::server
