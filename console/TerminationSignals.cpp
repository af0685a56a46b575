/*
 * Converts SIGTERM and SIGINT into the Qt signal Requested through a non-blocking self-pipe. The
 * handler only writes the signal number as one byte; a QSocketNotifier on the read end calls Drain
 * in the event loop, which emits Requested once per byte. g_write_fd links the handler to the live
 * instance and serves as the one-instance check.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
std::atomic<int> g_write_fd{-1};
// Handlers in place before construction, kept in kSignals order for the destructor.
struct sigaction g_previous[std::size(kSignals)];

extern "C" void OnTerminationSignal(int signal_number) {
  // write may change errno, so it is restored for the interrupted code.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const ssize_t written = write(fd, &byte, 1);  // a full pipe already holds a request
    static_cast<void>(written);
  }
  errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (g_write_fd.load() >= 0) throw std::runtime_error("termination signals already handled");
  int fds[2];
  // O_NONBLOCK keeps the handler from blocking on a full pipe and lets Drain stop once the pipe is
  // empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot create the signal pipe: ") + std::strerror(errno));
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::Drain);
  // Published before the handlers are installed, so an early signal finds the pipe.
  g_write_fd.store(write_fd_);

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  // Cleared once the old handlers are back, before the pipe is closed.
  g_write_fd.store(-1);
  notifier_.reset();
  close(read_fd_);
  close(write_fd_);
}

void TerminationSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = read(read_fd_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) emit Requested(bytes[i]);
  }
}
