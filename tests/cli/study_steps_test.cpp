// The steps run shares with the study commands: day-tagged names, the window check
// and the rules of a run on another day or window.
#include "cli/study_steps.hpp"

#include <gtest/gtest.h>

#include "cli/naming.hpp"
#include "cli/frame.hpp"

namespace quembra::cli {
namespace {

// The day is run-wide state that day_tagged reads, so the test sets it before each group of names
// and clears it at the end.
TEST(DayTagged, TheStemCarriesTheDayOnce) {
  cli::set_day(std::string{});
  EXPECT_EQ(day_tagged("out/results.csv"), "out/results.csv");
  cli::set_day(std::string{"21 Dec"});
  // The tag goes before the last extension, so "results.tar.gz" is cut at ".gz". A stem that
  // already ends in the tag is left alone, and a name with no extension gets the tag at its end.
  const std::pair<const char*, const char*> cases[] = {
      {"out/results.csv", "out/results 21 Dec.csv"},
      {"out/results 21 Dec.csv", "out/results 21 Dec.csv"},
      {"results.tar.gz", "results.tar 21 Dec.gz"},
      {"plain", "plain 21 Dec"},
  };
  for (const auto& [given, wanted] : cases) EXPECT_EQ(day_tagged(given), wanted) << given;
  cli::set_day(std::string{});
}

TEST(RulesetFor, OwnDayChangesNothingAndAnotherDayTagsTheRun) {
  // A tag is put in place beforehand so that the check further down can tell whether ruleset_for
  // touched it.
  cli::set_day(std::string{"earlier run"});
  // "winter" comes out as 06-21, the ruleset's own day, so there is neither a tag nor a notice.
  const ChosenRules own = ruleset_for("nsw_adg", "winter");
  EXPECT_EQ(own.ruleset.assessment().date(), "06-21");
  EXPECT_EQ(own.day_tag, "");
  EXPECT_TRUE(own.notices.empty());
  const ChosenRules summer = ruleset_for("nsw_adg", "12-21");
  EXPECT_EQ(summer.ruleset.assessment().date(), "12-21");
  EXPECT_EQ(summer.day_tag, "21 Dec");
  ASSERT_EQ(summer.notices.size(), 1u);
  EXPECT_EQ(summer.notices[0],
            "  assessed on Summer solstice, 21 December; nsw_adg itself says Winter solstice, 21 June. These figures "
            "are not that ruleset's criterion, and every name this run makes says '21 Dec'.");
  EXPECT_EQ(cli::day(), "earlier run") << "deciding sets nothing";
  // Deciding and applying are two steps: ruleset_for returns the tag, and this call stores it for
  // the names made afterwards.
  set_day_and_print_notices(summer);
  EXPECT_EQ(cli::day(), "21 Dec");
  // The next run starts from no tag.
  set_day_and_print_notices(ruleset_for("nsw_adg"));
  EXPECT_EQ(cli::day(), "");
}

TEST(RulesetFor, AWindowOfNoLengthOrNoClockTimeIsAUsageErrorOnWindowStart) {
  // A null message means that just the option is checked and the wording is left open.
  const std::pair<const char*, const char*> cases[] = {
      {"15:00", "the window 15:00 to 15:00 is 0 minutes long. Every area would report no sun at all."},
      {"noon", nullptr},
  };
  for (const auto& [start, message] : cases) {
    try {
      // The end is not given, so the ruleset's own 15:00 stands and a start of 15:00 leaves 0
      // minutes.
      ruleset_for("nsw_adg", "", start);
      // Reached when nothing was thrown; the failure is recorded and the loop goes on to the next
      // case.
      ADD_FAILURE() << start;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), "--window-start");
      if (message != nullptr) {
        EXPECT_STREQ(error.what(), message);
      }
    }
  }
  // Empty arguments keep the ruleset's own values, so the end moves to 12:00 while the start stays
  // at 09:00.
  const ChosenRules narrowed = ruleset_for("nsw_adg", "", "", "12:00");
  EXPECT_EQ(narrowed.ruleset.assessment().window_start(), "09:00");
  EXPECT_EQ(narrowed.ruleset.assessment().window_end(), "12:00");
  ASSERT_EQ(narrowed.notices.size(), 1u);
  EXPECT_EQ(narrowed.notices[0],
            "  assessment window overridden to 09:00-12:00; nsw_adg itself says 09:00-15:00. These figures are not "
            "that ruleset's criterion.");
}

TEST(SceneConfigFromOptions, EmptyListsTakeTheDefaults) {
  const ingest::SceneConfig plain = scene_config({.timezone = "UTC"});
  EXPECT_EQ(plain.living_room_space_names, (std::vector<std::string>{"Living Room"}));
  EXPECT_EQ(plain.balcony_name_prefixes, (std::vector<std::string>{"Balcony"}));
  EXPECT_FALSE(plain.context_radius_m.has_value());
  // A given list replaces the default instead of adding to it: "Living Room" is no longer among
  // the names.
  const ingest::SceneConfig given = scene_config(
      {.timezone = "UTC", .living_room_names = {"Wohnen", "Lounge"}, .grid = 0.5, .patch_grid = 0.25});
  EXPECT_EQ(given.living_room_space_names, (std::vector<std::string>{"Wohnen", "Lounge"}));
  EXPECT_EQ(given.grid_spacing_m, 0.5);
  EXPECT_EQ(given.floor_patch_spacing_m, 0.25);
}

}  // namespace
}  // namespace quembra::cli
