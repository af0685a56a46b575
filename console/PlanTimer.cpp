/*
 * Drives a precise QTimer from enabled_ and interval_; each setter acts only on a real change,
 * then restarts or stops it.
 */
#include "console/PlanTimer.h"

#include <algorithm>
#include <limits>

PlanTimer::PlanTimer(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &PlanTimer::Tick);
}

void PlanTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void PlanTimer::SetInterval(int64_t milliseconds) {
  // QTimer takes an int; anything beyond its range is as good as "never".
  const auto clamped =
      static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
  if (clamped == interval_) return;
  interval_ = clamped;
  Restart();
}

void PlanTimer::Restart() {
  // Starting a running QTimer restarts its count, which resets the count on an interval change.
  if (enabled_ && interval_ > 0) {
    timer_.start(static_cast<int>(interval_));
  } else {
    timer_.stop();
  }
}
