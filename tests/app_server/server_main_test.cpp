// tarnwick-server as scripts run it: the "listening on" line, a working
// session, a clean exit on SIGTERM, and clear refusals of bad start-ups.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app_server/storage/Storage.h"
#include "app_server/storage/Users.h"
#include "tests/support/WireTestClient.h"

// Passed to posix_spawn so the server starts with the test's own environment.
extern char** environ;

namespace tarnwick::testing {
namespace {

// One run of the server binary with its stdout and stderr on pipes.
class ServerProcess {
 public:
  // Spawns TARNWICK_SERVER_BINARY with args after it, its stdout and stderr redirected into two
  // pipes whose read ends this object keeps.
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the child except where dup2 puts the write ends on fds
    // 1 and 2, since dup2 copies do not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // argv entries point into the strings of args, so args must stay alive and unmodified until
    // posix_spawn returns.
    args.insert(args.begin(), TARNWICK_SERVER_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or reads would never see end-of-file after the child
    // exits and would sit out the full poll timeout instead.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  // Kills and reaps any child that Wait has not already collected, so a failed test leaves no
  // running server or zombie behind.
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // The first stdout line, waiting at most a few seconds.
  std::string FirstLine() {
    // Reads one byte at a time so nothing after the first newline is consumed; on timeout or
    // end-of-file it returns whatever was read so far.
    std::string line;
    char c;
    while (Readable(out_) && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  std::string Stderr() {
    // Reads until end-of-file or ten quiet seconds, so it is meant to be called once the process
    // has exited or is about to.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (Readable(err_) && (n = read(err_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The exit status, or -1 when it has not exited within a few seconds.
  int Wait() {
    // 200 tries at 50 ms each gives about ten seconds; a death by signal is reported as 128 plus
    // the signal number, so SIGKILL (9) reads as 137.
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Marks the child as reaped so the destructor neither signals nor waits on a pid that is
        // gone.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Waits up to ten seconds; poll also reports 1 on hang-up, after which read returns 0 and ends
    // the callers' loops.
    return poll(&p, 1, 10'000) == 1;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

class ServerMainTest : public ::testing::Test {
 protected:
  ServerMainTest() {
    // mkdtemp fills in the XXXXXX in place, giving every test its own directory and database file.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-main-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    db_ = (dir_ / "server.db").string();
    // The storage and its lease go out of scope before any test body starts a server on the same
    // file, leaving only the seeded user "ops" behind.
    server::Storage storage(db_);
    auto lease = storage.Acquire();
    server::AddUser(lease.Db(), "ops", "pw-for-main", server::PasswordHashing::Minimal());
  }
  ~ServerMainTest() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string db_;
};

TEST_F(ServerMainTest, ServesUntilTerminatedThenExitsCleanly) {
  // Port 0 lets the server choose a free port; the real one is read back from its first output
  // line.
  ServerProcess server({"serve", "--db", db_, "--port", "0", "--threads", "2"});
  const std::string line = server.FirstLine();
  std::smatch match;
  // Stderr is added to the failure text so a server that failed to start shows its reason.
  ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
      << line << "\n"
      << server.Stderr();
  const auto port = static_cast<uint16_t>(std::stoi(match[1]));
  ASSERT_NE(port, 0);

  WireTestClient client("127.0.0.1", port);
  const wire::Response r = client.Connect("ops", "pw-for-main");
  ASSERT_TRUE(r.has_connect()) << Describe(r);
  ASSERT_TRUE(client.Prepare("TClientRule.GetAll").has_prepare());

  // The session is still open with a prepared command when SIGTERM arrives; exit status 0 and a
  // server-side close are both expected.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
  EXPECT_TRUE(client.ClosedByServer());
  const std::string log = server.Stderr();
  EXPECT_NE(log.find("connect user=ops peer=127.0.0.1:"), std::string::npos) << log;
  // The password given to Connect must not appear anywhere in the server's log.
  EXPECT_EQ(log.find("pw-for-main"), std::string::npos) << "the password reached the log";
}

TEST_F(ServerMainTest, BadStartsAreRefusedWithAReason) {
  // Argument mistakes are expected to exit with 2, failures at run time (listening, opening the
  // database) with 1; 70000 is outside the 16-bit port range.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"serve"}, 2, "serve needs --db PATH"},
      {{"serve", "--db", db_, "--port", "70000"}, 2, "--port expects a whole number"},
      {{"serve", "--db", db_, "--threads", "x"}, 2, "--threads expects"},
      {{"serve", "--db", db_, "--port"}, 2, "--port needs a value"},
      {{"serve", "--db", db_, "--bogus", "1"}, 2, "unknown option --bogus"},
      {{"fly"}, 2, "unknown command \"fly\""},
      {{"serve", "--db", db_, "--listen", "not-an-address"},
       1,
       "cannot listen on not-an-address:0"},
      {{"serve", "--db", (dir_ / "no" / "such" / "dir.db").string()}, 1, "dir.db"},
  };
  for (const Case& c : cases) {
    // Labels each case by its last argument, such as "70000" or "x".
    SCOPED_TRACE(c.args.back());
    ServerProcess server(c.args);
    // Wait comes first so that Stderr reads a closed pipe instead of waiting on a live process.
    EXPECT_EQ(server.Wait(), c.status);
    const std::string err = server.Stderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(ServerMainTest, PortInUseIsReported) {
  // The first server stays running until the end of the test, keeping its port taken while the
  // second one tries it.
  ServerProcess first({"serve", "--db", db_});
  const std::string line = first.FirstLine();
  const std::string port = line.substr(line.rfind(':') + 1);
  ServerProcess second({"serve", "--db", db_, "--port", port});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.Stderr().find("cannot listen on 127.0.0.1:" + port), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::testing
