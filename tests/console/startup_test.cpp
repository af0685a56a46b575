// The real `tarnwick` program: started in a scratch folder, ended by a
// signal, it must restore the settings file and write it back on the way
// out, exactly as when its window is closed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ScratchDir.h"

// Passed to posix_spawn so that the child gets the test's environment, including the scratch XDG
// variables; it also inherits the scratch working directory.
extern char** environ;

namespace {

// True once the process has installed handlers for both SIGTERM and SIGINT.
bool HandlesTermination(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind starting at position 0 can match only at the start of the line, so this keeps just the
    // "SigCgt:" line.
    if (line.rfind("SigCgt:", 0) != 0) continue;
    // The text after the seven-character prefix is a hexadecimal mask in which signal n sets bit
    // n-1; for example, SIGTERM, which is 15 on Linux, is bit 14.
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long wanted = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1));
    return (caught & wanted) == wanted;
  }
  return false;
}

// Starts the program, waits until it listens for `signal_number`, sends
// it and returns the exit status.
int RunUntilSignal(int signal_number) {
  char* argv[] = {const_cast<char*>(TARNWICK_BINARY), nullptr};
  pid_t pid = 0;
  // Gives -1 when the spawn itself fails, so no child is signalled or waited for.
  if (posix_spawn(&pid, TARNWICK_BINARY, nullptr, nullptr, argv, environ) != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 5 ms for up to 60 s. When the deadline passes, the signal is sent anyway, so a
  // program that never installed its handlers is killed by the default action and does not count
  // as a normal exit.
  while (!HandlesTermination(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class StartupTest : public ::testing::TestWithParam<int> {
 protected:
  ScratchDir dir_;
};

TEST_P(StartupTest, SignalClosesTheWindowAndSavesTheSettings) {
  ScratchDir::Write(dir_.user_config() / "deployment.ini",
                    "[Defaults]\nHostName=127.0.0.1\nPort=18888\nUserName=0123456789abcdef\n"
                    "Password=fedcba9876543210\n");
  ScratchDir::Write("Tarnwick.ini",
                    "[Main]\nVersion=2\n[LabeledEdit3: TcxPropertiesStoreComponent]\n"
                    "Text=\"saved\\tuser\"\n[SpinEdit1: TcxPropertiesStoreComponent]\nValue=750\n");

  // The child works in the same work folder, so the relative Tarnwick.ini written above is the
  // file it restores and rewrites.
  const int status = RunUntilSignal(GetParam());
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string saved = ScratchDir::Read("Tarnwick.ini");
  EXPECT_NE(saved.find("[LabeledEdit1: TcxPropertiesStoreComponent]\nText=\"127.0.0.1\"\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("Text=\"18888\""), std::string::npos);
  EXPECT_NE(saved.find("Text=\"saved\\tuser\""), std::string::npos);
  // The deployment password reaches the saved file only in protected form: a "sodium:" entry is
  // present and the clear text is absent.
  EXPECT_NE(saved.find("Text=\"sodium:"), std::string::npos);
  EXPECT_EQ(saved.find("fedcba9876543210"), std::string::npos);
  // The input file held no plan entry, so ItemIndex=1 comes from the window's own default and is
  // written out as well.
  EXPECT_NE(saved.find("ItemIndex=1\n"), std::string::npos);
  EXPECT_NE(saved.find("Value=750\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartupTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST(StartupBrokenFilesTest, DamagedSettingsFileIsReplacedWithAGoodOne) {
  ScratchDir dir;
  // The length of 14 is passed explicitly so that the leading NUL byte stays part of the damaged
  // content.
  ScratchDir::Write("Tarnwick.ini", std::string("\x00\xff[[[\n=\nText\n", 14));
  const int status = RunUntilSignal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string saved = ScratchDir::Read("Tarnwick.ini");
  EXPECT_EQ(saved.rfind("[Main]\nVersion=2\n", 0), 0u) << saved;
  // Nothing usable survives from the damaged file, so the port field's default of 888 is saved.
  EXPECT_NE(saved.find("Text=\"888\""), std::string::npos);
}

}  // namespace
