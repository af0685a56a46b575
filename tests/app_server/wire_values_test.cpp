// String lists as JSON, and the MethodCall contract a handler relies on.
#include <gtest/gtest.h>

#include "app_server/session/WireValues.h"
#include "app_server/storage/Database.h"
#include "tests/app_server/TestMethods.h"

namespace tarnwick::server {
namespace {

TEST(StringListJson, AcceptsOnlyAFlatArrayOfStrings) {
  struct Case {
    const char* json;
    std::optional<StringList> expected;  // nullopt: refused
  } cases[] = {
      {"[]", StringList{}},
      {R"( [ "a" , "" ,"ü\u4e00\n"] )", StringList{"a", "", "ü一\n"}},
      {R"(["[1]"])", StringList{"[1]"}},
      {"", std::nullopt},
      {"null", std::nullopt},
      {R"("a")", std::nullopt},
      {"[1]", std::nullopt},
      {"[null]", std::nullopt},
      {"[true]", std::nullopt},
      {R"([["a"]])", std::nullopt},
      {R"([{}])", std::nullopt},
      {R"({"a":"b"})", std::nullopt},
      {R"(["a"] ["b"])", std::nullopt},
      {R"(["a")", std::nullopt},
      {R"(["a"],)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.expected) {
      EXPECT_EQ(ParseStringList(c.json), *c.expected);
    } else {
      EXPECT_THROW(ParseStringList(c.json), std::invalid_argument);
    }
  }
}

TEST(StringListJson, DeepNestingIsRefusedWithoutRecursion) {
  // 100,000 nested brackets must be refused with invalid_argument rather than crash the test.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  EXPECT_THROW(ParseStringList(deep), std::invalid_argument);
}

TEST(StringListJson, RoundTripsAnyText) {
  // The last entry is five bytes long with a NUL in the middle. It must come back at full length
  // after going through JSON.
  const StringList list{"plain", "", "quote\" backslash\\ tab\t", "中文", std::string("nul\0x", 5)};
  EXPECT_EQ(ParseStringList(StringListToJson(list)), list);
}

class MethodCallTest : public ::testing::Test {
 protected:
  MethodCallTest() : db_(":memory:") {}
  // echo_ is declared before db_, so it is looked up first, while db_ opens an in-memory database
  // in the constructor.
  const MethodSpec& echo_ = *testing::FindTestMethod("EchoAll");
  Database db_;
};

TEST_F(MethodCallTest, GettersNameTheParameterWhenAbsentOrOfAnotherKind) {
  // Nine value slots are filled by index through the testing::kEcho constants. Slots left
  // untouched count as not sent.
  std::vector<ParamValue> values(9);
  values[testing::kEchoText] = std::string("x");
  values[testing::kEchoList] = NullValue{};
  MethodCall call(echo_, values, db_);
  EXPECT_EQ(call.Text("aText"), "x");
  // A NullValue in a list slot reads as nullopt rather than an error.
  EXPECT_EQ(call.Strings("ICardContentItems"), std::nullopt);
  try {
    call.Int32("aCount");
    FAIL();
  } catch (const BadParameterError& e) {
    EXPECT_STREQ(e.what(), "parameter aCount of TClientRule.EchoAll was not sent");
  }
  // Reading a text parameter as int32 and reading an undeclared name both throw BadParameterError.
  EXPECT_THROW(call.Int32("aText"), BadParameterError);
  EXPECT_THROW(call.Text("aNoSuch"), BadParameterError);
}

TEST_F(MethodCallTest, SettersAcceptOnlyDeclaredOutputsOfTheirKind) {
  // An empty value vector is enough, because each setter writes its slot in Values by the output's
  // index.
  MethodCall call(echo_, {}, db_);
  call.SetText("oText", "done");
  call.SetInt32("oCount", 7);
  call.SetStrings("ICardContentItems", StringList{"a"});
  call.SetResult(DataPacket::Null());
  EXPECT_EQ(std::get<std::string>(call.Values()[testing::kEchoOutText]), "done");
  EXPECT_EQ(std::get<int32_t>(call.Values()[testing::kEchoOutCount]), 7);
  EXPECT_TRUE(std::get<DataPacket>(call.Values()[testing::kEchoResult]).IsNull());

  // Writing an input-only parameter is a BadParameterError. Writing a value of the wrong kind, or
  // a bool as this method's result, is a logic_error. The method named "Refuse" accepts a bool as
  // its result.
  EXPECT_THROW(call.SetText("aText", "in only"), BadParameterError);
  EXPECT_THROW(call.SetText("oCount", "wrong kind"), std::logic_error);
  EXPECT_THROW(call.SetResult(true), std::logic_error);
  MethodCall no_result(*testing::FindTestMethod("Refuse"), {}, db_);
  EXPECT_NO_THROW(no_result.SetResult(true));
}

// Registering a name twice, the same name in another case, or a name with no spec all throw
// logic_error. GetByID has a spec but no handler, so Find returns null for it while FindSpec
// returns its spec.
TEST(RegistryTest, RefusesUnknownAndDuplicateNames) {
  Registry registry;
  registry.Register("GetAll", [](MethodCall&) {});
  EXPECT_THROW(registry.Register("GetAll", [](MethodCall&) {}), std::logic_error);
  EXPECT_THROW(registry.Register("getall", [](MethodCall&) {}), std::logic_error);
  EXPECT_THROW(registry.Register("GetEverything", [](MethodCall&) {}), std::logic_error);
  EXPECT_NE(registry.Find("GetAll"), nullptr);
  EXPECT_EQ(registry.Find("GetByID"), nullptr);
  EXPECT_NE(registry.FindSpec("GetByID"), nullptr);
}

}  // namespace
}  // namespace tarnwick::server
