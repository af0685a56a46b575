/*
 * Checks the TClientRuleClient proxy against the recording connection. For each of the 82 methods
 * the expected log is built from the catalogue entry, one call is made through the generic
 * invokers, and the recorded events and the values read back are compared. Expected events come
 * from ExpectedEvents, built from SetterEvent and GetterEvent, and the read-back values from
 * ExpectServerAnswers. Further tests cover failed prepare and execution, the order in which the
 * destructor frees commands, the constructor checks, exact currency passing and the declaration
 * check in call_frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "dbx/Errors.h"
#include "server_methods/CallFrame.h"
#include "server_methods/Catalogue.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/server_methods/MethodInvokers.h"
#include "tests/server_methods/ProxyTestPeer.h"
#include "tests/server_methods/RecordingConnection.h"

namespace tarnwick::testing {
namespace {

using Events = std::vector<std::string>;

// Rebuilds the exact line RecordingValue logs for an input setter. For example, an Int32 at
// ordinal 2 holding 5 gives "SetInt32 2 5", and a text "c1" at ordinal 0 gives "SetWideString 0
// 'c1'".
std::string SetterEvent(ParamKind kind, int i, const CallerVariables& v) {
  const std::string at = " " + std::to_string(i);
  switch (kind) {
    case ParamKind::kWideString:
      return "SetWideString" + at + " '" + v.texts[i] + "'";
    case ParamKind::kInt32:
      return "SetInt32" + at + " " + std::to_string(v.int32s[i]);
    case ParamKind::kBoolean:
      return "SetBoolean" + at + (v.booleans[i] ? " true" : " false");
    case ParamKind::kCurrency:
      return "SetAsCurrency" + at + " " + std::to_string(v.amounts[i].Raw());
    case ParamKind::kDataPacket:
      return "SetAsVariant" + at + " " + DescribePacket(v.packets[i]);
    case ParamKind::kStringList:
      return "SetNull" + at;  // the callers here pass no list
  }
  return "?";
}

// Rebuilds the line RecordingValue logs when the proxy reads an output or the result back.
std::string GetterEvent(ParamKind kind, int i) {
  const std::string at = " " + std::to_string(i);
  switch (kind) {
    case ParamKind::kWideString:
      return "GetWideString" + at;
    case ParamKind::kInt32:
      return "GetInt32" + at;
    case ParamKind::kBoolean:
      return "GetBoolean" + at;
    case ParamKind::kCurrency:
      return "AsCurrency" + at;
    case ParamKind::kDataPacket:
      return "AsVariant" + at;
    case ParamKind::kStringList:
      return "IsNull" + at;  // the test server answers null
  }
  return "?";
}

// The calls one proxy method must make, derived from its catalogue entry.
Events ExpectedEvents(const MethodSpec& method, const CallerVariables& v, bool first_call) {
  // The four setup events are expected only on the first call, because later calls reuse the
  // prepared command. In UpdateClientState, ordinals 0, 1, 2 and 4 are set, then ExecuteUpdate
  // runs, then ordinal 3 is read and the result at 5 last.
  Events events;
  if (first_call) {
    events = {"CreateCommand", "SetCommandType DataSnap.ServerMethod",
              "SetText " + method.CommandText(), "Prepare"};
  }
  // Every parameter access is expected as a Parameters call followed by a lookup by ordinal.
  auto access = [&](int i) {
    events.push_back("Parameters");
    events.push_back("GetParameterByOrdinal " + std::to_string(i));
  };
  for (int i = 0; i < static_cast<int>(method.params.size()); ++i) {
    // Skipping only Out means InOut parameters are set before execution and also read after it by
    // the second loop.
    if (method.params[i].direction == ParamDirection::kOut) continue;
    access(i);
    events.push_back(SetterEvent(method.params[i].kind, i, v));
  }
  events.push_back("ExecuteUpdate");
  for (int i = 0; i < static_cast<int>(method.params.size()); ++i) {
    if (method.params[i].direction == ParamDirection::kIn) continue;
    access(i);
    events.push_back(GetterEvent(method.params[i].kind, i));
  }
  if (method.result) {
    access(method.ResultOrdinal());
    events.push_back(GetterEvent(*method.result, method.ResultOrdinal()));
  }
  return events;
}

// Only pure Out parameters are listed; InOut parameters keep the caller's input and are not
// checked against server values here.
std::vector<int> OutOrdinals(const MethodSpec& method, ParamKind kind) {
  std::vector<int> ordinals;
  for (size_t i = 0; i < method.params.size(); ++i) {
    if (method.params[i].direction == ParamDirection::kOut && method.params[i].kind == kind) {
      ordinals.push_back(static_cast<int>(i));
    }
  }
  return ordinals;
}

void ExpectServerAnswers(const MethodSpec& method, const CallerVariables& v,
                         const Returned& returned) {
  for (int i : OutOrdinals(method, ParamKind::kWideString)) {
    EXPECT_EQ(v.out_texts[i], ServerText(i)) << "out text at " << i;
  }
  for (int i : OutOrdinals(method, ParamKind::kInt32)) {
    EXPECT_EQ(v.out_int32s[i], ServerInt32(i)) << "out Int32 at " << i;
  }
  // The result ordinal is read before the branches, but only the branches with a result use it.
  const int r = method.ResultOrdinal();
  if (!method.result) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(returned));
  } else if (*method.result == ParamKind::kDataPacket) {
    EXPECT_EQ(std::get<DataPacket>(returned), ServerPacket(r));
  } else if (*method.result == ParamKind::kBoolean) {
    EXPECT_EQ(std::get<bool>(returned), ServerBoolean(r));
  } else {
    EXPECT_EQ(std::get<int32_t>(returned), ServerInt32(r));
  }
}

// Every public method has the catalogue's parameter kinds, directions,
// count and result, in the catalogue's order.
TEST(ProxyCallTest, DeclarationsMatchTheCatalogue) {
  const auto& methods = ProxyMethods();
  const auto& catalogue = ClientRuleCatalogue();
  // Methods and catalogue entries are paired by index, so this also checks that they are in the
  // same order.
  ASSERT_EQ(methods.size(), catalogue.size());
  for (size_t m = 0; m < catalogue.size(); ++m) {
    const MethodSpec& spec = catalogue[m];
    EXPECT_EQ(methods[m].first, spec.name);
    // The invokers' declared specs carry an empty method name and "?" parameter names, so the
    // catalogue entry is copied and stripped of these before the two formatted texts are compared.
    MethodSpec unnamed = spec;
    unnamed.name = "";
    for (ParamSpec& param : unnamed.params) param.name = "?";
    EXPECT_EQ(FormatMethodSpec(methods[m].second.declared), FormatMethodSpec(unnamed));
  }
}

// The whole frame for each of the 82: first call creates and prepares, then
// inputs in ordinal order, one execution, outputs then the result; the
// second call reuses the command and sends the new inputs; the destructor
// frees the one command.
TEST(ProxyCallTest, EveryMethodRunsTheFrameInOrder) {
  const auto& methods = ProxyMethods();
  for (size_t m = 0; m < methods.size(); ++m) {
    const MethodSpec& spec = ClientRuleCatalogue()[m];
    SCOPED_TRACE(std::string(spec.name));
    RecordingConnection connection;
    CallerVariables v = CallerVariables::Distinct();
    // A copy of the inputs, because the call overwrites the out variables that ExpectedEvents
    // would otherwise read.
    const CallerVariables before = v;
    auto proxy = std::make_unique<TClientRuleClient>(&connection);
    ASSERT_TRUE(connection.log.events.empty()) << "construction must send nothing";

    bool first_event_seen = false;
    // The hook fires just before the first event of the call is recorded, so it sees the out texts
    // as the proxy left them before touching the connection; Distinct fills them with stale
    // values.
    connection.log.on_event = [&](const std::string&) {
      if (first_event_seen) return;
      first_event_seen = true;
      for (int i : OutOrdinals(spec, ParamKind::kWideString)) {
        EXPECT_EQ(v.out_texts[i], "") << "out text not emptied before the first call";
      }
    };
    Returned returned = methods[m].second.call(*proxy, v);
    EXPECT_EQ(connection.log.events, ExpectedEvents(spec, before, /*first_call=*/true));
    ExpectServerAnswers(spec, v, returned);
    // Input packets must come back unchanged after the call.
    EXPECT_EQ(v.packets, before.packets);

    connection.log.events.clear();
    CallerVariables edge = CallerVariables::EdgeValues();
    // The second call uses EdgeValues with the same proxy, so no CreateCommand or Prepare is
    // expected and the edge inputs must be sent as they are.
    returned = methods[m].second.call(*proxy, edge);
    EXPECT_EQ(connection.log.events, ExpectedEvents(spec, edge, /*first_call=*/false));
    ExpectServerAnswers(spec, edge, returned);

    connection.log.events.clear();
    // The hook is removed before destruction, because it captures `v` and `spec` from this loop
    // iteration.
    connection.log.on_event = nullptr;
    proxy.reset();
    // One command per method, so destruction must log exactly one FreeCommand and nothing else.
    EXPECT_EQ(connection.log.events, Events{"FreeCommand " + spec.CommandText()});
  }
}

// Written out by hand: the one method whose out parameter sits between
// inputs, so a frame that numbered by direction would be caught here even
// if the generated expectations shared its mistake.
TEST(ProxyCallTest, UpdateClientStateSetsZeroOneTwoFourThenReadsThreeAndFive) {
  RecordingConnection connection;
  TClientRuleClient proxy(&connection);
  std::string message = "stale";
  const DataPacket change_log = DataPacket::FromBytes("log");
  const bool ok = proxy.UpdateClientState("c1", "frozen", change_log, message, "P");
  EXPECT_EQ(connection.log.events, (Events{"CreateCommand",
                                           "SetCommandType DataSnap.ServerMethod",
                                           "SetText TClientRule.UpdateClientState",
                                           "Prepare",
                                           "Parameters",
                                           "GetParameterByOrdinal 0",
                                           "SetWideString 0 'c1'",
                                           "Parameters",
                                           "GetParameterByOrdinal 1",
                                           "SetWideString 1 'frozen'",
                                           "Parameters",
                                           "GetParameterByOrdinal 2",
                                           "SetAsVariant 2 packet:log",
                                           "Parameters",
                                           "GetParameterByOrdinal 4",
                                           "SetWideString 4 'P'",
                                           "ExecuteUpdate",
                                           "Parameters",
                                           "GetParameterByOrdinal 3",
                                           "GetWideString 3",
                                           "Parameters",
                                           "GetParameterByOrdinal 5",
                                           "GetBoolean 5"}));
  EXPECT_EQ(message, ServerText(3));
  EXPECT_EQ(ok, ServerBoolean(5));
}

// A failed execution reads nothing back: out texts stay empty, Int32 outs
// keep the caller's value, and the server's message reaches the caller.
TEST(ProxyCallTest, FailedExecutionReadsNothingBack) {
  const auto& methods = ProxyMethods();
  for (size_t m = 0; m < methods.size(); ++m) {
    const MethodSpec& spec = ClientRuleCatalogue()[m];
    SCOPED_TRACE(std::string(spec.name));
    RecordingConnection connection;
    connection.script.fail_execute = true;
    TClientRuleClient proxy(&connection);
    CallerVariables v = CallerVariables::Distinct();
    try {
      methods[m].second.call(proxy, v);
      ADD_FAILURE() << "no exception";
    } catch (const TDBXError& error) {
      EXPECT_STREQ(error.what(), kExecuteError);
    }
    // ExecuteUpdate must be the last event: no Parameters or getter call may follow a failed
    // execution.
    EXPECT_EQ(connection.log.events.back(), "ExecuteUpdate");
    for (int i : OutOrdinals(spec, ParamKind::kWideString)) EXPECT_EQ(v.out_texts[i], "");
    for (int i : OutOrdinals(spec, ParamKind::kInt32)) EXPECT_EQ(v.out_int32s[i], -7);

    // The proxy stays usable after a server error.
    connection.script.fail_execute = false;
    connection.log.events.clear();
    methods[m].second.call(proxy, v);
    // The repeated call expects no setup events, so the command prepared before the failure is
    // reused.
    EXPECT_EQ(connection.log.events, ExpectedEvents(spec, v, /*first_call=*/false));
  }
}

TEST(ProxyCallTest, DestructorFreesCommandsInDeclarationOrder) {
  RecordingConnection connection;
  Events expected;
  {
    TClientRuleClient proxy(&connection);
    CallerVariables v = CallerVariables::Distinct();
    const auto& methods = ProxyMethods();
    // Calling the methods in reverse creates the commands in reverse, so the expected declaration
    // order shows the destructor does not free them in creation order.
    for (auto it = methods.rbegin(); it != methods.rend(); ++it) it->second.call(proxy, v);
    // Cleared inside the scope, so that only the destructor's events remain when the scope ends.
    connection.log.events.clear();
  }
  for (const MethodSpec& spec : ClientRuleCatalogue()) {
    expected.push_back("FreeCommand " + spec.CommandText());
  }
  EXPECT_EQ(connection.log.events, expected);
}

TEST(ProxyCallTest, ProxyNeverCalledCreatesAndFreesNothing) {
  // Passes false as the second constructor argument, and makes no calls before destruction.
  RecordingConnection connection;
  { TClientRuleClient proxy(&connection, false); }
  EXPECT_TRUE(connection.log.events.empty());
}

TEST(ProxyCallTest, CommandThatFailedToPrepareIsKeptButNeverRun) {
  RecordingConnection connection;
  {
    TClientRuleClient proxy(&connection);
    connection.script.fail_prepare = true;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the TDBXError
    // type.
    EXPECT_THROW(
        {
          try {
            proxy.GetAll();
          } catch (const TDBXError& error) {
            EXPECT_STREQ(error.what(), kPrepareError);
            throw;
          }
        },
        TDBXError);

    connection.script.fail_prepare = false;
    connection.log.events.clear();
    try {
      // The second call refuses with EInvalidOperation and logs nothing: the failed command is not
      // recreated or prepared again.
      proxy.GetAll();
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& error) {
      EXPECT_NE(std::string(error.what()).find("TClientRule.GetAll could not be prepared"),
                std::string::npos)
          << error.what();
    }
    EXPECT_TRUE(connection.log.events.empty()) << "nothing is created, prepared or run";

    // Other methods are not affected.
    proxy.GetVMemberAmount();
    connection.log.events.clear();
  }
  // The failed GetAll command is still freed by the destructor, listed before the one created for
  // GetVMemberAmount.
  EXPECT_EQ(connection.log.events,
            (Events{"FreeCommand TClientRule.GetAll", "FreeCommand TClientRule.GetVMemberAmount"}));
}

TEST(ProxyCallTest, NullConnectionIsRefused) {
  // The null connection is refused whatever the ownership flag, with the same message.
  for (bool owner : {true, false}) {
    try {
      TClientRuleClient proxy(nullptr, owner);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& error) {
      EXPECT_STREQ(error.what(),
                   "Connection cannot be nil.  Make sure the connection has been opened.");
    }
  }
  // Braces build a temporary, so the one-argument constructor is also checked to refuse null.
  EXPECT_THROW(TClientRuleClient{nullptr}, EInvalidOperation);
}

TEST(ProxyCallTest, OneArgumentConstructorOwnsInstances) {
  RecordingConnection connection;
  // The peer reads the private flag: the one-argument constructor sets it true, and passing false
  // clears it.
  EXPECT_TRUE(TClientRuleClientTestPeer::InstanceOwner(TClientRuleClient(&connection)));
  EXPECT_FALSE(TClientRuleClientTestPeer::InstanceOwner(TClientRuleClient(&connection, false)));
}

TEST(ProxyCallTest, AddIntegralPassesTheExactFixedPointValue) {
  // Raw values have four decimal places, so "12.3456" is raw 123456; the int64 extremes must also
  // reach the log unchanged.
  const struct {
    Currency amount;
    int64_t raw;
  } cases[] = {
      {Currency::Parse("0.0001"), 1},
      {Currency::Parse("12.3456"), 123456},
      {Currency::Parse("-12.3456"), -123456},
      {Currency::Parse("0"), 0},
      {Currency::FromRaw(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max()},
      {Currency::FromRaw(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min()},
  };
  RecordingConnection connection;
  TClientRuleClient proxy(&connection);
  for (const auto& c : cases) {
    connection.log.events.clear();
    std::string message;
    proxy.AddIntegral("c1", c.amount, message);
    // AddIntegral's amount is parameter ordinal 1, so the raw value must appear in a
    // "SetAsCurrency 1" event somewhere in the call's log.
    EXPECT_NE(std::find(connection.log.events.begin(), connection.log.events.end(),
                        "SetAsCurrency 1 " + std::to_string(c.raw)),
              connection.log.events.end())
        << c.raw;
  }
}

TEST(ProxyCallTest, DeclarationCheckNamesBothSignatures) {
  using call_frame::CheckDeclaration;
  using call_frame::DeclaredParam;
  const DeclaredParam text_in{ParamKind::kWideString, ParamDirection::kIn};
  const DeclaredParam int_out{ParamKind::kInt32, ParamDirection::kOut};
  const DeclaredParam text_out{ParamKind::kWideString, ParamDirection::kOut};

  // DeleteByID with one text input, one text output and a boolean result is the correct
  // declaration; each entry below changes one thing, as its label says.
  const DeclaredParam right[] = {text_in, text_out};
  EXPECT_NO_THROW(CheckDeclaration("DeleteByID", {right, ParamKind::kBoolean}));
  const struct {
    const char* method;
    std::vector<DeclaredParam> params;
    std::optional<ParamKind> result;
  } wrong[] = {
      {"DeleteByID", {text_in, int_out}, ParamKind::kBoolean},      // kind
      {"DeleteByID", {text_in, text_in}, ParamKind::kBoolean},      // direction
      {"DeleteByID", {text_in}, ParamKind::kBoolean},               // count
      {"DeleteByID", {text_in, text_out}, ParamKind::kDataPacket},  // result
      {"DeleteByID", {text_in, text_out}, std::nullopt},            // no result
      {"DeleteById", {text_in, text_out}, ParamKind::kBoolean},     // name
  };
  for (const auto& w : wrong) {
    try {
      CheckDeclaration(w.method, {w.params, w.result});
      // Formats only the name and result, with no parameters, to label the accepted entry in the
      // failure message.
      ADD_FAILURE() << FormatMethodSpec({w.method, {}, w.result}) << " was accepted";
    } catch (const std::logic_error& error) {
      // Whatever the mismatch, the thrown error is a std::logic_error whose text contains the
      // method name as given.
      EXPECT_NE(std::string(error.what()).find(w.method), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
