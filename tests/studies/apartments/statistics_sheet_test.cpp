// The statistics sheet's lines and where they stand on the paper.
#include <gtest/gtest.h>

#include <algorithm>

#include "studies/apartments/statistics_sheet.hpp"

namespace quembra::studies {
namespace {

using namespace std::chrono;

// The living minutes also set the flags beside them: 120 or more meets the minimum, exactly 0 is
// dark. The 120 has to match the minimum that building() puts in its assessment.
rules::ApartmentResult apartment(double living, std::optional<double> open_space, bool counted = true) {
  return {"id", "A", living, open_space, living, living >= 120, living == 0, counted};
}

// The meeting and dark counts are taken as given and not derived from the apartments, so a caller
// has to keep them in step with the list.
rules::BuildingAssessment building(std::vector<rules::ApartmentResult> apartments, std::int64_t meeting,
                                   std::int64_t dark) {
  // Counted before the list is moved into the result, since it could not be read afterwards.
  const auto counted = static_cast<std::int64_t>(
      std::count_if(apartments.begin(), apartments.end(), [](const auto& a) { return a.counted(); }));
  // With no counted apartment both shares are 0.0 and nothing is divided by zero.
  return {"nsw_adg",
          "1.0",
          "sydney_metro",
          "Sydney Metropolitan Area",
          120.0,
          rules::Continuity::CUMULATIVE,
          std::move(apartments),
          counted,
          meeting,
          dark,
          counted ? double(meeting) / double(counted) : 0.0,
          counted ? double(dark) / double(counted) : 0.0,
          0.7,
          0.15};
}

// The median is a value of the list, never an average: 10, 20, 30, 40 reads 30, not 25. Input
// order does not matter, and 95.4 is shown as 95.
TEST(MinutesRange, ReadsLowestHighestAndTheUpperMiddle) {
  const struct {
    std::vector<double> minutes;
    const char* reads;
  } cases[] = {
      {{}, "none"},
      {{40, 10, 30, 20}, "10 - 40 min   (median 30)"},
      {{95.4}, "95 - 95 min   (median 95)"},
      {{0, 360, 120}, "0 - 360 min   (median 120)"},
  };
  for (const auto& c : cases) EXPECT_EQ(minutes_range(c.minutes), c.reads);
}

TEST(StatisticsRows, SetTheSettingsBesideTheResultsInTheirOrder) {
  // The fourth apartment is not counted, so the shares are 2 of 3 and 1 of 3. Its 50 and 10
  // minutes stay out of the ranges too; otherwise open space would start at 10.
  const auto rows = statistics_rows(
      building({apartment(143, std::nullopt), apartment(0, 20.0), apartment(300, 360.0), apartment(50, 10.0, false)}, 2,
               1),
      year_month_day{year{2024}, June, day{21}});
  // An empty pair is a gap between groups. The result fails on both tests: 66.7% is under 70%, and
  // 33.3% is over 15%.
  const std::vector<StatisticsLine> expected = {
      {"Assessed on", "21 June 2024"},
      {"Ruleset", "nsw_adg@1.0"},
      {"Area", "Sydney Metropolitan Area"},
      {"Minimum per apartment", "120 min"},
      {"Target share", "70% of apartments"},
      {"No-sunlight cap", "15% of apartments"},
      {"", ""},
      {"Apartments assessed", "3"},
      {"Meeting the minimum", "2  (66.7%)"},
      {"Receiving no sunlight", "1  (33.3%)"},
      {"", ""},
      {"Living room, range", "0 - 300 min   (median 143)"},
      {"Private open space, range", "20 - 360 min   (median 360)"},
      {"Apartments without open space", "1"},
      {"", ""},
      {"Result", "DOES NOT COMPLY"},
      {"", ""},
      {"PROTOTYPE -- NOT VALIDATED FOR SUBMISSION", ""},
      {"Quembra 0.0.1", ""},
  };
  EXPECT_EQ(rows, expected);
}

TEST(StatisticsRows, ABuildingWithoutOpenSpaceReadsNoneAndCountsEveryApartment) {
  const auto rows = statistics_rows(building({apartment(200, std::nullopt), apartment(150, std::nullopt)}, 2, 0),
                                    year_month_day{year{2030}, December, day{5}});
  // Rows are read by index, gaps included, so a row added or moved in the sheet shifts these
  // numbers. The day is padded to two digits.
  EXPECT_EQ(rows[0].second, "05 December 2030");
  EXPECT_EQ(rows[12].second, "none");
  EXPECT_EQ(rows[13].second, "2");
  EXPECT_EQ(rows[15].second, "COMPLIES");
}

TEST(StatisticsTexts, StandAtTheirPlacesAndAGapKeepsItsStep) {
  const archicad::Json texts = statistics_texts("Title", {{"Ruleset", "x@1"}, {"", ""}, {"Result", "COMPLIES"}});
  ASSERT_EQ(texts.size(), 3u);
  // The step is 0.011: the title stands at 0.262, the first line two steps down at 0.24, the gap
  // uses up 0.229 without making a text, and Result lands on 0.218.
  EXPECT_NEAR(texts[0]["coordinate"]["y"].get<double>(), 0.262, 1e-12);
  EXPECT_NEAR(texts[0]["height"].get<double>(), 0.0039, 1e-12);
  EXPECT_NEAR(texts[1]["coordinate"]["x"].get<double>(), 0.03, 1e-12);
  EXPECT_NEAR(texts[1]["coordinate"]["y"].get<double>(), 0.24, 1e-12);
  EXPECT_NEAR(texts[1]["height"].get<double>(), 0.0026, 1e-12);
  EXPECT_EQ(texts[1]["text"], "Ruleset                           x@1");
  EXPECT_NEAR(texts[2]["coordinate"]["y"].get<double>(), 0.218, 1e-12);
  EXPECT_EQ(texts[2]["justification"], "Left");
}

TEST(StatisticsTexts, LinesThatWouldPassTheLowestContinueFromTheTopOfTheNextColumn) {
  // Room for two lines, 0.24 and 0.229: the third and fourth go right of the widest.
  const archicad::Json texts = statistics_texts(
      "Title", {{"Ruleset", "x@1"}, {"Result", "COMPLIES"}, {"", ""}, {"Status", "long value"}}, {.lowest_m = 0.225});
  ASSERT_EQ(texts.size(), 4u);
  // The widest line is a label padded to 34 characters plus the 8 of COMPLIES, at 0.6 of the text
  // height each: 42 * 0.6 * 0.0026 = 0.06552 m. The longer value in the second column does not
  // widen the first.
  const double widest = (34.0 + 8.0) * 0.6 * 0.0026;
  EXPECT_NEAR(texts[3]["coordinate"]["x"].get<double>(), 0.03 + widest + STATISTICS_COLUMN_GAP_M, 1e-12);
  EXPECT_NEAR(texts[3]["coordinate"]["y"].get<double>(), 0.229, 1e-12);  // the gap took the column's first step
  EXPECT_NEAR(texts[2]["coordinate"]["y"].get<double>(), 0.229, 1e-12);
  EXPECT_NEAR(texts[2]["coordinate"]["x"].get<double>(), 0.03, 1e-12);
}

}  // namespace
}  // namespace quembra::studies
