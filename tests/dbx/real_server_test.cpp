// The connection layer against the real application server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "dbx/Transport.h"
#include "dbx/WireSession.h"
#include "protocol/Limits.h"
#include "tests/dbx/TestSupport.h"
#include "tests/support/ServerFixture.h"

namespace tarnwick::testing {
namespace {

// The server is declared before the connection, so the connection is destroyed first and any
// disconnect it sends still finds the server running.
class RealServerTest : public ::testing::Test {
 protected:
  // The fixture's credentials replace the console defaults; the rest of ConsoleParams is kept.
  void SetUp() override {
    connection_.Params() = ConsoleParams(server_.Port());
    connection_.Params().SetValues("User_Name", server_.User());
    connection_.Params().SetValues("Password", server_.Password());
  }

  // Creates a server-method command for "TClientRule.<method>" and prepares it. The caller owns
  // the result, and destroying it closes the command, which later tests rely on.
  std::unique_ptr<TDBXCommand> Prepared(const std::string& method) {
    auto command = connection_.DBXConnection()->CreateCommand();
    command->SetCommandType(std::string(wire::kServerMethodCommandType));
    command->SetText("TClientRule." + method);
    command->Prepare();
    return command;
  }

  ServerFixture server_;
  TSQLConnection connection_;
};

// The caller must see the server's own product name, and the server must count exactly one live
// session.
TEST_F(RealServerTest, ConnectsPreparesExecutesAndDisconnects) {
  connection_.SetConnected(true);
  EXPECT_EQ(connection_.ServerProductName(), wire::kProductName);
  EXPECT_EQ(server_.GetServer().SessionCount(), 1u);

  auto all = Prepared("GetAll");
  ASSERT_EQ(all->Parameters().Count(), 1);
  // GetAll declares a single data-packet parameter, which holds a packet only after execution.
  EXPECT_EQ(all->Parameters().GetParameterByOrdinal(0).DataType(), TDBXDataType::kDataPacket);
  all->ExecuteUpdate();
  EXPECT_TRUE(all->Parameters().GetParameterByOrdinal(0).Value().AsVariant().HasPacket());

  auto search = Prepared("GetByNamePhoneMoveTelNameABC");
  ASSERT_EQ(search->Parameters().Count(), 2);
  // Ordinal 0 is the search text going in; the result packet comes back in ordinal 1.
  search->Parameters().GetParameterByOrdinal(0).Value().SetWideString("Z");
  search->ExecuteUpdate();
  EXPECT_TRUE(search->Parameters().GetParameterByOrdinal(1).Value().AsVariant().HasPacket());

  // The commands are released before the disconnect so their closes go out on the live session.
  all.reset();
  search.reset();
  connection_.SetConnected(false);
  // The session may disappear on the server only after SetConnected(false) returns, so this polls
  // for up to 500 × 10 ms.
  for (int i = 0; i < 500 && server_.GetServer().SessionCount() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(server_.GetServer().SessionCount(), 0u);
}

TEST_F(RealServerTest, ClosesThatDoNotWaitStillReleaseEveryCommandOnTheServer) {
  connection_.SetConnected(true);
  // More prepare-and-close rounds than the server keeps commands: a close
  // that never got there would end this in a refused prepare.
  for (uint32_t i = 0; i <= wire::kMaxCommandsPerSession; ++i) {
    // The temporary command is destroyed at the end of each statement, so each round prepares one
    // command and closes it; kMaxCommandsPerSession + 1 rounds exceed the server's limit.
    ASSERT_NO_THROW(Prepared("GetAll")) << "round " << i;
  }
  // Two closes in a row, then an execute reads its own answer.
  auto first = Prepared("GetAll");
  auto second = Prepared("GetAll");
  auto search = Prepared("GetByNamePhoneMoveTelNameABC");
  // Both closes go out without waiting, so their replies are still pending when the execute below
  // reads its answer.
  first.reset();
  second.reset();
  search->Parameters().GetParameterByOrdinal(0).Value().SetWideString("Z");
  search->ExecuteUpdate();
  EXPECT_TRUE(search->Parameters().GetParameterByOrdinal(1).Value().AsVariant().HasPacket());
}

// Drives WireSession directly, so that pending answers from Send can be stacked up and counted.
TEST_F(RealServerTest, AnOwedErrorAnswerIsDroppedAndTheNextRequestGetsItsOwnAnswer) {
  auto transport = NewTcpTransport();
  transport->Connect(server_.Host(), server_.Port());
  WireSession session(std::move(transport));
  wire::Request connect;
  // The connect carries only the two credentials, taken from the fixture's parameters.
  for (const char* name : {"User_Name", "Password"}) {
    wire::Property& property = *connect.mutable_connect()->add_properties();
    property.set_name(name);
    property.set_value(connection_.Params().Values(name));
  }
  // Call sends the request and waits for a reply of the given kind.
  session.Call(connect, wire::Response::kConnect);

  // The server answers a close of a handle it never gave out with an error.
  wire::Request close_unknown;
  close_unknown.mutable_close_command()->set_command_handle(999'999);
  // Send does not wait; each call adds one owed answer, which gives the count of 2 checked below.
  session.Send(close_unknown, wire::Response::kCloseCommand);
  session.Send(close_unknown, wire::Response::kCloseCommand);
  EXPECT_EQ(session.OwedAnswers(), 2u);

  wire::Request prepare;
  prepare.mutable_prepare()->set_command_type(std::string(wire::kServerMethodCommandType));
  prepare.mutable_prepare()->set_text("TClientRule.GetAll");
  // Before returning its own reply, Call drains and discards the two owed error answers, leaving
  // none owed.
  const wire::Response prepared = session.Call(prepare, wire::Response::kPrepare);
  EXPECT_EQ(session.OwedAnswers(), 0u);

  wire::Request close;
  close.mutable_close_command()->set_command_handle(prepared.prepare().command_handle());
  // The close's answer is still owed when the execute runs against the same handle.
  session.Send(close, wire::Response::kCloseCommand);
  wire::Request execute;
  execute.mutable_execute()->set_command_handle(prepared.prepare().command_handle());
  // The execute of the command just closed is refused: its answer, not the
  // close's, is the one raised.
  try {
    session.Call(execute, wire::Response::kExecute);
    FAIL() << "an execute of a closed command was accepted";
  } catch (const TDBXError& e) {
    EXPECT_EQ(e.ErrorCode(), wire::kErrorUnknownCommand);
  }
  // A server-side error leaves the session fit for further requests.
  EXPECT_TRUE(session.Usable());
  session.Disconnect(0);
}

// After a refusal the same connection object must open normally once the password is put right.
TEST_F(RealServerTest, AWrongPasswordIsRefusedWithTheServersMessage) {
  connection_.Params().SetValues("Password", "not-the-password");
  try {
    connection_.SetConnected(true);
    FAIL() << "a wrong password was accepted";
  } catch (const TDBXError& e) {
    EXPECT_EQ(e.ErrorCode(), wire::kErrorAuthentication);
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_FALSE(connection_.Connected());
  connection_.Params().SetValues("Password", server_.Password());
  EXPECT_NO_THROW(connection_.SetConnected(true));
}

TEST_F(RealServerTest, AnUnknownMethodFailsAtPrepareAndTheConnectionGoesOn) {
  connection_.SetConnected(true);
  // A method the server does not know fails at prepare with a server error, not a transport error,
  // and the session stays open for GetAll.
  EXPECT_THROW(Prepared("NoSuchMethod"), TDBXError);
  EXPECT_NO_THROW(Prepared("GetAll")->ExecuteUpdate());
}

TEST_F(RealServerTest, AServerThatStopsGivesATransportErrorAndClosingStillWorks) {
  connection_.SetConnected(true);
  auto all = Prepared("GetAll");
  // After Stop, executing the command must fail on the transport. Closing the command and the
  // connection must still not throw with the server gone, and the connection must reconnect once
  // the server is started again.
  server_.Stop();
  EXPECT_THROW(all->ExecuteUpdate(), ETransportError);
  EXPECT_NO_THROW(all.reset());
  EXPECT_NO_THROW(connection_.SetConnected(false));
  server_.Start();
  EXPECT_NO_THROW(connection_.SetConnected(true));
}

}  // namespace
}  // namespace tarnwick::testing
