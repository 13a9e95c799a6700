/*
 * Checks how option texts become typed values: shadow dates and hours, the study day, and legend
 * rows, with the refusals that each reader throws as a UsageError. The shadow and legend readers
 * get plain strings directly, while the study-day test parses a whole run command first, so that
 * aliases and defaults take part.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/naming.hpp"
#include "cli/frame.hpp"
#include "cli/options.hpp"
#include "cli/registry.hpp"

namespace quembra::cli {
namespace {

using ::testing::ElementsAre;

TEST(ListPieces, TrimsAndSkipsEmptyPieces) {
  EXPECT_THAT(list_pieces("9, ,15"), ElementsAre("9", "15"));
  EXPECT_THAT(list_pieces(" winter ,12-21,"), ElementsAre("winter", "12-21"));
  EXPECT_TRUE(list_pieces(" , ").empty());
}

TEST(ShadowInstants, DayByDayThenHourByHour) {
  // The blank piece in each list is dropped before pairing, so two days and two hours give four
  // instants. The day is the outer loop: index 1 is still 06-21, at hour 15.
  const std::vector<ClockInstant> instants = read_shadow_instants("winter, ,12-21", "9, ,15");
  std::vector<std::string> seen;
  for (const ClockInstant& instant : instants) seen.push_back(instant.day + " " + instant.label);
  EXPECT_THAT(seen, ElementsAre("06-21 9AM", "06-21 3PM", "12-21 9AM", "12-21 3PM"));
  EXPECT_EQ(instants[1].hour, 15);
  // With nothing left on either side there is nothing to pair, and that is an empty result, not a
  // refusal.
  EXPECT_TRUE(read_shadow_instants("winter", " , ").empty());
  EXPECT_TRUE(read_shadow_instants("", "9").empty());
}

TEST(ShadowInstants, LabelsOnATwelveHourClock) {
  // Midnight reads 0AM and not 12AM, while noon keeps its 12. Past noon twelve is taken off, so 15
  // gives 3PM.
  const std::pair<int, const char*> cases[] = {{0, "0AM"},  {9, "9AM"},  {11, "11AM"}, {12, "12PM"},
                                               {13, "1PM"}, {15, "3PM"}, {23, "11PM"}};
  for (const auto& [hour, label] : cases) EXPECT_EQ(hour_label(hour), label) << hour;
}

TEST(ShadowInstants, RefusePiecesNamingThem) {
  struct Case {
    const char* dates;
    const char* hours;
    const char* option;
    const char* message;
  };
  // The first two rows put a good piece before the bad one, so the message has to quote the piece
  // and not the whole list. 24 is refused although it is a whole number, since the day's last hour
  // is 23.
  const Case cases[] = {
      {"winter,21 June", "9", "--shadow-date",
       "--shadow-date takes winter, equinox, summer or MM-DD, comma separated. '21 June' is none of those."},
      {"winter", "9,9.5", "--shadow-hour", "--shadow-hour takes whole hours, comma separated. '9.5' is not one."},
      {"winter", "noon", "--shadow-hour", "--shadow-hour takes whole hours, comma separated. 'noon' is not one."},
      {"winter", "24", "--shadow-hour", "--shadow-hour takes whole hours, comma separated. '24' is not one."},
  };
  for (const Case& c : cases) {
    try {
      read_shadow_instants(c.dates, c.hours);
      ADD_FAILURE() << "accepted " << c.dates << " / " << c.hours;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), c.option);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(StudyDay, ReadsDateAndDayAliasesAndRefusesOnDate) {
  // Supplies the model and the time zone that run requires, so that each case lists only its day.
  const auto day_of = [](std::vector<std::string> words) {
    words.insert(words.begin(), {"m.ifc", "-z", "UTC"});
    return read_study_day(parse_command(find_command("run")->spec, words));
  };
  EXPECT_EQ(day_of({}), std::nullopt);
  // An empty text reads as no day here, though the run command as a process still refuses it.
  EXPECT_EQ(day_of({"--date", ""}), std::nullopt);
  EXPECT_EQ(day_of({"--day", "equinox"}), "09-21");
  EXPECT_EQ(day_of({"--date", "6-1"}), "06-01");
  try {
    day_of({"--date", "13-01"});
    FAIL() << "accepted 13-01";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.option(), "--date");
    EXPECT_THAT(error.what(), ::testing::HasSubstr("'13-01'"));
  }
}

TEST(LegendRows, SourcesFirstThenScenariosEachInOrder) {
  // Text before "=" is the key and text after it a comma-separated list, trimmed and without
  // blanks, so the trailing comma adds no third selector.
  const std::vector<LegendRow> rows = read_legend_rows({"EXISTING=Context.Buildings", "Podium"},
                                                       {"PROPOSED = Massing.Tower , Massing.Podium,", "FUTURE=F"});
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0].key, "EXISTING");
  EXPECT_THAT(rows[0].selectors, ElementsAre("Context.Buildings"));
  EXPECT_EQ(rows[1].label, "Podium");  // no "=": its own selector
  EXPECT_THAT(rows[1].selectors, ElementsAre("Podium"));
  EXPECT_EQ(rows[2].key, "PROPOSED");
  EXPECT_THAT(rows[2].selectors, ElementsAre("Massing.Tower", "Massing.Podium"));
  EXPECT_EQ(rows[2].role, "scenario");
  EXPECT_EQ(rows[0].role, "baseline");
}

TEST(LegendRows, RefusesBlankPartsAndNamesGivenTwice) {
  for (const char* value : {"=Layer", "LABEL=", "LABEL= , ", " "})
    EXPECT_THROW(read_legend_rows({value}, {}), UsageError) << value;
  try {
    // Names are compared across both lists and without regard to case. The message gives the
    // folded names sorted, b before tower, although Tower came first.
    read_legend_rows({"Tower=A", "b=B"}, {"tower=C", "B=D"});
    FAIL() << "accepted duplicate names";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(),
                 "Two shadow sources are called ['b', 'tower']. The name is the layer fragment and "
                 "the Element ID segment, so it has to be unique.");
  }
  // Folded as Unicode folds case, not only ASCII.
  try {
    read_legend_rows({"\u00c4rea=A"}, {"\u00e4rea=B"});
    FAIL() << "accepted names that differ only in the case of a letter outside ASCII";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(),
                 "Two shadow sources are called ['\u00e4rea']. The name is the layer fragment and "
                 "the Element ID segment, so it has to be unique.");
  }
}

}  // namespace
}  // namespace quembra::cli
