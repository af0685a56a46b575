// Time from process start to the console window being exposed, beside the
// same for an empty Qt window of the same size: the difference is what
// the console itself costs at start-up (its definition, settings file,
// deployment defaults, key).
//
//   console_startup_bench [runs]      prints medians and their ratio
//
// Each run spawns this program again in child mode, in a scratch folder
// with a settings file and a deployment file, and the child reports the
// monotonic clock at its first expose. Runs alternate between the two
// kinds so both see the same machine load. Uses $QT_QPA_PLATFORM
// (offscreen when unset and no display is set).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TarnwickApplication.h"
#include "Unit5.h"

extern char** environ;

namespace {

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

int Child(bool console, int argc, char** argv) {
  TarnwickApplication app(argc, argv);
  std::unique_ptr<QWidget> window;
  if (console) {
    window = std::make_unique<TForm5>();
  } else {
    window = std::make_unique<QWidget>();
    window->resize(937, 657);
  }
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get(), 10000)) return 1;
  std::printf("%lld\n", NowNs());
  return 0;
}

// Milliseconds from spawn to the child's first expose.
double RunOnce(const char* self, const char* mode) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode), nullptr};
  const long long start = NowNs();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[64] = {};
  const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child %s failed\n", mode);
    std::exit(1);
  }
  return static_cast<double>(std::atoll(buffer) - start) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child-console") return Child(true, argc, argv);
  if (mode == "--child-empty") return Child(false, argc, argv);

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  char scratch[] = "/tmp/tarnwick-bench-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::filesystem::path root = scratch;
  std::filesystem::create_directories(root / "config" / "tarnwick");
  std::ofstream(root / "config" / "tarnwick" / "deployment.ini")
      << "[Defaults]\nHostName=127.0.0.1\nPort=18888\nUserName=0123456789abcdef\n"
         "Password=fedcba9876543210\n";
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
  std::filesystem::current_path(root);

  RunOnce(self.c_str(), "--child-console");  // warm the page cache; also writes Tarnwick.ini
  RunOnce(self.c_str(), "--child-empty");
  std::vector<double> console, empty;
  for (int i = 0; i < runs; ++i) {
    console.push_back(RunOnce(self.c_str(), "--child-console"));
    empty.push_back(RunOnce(self.c_str(), "--child-empty"));
  }
  const double c = Median(console), e = Median(empty);
  std::printf("platform %s, %d runs each, median time from spawn to exposed window\n",
              std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "(default)", runs);
  std::printf("  console window: %8.1f ms\n", c);
  std::printf("  empty window:   %8.1f ms\n", e);
  std::printf("  ratio console/empty: %.2f\n", c / e);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(root);
  return 0;
}
