/*
 * Checks the text rules for lists of names: which may be picked, how a long list is shortened, how
 * a search finds entries and how typed lists are cut up. Each rule takes plain strings and returns
 * new ones in the order given.
 */
#include "app/name_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quembra::app::matching;
using quembra::app::pickable;
using quembra::app::some;
using Names = std::vector<std::string>;

// A long run of dashes marks a divider even with words around it.
TEST(Pickable, DropsDividersAndBlanksKeepingOrder) {
  const Names names{"06 ------------------------------ ZONES", "06 | Zone.Units", "   ", "", "01 | Core", "-----"};
  EXPECT_EQ(pickable(names), (Names{"06 | Zone.Units", "01 | Core"}));
}

// The limit counts names shown: 13 names with a limit of 5 leave 8 to count, while exactly 5 get
// no ending.
TEST(Some, ShowsTheFirstFewAndCountsTheRest) {
  Names thirteen;
  for (int i = 1; i <= 13; ++i) thirteen.push_back("n" + std::to_string(i));
  const struct {
    Names entries;
    std::size_t most;
    std::string line;
  } cases[] = {
      {thirteen, 5, "n1, n2, n3, n4, n5 and 8 more"},
      {Names(thirteen.begin(), thirteen.begin() + 5), 5, "n1, n2, n3, n4, n5"},
      {Names(thirteen.begin(), thirteen.begin() + 6), 5, "n1, n2, n3, n4, n5 and 1 more"},
      {thirteen, 2, "n1, n2 and 11 more"},
      {{}, 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(some(c.entries, c.most), c.line) << c.entries.size() << " / " << c.most;
}

// Folding turns ß into ss but keeps accents.
TEST(LettersAndDigits, FoldsCaseAndKeepsLettersAndDigitsOfAnyScript) {
  EXPECT_EQ(quembra::app::letters_and_digits("01 | Core"), "01core");
  EXPECT_EQ(quembra::app::letters_and_digits("Straße-Ébène_٣"), "strasseébène٣");
  EXPECT_EQ(quembra::app::letters_and_digits(" |.-_ "), "");
}

TEST(Matching, FindsByLettersAndDigitsInAnyOrder) {
  const Names names{"01 | Core", "01 | Floor.Structural", "02 | Walls", "Ébène | Façade 3", "11 | Core"};
  const struct {
    const char* query;
    Names found;
  } cases[] = {
      {"1| core", {"01 | Core", "11 | Core"}},
      {"01|core", {"01 | Core"}},
      {"CORE", {"01 | Core", "11 | Core"}},
      {"floor str", {"01 | Floor.Structural"}},
      {"str floor", {"01 | Floor.Structural"}},
      {"ÉBÈNE façade", {"Ébène | Façade 3"}},
      {"ebene", {}},
      {"roof", {}},
      {"core roof", {}},
      {"", names},
      {"  | -- . ", names},
  };
  for (const auto& c : cases) EXPECT_EQ(matching(names, c.query), c.found) << c.query;
}

// Only the outer blanks go, so "c d" stays one piece.
TEST(Pieces, SplitsTrimsAndDropsEmptyParts) {
  EXPECT_EQ(quembra::app::pieces(" a , ,b,, c d ,", ","), (Names{"a", "b", "c d"}));
  EXPECT_EQ(quembra::app::pieces("", ","), Names{});
  EXPECT_EQ(quembra::app::pieces("8-15", "-"), (Names{"8", "15"}));
}

}  // namespace
