/*
 * Gives today's local date as YYYY-MM-DD text unless a ScopedServerToday holds a fixed day. That
 * day is kept in a function-local optional that one mutex guards.
 */
#include "app_server/methods/ServerClock.h"

#include <ctime>
#include <mutex>
#include <utility>

namespace tarnwick::server {
namespace {

std::mutex& FixedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& FixedDay() {
  static std::optional<std::string> day;
  return day;
}

}  // namespace

std::string ServerToday() {
  {
    std::lock_guard lock(FixedMutex());
    // The lock covers only the fixed day; the clock is read after the lock is released.
    if (FixedDay()) return *FixedDay();
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

ScopedServerToday::ScopedServerToday(std::string day) {
  std::lock_guard lock(FixedMutex());
  FixedDay() = std::move(day);
}

ScopedServerToday::~ScopedServerToday() {
  std::lock_guard lock(FixedMutex());
  FixedDay().reset();
}

}  // namespace tarnwick::server
