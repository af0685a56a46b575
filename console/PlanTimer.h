#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

// The console's run timer, with the rules operators know from it: it
// counts from the moment it is armed; changing the interval to another
// value while armed starts the count again, setting the same value does
// not; an interval of 0 leaves it armed but it never ticks. Default
// interval 1000 ms.
class PlanTimer : public QObject {
  Q_OBJECT

 public:
  explicit PlanTimer(QObject* parent = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  // A negative value counts as 0: armed, never ticking.
  void SetInterval(int64_t milliseconds);

 signals:
  void Tick();

 private:
  void Restart();

  QTimer timer_;
  bool enabled_ = false;
  uint32_t interval_ = 1000;
};
