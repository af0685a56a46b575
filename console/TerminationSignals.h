#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into the Qt signal Requested(), delivered on
// the thread that made this object, so the program can close its window
// and save its settings as on any other close. The handler only writes the
// signal's number into a pipe (the self-pipe trick); a notifier on the
// pipe's other end runs in the event loop.
//
// One instance at a time; the previous handlers come back when it is
// destroyed. Throws std::runtime_error when the pipe or the handlers
// cannot be set up.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void Requested(int signal_number);

 private:
  void Drain();

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};
