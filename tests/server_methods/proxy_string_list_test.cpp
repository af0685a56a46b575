/*
 * Tests how the proxy's OnlyIDToMeneySave carries one string list out and back as JSON, run
 * against a RecordingConnection. That connection logs every call as a text event, plays back a
 * scripted answer and fires hooks at marshal, unmarshal, free and execute time. The tests check
 * the exact call order, that the converter fields are set only while they convert, and through
 * weak_ptrs who keeps the list alive for an owning and a non-owning proxy. They also check the
 * error paths when sending the list fails or the answer is malformed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dbx/Errors.h"
#include "server_methods/ProxyClassUnt.h"
#include "tests/server_methods/ProxyTestPeer.h"
#include "tests/server_methods/RecordingConnection.h"

// OnlyIDToMeneySave: the one var parameter, a string list carried as JSON.
namespace tarnwick::testing {
namespace {

using Events = std::vector<std::string>;
using Peer = TClientRuleClientTestPeer;

// Shared ownership lets tests hold weak_ptrs to the list and see exactly when the proxy or the
// caller lets it go.
std::shared_ptr<TStringList> List(std::initializer_list<std::string> items) {
  return std::make_shared<TStringList>(items);
}

// The converters are visible in FMarshal / FUnMarshal exactly while they
// convert, and the field is emptied before the converter is freed.
void WatchConverters(RecordingConnection& connection, const TClientRuleClient& proxy, int& checks) {
  // The hooks capture proxy and checks by reference, so they are only valid while the caller's
  // locals live; one marshal and one unmarshal per call make checks reach 2.
  connection.script.on_marshal = [&](const TJSONMarshal& marshaller) {
    EXPECT_EQ(Peer::Marshal(proxy), &marshaller);
    EXPECT_EQ(Peer::UnMarshal(proxy), nullptr);
    ++checks;
  };
  connection.script.on_unmarshal = [&](const TJSONUnMarshal& unmarshaller) {
    EXPECT_EQ(Peer::UnMarshal(proxy), &unmarshaller);
    EXPECT_EQ(Peer::Marshal(proxy), nullptr);
    ++checks;
  };
  connection.script.on_marshaller_freed = [&] { EXPECT_EQ(Peer::Marshal(proxy), nullptr); };
  connection.script.on_unmarshaller_freed = [&] { EXPECT_EQ(Peer::UnMarshal(proxy), nullptr); };
  // At execution the marshaller has already been freed and the unmarshaller not yet created, so
  // both fields must be empty.
  connection.script.on_execute = [&] {
    EXPECT_EQ(Peer::Marshal(proxy), nullptr);
    EXPECT_EQ(Peer::UnMarshal(proxy), nullptr);
  };
}

// A null list is sent with SetNull instead of a marshaller; the answer then reports IsNull, so no
// unmarshaller is requested and only the boolean at ordinal 1 is read.
TEST(ProxyStringListTest, NullListSentAndNullAnswerLeavesCallerWithNoList) {
  RecordingConnection connection;
  TClientRuleClient proxy(&connection);
  std::shared_ptr<TStringList> items;
  EXPECT_EQ(proxy.OnlyIDToMeneySave(items), ServerBoolean(1));
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(connection.log.events,
            (Events{"CreateCommand", "SetCommandType DataSnap.ServerMethod",
                    "SetText TClientRule.OnlyIDToMeneySave", "Prepare", "Parameters",
                    "GetParameterByOrdinal 0", "SetNull 0", "ExecuteUpdate", "Parameters",
                    "GetParameterByOrdinal 0", "IsNull 0", "Parameters", "GetParameterByOrdinal 1",
                    "GetBoolean 1"}));

  // A list sent and a null answer: the caller ends with no list either way.
  connection.log.events.clear();
  // No answer is scripted, so the reply is null and overwrites the caller's list with null.
  items = List({"a"});
  proxy.OnlyIDToMeneySave(items);
  EXPECT_EQ(items, nullptr);
}

TEST(ProxyStringListTest, ListIsMarshalledSentAndReplacedByTheAnswer) {
  // Both proxy kinds must produce the same events and the same result; only ownership differs.
  for (bool owner : {true, false}) {
    SCOPED_TRACE(owner ? "owning proxy" : "non-owning proxy");
    RecordingConnection connection;
    // The scripted answer, a JSON array, is what the caller's list becomes: {"x","y"}.
    connection.script.string_list_answer = nlohmann::json{"x", "y"};
    TClientRuleClient proxy(&connection, owner);
    int converter_checks = 0;
    WatchConverters(connection, proxy, converter_checks);

    std::shared_ptr<TStringList> items = List({"a", "b"});
    EXPECT_EQ(proxy.OnlyIDToMeneySave(items), ServerBoolean(1));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(*items, (TStringList{"x", "y"}));
    EXPECT_EQ(converter_checks, 2);
    EXPECT_EQ(Peer::Marshal(proxy), nullptr);
    EXPECT_EQ(Peer::UnMarshal(proxy), nullptr);
    // Parameter 0 is fetched again before each access, the marshaller is freed before
    // ExecuteUpdate, and IsNull is checked before an unmarshaller is requested.
    EXPECT_EQ(connection.log.events, (Events{"CreateCommand",
                                             "SetCommandType DataSnap.ServerMethod",
                                             "SetText TClientRule.OnlyIDToMeneySave",
                                             "Prepare",
                                             "Parameters",
                                             "GetParameterByOrdinal 0",
                                             "GetJSONMarshaler",
                                             "Marshal",
                                             "Parameters",
                                             "GetParameterByOrdinal 0",
                                             "SetJSONValue 0 [\"a\",\"b\"]",
                                             "FreeMarshaler",
                                             "ExecuteUpdate",
                                             "Parameters",
                                             "GetParameterByOrdinal 0",
                                             "IsNull 0",
                                             "Parameters",
                                             "GetParameterByOrdinal 0",
                                             "GetJSONUnMarshaler",
                                             "Parameters",
                                             "GetParameterByOrdinal 0",
                                             "GetJSONValue 0",
                                             "Unmarshal",
                                             "FreeUnMarshaler",
                                             "Parameters",
                                             "GetParameterByOrdinal 1",
                                             "GetBoolean 1"}));
  }
}

// Owning: the list handed in is released once converted, before the call
// reaches the server; the list handed back is also held by the command
// until its next execution. Non-owning: the proxy keeps no reference to
// either.
TEST(ProxyStringListTest, OwnershipFollowsTheInstanceOwnerFlag) {
  for (bool owner : {true, false}) {
    SCOPED_TRACE(owner ? "owning proxy" : "non-owning proxy");
    RecordingConnection connection;
    connection.script.string_list_answer = nlohmann::json{"back"};
    TClientRuleClient proxy(&connection, owner);

    std::shared_ptr<TStringList> items = List({"in"});
    std::weak_ptr<TStringList> handed_in = items;
    bool caller_still_held_list_at_execute = false;
    // Records whether the caller's variable still pointed at the list when execution began; an
    // owning proxy has cleared it by then.
    connection.script.on_execute = [&] { caller_still_held_list_at_execute = items != nullptr; };
    proxy.OnlyIDToMeneySave(items);
    EXPECT_EQ(caller_still_held_list_at_execute, !owner);
    // In both modes the caller's variable is overwritten by the answer, and nothing else keeps the
    // original list.
    EXPECT_TRUE(handed_in.expired());  // the caller's variable now holds the answer

    std::weak_ptr<TStringList> handed_back = items;
    // Once the caller drops the answer, it survives only if the owning proxy's command still holds
    // it.
    items.reset();
    EXPECT_EQ(handed_back.expired(), !owner);

    // The next execution of the same command releases the command's hold.
    connection.script.on_execute = nullptr;
    // With no scripted answer the second call returns null, so only the command's earlier hold
    // could keep handed_back alive.
    connection.script.string_list_answer.reset();
    proxy.OnlyIDToMeneySave(items);
    EXPECT_TRUE(handed_back.expired());
  }
}

// The proxy is destroyed in the inner scope; the answer stays alive through items alone and
// expires as soon as items is reset.
TEST(ProxyStringListTest, ReturnedListOutlivesTheProxyWhileTheCallerHoldsIt) {
  RecordingConnection connection;
  connection.script.string_list_answer = nlohmann::json{"kept"};
  std::shared_ptr<TStringList> items;
  std::weak_ptr<TStringList> handed_back;
  {
    TClientRuleClient proxy(&connection);
    proxy.OnlyIDToMeneySave(items);
    handed_back = items;
  }
  ASSERT_FALSE(handed_back.expired());
  EXPECT_EQ(*items, TStringList{"kept"});
  items.reset();
  EXPECT_TRUE(handed_back.expired());
}

// fail_set_json makes SetJSONValue throw: the marshaller is still freed during unwinding,
// ExecuteUpdate is never logged and the list is not consumed.
TEST(ProxyStringListTest, FailedSetJSONValueFreesTheMarshallerAndKeepsTheList) {
  RecordingConnection connection;
  connection.script.fail_set_json = true;
  TClientRuleClient proxy(&connection);
  std::shared_ptr<TStringList> items = List({"a"});
  EXPECT_THROW(proxy.OnlyIDToMeneySave(items), EConvertError);
  EXPECT_EQ(Peer::Marshal(proxy), nullptr);
  const Events& events = connection.log.events;
  // Guards the size() - 2 index below against underflow.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "SetJSONValue 0 [\"a\"]");
  EXPECT_EQ(events.back(), "FreeMarshaler");  // and nothing was executed
  // The list was never handed over, so the caller still has it.
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(*items, TStringList{"a"});
}

TEST(ProxyStringListTest, MalformedAnswerFreesTheUnmarshallerAndRaises) {
  // An object and an array of numbers: neither converts to a string list, so each must raise
  // EConvertError.
  for (const nlohmann::json& answer : {nlohmann::json{{"not", "a list"}}, nlohmann::json{1, 2}}) {
    SCOPED_TRACE(answer.dump());
    RecordingConnection connection;
    connection.script.string_list_answer = answer;
    // Non-owning, so the list is not released before execution, and a failed unmarshal never
    // replaces it.
    TClientRuleClient proxy(&connection, false);
    std::shared_ptr<TStringList> items = List({"a"});
    EXPECT_THROW(proxy.OnlyIDToMeneySave(items), EConvertError);
    EXPECT_EQ(Peer::UnMarshal(proxy), nullptr);
    // Nothing follows the freed unmarshaller, so the boolean at ordinal 1 is never read.
    EXPECT_EQ(connection.log.events.back(), "FreeUnMarshaler");
    ASSERT_NE(items, nullptr);  // a non-owning proxy leaves the caller's list alone
    EXPECT_EQ(*items, TStringList{"a"});
  }
}

}  // namespace
}  // namespace tarnwick::testing
