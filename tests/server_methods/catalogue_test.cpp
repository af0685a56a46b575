/*
 * Checks the method catalogue three ways. The first test compares it line by line with a golden
 * file of the server's declarations. The second checks that names are unique, that exact lookup
 * returns the catalogue's own entries and that command texts are formed correctly. The third
 * checks which method puts an input after an output.
 */
#include "server_methods/Catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace tarnwick {
namespace {

// The golden file is the server's declaration of TClientRule, one method a
// line in declaration order. A renamed, reordered, re-kinded or renumbered
// parameter shows up here as a differing line.
TEST(CatalogueTest, MatchesGoldenLineByLine) {
  std::ifstream golden(TARNWICK_CATALOGUE_GOLDEN);
  ASSERT_TRUE(golden) << "cannot open " << TARNWICK_CATALOGUE_GOLDEN;
  const std::vector<MethodSpec>& catalogue = ClientRuleCatalogue();
  std::string line;
  size_t index = 0;
  // ASSERT_LT stops before indexing past the catalogue when the golden file is longer; the check
  // after the loop catches a golden file that is shorter.
  while (std::getline(golden, line)) {
    ASSERT_LT(index, catalogue.size()) << "golden has more lines than the catalogue: " << line;
    EXPECT_EQ(FormatMethodSpec(catalogue[index]), line) << "method #" << index;
    ++index;
  }
  EXPECT_EQ(index, catalogue.size());
  EXPECT_EQ(catalogue.size(), 82u);
}

TEST(CatalogueTest, NamesAreUniqueAndFoundExactly) {
  std::set<std::string_view> names;
  for (const MethodSpec& method : ClientRuleCatalogue()) {
    EXPECT_TRUE(names.insert(method.name).second) << method.name;
    // Lookup must return the address of the catalogue's own entry, not an equal copy.
    EXPECT_EQ(FindClientRuleMethod(method.name), &method);
    EXPECT_EQ(method.CommandText(), "TClientRule." + std::string(method.name));
  }
  // Lookup is exact: a name differing only in case is not found, and neither is a name that is not
  // in the catalogue or an empty name.
  EXPECT_EQ(FindClientRuleMethod("getall"), nullptr);  // case-sensitive
  EXPECT_EQ(FindClientRuleMethod("SaveToLocalData"), nullptr);
  EXPECT_EQ(FindClientRuleMethod(""), nullptr);
}

TEST(CatalogueTest, OnlyUpdateClientStateHasAnInputAfterAnOutput) {
  for (const MethodSpec& method : ClientRuleCatalogue()) {
    bool seen_out = false;
    bool input_after_out = false;
    for (const ParamSpec& param : method.params) {
      if (param.direction == ParamDirection::kOut) seen_out = true;
      // Any In or InOut parameter after the first Out counts; UpdateClientState's out at ordinal
      // 3, followed by the input at 4, is the case this finds.
      if (param.direction != ParamDirection::kOut && seen_out) input_after_out = true;
    }
    EXPECT_EQ(input_after_out, method.name == "UpdateClientState") << method.name;
  }
}

}  // namespace
}  // namespace tarnwick
