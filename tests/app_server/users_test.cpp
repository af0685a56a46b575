/*
 * Tests user accounts kept in Storage and the "user" admin commands that manage them. The first
 * tests call AddUser, SetPassword, RemoveUser and Authenticate on one leased connection. The
 * command tests run RunAdminCommand with string streams as standard input, output and error. They
 * check the exit status (0 on success, 1 for a refusal, 2 for bad usage) and what each stream
 * shows. Every test uses the same cheap PasswordHashing settings, both when hashing a password and
 * when checking it.
 */
#include "app_server/storage/Users.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "app_server/admin/Admin.h"
#include "app_server/storage/Storage.h"
#include "tests/app_server/TempDir.h"

namespace tarnwick::server {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// The same settings must be passed to AddUser and to Authenticate so that a stored hash can be
// checked. Minimal keeps each hash cheap enough for tests.
const PasswordHashing kCheap = PasswordHashing::Minimal();

class UsersTest : public ::testing::Test {
 protected:
  TempDir dir_;
  Storage storage_{dir_.File("u.db")};
  // Members are constructed in declaration order, so the directory exists before Storage opens a
  // file in it, and Storage exists before the lease is taken. The lease is held for the whole
  // test.
  Storage::Lease db_ = storage_.Acquire();
};

// Only the exact name and password pair succeeds. A one-character-shorter password, an empty one,
// a name in another case, an unknown user and a 5000-character password all give false rather than
// an error.
TEST_F(UsersTest, AuthenticateTellsOnlyRightFromWrong) {
  AddUser(*db_, "alice", "s3cret pass", kCheap);
  EXPECT_TRUE(Authenticate(*db_, "alice", "s3cret pass", kCheap));
  EXPECT_FALSE(Authenticate(*db_, "alice", "s3cret pas", kCheap));
  EXPECT_FALSE(Authenticate(*db_, "alice", "", kCheap));
  EXPECT_FALSE(Authenticate(*db_, "Alice", "s3cret pass", kCheap));  // names are exact
  EXPECT_FALSE(Authenticate(*db_, "bob", "s3cret pass", kCheap));
  EXPECT_FALSE(Authenticate(*db_, "alice", std::string(5000, 'x'), kCheap));
}

TEST_F(UsersTest, OnlyAnArgon2idHashIsStored) {
  AddUser(*db_, "alice", "s3cret pass", kCheap);
  Statement stmt = db_->Prepare("SELECT PasswordHash FROM Users WHERE Name = 'alice'");
  ASSERT_TRUE(stmt.Step());
  EXPECT_THAT(std::string(stmt.Text(0)), ::testing::StartsWith("$argon2id$"));
  EXPECT_THAT(std::string(stmt.Text(0)), ::testing::Not(HasSubstr("s3cret")));
}

// A duplicate add throws UserError and leaves the first password in force. After removal, removing
// again or setting a password throws. An empty name, a name containing a newline, a 65-character
// name and an empty password are all refused.
TEST_F(UsersTest, ChangesAreCheckedAndTakeEffect) {
  AddUser(*db_, "alice", "one", kCheap);
  EXPECT_THROW(AddUser(*db_, "alice", "two", kCheap), UserError);
  EXPECT_TRUE(Authenticate(*db_, "alice", "one", kCheap));  // the refused add changed nothing

  SetPassword(*db_, "alice", "two", kCheap);
  EXPECT_FALSE(Authenticate(*db_, "alice", "one", kCheap));
  EXPECT_TRUE(Authenticate(*db_, "alice", "two", kCheap));

  RemoveUser(*db_, "alice");
  EXPECT_FALSE(Authenticate(*db_, "alice", "two", kCheap));
  EXPECT_THROW(RemoveUser(*db_, "alice"), UserError);
  EXPECT_THROW(SetPassword(*db_, "alice", "x", kCheap), UserError);

  for (const std::string& bad_name : {std::string(), std::string("a\nb"), std::string(65, 'n')}) {
    EXPECT_THROW(AddUser(*db_, bad_name, "pw", kCheap), UserError);
  }
  EXPECT_THROW(AddUser(*db_, "carol", "", kCheap), UserError);
}

// ---- the user commands ----

struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

// The given text becomes standard input, and whatever the command writes to output and error is
// collected along with its exit status.
CommandResult RunCommand(const std::vector<std::string>& args, const std::string& stdin_text = "") {
  std::istringstream in(stdin_text);
  std::ostringstream out, err;
  AdminContext ctx{in, out, err, kCheap};
  int status = RunAdminCommand(args, ctx);
  return {status, out.str(), err.str()};
}

TEST(UserCommandTest, PasswordComesFromStandardInput) {
  TempDir dir;
  const std::string db = dir.File("u.db");
  // Standard input carries a line ending in CRLF followed by a second line. The command must
  // succeed and print nothing to output.
  CommandResult added = RunCommand({"user", "add", "alice", "--db", db}, "from stdin\r\nignored\n");
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "");  // nothing secret printed

  CommandResult changed = RunCommand({"user", "passwd", "alice", "--db", db}, "second\n");
  ASSERT_EQ(changed.status, 0) << changed.err;

  Storage storage(db);
  EXPECT_TRUE(Authenticate(*storage.Acquire(), "alice", "second", kCheap));
  EXPECT_FALSE(Authenticate(*storage.Acquire(), "alice", "from stdin", kCheap));

  ASSERT_EQ(RunCommand({"user", "remove", "alice", "--db", db}).status, 0);
  EXPECT_FALSE(UserExists(*storage.Acquire(), "alice"));
}

TEST(UserCommandTest, GeneratedPasswordIsPrintedOnceAndWorks) {
  TempDir dir;
  const std::string db = dir.File("u.db");
  // With --generate, the command must print exactly 16 lowercase hex characters and a newline to
  // output. That password must log in, and it must not appear on error.
  CommandResult r = RunCommand({"user", "add", "0123456789abcdef", "--db", db, "--generate"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex("([0-9a-f]{16})\n"))) << r.out;
  Storage storage(db);
  EXPECT_TRUE(Authenticate(*storage.Acquire(), "0123456789abcdef", m[1].str(), kCheap));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr(m[1].str())));
}

TEST(UserCommandTest, RefusalsAndBadUsageAreClear) {
  TempDir dir;
  const std::string db = dir.File("u.db");
  ASSERT_EQ(RunCommand({"user", "add", "alice", "--db", db}, "pw\n").status, 0);

  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    int status;
    std::string message;
  };
  // Refusals exit with 1 and usage mistakes exit with 2, and each case must put its message on
  // error. Giving a password as a positional argument or through --password is rejected.
  const std::vector<Case> cases = {
      {{"user", "add", "alice", "--db", db}, "pw\n", 1, "already exists"},
      {{"user", "add", "bob", "--db", db}, "", 1, "no password on standard input"},
      {{"user", "add", "bob", "--db", db}, "\n", 1, "empty"},
      {{"user", "passwd", "nobody", "--db", db}, "pw\n", 1, "no user \"nobody\""},
      {{"user", "remove", "nobody", "--db", db}, "", 1, "no user \"nobody\""},
      {{"user", "remove", "alice", "--db", dir.File("absent.db")}, "", 1, "no database at"},
      {{"user", "add", "bob"}, "pw\n", 2, "--db PATH is required"},
      {{"user", "add", "bob", "pw", "--db", db}, "", 2, "exactly one NAME"},
      {{"user", "add", "bob", "--password", "pw", "--db", db}, "", 2, "unknown option --password"},
      {{"user", "rename", "bob", "--db", db}, "", 2, "unknown user action"},
      {{"seed-demo", "--db", db, "--clients", "12x"}, "", 2, "whole number"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunCommand(c.args, c.stdin_text);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
  // The remove aimed at absent.db must fail without creating the file. bob must never have been
  // added by any of these cases.
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.db")));
  Storage storage(db);
  EXPECT_FALSE(UserExists(*storage.Acquire(), "bob"));
  EXPECT_TRUE(Authenticate(*storage.Acquire(), "alice", "pw", kCheap));
}

}  // namespace
}  // namespace tarnwick::server
