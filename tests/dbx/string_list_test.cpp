/*
 * Checks the name=value rules of TStringList that the connection tests depend on. SetValues
 * replaces, appends or removes an entry; Values and IndexOfName look up names without regard to
 * case and split each entry at its first '='. A table of before/after cases covers SetValues, and
 * two plain tests cover lookup and where a re-added entry lands.
 */
#include <gtest/gtest.h>

#include "dbx/StringList.h"

namespace {

// One SetValues call: the list before, the name and value applied, and the full expected list
// after it.
struct SetValuesCase {
  const char* label;
  TStringList before;
  const char* name;
  const char* value;
  TStringList after;
};

class SetValuesTest : public ::testing::TestWithParam<SetValuesCase> {};

// The list is copied from the parameter so every case starts from its own "before".
TEST_P(SetValuesTest, FollowsTheReplaceAppendRemoveRules) {
  TStringList list = GetParam().before;
  list.SetValues(GetParam().name, GetParam().value);
  EXPECT_EQ(list.Items(), GetParam().after.Items());
}

// The cases show that the first case-insensitive match is replaced in place and takes the caller's
// spelling ("Port" becomes "PORT"). A missing name is appended, and an empty value removes the
// entry or adds nothing. An entry with no '=' has no name, so "port" is kept and "port=1" is
// appended. Each label becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetValuesTest,
    ::testing::Values(
        SetValuesCase{"ReplacesInPlace",
                      {"a=1", "port=777", "c=3"},
                      "port",
                      "888",
                      {"a=1", "port=888", "c=3"}},
        SetValuesCase{"AppendsAMissingName", {"a=1"}, "User_Name", "bob", {"a=1", "User_Name=bob"}},
        SetValuesCase{
            "RemovesOnEmpty", {"a=1", "HostName=x", "c=3"}, "HostName", "", {"a=1", "c=3"}},
        SetValuesCase{"EmptyForAMissingNameAddsNothing", {"a=1"}, "Password", "", {"a=1"}},
        SetValuesCase{"MatchesNamesWithoutCase", {"Port=777"}, "PORT", "1", {"PORT=1"}},
        SetValuesCase{"KeepsEqualsSignsInTheValue",
                      {"Password=old"},
                      "Password",
                      "a=b==c",
                      {"Password=a=b==c"}},
        SetValuesCase{"ReplacesOnlyTheFirstOfTwo", {"x=1", "X=2"}, "x", "3", {"x=3", "X=2"}},
        SetValuesCase{
            "AnEntryWithoutEqualsIsNotANamedEntry", {"port"}, "port", "1", {"port", "port=1"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing name and an empty value both read back as "", so only IndexOfName (2 here) tells them
// apart.
TEST(StringList, ValueIsEverythingAfterTheFirstEquals) {
  const TStringList list{"Password=a=b", "Filters={}", "Empty="};
  EXPECT_EQ(list.Values("password"), "a=b");
  EXPECT_EQ(list.Values("FILTERS"), "{}");
  EXPECT_EQ(list.Values("Empty"), "");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.IndexOfName("Empty"), 2);
}

// Removal followed by setting the name again appends the entry at the end; it does not return to
// its old first place.
TEST(StringList, ARemovedEntryComesBackAtTheEnd) {
  TStringList list{"HostName=h", "port=1", "Filters={}"};
  list.SetValues("HostName", "");
  list.SetValues("HostName", "h2");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"port=1", "Filters={}", "HostName=h2"}));
}

}  // namespace
