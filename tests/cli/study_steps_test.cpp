// The steps run shares with the study commands: day-tagged names, the window check
// and the rules of a run on another day or window.
#include "cli/study_steps.hpp"

#include <gtest/gtest.h>

#include "archicad/naming.hpp"
#include "cli/frame.hpp"

namespace quembra::cli {
namespace {

TEST(DayTagged, TheStemCarriesTheDayOnce) {
  archicad::set_day(std::string{});
  EXPECT_EQ(day_tagged("out/results.csv"), "out/results.csv");
  archicad::set_day(std::string{"21 Dec"});
  const std::pair<const char*, const char*> cases[] = {
      {"out/results.csv", "out/results 21 Dec.csv"},
      {"out/results 21 Dec.csv", "out/results 21 Dec.csv"},
      {"results.tar.gz", "results.tar 21 Dec.gz"},
      {"plain", "plain 21 Dec"},
  };
  for (const auto& [given, wanted] : cases) EXPECT_EQ(day_tagged(given), wanted) << given;
  archicad::set_day(std::string{});
}

TEST(RulesetFor, OwnDayChangesNothingAndAnotherDayTagsTheRun) {
  const rules::Ruleset own = ruleset_for("nsw_adg", "winter");
  EXPECT_EQ(own.assessment().date(), "06-21");
  EXPECT_EQ(archicad::day(), "");
  const rules::Ruleset summer = ruleset_for("nsw_adg", "12-21");
  EXPECT_EQ(summer.assessment().date(), "12-21");
  EXPECT_EQ(archicad::day(), "21 Dec");
  // The next run starts from no tag.
  ruleset_for("nsw_adg");
  EXPECT_EQ(archicad::day(), "");
}

TEST(RulesetFor, AWindowOfNoLengthOrNoClockTimeIsAUsageErrorOnWindowStart) {
  const std::pair<const char*, const char*> cases[] = {
      {"15:00", "the window 15:00 to 15:00 is 0 minutes long. Every area would report no sun at all."},
      {"noon", nullptr},
  };
  for (const auto& [start, message] : cases) {
    try {
      ruleset_for("nsw_adg", "", start);
      ADD_FAILURE() << start;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), "--window-start");
      if (message != nullptr) {
        EXPECT_STREQ(error.what(), message);
      }
    }
  }
  const rules::Ruleset narrowed = ruleset_for("nsw_adg", "", "", "12:00");
  EXPECT_EQ(narrowed.assessment().window_start(), "09:00");
  EXPECT_EQ(narrowed.assessment().window_end(), "12:00");
}

TEST(SceneConfigFromOptions, EmptyListsTakeTheDefaults) {
  const ingest::SceneConfig plain = scene_config({.timezone = "UTC"});
  EXPECT_EQ(plain.living_room_space_names, (std::vector<std::string>{"Living Room"}));
  EXPECT_EQ(plain.balcony_name_prefixes, (std::vector<std::string>{"Balcony"}));
  EXPECT_FALSE(plain.context_radius_m.has_value());
  const ingest::SceneConfig given =
      scene_config({.timezone = "UTC", .living_room_names = {"Wohnen", "Lounge"}, .grid = 0.5, .patch_grid = 0.25});
  EXPECT_EQ(given.living_room_space_names, (std::vector<std::string>{"Wohnen", "Lounge"}));
  EXPECT_EQ(given.grid_spacing_m, 0.5);
  EXPECT_EQ(given.floor_patch_spacing_m, 0.25);
}

}  // namespace
}  // namespace quembra::cli
