// The server's network side, sessions and method dispatch, exercised over
// real loopback sockets against a real SQLite file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Framing.h"
#include "protocol/Limits.h"
#include "tests/app_server/TestMethods.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WireTestClient.h"

namespace tarnwick::testing {
namespace {

// Builders for one wire::Value each, each setting a single field of the value.
wire::Value Text(std::string s) {
  wire::Value v;
  v.set_wide_string(std::move(s));
  return v;
}
wire::Value Int(int32_t i) {
  wire::Value v;
  v.set_int32(i);
  return v;
}
wire::Value Bool(bool b) {
  wire::Value v;
  v.set_boolean(b);
  return v;
}
wire::Value Cur(int64_t raw) {
  wire::Value v;
  v.set_currency(raw);
  return v;
}
wire::Value Packet(std::string bytes) {
  wire::Value v;
  v.set_data_packet(std::move(bytes));
  return v;
}
wire::Value Json(std::string s) {
  wire::Value v;
  v.set_json(std::move(s));
  return v;
}
wire::Value Null() {
  wire::Value v;
  v.set_null(true);
  return v;
}

// Fluent builder for an execute request; Set appends another entry even when the ordinal is
// already present, which the sent-twice cases depend on.
struct Inputs {
  wire::ExecuteRequest request;
  Inputs& Set(uint32_t ordinal, wire::Value value) {
    wire::OrdinalValue& in = *request.add_inputs();
    in.set_ordinal(ordinal);
    *in.mutable_value() = std::move(value);
    return *this;
  }
};

// Gives every input ordinal of EchoAll a value, in ordinal order; the packet uses the length
// constructor because its bytes contain a NUL.
Inputs EchoInputs(wire::Value list = Json(R"(["a","b","c"])")) {
  Inputs in;
  in.Set(kEchoText, Text("张三")).Set(kEchoCount, Int(41)).Set(kEchoFlag, Bool(true));
  in.Set(kEchoAmount, Cur(-12345)).Set(kEchoPacket, Packet(std::string("\0\1pk", 4)));
  in.Set(kEchoList, std::move(list));
  return in;
}

// Swaps in the test method lookup and registration, so the server dispatches to the test methods
// instead of its normal table.
ServerFixture::Options TestOptions() {
  ServerFixture::Options options;
  options.lookup = &FindTestMethod;
  options.register_methods = &RegisterTestMethods;
  return options;
}

class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(ServerFixture::Options options = TestOptions())
      : server_(std::move(options)) {}

  std::unique_ptr<WireTestClient> NewClient() {
    return std::make_unique<WireTestClient>(server_.Host(), server_.Port());
  }
  // A client with a session open; handle receives the session handle.
  std::unique_ptr<WireTestClient> Connected(uint64_t* handle = nullptr) {
    auto client = NewClient();
    const wire::Response r = client->Connect(server_.User(), server_.Password());
    EXPECT_TRUE(r.has_connect()) << Describe(r);
    if (handle) *handle = r.connect().session_handle();
    return client;
  }
  uint32_t PrepareOk(WireTestClient& client, const std::string& method) {
    const wire::Response r = client.Prepare("TClientRule." + method);
    EXPECT_TRUE(r.has_prepare()) << Describe(r);
    return r.prepare().command_handle();
  }
  // The session still answers a full call correctly.
  void ExpectEchoWorks(WireTestClient& client) {
    const uint32_t command = PrepareOk(client, "EchoAll");
    const wire::Response r = client.Execute(command, EchoInputs().request);
    ASSERT_TRUE(r.has_execute()) << Describe(r);
    // The currency raw value -12345 comes back as -1.2345, i.e. four implied decimal places,
    // joined with the text and flag.
    EXPECT_EQ(r.execute().outputs(0).value().wide_string(), "张三;true;-1.2345");
    EXPECT_TRUE(client.CloseCommand(command).has_close_command());
  }

  ServerFixture server_;
};

// An empty message_part always matches, because find of an empty string returns 0.
void ExpectError(const wire::Response& r, wire::ErrorCode code, const std::string& message_part) {
  ASSERT_TRUE(r.has_error()) << Describe(r);
  EXPECT_EQ(r.error().code(), code) << r.error().message();
  EXPECT_NE(r.error().message().find(message_part), std::string::npos) << r.error().message();
}

TEST_F(ServerTest, FullExchangeCarriesEveryKindByOrdinal) {
  uint64_t handle = 0;
  auto client = Connected(&handle);
  EXPECT_NE(handle, 0u);

  const wire::Response prepared = client->Prepare("TClientRule.EchoAll");
  ASSERT_TRUE(prepared.has_prepare()) << Describe(prepared);
  const auto& params = prepared.prepare().parameters();
  // Nine parameters, with ordinals expected to run 0 to 8 in the order they are listed.
  ASSERT_EQ(params.size(), 9);
  for (int i = 0; i < params.size(); ++i) EXPECT_EQ(params[i].ordinal(), uint32_t(i));
  EXPECT_EQ(params[kEchoText].name(), "aText");
  EXPECT_EQ(params[kEchoText].direction(), wire::DIRECTION_IN);
  EXPECT_EQ(params[kEchoAmount].kind(), wire::KIND_CURRENCY);
  EXPECT_EQ(params[kEchoOutText].direction(), wire::DIRECTION_OUT);
  EXPECT_EQ(params[kEchoList].kind(), wire::KIND_STRING_LIST);
  EXPECT_EQ(params[kEchoList].direction(), wire::DIRECTION_IN_OUT);
  EXPECT_EQ(params[kEchoResult].name(), "ReturnParameter");
  EXPECT_EQ(params[kEchoResult].direction(), wire::DIRECTION_RETURN);
  EXPECT_EQ(params[kEchoResult].kind(), wire::KIND_DATA_PACKET);
  const uint32_t command = prepared.prepare().command_handle();

  // Inputs in any order; outputs come back out, in-out, out, result.
  Inputs in = EchoInputs(Json(R"(["一","two","", "\"q\""])"));
  // Reversing the inputs shows the server matches values by ordinal, not by their position in the
  // request.
  std::reverse(in.request.mutable_inputs()->begin(), in.request.mutable_inputs()->end());
  wire::Response r = client->Execute(command, in.request);
  ASSERT_TRUE(r.has_execute()) << Describe(r);
  const auto& out = r.execute().outputs();
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(out[0].ordinal(), uint32_t(kEchoOutText));
  EXPECT_EQ(out[0].value().wide_string(), "张三;true;-1.2345");
  EXPECT_EQ(out[1].ordinal(), uint32_t(kEchoList));
  // The in-out list comes back with its items in reverse order, including the empty string and the
  // escaped quotes.
  EXPECT_EQ(out[1].value().json(), R"(["\"q\"","","two","一"])");
  EXPECT_EQ(out[2].ordinal(), uint32_t(kEchoOutCount));
  // The input count 41 comes back increased by one.
  EXPECT_EQ(out[2].value().int32(), 42);
  EXPECT_EQ(out[3].ordinal(), uint32_t(kEchoResult));
  EXPECT_EQ(out[3].value().data_packet(), std::string("\0\1pk", 4));

  // The same command again, with a null list and a null packet.
  r = client->Execute(command, EchoInputs(Null()).Set(kEchoPacket, Null()).request);
  ASSERT_EQ(r.error().code(), wire::kErrorBadParameter) << "aPacket sent twice";
  Inputs nulls = EchoInputs(Null());
  *nulls.request.mutable_inputs(kEchoPacket)->mutable_value() = Null();
  r = client->Execute(command, nulls.request);
  ASSERT_TRUE(r.has_execute()) << Describe(r);
  // Positions 1 and 3 are the list and the result, so null inputs come back as null outputs.
  EXPECT_TRUE(r.execute().outputs(1).value().null());
  EXPECT_TRUE(r.execute().outputs(3).value().null());

  EXPECT_TRUE(client->CloseCommand(command).has_close_command());
  ExpectError(client->Execute(command, EchoInputs().request), wire::kErrorUnknownCommand,
              "not prepared");
  ExpectError(client->CloseCommand(command), wire::kErrorUnknownCommand, "not prepared");

  // Disconnect is expected to make the server close the connection.
  client->Disconnect(handle);
  EXPECT_TRUE(client->ClosedByServer());
}

TEST_F(ServerTest, RefusedLoginLooksTheSameForUnknownUserAndWrongPassword) {
  auto unknown = NewClient();
  const wire::Response a = unknown->Connect("nobody", server_.Password());
  auto wrong = NewClient();
  const wire::Response b = wrong->Connect(server_.User(), "not-the-password");
  auto empty = NewClient();
  const wire::Response c = empty->Connect("", "");
  // All three refusals must carry the same message, so a refusal does not reveal whether the user
  // name exists.
  for (const wire::Response* r : {&a, &b, &c}) {
    ExpectError(*r, wire::kErrorAuthentication, "login refused");
    EXPECT_EQ(r->error().message(), a.error().message());
  }
  // A refused login ends the connection.
  EXPECT_TRUE(unknown->ClosedByServer());
  EXPECT_TRUE(wrong->ClosedByServer());
}

TEST_F(ServerTest, LoginPropertyNamesIgnoreCase) {
  auto client = NewClient();
  wire::Request request;
  // Builds the connect properties by hand so their names can use a different letter case from the
  // one WireTestClient sends.
  auto add = [&](const char* name, const std::string& value) {
    wire::Property& p = *request.mutable_connect()->add_properties();
    p.set_name(name);
    p.set_value(value);
  };
  add("user_name", server_.User());
  add("PASSWORD", server_.Password());
  const wire::Response r = client->Call(request);
  ASSERT_TRUE(r.has_connect()) << Describe(r);
  EXPECT_EQ(r.connect().product_name(), wire::kProductName);
  EXPECT_EQ(r.connect().protocol_version(), wire::kProtocolVersion);
}

TEST_F(ServerTest, NothingButConnectIsAcceptedBeforeConnect) {
  auto client = NewClient();
  ExpectError(client->Prepare("TClientRule.EchoAll"), wire::kErrorNotConnected, "not connected");
  // Handle 1 was never prepared, yet the answer is "not connected", so the login check comes
  // before any command lookup.
  ExpectError(client->Execute(1), wire::kErrorNotConnected, "not connected");
  ExpectError(client->CloseCommand(1), wire::kErrorNotConnected, "not connected");
  // The session is still there to log in on.
  ASSERT_TRUE(client->Connect(server_.User(), server_.Password()).has_connect());
  // A second Connect on a live session is a protocol error and leaves the session working.
  ExpectError(client->Connect(server_.User(), server_.Password()), wire::kErrorProtocol,
              "already connected");
  ExpectEchoWorks(*client);
}

TEST_F(ServerTest, ForeignProtocolVersionIsRefused) {
  auto client = NewClient();
  wire::Request request;
  request.mutable_connect()->set_protocol_version(wire::kProtocolVersion + 1);
  // The expected text "version 2" holds only while kProtocolVersion is 1.
  ExpectError(client->Call(request), wire::kErrorProtocol, "protocol version 2 is not supported");
}

TEST_F(ServerTest, PrepareNamesWhatIsWrong) {
  auto client = Connected();
  struct Case {
    std::string type, text;
    wire::ErrorCode code;
    std::string message;
  } cases[] = {
      {"DataSnap.SqlCommand", "TClientRule.EchoAll", wire::kErrorProtocol,
       "\"DataSnap.SqlCommand\""},
      {"", "TClientRule.EchoAll", wire::kErrorProtocol, "use \"DataSnap.ServerMethod\""},
      {"DataSnap.ServerMethod", "TClientRule.NoSuchMethod", wire::kErrorUnknownMethod,
       "\"TClientRule.NoSuchMethod\""},
      {"DataSnap.ServerMethod", "TClientRule.echoall", wire::kErrorUnknownMethod, "echoall"},
      {"DataSnap.ServerMethod", "TOtherRule.EchoAll", wire::kErrorUnknownMethod, "TOtherRule"},
      {"DataSnap.ServerMethod", "EchoAll", wire::kErrorUnknownMethod, "\"EchoAll\""},
      {"DataSnap.ServerMethod", "TClientRule.", wire::kErrorUnknownMethod, "TClientRule."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " / " + c.text);
    ExpectError(client->Prepare(c.text, c.type), c.code, c.message);
  }
  ExpectEchoWorks(*client);
}

TEST_F(ServerTest, BadInputsNameTheParameter) {
  auto client = Connected();
  const uint32_t command = PrepareOk(*client, "EchoAll");
  // Removes an input by position; ordinals past kEchoOutText sit one place lower, so
  // without(kEchoList) with ordinal 6 erases position 5.
  auto without = [](uint32_t ordinal) {
    Inputs in = EchoInputs();
    auto* inputs = in.request.mutable_inputs();
    inputs->erase(inputs->begin() + ordinal - (ordinal > kEchoOutText ? 1 : 0));
    return in;
  };
  // Replaces the value of every input whose ordinal matches, leaving the rest of EchoInputs as it
  // is.
  auto with = [](uint32_t ordinal, wire::Value v) {
    Inputs in = EchoInputs();
    for (auto& input : *in.request.mutable_inputs()) {
      if (input.ordinal() == ordinal) *input.mutable_value() = v;
    }
    return in;
  };
  struct Case {
    const char* name;
    Inputs inputs;
    std::string message;
  } cases[] = {
      {"missing text", without(kEchoText), "aText (ordinal 0) of TClientRule.EchoAll was not sent"},
      {"missing list", without(kEchoList), "ICardContentItems (ordinal 6)"},
      {"int for text", with(kEchoText, Int(1)), "aText of TClientRule.EchoAll must be a text"},
      {"null text", with(kEchoText, Null()), "aText"},
      {"unassigned int", with(kEchoCount, wire::Value()), "aCount"},
      {"text for bool", with(kEchoFlag, Text("true")), "aFlag"},
      {"int for currency", with(kEchoAmount, Int(5)), "aAmount"},
      {"text for packet", with(kEchoPacket, Text("x")), "aPacket"},
      {"text for list", with(kEchoList, Text("[]")), "ICardContentItems"},
      {"list not json", with(kEchoList, Json("[\"a\",")), "must be a JSON array of strings"},
      {"list of numbers", with(kEchoList, Json("[1,2]")), "ICardContentItems"},
      {"nested list", with(kEchoList, Json(R"([["a"]])")), "ICardContentItems"},
      {"object", with(kEchoList, Json(R"({"a":"b"})")), "ICardContentItems"},
      {"two arrays", with(kEchoList, Json(R"(["a"]["b"])")), "ICardContentItems"},
      {"json null", with(kEchoList, Json("null")), "ICardContentItems"},
      {"output sent", EchoInputs().Set(kEchoOutText, Text("x")), "ordinal 5 is not an input"},
      {"no such ordinal", EchoInputs().Set(99, Text("x")), "ordinal 99 is not an input"},
      {"sent twice", EchoInputs().Set(kEchoText, Text("x")),
       "aText of TClientRule.EchoAll is sent twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectError(client->Execute(command, c.inputs.request), wire::kErrorBadParameter, c.message);
  }
  // A failed call leaves the command usable.
  ASSERT_TRUE(client->Execute(command, EchoInputs().request).has_execute());
}

TEST_F(ServerTest, HandlerFailuresBecomeTheirErrors) {
  auto client = Connected();
  struct Case {
    std::string method;
    wire::ErrorCode code;
    std::string message;
  } cases[] = {
      {"Refuse", wire::kErrorMethodFailed, "card 0042 is blocked"},
      {"BadInput", wire::kErrorBadParameter, "aDate is not a date: 2024-13-01"},
      {"Crash", wire::kErrorInternal, "disk on fire"},
      {"ForgetOutput", wire::kErrorInternal, "gave no value for oMessage"},
      {"Unregistered", wire::kErrorNotImplemented,
       "TClientRule.Unregistered is not implemented by this server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Each case prepares a fresh command and runs it with no inputs; the commands stay open, well
    // below the per-session limit.
    const wire::Response r = client->Execute(PrepareOk(*client, c.method));
    ExpectError(r, c.code, c.message);
    // Only a failure reported by the method itself must come back word for word; the other codes
    // may wrap the text.
    if (c.code == wire::kErrorMethodFailed) {
      EXPECT_EQ(r.error().message(), c.message);
    }
  }
  ExpectEchoWorks(*client);
}

TEST_F(ServerTest, CommandsPerSessionAreLimited) {
  auto client = Connected();
  std::vector<uint32_t> commands;
  // Fills the session exactly to kMaxCommandsPerSession, so the next prepare must be refused.
  for (uint32_t i = 0; i < wire::kMaxCommandsPerSession; ++i) {
    commands.push_back(PrepareOk(*client, "Crash"));
  }
  ExpectError(client->Prepare("TClientRule.Crash"), wire::kErrorLimit, "prepared commands");
  // Closing one makes room again, and no handle is ever handed out twice.
  ASSERT_TRUE(client->CloseCommand(commands[7]).has_close_command());
  const uint32_t again = PrepareOk(*client, "EchoAll");
  // The newly issued handle must differ from every handle handed out before, including the one
  // just closed.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), again), 0);
  // Another session has its own allowance.
  ExpectEchoWorks(*Connected());
}

TEST_F(ServerTest, AnswerTooLargeForAFrameIsAnErrorNotAHangUp) {
  // The default server is stopped first, and a second one with 64 KiB frames is started for this
  // test alone.
  server_.Stop();
  ServerFixture::Options options = TestOptions();
  options.server.max_frame_size = 64 * 1024;
  ServerFixture small(options);
  WireTestClient client(small.Host(), small.Port());
  ASSERT_TRUE(client.Connect(small.User(), small.Password()).has_connect());
  const uint32_t command = client.Prepare("TClientRule.Big").prepare().command_handle();
  // Big returns a string of the requested length: 102400 characters cannot fit in a 65536-byte
  // frame, while 1000 characters can.
  ExpectError(client.Execute(command, Inputs().Set(0, Int(100 * 1024)).request), wire::kErrorLimit,
              "too large");
  const wire::Response fits = client.Execute(command, Inputs().Set(0, Int(1000)).request);
  ASSERT_TRUE(fits.has_execute()) << Describe(fits);
  EXPECT_EQ(fits.execute().outputs(0).value().wide_string().size(), 1000u);
}

// Builds a four-byte big-endian length prefix; Header(5) gives the bytes 00 00 00 05.
std::string Header(uint32_t length) {
  return {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
          static_cast<char>(length >> 8), static_cast<char>(length)};
}

TEST_F(ServerTest, AFaultyClientEndsOnlyItsOwnSession) {
  auto witness = Connected();
  ExpectEchoWorks(*witness);

  struct Case {
    const char* name;
    std::string bytes;
    bool hang_up;
    std::optional<wire::ErrorCode> answer;
  } cases[] = {
      {"oversized length", Header(0xFFFFFFFFu), false, wire::kErrorLimit},
      {"just over the limit", Header(wire::kDefaultMaxFrameSize + 1), false, wire::kErrorLimit},
      {"garbage body", Header(5) + "\xff\xff\xff\xff\xff", false, wire::kErrorProtocol},
      {"empty request", Header(0), false, wire::kErrorProtocol},
      {"half a header, hang up", "\0\0", true, std::nullopt},
      {"half a frame, hang up", Header(100) + std::string(40, 'x'), true, std::nullopt},
      {"large frame announced, hang up", Header(200'000'000) + std::string(1000, 'x'), true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireTestClient faulty(server_.Host(), server_.Port());
    faulty.SendRaw(c.bytes);
    if (c.hang_up) faulty.HangUp();
    if (c.answer) ExpectError(faulty.Receive(), *c.answer, "");
    EXPECT_TRUE(faulty.ClosedByServer());
    ExpectEchoWorks(*witness);
  }

  // Hanging up in the middle of a connected session, with a command open.
  {
    auto quitter = Connected();
    PrepareOk(*quitter, "EchoAll");
    // Announces 50 body bytes but sends one, and the client is destroyed at the end of the block
    // while a command is open and a frame is incomplete.
    quitter->SendRaw(Header(50) + "\x1a");
  }
  ExpectEchoWorks(*witness);
  ExpectEchoWorks(*Connected());
}

TEST_F(ServerTest, HundredsOfSessionsAtOnce) {
  std::vector<std::unique_ptr<WireTestClient>> clients;
  for (int i = 0; i < 300; ++i) clients.push_back(Connected());
  // Each answers from its own session, interleaved.
  for (int i = 0; i < 300; i += 37) ExpectEchoWorks(*clients[i]);
  // All 300 sessions are still open on the server at this point.
  EXPECT_EQ(server_.GetServer().SessionCount(), 300u);
}

TEST_F(ServerTest, SessionsOnSeveralThreadsAreServedSideBySide) {
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < 8; ++t) {
    // Each thread sends its own count t*100+i and expects that value plus one back, so an answer
    // delivered to the wrong session would show up.
    threads.emplace_back([&, t] {
      try {
        WireTestClient client(server_.Host(), server_.Port());
        if (!client.Connect(server_.User(), server_.Password()).has_connect()) ++failures;
        const uint32_t command = client.Prepare("TClientRule.EchoAll").prepare().command_handle();
        for (int i = 0; i < 20; ++i) {
          Inputs in = EchoInputs();
          *in.request.mutable_inputs(kEchoCount)->mutable_value() = Int(t * 100 + i);
          const wire::Response r = client.Execute(command, in.request);
          // Position 2 of the outputs is kEchoOutCount.
          if (!r.has_execute() || r.execute().outputs(2).value().int32() != t * 100 + i + 1) {
            ++failures;
          }
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

class LimitedServerTest : public ServerTest {
 protected:
  static ServerFixture::Options Limited() {
    ServerFixture::Options options = TestOptions();
    // With room for only two sessions, a third connection is refused.
    options.server.max_sessions = 2;
    return options;
  }
  LimitedServerTest() : ServerTest(Limited()) {}
};

TEST_F(LimitedServerTest, ConnectionsBeyondTheLimitAreToldWhy) {
  auto first = Connected();
  auto second = Connected();
  WireTestClient third(server_.Host(), server_.Port());
  // The third client sends nothing; the server sends the limit error on its own and then closes.
  ExpectError(third.Receive(), wire::kErrorLimit, "limit of 2 sessions");
  EXPECT_TRUE(third.ClosedByServer());
  ExpectEchoWorks(*first);
}

TEST_F(ServerTest, StopClosesSessionsAndStartServesTheSamePortAgain) {
  auto client = Connected();
  const uint16_t port = server_.Port();
  server_.Stop();
  EXPECT_TRUE(client->ClosedByServer());
  // With the server stopped, WireTestClient's constructor is expected to throw when it cannot
  // connect.
  EXPECT_THROW(WireTestClient(server_.Host(), port), std::runtime_error);

  server_.Start();
  // Start must bind the same port again, not pick a new one.
  EXPECT_EQ(server_.Port(), port);
  ExpectEchoWorks(*Connected());
}

// The real method table: descriptions at prepare follow the ordinal rule.
class CatalogueServerTest : public ServerTest {
 protected:
  // Default options keep the server's normal method table instead of the test methods.
  CatalogueServerTest() : ServerTest(ServerFixture::Options{}) {}
};

TEST_F(CatalogueServerTest, PrepareDescribesParametersThenTheResult) {
  auto client = Connected();
  const wire::Response r = client->Prepare("TClientRule.UpdateClientState");
  ASSERT_TRUE(r.has_prepare()) << Describe(r);
  std::vector<std::string> names;
  for (const auto& p : r.prepare().parameters()) names.push_back(p.name());
  // Parameters come first in declared order and ReturnParameter last, at ordinal 5.
  EXPECT_EQ(names, (std::vector<std::string>{"aClientID", "aState", "aChangeLog", "oMessage",
                                             "aPrefix", "ReturnParameter"}));
  EXPECT_EQ(r.prepare().parameters(3).direction(), wire::DIRECTION_OUT);
  EXPECT_EQ(r.prepare().parameters(5).ordinal(), 5u);
  EXPECT_EQ(r.prepare().parameters(5).kind(), wire::KIND_BOOLEAN);
  EXPECT_EQ(r.prepare().parameters(5).direction(), wire::DIRECTION_RETURN);

  // The method name is used exactly as it is registered in the server's table.
  const wire::Response save = client->Prepare("TClientRule.SaveToLoaclData");
  ASSERT_TRUE(save.has_prepare()) << Describe(save);
  for (const auto& p : save.prepare().parameters()) {
    EXPECT_NE(p.direction(), wire::DIRECTION_RETURN) << "SaveToLoaclData has no result";
  }
}

}  // namespace
}  // namespace tarnwick::testing
