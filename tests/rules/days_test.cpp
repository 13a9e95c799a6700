/*
 * Pins down how a typed day of the year is read and how a stored day is put back into words. The
 * same refused text makes parse_day throw and read_day return an empty optional, while accepted
 * text must give the same MM-DD from both. The titles and tags then start from that MM-DD form,
 * and with_day puts such a day into a loaded ruleset.
 */
#include "rules/days.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace quembra::rules {
namespace {

// The seasons are those of the southern hemisphere, so winter falls on 06-21 and spring on 09-21.
// Case, outer spaces and runs of inner spaces make no difference. Numbers are normalised to two
// digits: "6-1" gives 06-01 and "006-021" gives 06-21. No year is involved, so 02-29 is a valid
// day.
TEST(ParseDay, NamesAliasesAndMonthDays) {
  const struct {
    const char* text;
    const char* day;
  } cases[] = {
      {"Winter", "06-21"},   {" MIDWINTER ", "06-21"}, {"winter   solstice", "06-21"},
      {"June", "06-21"},     {"spring", "09-21"},      {"equinox", "09-21"},
      {"December", "12-21"}, {"midsummer", "12-21"},   {"6-21", "06-21"},
      {"6-1", "06-01"},      {"02-29", "02-29"},       {" 12 - 25 ", "12-25"},
      {"006-021", "06-21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_day(c.text), c.day) << c.text;
    EXPECT_EQ(read_day(c.text), c.day) << c.text;
  }
}

TEST(ParseDay, RefusesWithTheTypedText) {
  // Digits other than ASCII ones (here Arabic-Indic six) and signs are not numbers.
  for (const std::string text : {"13-01", "06-31", "02-30", "2024-06-21", "21 June", "00-10", "06-00", "+6-21",
                                 "\xd9\xa6-21", "6_0-1", "", "it's", "99999999999999999999-1"}) {
    EXPECT_EQ(read_day(text), std::nullopt) << text;
    try {
      parse_day(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      // The message repeats the text as typed, in single quotes unless it holds an apostrophe
      // itself, when double quotes are used.
      EXPECT_EQ(std::string(e.what()), "A day is one of winter, equinox, summer, or MM-DD. " +
                                           std::string(text == "it's" ? "\"it's\"" : "'" + text + "'") +
                                           " is neither.");
    }
  }
}

TEST(DayNames, TitlesAndTags) {
  EXPECT_EQ(day_name("09-21"), "equinox");
  EXPECT_EQ(day_name("06-22"), "06-22");
  EXPECT_EQ(day_title("12-21"), "Summer solstice, 21 December");
  EXPECT_EQ(day_title("03-05"), "5 March");
  EXPECT_EQ(day_tag("06-21"), "21 Jun");
  EXPECT_EQ(day_tag("12-21"), "21 Dec");
  EXPECT_EQ(day_tag("03-05"), "5 Mar");
  // These functions want the finished MM-DD form: "3-05" and "winter" are refused here, although
  // parse_day takes names and unpadded numbers.
  for (const char* bad : {"3-05", "13-01", "02-30", "winter"}) {
    EXPECT_THROW(day_title(bad), std::invalid_argument) << bad;
    EXPECT_THROW(day_tag(bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(ASSESSMENT_DAYS[0].name, "winter");
  EXPECT_EQ(ASSESSMENT_DAYS[2].title, "Summer solstice, 21 December");
}

TEST(WithDay, CopiesOnlyWhenTheDayDiffers) {
  const Ruleset own = load_ruleset("nsw_adg");
  const Ruleset same = with_day(own, "06-21");
  EXPECT_EQ(same.assessment().date(), "06-21");
  // Only the date may change: the window, identifier and area limits carry over, and the source
  // ruleset keeps its 06-21.
  const Ruleset summer = with_day(own, "12-21");
  EXPECT_EQ(summer.assessment().date(), "12-21");
  EXPECT_EQ(summer.assessment().window_start(), "09:00");
  EXPECT_EQ(summer.assessment().window_end(), "15:00");
  EXPECT_EQ(summer.identifier(), own.identifier());
  EXPECT_EQ(summer.area("sydney_metro").minimum_sunlight_minutes(), 120.0);
  EXPECT_EQ(own.assessment().date(), "06-21");
}

}  // namespace
}  // namespace quembra::rules
