/*
 * Tests TDBXCommand against FakeServer: prepare, execute, close and how a failed session is
 * handled. Each test opens a TSQLConnection to a server running a Script, which is the first
 * request sent (index 0), then prepares commands and checks both the recorded requests and the
 * parameter values. Closes are sent without waiting for their answer; the client reads each owed
 * answer before the answer to its next request. Answers that break the protocol must end in
 * ETransportError and a session that refuses further use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "dbx/WireCommand.h"
#include "protocol/Framing.h"
#include "tests/dbx/FakeServer.h"
#include "tests/dbx/TestSupport.h"

namespace tarnwick::testing {
namespace {

using ::testing::HasSubstr;

// Builds an output entry that pairs a parameter ordinal with its value, as the script sends it in
// an execute answer.
wire::OrdinalValue Output(uint32_t ordinal, wire::Value value) {
  wire::OrdinalValue out;
  out.set_ordinal(ordinal);
  *out.mutable_value() = std::move(value);
  return out;
}

wire::Value Text(const std::string& s) {
  wire::Value v;
  v.set_wide_string(s);
  return v;
}

// A method that uses every kind and direction, the result last.
ScriptedAnswers EveryKind() {
  ScriptedAnswers answers;
  // Ordinals 0 to 7 cover every direction. Only the in-out, out and return parameters (2, 3 and 7)
  // get outputs below, while 3 and 7 send no input.
  answers.parameters = {
      Describe("aClientID", 0, wire::KIND_WIDE_STRING, wire::DIRECTION_IN),
      Describe("aState", 1, wire::KIND_INT32, wire::DIRECTION_IN),
      Describe("ICardContentItems", 2, wire::KIND_STRING_LIST, wire::DIRECTION_IN_OUT),
      Describe("oMessage", 3, wire::KIND_WIDE_STRING, wire::DIRECTION_OUT),
      Describe("aAmount", 4, wire::KIND_CURRENCY, wire::DIRECTION_IN),
      Describe("aDelta", 5, wire::KIND_DATA_PACKET, wire::DIRECTION_IN),
      Describe("aFlag", 6, wire::KIND_BOOLEAN, wire::DIRECTION_IN),
      Describe("", 7, wire::KIND_BOOLEAN, wire::DIRECTION_RETURN),
  };
  wire::Value list;
  list.set_json(R"(["a=1","b"])");
  wire::Value yes;
  yes.set_boolean(true);
  answers.outputs = {Output(2, list), Output(3, Text("saved")), Output(7, yes)};
  return answers;
}

class CommandTest : public ::testing::Test {
 protected:
  void Open(FakeServer::Script script) {
    server_ = std::make_unique<FakeServer>(std::move(script));
    // Points the console's connection settings at the fake server's port; SetConnected(true) sends
    // the connect request.
    connection_.Params() = ConsoleParams(server_->port());
    connection_.SetConnected(true);
  }

  // Creates and prepares a server-method command; each call adds one prepare request to the log.
  std::unique_ptr<TDBXCommand> Prepared(const std::string& text = "TClientRule.UpdateClientState") {
    auto command = connection_.DBXConnection()->CreateCommand();
    command->SetCommandType("DataSnap.ServerMethod");
    command->SetText(text);
    command->Prepare();
    return command;
  }

  std::vector<wire::Request> Sent() { return server_->Requests(); }

  std::unique_ptr<FakeServer> server_;
  TSQLConnection connection_;
};

TEST_F(CommandTest, PrepareSendsTypeAndTextAndDescribesTheParameters) {
  Open(WellBehaved(EveryKind()));
  auto command = Prepared();

  const auto sent = Sent();
  // Index 0 is the connect; the prepare follows at index 1.
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(sent[1].has_prepare());
  EXPECT_EQ(sent[1].prepare().command_type(), "DataSnap.ServerMethod");
  EXPECT_EQ(sent[1].prepare().text(), "TClientRule.UpdateClientState");

  TDBXParameterList& parameters = command->Parameters();
  // Each described parameter becomes one TDBXParameter. KIND_STRING_LIST maps to a JSON value, and
  // DIRECTION_RETURN maps to kReturnValue.
  ASSERT_EQ(parameters.Count(), 8);
  const std::vector<std::pair<TDBXDataType, TDBXParameterDirection>> expected = {
      {TDBXDataType::kWideString, TDBXParameterDirection::kIn},
      {TDBXDataType::kInt32, TDBXParameterDirection::kIn},
      {TDBXDataType::kJsonValue, TDBXParameterDirection::kInOut},
      {TDBXDataType::kWideString, TDBXParameterDirection::kOut},
      {TDBXDataType::kCurrency, TDBXParameterDirection::kIn},
      {TDBXDataType::kDataPacket, TDBXParameterDirection::kIn},
      {TDBXDataType::kBoolean, TDBXParameterDirection::kIn},
      {TDBXDataType::kBoolean, TDBXParameterDirection::kReturnValue},
  };
  for (int i = 0; i < 8; ++i) {
    TDBXParameter& p = parameters.GetParameterByOrdinal(i);
    EXPECT_EQ(p.Ordinal(), i);
    EXPECT_EQ(p.DataType(), expected[i].first) << i;
    EXPECT_EQ(p.ParameterDirection(), expected[i].second) << i;
  }
  EXPECT_EQ(parameters.GetParameterByOrdinal(3).Name(), "oMessage");
}

TEST_F(CommandTest, ExecuteSendsInputsByOrdinalAndStoresOutputsAndResult) {
  Open(WellBehaved(EveryKind()));
  auto command = Prepared();
  TDBXParameterList& p = command->Parameters();
  p.GetParameterByOrdinal(0).Value().SetWideString("客户 0001");
  p.GetParameterByOrdinal(1).Value().SetInt32(-3);
  p.GetParameterByOrdinal(2).Value().SetJSONValue(
      std::make_unique<nlohmann::json>(nlohmann::json::array({"x=1", "y"})));
  // FromRaw takes the stored integer, so -12'3456 is -123456, and the same integer appears in the
  // request.
  p.GetParameterByOrdinal(4).Value().SetAsCurrency(Currency::FromRaw(-12'3456));
  p.GetParameterByOrdinal(5).Value().SetAsVariant(DataPacket::FromBytes(std::string("\0\1\2", 3)));
  p.GetParameterByOrdinal(6).Value().SetBoolean(false);

  command->ExecuteUpdate();

  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_TRUE(sent[2].has_execute());
  const wire::ExecuteRequest& execute = sent[2].execute();
  EXPECT_EQ(execute.command_handle(), 7u);
  // Six inputs: ordinals 0, 1, 2, 4, 5 and 6. The out parameter 3 and the return value 7 are not
  // sent, so inputs(3) below is ordinal 4.
  ASSERT_EQ(execute.inputs_size(), 6);
  std::vector<uint32_t> ordinals;
  for (const auto& input : execute.inputs()) ordinals.push_back(input.ordinal());
  EXPECT_EQ(ordinals, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6}));
  EXPECT_EQ(execute.inputs(0).value().wide_string(), "客户 0001");
  EXPECT_EQ(execute.inputs(1).value().int32(), -3);
  EXPECT_EQ(nlohmann::json::parse(execute.inputs(2).value().json()),
            nlohmann::json::array({"x=1", "y"}));
  EXPECT_EQ(execute.inputs(3).value().currency(), -12'3456);
  EXPECT_EQ(execute.inputs(4).value().data_packet(), std::string("\0\1\2", 3));
  // The kind is checked first, because a false boolean and an unset value would both read as
  // false.
  ASSERT_EQ(execute.inputs(5).value().kind_case(), wire::Value::kBoolean);
  EXPECT_FALSE(execute.inputs(5).value().boolean());

  // Outputs replace the parameters' values: the in-out list now holds what the server sent, not
  // the input.
  EXPECT_EQ(*p.GetParameterByOrdinal(2).Value().GetJSONValue(),
            nlohmann::json::array({"a=1", "b"}));
  EXPECT_EQ(p.GetParameterByOrdinal(3).Value().GetWideString(), "saved");
  EXPECT_TRUE(p.GetParameterByOrdinal(7).Value().GetBoolean());
}

TEST_F(CommandTest, NullStringListTravelsAsNullAndANullAnswerReadsAsNull) {
  ScriptedAnswers answers;
  answers.parameters = {
      Describe("ICardContentItems", 0, wire::KIND_STRING_LIST, wire::DIRECTION_IN_OUT),
      Describe("", 1, wire::KIND_BOOLEAN, wire::DIRECTION_RETURN)};
  wire::Value null;
  null.set_null(true);
  wire::Value no;
  no.set_boolean(false);
  answers.outputs = {Output(0, null), Output(1, no)};
  Open(WellBehaved(answers));
  auto command = Prepared("TClientRule.OnlyIDToMeneySave");
  // A null in-out value is sent as an explicit null kind, not left out, and a null answer sets the
  // parameter back to null.
  command->Parameters().GetParameterByOrdinal(0).Value().SetNull();

  command->ExecuteUpdate();

  const auto sent = Sent();
  ASSERT_EQ(sent.back().execute().inputs_size(), 1);
  EXPECT_EQ(sent.back().execute().inputs(0).value().kind_case(), wire::Value::kNull);
  EXPECT_TRUE(command->Parameters().GetParameterByOrdinal(0).Value().IsNull());
}

TEST_F(CommandTest, CloseReleasesTheServerCommandOnceAndTheDestructorCloses) {
  Open(WellBehaved(EveryKind()));
  auto command = Prepared();
  command->Close();
  // The second Close sends nothing more: only one close request, for handle 7, is in the log.
  command->Close();
  auto never_closed = Prepared();
  // Destroying a prepared command sends a close, which shows up as the fifth request.
  never_closed.reset();
  auto unprepared = connection_.DBXConnection()->CreateCommand();
  // A command that was never prepared has no server handle, so neither Close nor the destructor
  // sends anything.
  unprepared->Close();
  unprepared.reset();

  // Closes do not wait for their answers: the last one may still be on its way.
  ASSERT_TRUE(server_->WaitForRequests(5));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_TRUE(sent[2].has_close_command());
  EXPECT_EQ(sent[2].close_command().command_handle(), 7u);
  EXPECT_TRUE(sent[3].has_prepare());
  EXPECT_TRUE(sent[4].has_close_command());
  // Closing clears the command's parameter list.
  EXPECT_EQ(command->Parameters().Count(), 0);
}

// What the server sends back for a close. The client does not wait for it;
// the next request's answer comes after it.
enum class CloseAnswer { kAcknowledged, kRefused, kOtherKind, kHangup };

// Describes every command as EveryKind does, under handles 1, 2, 3, ... in
// the order of the prepares; answers closes as told.
FakeServer::Script ClosesAnswered(CloseAnswer how) {
  // The counter sits behind a shared_ptr, so every copy of the std::function shares it, and
  // prepares get handles 1, 2, 3 and so on in order. Requests other than prepares and closes go to
  // WellBehaved.
  return [how, prepares = std::make_shared<std::atomic<uint32_t>>(0),
          well_behaved = WellBehaved(EveryKind())](const wire::Request& request, FakePeer& peer) {
    wire::Response response;
    if (request.has_prepare()) {
      response.mutable_prepare()->set_command_handle(++*prepares);
      for (const auto& p : EveryKind().parameters) {
        *response.mutable_prepare()->add_parameters() = p;
      }
      return peer.Reply(response);
    }
    if (!request.has_close_command()) return well_behaved(request, peer);
    switch (how) {
      case CloseAnswer::kAcknowledged:
        response.mutable_close_command();
        break;
      case CloseAnswer::kRefused:
        response.mutable_error()->set_code(wire::kErrorUnknownCommand);
        response.mutable_error()->set_message("command 1 is not prepared in this session");
        break;
      case CloseAnswer::kOtherKind:
        // A prepare answer sent in reply to a close, which the client must detect as not matching
        // its request.
        response.mutable_prepare()->set_command_handle(99);
        break;
      case CloseAnswer::kHangup:
        // No answer is sent, and the connection ends after this request.
        return peer.Hangup();
    }
    peer.Reply(response);
  };
}

struct OwedAnswerCase {
  const char* label;
  CloseAnswer answer;
  bool session_survives;
  const char* message;  // of the transport error, when it does not
};

class OwedCloseAnswerTest : public CommandTest,
                            public ::testing::WithParamInterface<OwedAnswerCase> {};

TEST_P(OwedCloseAnswerTest, IsReadBeforeTheNextAnswerAndDroppedUnlessItBreaksTheProtocol) {
  Open(ClosesAnswered(GetParam().answer));
  auto first = Prepared();
  auto second = Prepared();
  auto third = Prepared();
  // Two closes in a row, neither waiting: two answers owed.
  EXPECT_NO_THROW(first->Close());
  EXPECT_NO_THROW(second->Close());
  // The reference is taken before the execute, to read the out parameter afterwards without
  // looking it up again.
  TDBXValue& message = third->Parameters().GetParameterByOrdinal(3).Value();

  if (!GetParam().session_survives) {
    // The broken owed answer shows up at the execute, not at the closes; the later calls check
    // that the session stays broken and that teardown still works.
    try {
      third->ExecuteUpdate();
      FAIL() << "a broken owed answer was accepted";
    } catch (const ETransportError& e) {
      // The hang-up case has no fixed message, because which step fails depends on timing.
      if (GetParam().message) {
        EXPECT_THAT(e.Message(), HasSubstr(GetParam().message));
      }
    }
    EXPECT_THROW(third->ExecuteUpdate(), ETransportError);
    EXPECT_NO_THROW(third->Close());
    EXPECT_NO_THROW(connection_.SetConnected(false));
    return;
  }

  // Before the answer to this execute, the client must read and drop both owed close answers,
  // including a refusal.
  third->ExecuteUpdate();
  EXPECT_EQ(message.GetWideString(), "saved");
  // A close followed at once by a prepare: the prepare gets its own answer.
  third->Close();
  auto fourth = Prepared();
  EXPECT_EQ(fourth->Parameters().Count(), 8);
  fourth->ExecuteUpdate();
  EXPECT_EQ(fourth->Parameters().GetParameterByOrdinal(3).Value().GetWideString(), "saved");

  const auto sent = Sent();
  std::vector<std::pair<wire::Request::BodyCase, uint32_t>> seen;
  // Starts at 1 to skip the connect; the handle is 0 for requests that carry none.
  for (size_t i = 1; i < sent.size(); ++i) {
    const wire::Request& r = sent[i];
    seen.emplace_back(r.body_case(), r.has_execute()         ? r.execute().command_handle()
                                     : r.has_close_command() ? r.close_command().command_handle()
                                                             : 0);
  }
  using R = wire::Request;
  // Handles follow the order of the prepares: close 1 and close 2, then execute and close 3, then
  // the new prepare gets 4.
  EXPECT_EQ(seen, (std::vector<std::pair<R::BodyCase, uint32_t>>{{R::kPrepare, 0},
                                                                  {R::kPrepare, 0},
                                                                  {R::kPrepare, 0},
                                                                  {R::kCloseCommand, 1},
                                                                  {R::kCloseCommand, 2},
                                                                  {R::kExecute, 3},
                                                                  {R::kCloseCommand, 3},
                                                                  {R::kPrepare, 0},
                                                                  {R::kExecute, 4}}));
}

// Each case is named after its label, so a failing answer type is visible in the test name.
INSTANTIATE_TEST_SUITE_P(
    Closes, OwedCloseAnswerTest,
    ::testing::Values(
        OwedAnswerCase{"Acknowledged", CloseAnswer::kAcknowledged, true, nullptr},
        OwedAnswerCase{"RefusedWithAnError", CloseAnswer::kRefused, true, nullptr},
        OwedAnswerCase{"AnswerOfAnotherKind", CloseAnswer::kOtherKind, false, "does not match"},
        // The write of the second close or the read of the first answer fails;
        // either way the failure shows at the next call, not at the close.
        OwedAnswerCase{"HungUpInsteadOfAnswering", CloseAnswer::kHangup, false, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// Holds every close's answer until the test lets it go, or ten seconds have
// passed, so that a close that waits fails the test instead of hanging it.
struct HeldCloses {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool answered = false;

  // The script shares ownership of this object, because the server thread may still run it after
  // the test body has returned. Since the server serves on a single thread, holding a close also
  // delays reading the requests that follow it.
  FakeServer::Script Script(std::shared_ptr<HeldCloses> self) {
    return [self, well_behaved = WellBehaved(EveryKind())](const wire::Request& request,
                                                             FakePeer& peer) {
      if (request.has_close_command()) {
        std::unique_lock lock(self->mutex);
        // Waits at most ten seconds, then answers anyway, so a client that waits for the answer
        // fails the test instead of hanging it.
        self->changed.wait_for(lock, std::chrono::seconds(10), [&] { return self->released; });
        self->answered = true;
      }
      well_behaved(request, peer);
    };
  }
  // Whether an answer had gone out; lets the held ones go.
  bool Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
    return answered;
  }
};

TEST_F(CommandTest, CloseReturnsBeforeTheServerHasAnswered) {
  auto held = std::make_shared<HeldCloses>();
  Open(held->Script(held));
  auto closed = Prepared();
  auto other = Prepared();

  closed->Close();
  // Four requests: connect, two prepares and the close, each logged before the script holds its
  // answer.
  ASSERT_TRUE(server_->WaitForRequests(4));
  EXPECT_FALSE(held->Release()) << "Close waited for the server's answer";

  // This execute's answer comes after the released close answer, which the client must skip.
  other->ExecuteUpdate();
  EXPECT_EQ(other->Parameters().GetParameterByOrdinal(3).Value().GetWideString(), "saved");
}

TEST_F(CommandTest, ADisconnectRightAfterACloseSendsNothingMoreAndDoesNotWaitForTheAnswer) {
  auto held = std::make_shared<HeldCloses>();
  Open(held->Script(held));
  auto command = Prepared();
  command->Close();
  // The disconnect is written without reading the held close answer first.
  connection_.SetConnected(false);
  EXPECT_FALSE(held->Release()) << "the close's answer was waited for";

  // The server reads the disconnect only after Release; its Hangup then ends the connection.
  ASSERT_TRUE(server_->WaitForClosedConnections(1));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(sent[2].has_close_command());
  EXPECT_TRUE(sent[3].has_disconnect());
  EXPECT_NO_THROW(command->Close());
  // A command from a disconnected connection can be closed, but it cannot be prepared again.
  EXPECT_THROW(command->Prepare(), Exception);
}

TEST_F(CommandTest, ExecutingAnUnpreparedCommandIsRefused) {
  Open(WellBehaved(EveryKind()));
  auto command = connection_.DBXConnection()->CreateCommand();
  command->SetText("TClientRule.GetAll");
  EXPECT_THROW(command->ExecuteUpdate(), EInvalidOperation);
  // The refusal happens before anything is sent: the log holds only the connect.
  EXPECT_EQ(Sent().size(), 1u);
}

// Objects handed to FreeOnExecute are released by the next execute or by Close; the weak_ptr shows
// when that happens.
TEST_F(CommandTest, FreeOnExecuteObjectsLiveUntilTheNextExecuteOrClose) {
  Open(WellBehaved(EveryKind()));
  auto command = Prepared();
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  command->FreeOnExecute(std::move(held));
  EXPECT_FALSE(watch.expired());
  command->ExecuteUpdate();
  EXPECT_TRUE(watch.expired());

  held = std::make_shared<int>(2);
  watch = held;
  command->FreeOnExecute(std::move(held));
  command->Close();
  EXPECT_TRUE(watch.expired());
}

TEST_F(CommandTest, AnErrorAnswerLeavesNoStaleOutputAndEverythingUsable) {
  // The script outlives this body (the connection disconnects in teardown),
  // so it owns what it uses.
  Open([executes = std::make_shared<std::atomic<int>>(0), well_behaved = WellBehaved(EveryKind())](
           const wire::Request& request, FakePeer& peer) {
    // Only the second execute gets an error answer; the first and third get normal outputs.
    if (request.has_execute() && ++*executes == 2) {
      wire::Response refusal;
      refusal.mutable_error()->set_code(wire::kErrorMethodFailed);
      refusal.mutable_error()->set_message("余额不足: 0.00 < 12.00");
      peer.Reply(refusal);
      return;
    }
    well_behaved(request, peer);
  });
  auto command = Prepared();
  TDBXValue& message = command->Parameters().GetParameterByOrdinal(3).Value();
  command->ExecuteUpdate();
  ASSERT_EQ(message.GetWideString(), "saved");

  try {
    command->ExecuteUpdate();
    FAIL() << "the error answer did not throw";
  } catch (const TDBXError& e) {
    EXPECT_EQ(e.Message(), "余额不足: 0.00 < 12.00");
    EXPECT_EQ(e.ErrorCode(), wire::kErrorMethodFailed);
  }
  // After the error, the out and return values are left empty (monostate) rather than keeping the
  // first execute's outputs.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(message.Raw()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      command->Parameters().GetParameterByOrdinal(7).Value().Raw()));

  // An error answer leaves the session usable: executing again, preparing and staying connected
  // all still work.
  command->ExecuteUpdate();
  EXPECT_EQ(message.GetWideString(), "saved");
  EXPECT_NO_THROW(Prepared("TClientRule.GetAll"));
  EXPECT_TRUE(connection_.Connected());
}

// Answers to an execute that break the protocol; each must end in a
// transport error and a session that refuses further use.
struct BadAnswerCase {
  const char* label;
  std::string bytes;
  const char* message;
};

std::string FrameOf(const wire::Response& response) { return wire::EncodeFrame(response); }

// Builds answers that break the protocol: truncated frames, an empty reply, a header the client
// must reject as over its size limit, a body that does not parse, and an answer of the wrong kind.
std::vector<BadAnswerCase> BadAnswers() {
  wire::Response good;
  *good.mutable_execute()->add_outputs() = EveryKind().outputs[1];
  const std::string whole = FrameOf(good);
  wire::Response wrong_kind;
  wrong_kind.mutable_prepare()->set_command_handle(1);
  return {
      {"DroppedMidAnswer", whole.substr(0, whole.size() - 3), "in the middle of an answer"},
      {"DroppedInTheHeader", whole.substr(0, 2), "in the middle of an answer"},
      {"DroppedBeforeAnswering", "", "closed the connection"},
      {"OversizedFrame", std::string("\xFF\xFF\xFF\xF0", 4), "exceeds the limit"},
      {"GarbageBody", std::string("\0\0\0\3\xFF\xFF\xFF", 7), "malformed"},
      {"AnswerOfAnotherKind", FrameOf(wrong_kind), "does not match"},
  };
}

class BadAnswerTest : public CommandTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadAnswerTest, BreaksTheSessionWithATransportError) {
  // Every request except the execute is answered normally; the execute gets the raw bytes, then
  // the connection ends.
  Open([bytes = GetParam().bytes, well_behaved = WellBehaved(EveryKind())](
           const wire::Request& request, FakePeer& peer) {
    if (!request.has_execute()) return well_behaved(request, peer);
    peer.WriteRaw(bytes);
    peer.Hangup();
  });
  auto command = Prepared();

  try {
    command->ExecuteUpdate();
    FAIL() << "a bad answer was accepted";
  } catch (const ETransportError& e) {
    EXPECT_THAT(e.Message(), HasSubstr(GetParam().message));
  }
  // The out parameter holds no value after a failed execute.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      command->Parameters().GetParameterByOrdinal(3).Value().Raw()));

  // The stream can no longer be trusted: later calls fail at once, and
  // closing the command and the connection still works.
  try {
    command->ExecuteUpdate();
    FAIL() << "a broken session was used again";
  } catch (const ETransportError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("broken"));
  }
  EXPECT_NO_THROW(command->Close());
  EXPECT_NO_THROW(connection_.SetConnected(false));
  // A disconnect after a broken session still succeeds and leaves no DBX connection behind.
  EXPECT_EQ(connection_.DBXConnection(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, BadAnswerTest, ::testing::ValuesIn(BadAnswers()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandTest, ACommandOutlivingItsConnectionFailsCleanly) {
  Open(WellBehaved(EveryKind()));
  auto command = Prepared();
  connection_.SetConnected(false);

  // After a disconnect, execute and prepare on the old command throw, while Close does not.
  EXPECT_THROW(command->ExecuteUpdate(), Exception);
  EXPECT_THROW(command->Prepare(), Exception);
  EXPECT_NO_THROW(command->Close());

  // A reconnect does not revive it on the new session.
  connection_.SetConnected(true);
  // Reconnecting does not revive the old command; preparing it still throws.
  EXPECT_THROW(command->Prepare(), Exception);
}

TEST_F(CommandTest, AnOutputForAnInputOrdinalIsRefused) {
  ScriptedAnswers answers = EveryKind();
  // Ordinal 0 is an input parameter, so an output for it breaks the protocol and ends in a
  // transport error.
  answers.outputs.push_back(Output(0, Text("not an output")));
  Open(WellBehaved(answers));
  auto command = Prepared();
  EXPECT_THROW(command->ExecuteUpdate(), ETransportError);
}

}  // namespace
}  // namespace tarnwick::testing
