/*
 * Checks how names for layers, groups and views are built from a prefix, a context prefix and a
 * day. The setters change these three values for the whole process and the naming functions read
 * them, so a name depends on what was set before the call. Each test therefore sets the values
 * first and compares the names afterwards, and the fixture puts the starting values back on both
 * sides of it. A blank prefix must be refused by an exception that leaves the value in force as it
 * was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/naming.hpp"

namespace quembra::cli {
namespace {

// The state is process-wide: every test starts from the run's initial values and
// leaves them so, since the program's other tests name things under them too.
class Naming : public ::testing::Test {
 protected:
  // The day is cleared with an empty string, because passing no value would keep the day of the
  // test before.
  void SetUp() override {
    set_prefix(std::string{DEFAULT_PREFIX});
    set_context_prefix(std::string{CONTEXT_PREFIX});
    set_day(std::string{});
  }
  void TearDown() override { SetUp(); }
};

TEST_F(Naming, SetPrefixChoosesValueThenDefaultAndCollapsesWhitespace) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> fallback;
    std::string expected;
  };
  // The value wins over the fallback, and the fallback over the prefix in force. Runs of blanks
  // and tabs become one space and the ends are trimmed, so "  15   |  " gives "15 |".
  const Case cases[] = {
      {"  15   |  ", std::nullopt, "15 |"},
      {std::nullopt, std::nullopt, "14 |"},  // neither: the prefix in force
      {std::nullopt, "17 |", "17 |"},
      {"16\t|", "17 |", "16 |"},
  };
  for (const Case& c : cases) {
    // Puts the default back before each case; the second one expects "14 |" and would otherwise
    // get the prefix of the case before.
    SetUp();
    EXPECT_EQ(set_prefix(c.value, c.fallback), c.expected);
    EXPECT_EQ(prefix(), c.expected);
  }
}

TEST_F(Naming, AnEmptyPrefixIsRefusedEvenWithADefault) {
  // Set to something that is neither the default nor the fallback, so the check after the refusal
  // can tell an untouched prefix from one that was replaced.
  set_prefix(std::string{"16 |"});
  for (const std::optional<std::string>& fallback :
       {std::optional<std::string>{"15 |"}, std::optional<std::string>{}}) {
    try {
      set_prefix(std::string{"   "}, fallback);
      FAIL() << "accepted a blank prefix";
    } catch (const std::invalid_argument& refusal) {
      EXPECT_EQ(std::string{refusal.what()},
                "The layer prefix cannot be empty: it is how a rerun finds its own views and "
                "layouts to delete, and an empty one matches every item in the project. Use "
                "something short and unmistakably this tool's, such as '14 |'.");
    }
    EXPECT_EQ(prefix(), "16 |");
  }
}

TEST_F(Naming, AnEmptyContextPrefixIsRefused) {
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the end of the message and then throws again, because
          // EXPECT_THROW has to see the exception to check its type.
          set_context_prefix(std::string{""});
        } catch (const std::invalid_argument& refusal) {
          EXPECT_THAT(refusal.what(), ::testing::EndsWith("such as '03 |'."));
          throw;
        }
      },
      std::invalid_argument);
  EXPECT_EQ(context_prefix(), "03 |");
  EXPECT_EQ(set_context_prefix(std::nullopt), "03 |");
  EXPECT_EQ(set_context_prefix(std::string{" 05   | "}), "05 |");
  EXPECT_EQ(terrain_layer(), "05 | Site Context.Terrain");
}

TEST_F(Naming, NamesCarryThePrefixAndTheDay) {
  struct Case {
    std::string prefix_in_force;
    std::string day_tag;
    // A plain function pointer, so the lambdas below can capture nothing. It is called only after
    // the case's prefix and day are set.
    std::string (*form)();
    std::string expected;
  };
  // The day goes after the group's word and before the dot, as in "14 | Solar Analysis 21
  // Dec.Results". A name that already holds the day does not get it twice, and the site context
  // layers follow neither the prefix nor the day.
  const Case cases[] = {
      {"14 |", "", [] { return group(); }, "14 | Solar Analysis"},
      {"14 |", "21 Dec", [] { return group(); }, "14 | Solar Analysis 21 Dec"},
      {"14 |", "", [] { return layer("Results"); }, "14 | Solar Analysis.Results"},
      {"14 |", "21 Dec", [] { return layer("Results"); }, "14 | Solar Analysis 21 Dec.Results"},
      {"15 |", "", [] { return group(SHADOW_WORD); }, "15 | Shadow Diagram"},
      {"16 |", "", [] { return named("Sun Views"); }, "16 | Sun Views"},
      {"16 |", "21 Dec", [] { return named("Sun Views"); }, "16 | Sun Views 21 Dec"},
      {"16 |", "21 Dec", [] { return named("Sun 21 Dec 9AM"); }, "16 | Sun 21 Dec 9AM"},
      {"17 |", "", [] { return layer("Land Use", "Context Analysis"); }, "17 | Context Analysis.Land Use"},
      {"14 |", "21 Dec", [] { return terrain_layer(); }, "03 | Site Context.Terrain"},
      {"14 |", "21 Dec", [] { return buildings_layer(); }, "03 | Site Context.Buildings"},
      {"14 |", "", [] { return roads_layer(); }, "03 | Site Context.Roads"},
      {"14 |", "", [] { return future_layer(); }, "03 | Site Context.Future buildings"},
  };
  for (const Case& c : cases) {
    set_prefix(c.prefix_in_force);
    set_day(c.day_tag);
    EXPECT_EQ(c.form(), c.expected);
  }
  EXPECT_EQ(context_layer(), buildings_layer());
}

// No value keeps the day and an empty one clears it, where an empty prefix would be refused.
TEST_F(Naming, SetDayKeepsClearsAndCollapses) {
  EXPECT_EQ(set_day(std::string{" 21   Dec "}), "21 Dec");
  EXPECT_EQ(set_day(std::nullopt), "21 Dec");
  EXPECT_EQ(set_day(std::string{}), "");
  EXPECT_EQ(day(), "");
}

}  // namespace
}  // namespace quembra::cli
