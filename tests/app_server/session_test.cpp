// Session logic without a network, over a backend that fails at a chosen
// step: the database behind the login check or behind a method call.
#include "app_server/ServerLog.h"
#include "app_server/session/Session.h"

#include <gtest/gtest.h>

#include "app_server/storage/Database.h"
#include "tests/app_server/TestMethods.h"

namespace tarnwick::server {
namespace {

// Login checks and database use each throw DatabaseError while their flag is set. Otherwise the
// only accepted login is "u"/"p". calls counts only database uses that got past the flag, which
// lets a test show the database was never reached.
class FaultyBackend : public SessionBackend {
 public:
  bool Authenticate(std::string_view user, std::string_view password) override {
    if (fail_login) throw DatabaseError("database is locked", 5);
    return user == "u" && password == "p";
  }
  void WithDatabase(const std::function<void(Database&)>& fn) override {
    if (fail_database) throw DatabaseError("unable to open database file", 14);
    ++calls;
    fn(db_);
  }
  bool fail_login = false;
  bool fail_database = false;
  int calls = 0;

 private:
  Database db_{":memory:"};
};

wire::Request ConnectRequest(const std::string& user, const std::string& password) {
  wire::Request r;
  for (auto [name, value] : {std::pair{"User_Name", user}, {"Password", password}}) {
    auto* p = r.mutable_connect()->add_properties();
    p->set_name(name);
    p->set_value(value);
  }
  return r;
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : registry_(&testing::FindTestMethod) { testing::RegisterTestMethods(registry_); }

  Registry registry_;
  FaultyBackend backend_;
  // Session is given registry_ and backend_. Members are initialized in declaration order, so both
  // are constructed before it.
  Session session_{registry_, backend_, "test-peer"};
};

// A login that throws must become an internal error whose message is the prefix followed by the
// exception's text. It must also end the session and leave it unconnected, rather than answer as a
// refused login.
TEST_F(SessionTest, LoginThatCannotBeCheckedIsAnInternalErrorNotARefusal) {
  backend_.fail_login = true;
  const Session::Reply reply = session_.Handle(ConnectRequest("u", "p"));
  ASSERT_TRUE(reply.response && reply.response->has_error());
  EXPECT_EQ(reply.response->error().code(), wire::kErrorInternal);
  EXPECT_EQ(reply.response->error().message(),
            "the login could not be checked: database is locked");
  EXPECT_TRUE(reply.end_session);
  EXPECT_FALSE(session_.Connected());
}

TEST_F(SessionTest, DatabaseFailureDuringACallLeavesTheSessionUsable) {
  ASSERT_TRUE(session_.Handle(ConnectRequest("u", "p")).response->has_connect());
  wire::Request prepare;
  prepare.mutable_prepare()->set_command_type("DataSnap.ServerMethod");
  prepare.mutable_prepare()->set_text("TClientRule.Big");
  // The handle returned by prepare is reused for both executes below.
  const uint32_t command = session_.Handle(prepare).response->prepare().command_handle();

  wire::Request execute;
  execute.mutable_execute()->set_command_handle(command);
  auto* input = execute.mutable_execute()->add_inputs();
  input->set_ordinal(0);
  input->mutable_value()->set_int32(3);

  backend_.fail_database = true;
  Session::Reply reply = session_.Handle(execute);
  ASSERT_TRUE(reply.response->has_error());
  EXPECT_EQ(reply.response->error().code(), wire::kErrorInternal);
  EXPECT_NE(reply.response->error().message().find("unable to open database file"),
            std::string::npos);
  EXPECT_FALSE(reply.end_session);

  // The same execute is sent again after the failure is cleared. It must succeed, and the command
  // must still be open, so the failed call did not close it.
  backend_.fail_database = false;
  reply = session_.Handle(execute);
  ASSERT_TRUE(reply.response->has_execute());
  EXPECT_EQ(reply.response->execute().outputs(0).value().wide_string(), "xxx");
  EXPECT_EQ(session_.OpenCommands(), 1u);
}

TEST_F(SessionTest, BadInputsNeverReachTheDatabase) {
  ASSERT_TRUE(session_.Handle(ConnectRequest("u", "p")).response->has_connect());
  wire::Request prepare;
  prepare.mutable_prepare()->set_command_type("DataSnap.ServerMethod");
  prepare.mutable_prepare()->set_text("TClientRule.Big");
  const uint32_t command = session_.Handle(prepare).response->prepare().command_handle();
  wire::Request execute;
  execute.mutable_execute()->set_command_handle(command);
  // An execute with no inputs must be refused as a bad parameter before WithDatabase runs, so
  // calls stays 0.
  EXPECT_EQ(session_.Handle(execute).response->error().code(), wire::kErrorBadParameter);
  EXPECT_EQ(backend_.calls, 0);
}

// A disconnect without a prior connect gives no response but still ends the session.
TEST_F(SessionTest, DisconnectEndsTheSessionWithoutAnAnswer) {
  wire::Request disconnect;
  disconnect.mutable_disconnect()->set_session_handle(42);
  const Session::Reply reply = session_.Handle(disconnect);
  EXPECT_FALSE(reply.response.has_value());
  EXPECT_TRUE(reply.end_session);
}

}  // namespace
}  // namespace tarnwick::server

namespace tarnwick::server {
namespace {

// Non-ASCII text passes through unchanged. Newline, NUL and backslash become \xNN escapes, so
// escaping the backslash too keeps a literal "\x0a" typed by a client apart from an escaped
// newline. Text over 200 characters is cut to 200 followed by "...".
TEST(PrintableTest, ClientTextCannotSplitOrFloodTheLog) {
  EXPECT_EQ(Printable("张三 ok"), "张三 ok");
  EXPECT_EQ(Printable("evil\nconnect user=admin accepted"),
            "evil\\x0aconnect user=admin accepted");
  EXPECT_EQ(Printable(std::string("a\0b\\", 4)), "a\\x00b\\x5c");
  EXPECT_EQ(Printable(std::string(1000, 'x')), std::string(200, 'x') + "...");
}

}  // namespace
}  // namespace tarnwick::server
