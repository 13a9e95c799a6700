// Which of the prefix's layouts a rerun of archicad-run replaces, on the
// ruleset's own day and on another.
#include <gtest/gtest.h>

#include "cli/naming.hpp"
#include "studies/commands/archicad_run_steps.hpp"

namespace quembra::cli {
namespace {

// The day and the prefix are set process-wide, so the destructor puts both back even after a
// failed check, and later tests see the defaults.
class RunLayouts : public ::testing::Test {
 protected:
  ~RunLayouts() override {
    cli::set_day(std::string());
    cli::set_prefix(std::string(cli::DEFAULT_PREFIX));
  }
};

// A layout goes only if its base name is one of the command's own and its day tag matches the day
// set. "14 | Zone Plan 21 Dec" stays on 21 Dec because the day alone is not enough.
TEST_F(RunLayouts, OnlyThisCommandsSheetsOfThisDayGo) {
  cli::set_prefix(std::string("14 |"));
  const struct {
    const char* day;
    const char* name;
    bool goes;
  } cases[] = {
      {"", "14 | Solar Analysis", true},
      {"", "14 | Orvant Summary", true},
      {"", "14 | Orvant Summary 21 Dec", false},
      {"", "14 | Solar Analysis 5 Mar", false},
      {"", "14 | Massing Facade", false},
      {"", "14 | My Sheet", true},  // the --sheet-name given
      {"21 Dec", "14 | Solar Analysis 21 Dec", true},
      {"21 Dec", "14 | Orvant Summary 21 Dec", true},
      {"21 Dec", "14 | Orvant Summary", false},
      {"21 Dec", "14 | Solar Analysis 21 Jun", false},
      {"21 Dec", "14 | Zone Plan 21 Dec", false},
  };
  for (const auto& c : cases) {
    // is_run_layout takes no day argument, so it has to be set before the call; an empty one
    // stands for the ruleset's own day, whose sheets carry no tag.
    cli::set_day(std::string(c.day));
    EXPECT_EQ(studies::is_run_layout(c.name, "14 | My Sheet"), c.goes) << c.day << " / " << c.name;
  }
}

// The tag may be the whole name, but the day needs one or two digits within range and the month
// its three-letter form.
TEST(DayTags, AreADayOfTheMonthAndAShortMonth) {
  const struct {
    const char* name;
    bool tagged;
  } cases[] = {{"x 21 Dec", true},       {"x 5 Mar", true}, {"21 Dec", true},     {"x 32 Dec", false},
               {"x 21 December", false}, {"x Dec", false},  {"x 021 Dec", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(studies::ends_in_day_tag(c.name), c.tagged) << c.name;
}

}  // namespace
}  // namespace quembra::cli

#include "studies/commands/series_step.hpp"

namespace quembra::cli {
namespace {

TEST(EveryNth, TakesTheFirstAndEveryStepAfter) {
  // Indices 0, 3, ... 36 make 36 / 3 + 1 = 13, and the last of the 37 is among them.
  EXPECT_EQ(studies::every_nth(37, 3).size(), 13u);
  EXPECT_EQ(studies::every_nth(37, 3).back(), 36u);
  // A step of 0 keeps every index instead of dividing by zero or looping.
  EXPECT_EQ(studies::every_nth(37, 0).size(), 37u);
  EXPECT_EQ(studies::every_nth(0, 3).size(), 0u);
}

TEST(SeriesCaption, IsTheLocalDayAndClock) {
  const core::Instant at = core::Instant::from_local(
      std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}},
      core::ClockTime(9, 30), core::resolve_timezone("Australia/Sydney"));
  // Sydney is ten hours ahead of UTC in June, so a caption in UTC would read 31 May 23:30.
  EXPECT_EQ(studies::series_caption(at), "01 Jun 09:30");
}

}  // namespace
}  // namespace quembra::cli
