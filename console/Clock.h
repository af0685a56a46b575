#pragma once

#include <QDateTime>

// The wall clock, behind an interface so tests can fix the time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime Now() const = 0;  // local date and time
};

class SystemClock final : public Clock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
};
