// The pure side of shadow plans and sun-eye views: names and sun records from
// instants, the sun seen from the project's frame, equal cells on a sheet and
// how a set is dealt onto sheets.
#include <gtest/gtest.h>

#include <cmath>

#include "studies/drawing/cell_sheets.hpp"
#include "archicad/connection.hpp"
#include "cli/naming.hpp"
#include "studies/shadows/shadow_plans.hpp"
#include "studies/sun_views/sun_eye_views.hpp"
#include "studies/sun_views/view_settings.hpp"
#include "keyed_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::Json;

// Follows shadow plans and sun-eye views from an instant on Sydney's clock to their names, sun
// records and bearings, then to the sheets they are dealt onto and the cells they fill there. Most
// of it is plain calculation; only the placing of drawings talks to a connection, whose transport
// is given its answers beforehand and keeps what was asked. Names read a prefix and a day tag
// shared by the whole process, so the fixture sets both before each test that depends on them.
core::Instant sydney(int year, unsigned month, unsigned day, int hour) {
  return core::Instant::from_local(
      std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}},
      core::ClockTime(hour, 0), core::resolve_timezone("Australia/Sydney"));
}

// Serves as the fixture of two suites under two aliases. The day tag is cleared before each test
// and the default prefix put back after it, so names do not depend on which test ran before.
class Prefixed : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::set_prefix("15 |");
    cli::set_day(std::string());
  }
  void TearDown() override { cli::set_prefix(std::string(cli::DEFAULT_PREFIX)); }
};

using ShadowPlanNames = Prefixed;

TEST_F(ShadowPlanNames, NamesReferencesAndTheSunRecordFollowTheInstant) {
  const studies::ShadowPlan june(sydney(2024, 6, 21, 9), "9AM", 20.0);
  // The caption uses the label as it was handed in, while the stamp and the reference are built
  // from the instant's own clock.
  EXPECT_EQ(june.caption(), "JUNE 21 -9AM");
  EXPECT_EQ(june.day(), "JUNE 21");
  EXPECT_EQ(june.stamp(), "21 Jun 09:00");
  EXPECT_EQ(june.reference(), "SP0621-0900");
  EXPECT_EQ(june.name(), "15 | Shadow Plan 21 Jun 09:00");
  EXPECT_EQ(june.name("Existing"), "15 | Shadow Plan Existing 21 Jun 09:00");
  EXPECT_EQ(june.sun_for_archicad(), (Json{{"year", 2024},
                                           {"month", 6},
                                           {"day", 21},
                                           {"hour", 9},
                                           {"minute", 0},
                                           {"second", 0},
                                           {"summerTime", false}}));
  // Sydney's December is on daylight saving time, and the record has to say so beside the hour.
  EXPECT_TRUE(studies::ShadowPlan(sydney(2024, 12, 21, 9), "9AM", 40.0).sun_for_archicad()["summerTime"]);
  const studies::ShadowPlan september(sydney(2024, 9, 5, 9), "9AM", 30.0);
  // The stamp drops the leading zero of the day, but the reference below keeps month and day at
  // two digits each.
  EXPECT_EQ(september.stamp(), "5 Sep 09:00");
  EXPECT_EQ(september.reference(), "SP0905-0900");
  EXPECT_EQ(studies::plan_folder("Existing"), "15 | Shadow Plans Existing");
  EXPECT_EQ(studies::plan_sheet_stem("Existing"), "15 | Shadow Plans Existing - ");
}

TEST_F(ShadowPlanNames, APlanWithTheSunDownGoesToTheSecondList) {
  const std::vector<core::Instant> moments = {sydney(2024, 6, 21, 6), sydney(2024, 6, 21, 9)};
  // At 6AM in Sydney's midwinter the sun has not risen yet, so the first moment goes to the second
  // list together with its label.
  const auto [up, down] = studies::shadow_plans(-33.87, 151.21, moments, {"6AM", "9AM"});
  ASSERT_EQ(up.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(up[0].label(), "9AM");
  EXPECT_GT(up[0].altitude_deg(), 0.0);
  EXPECT_EQ(down[0].caption(), "JUNE 21 -6AM");
  // Labels are matched to moments by position, so one label for two moments is refused rather than
  // leaving a plan unnamed.
  EXPECT_THROW(studies::shadow_plans(-33.87, 151.21, moments, {"6AM"}), std::invalid_argument);
}

// Makes a plan for every hour from 9 on the 21st of each month, grouped by day in the order of the
// months. No view is really created: the ids count upwards, and the altitude is the same for all.
std::vector<studies::MadePlan> made_days(const std::vector<unsigned>& months, int hours) {
  std::vector<studies::MadePlan> made;
  for (const unsigned month : months)
    for (int h = 9; h < 9 + hours; ++h) {
      const studies::ShadowPlan plan(sydney(2024, month, 21, h),
                                     h < 12 ? std::to_string(h) + "AM" : std::to_string(h == 12 ? 12 : h - 12) + "PM",
                                     10.0);
      made.push_back({plan, archicad::StoreyView(0, plan.name(), "view-" + std::to_string(made.size())), false, {}});
    }
  return made;
}

TEST_F(ShadowPlanNames, DaysAreDealtOnOneGridForTheWholeRun) {
  const auto two = studies::plan_sheet_groups(made_days({6, 9, 12}, 7), "two");
  ASSERT_EQ(two.sheets.size(), 6u);
  // Seven hours over two sheets make four and three; the grid has the four cells of the fuller
  // sheet.
  EXPECT_EQ(two.cells, 4);
  EXPECT_EQ(two.sheets[0].first, "15 | Shadow Plans - JUNE 21 (1 of 2)");
  EXPECT_EQ(two.sheets[1].first, "15 | Shadow Plans - JUNE 21 (2 of 2)");
  EXPECT_EQ(two.sheets[0].second.front().second, "JUNE 21 -9AM");

  const auto each = studies::plan_sheet_groups(made_days({6}, 7), "each");
  ASSERT_EQ(each.sheets.size(), 7u);
  // Index 3 is the fourth hour from 9, which is noon.
  EXPECT_EQ(each.sheets[3].first, "15 | Shadow Plans - JUNE 21 12PM");
  // With a single sheet for the day the hour is left out of the name, even though that sheet holds
  // just one.
  EXPECT_EQ(studies::plan_sheet_groups(made_days({6}, 1), "each").sheets[0].first, "15 | Shadow Plans - JUNE 21");

  std::vector<studies::MadePlan> uneven = made_days({6}, 7);
  for (auto& m : made_days({12}, 3)) uneven.push_back(m);
  const auto one = studies::plan_sheet_groups(uneven, "one");
  ASSERT_EQ(one.sheets.size(), 2u);
  // The longest day sets the grid, so December's three plans get cells for seven and are drawn at
  // the same size as June's.
  EXPECT_EQ(one.cells, 7);
  EXPECT_EQ(one.sheets[1].first, "15 | Shadow Plans - DECEMBER 21");
}

TEST_F(ShadowPlanNames, TheViewIsPinnedWholeAndUnrotatedWithOnlyWhatIsSet) {
  studies::ShadowPlanSettings settings;
  // Settings that hold no value are left out of the record altogether, not sent as null.
  EXPECT_EQ(settings.for_view(), (Json{{"layerCombination", "04 | Shadow Diagrams"},
                                       {"drawingScale", 1000},
                                       {"rotation", 0},
                                       {"structureDisplay", "EntireStructure"}}));
  settings.renovation_filter_guid = "F1";
  settings.pen_set = "Colour";
  settings.scale = 750.6;
  const Json pinned = settings.for_view();
  EXPECT_EQ(pinned["renovationFilterGuid"], "F1");
  EXPECT_EQ(pinned["penSetName"], "Colour");
  // The scale is cut to a whole number, not rounded: 750.6 gives 750 and not 751.
  EXPECT_EQ(pinned["drawingScale"], 750);
  EXPECT_FALSE(pinned.contains("d3styleName"));
}

using SunEyeViews = Prefixed;

TEST_F(SunEyeViews, BearingsTurnIntoTheProjectFrameAndDarkHoursAreDropped) {
  std::vector<core::Instant> instants;
  for (int h : {5, 9, 12, 15}) instants.push_back(sydney(2024, 6, 21, h));
  // At 5AM the sun is down, so four instants give three eyes and index 1 is noon.
  const auto eyes = studies::sun_eyes(instants, -33.87, 151.21, 328.4);
  ASSERT_EQ(eyes.size(), 3u);
  EXPECT_EQ(eyes[0].label(), "21 Jun 09:00");
  EXPECT_EQ(eyes[0].stamp(), "0900");
  for (const auto& eye : eyes) {
    // A project bearing is the true bearing minus that of project +Y. Adding 360 first matters
    // because fmod keeps the sign: a true bearing of 0 would otherwise give -328.4 instead of
    // 31.6.
    EXPECT_NEAR(std::fmod(eye.true_bearing_deg() - 328.4 + 360.0, 360.0), eye.project_bearing_deg(), 1e-9);
    EXPECT_GE(eye.project_bearing_deg(), 0.0);
    EXPECT_LT(eye.project_bearing_deg(), 360.0);
  }
  // Noon in Sydney's winter: the sun stands north, so project +Y at 328.4 sees it at about 31.6.
  EXPECT_NEAR(eyes[1].project_bearing_deg(), std::fmod(eyes[1].true_bearing_deg() + 31.6, 360.0), 1e-9);
}

TEST_F(SunEyeViews, OnlyTheFoldersCombinationAndStemCarryTheDayTag) {
  cli::set_prefix("16 |");
  cli::set_day(std::string("21 Dec"));
  // The two bearings fit a project +Y at 328.4, since 80 - 328.4 + 360 is 111.6.
  const studies::SunEye eye(sydney(2024, 12, 21, 9), 80.0, 111.6, 30.0);
  // The date in a view's name comes from the eye itself, so the tag is not added a second time.
  EXPECT_EQ(studies::sun_view_name(eye), "16 | Sun View 21 Dec 09:00");
  EXPECT_EQ(studies::sun_view_document_view_name(eye), "16 | Sun View Document 21 Dec 09:00");
  EXPECT_EQ(studies::sun_view_folder(), "16 | Sun Views 21 Dec");
  EXPECT_EQ(studies::sun_view_set_name(), "16 | Sun Views 21 Dec");
  // TearDown puts back only the prefix, so the tag is taken away here.
  cli::set_day(std::string());
}

TEST_F(SunEyeViews, SheetsAreNamedByTheirTimesAndOnlyTheirOwnAreStale) {
  cli::set_prefix("16 |");
  std::vector<studies::MadeEye> made;
  for (int h = 9; h <= 15; ++h) {
    const studies::SunEye eye(sydney(2024, 6, 21, h), 0, 0, 10);
    made.push_back(
        {eye, archicad::StoreyView(0, studies::sun_view_document_view_name(eye), "v" + std::to_string(h)), false});
  }
  const auto two = studies::sheet_groups(made, "two");
  ASSERT_EQ(two.sheets.size(), 2u);
  // A sheet is named by its first and last times: seven hours split into 9 to 12 and 13 to 15.
  EXPECT_EQ(two.sheets[0].first, "16 | Sun Views 09:00-12:00");
  EXPECT_EQ(two.sheets[1].first, "16 | Sun Views 13:00-15:00");
  EXPECT_EQ(two.cells, 4);
  EXPECT_EQ(studies::sheet_groups(made, "one").sheets[0].first, "16 | Sun Views");

  const struct {
    const char* name;
    bool ours;
  } cases[] = {{"16 | Sun Views", true},         {"16 | Sun Views 09:00-12:00", true},
               {"16 | Sun Views 15:00", true},   {"16 | Sun Views 21 Dec 09:00", false},
               {"16 | Sun Views 21 Dec", false}, {"16 | Sun Views Office", false}};
  // A name is ours when nothing or only times follow the stem. Another day's tag or any other word
  // marks a sheet that a rerun must leave alone.
  for (const auto& c : cases) EXPECT_EQ(studies::is_sun_view_sheet(c.name, "16 | Sun Views"), c.ours) << c.name;
}

TEST(SheetCells, FewestEmptyCellsThenSquarestThenFewestColumns) {
  const archicad::LayoutSheet page(841, 594, 10, 10, 10, 30);
  const auto four = studies::sheet_cells_for(page, 4);
  // Four cells could also stand in one row or one column without a gap; two by two is chosen
  // because it is the squarest.
  ASSERT_EQ(four.size(), 4u);
  // Cells are in metres from the page's lower left corner and read row by row from the top. The
  // top limit is 594 less the margin of 10 and an inset of 20, so 564 mm.
  EXPECT_DOUBLE_EQ(four[0].y_max, 0.564);
  EXPECT_DOUBLE_EQ(four[2].y_min, 0.050);
  EXPECT_DOUBLE_EQ(four[0].x_min, 0.030);
  // The usable width is 841 less two margins of 10 and a strip of 100 for the title block, which
  // leaves 721.
  EXPECT_DOUBLE_EQ(four[1].x_max, (10 + 721 - 20) / 1000.0);
  EXPECT_DOUBLE_EQ(four[0].y_min, four[1].y_min);
  EXPECT_LT(four[2].y_max, four[0].y_min);

  const auto five = studies::sheet_cells_for(page, 5);
  // One row of five leaves no cell empty, whereas two rows of three would leave one, and that
  // counts before squareness.
  for (const auto& c : five) EXPECT_DOUBLE_EQ(c.y_max, five[0].y_max);  // one row
  EXPECT_TRUE(studies::sheet_cells_for(page, 0).empty());
  // A title block wider than the page leaves 1 mm, never less.
  const auto squeezed = studies::sheet_cells_for(page, 1, 2000, 0);
  EXPECT_NEAR(squeezed[0].x_max - squeezed[0].x_min, 0.001, 1e-12);
  // A single cell's position is its middle: 370.5 mm across and 307 mm up.
  EXPECT_EQ(studies::sheet_positions_for(page, 1, 100)[0],
            archicad::PaperPoint((10 + 721 / 2.0) / 1000.0, (30 + 554 / 2.0) / 1000.0));
}

TEST(ArrangeDrawings, NothingToPlaceSendsNothingAndTheAnswerIsChecked) {
  auto transport = std::make_shared<KeyedTransport>();
  archicad::ArchicadConnection connection(transport);
  // With no drawings the method returns before it reaches the transport, which has no answer
  // prepared at this point.
  EXPECT_EQ(studies::arrange_drawings(connection, "L1", {}), 0);
  EXPECT_TRUE(transport->asked.empty());

  transport->answer("ArrangeDrawings", {{"success", true}, {"arranged", 1}, {"failures", Json::array()}});
  EXPECT_EQ(studies::arrange_drawings(connection, "L1", {{"D1", {0.1, 0.2, 0.3, 0.6}}}), 1);
  const Json& sent = transport->asked.back().second;
  EXPECT_EQ(sent["anchor"], "origin");
  EXPECT_EQ(sent["frameRelativeToOrigin"], false);
  EXPECT_EQ(sent["autoUpdate"], true);
  // The cell is given as x_min, y_min, x_max, y_max and the drawing is anchored at its middle:
  // (0.1 + 0.3) / 2 is 0.2 and (0.2 + 0.6) / 2 is 0.4.
  EXPECT_DOUBLE_EQ(sent["drawings"][0]["x"].get<double>(), 0.2);
  EXPECT_DOUBLE_EQ(sent["drawings"][0]["y"].get<double>(), 0.4);
  EXPECT_EQ(sent["drawings"][0]["frame"]["yMax"], 0.6);

  // The answer as a whole says success, yet one drawing in its failures list is enough to throw.
  transport->answer("ArrangeDrawings",
                    {{"success", true}, {"failures", Json::array({{{"guid", "D1"}, {"error", "x"}}})}});
  EXPECT_THROW(studies::arrange_drawings(connection, "L1", {{"D1", {0, 0, 1, 1}}}), archicad::ArchicadError);
  transport->answer("ArrangeDrawings", {{"success", false}});
  EXPECT_THROW(studies::arrange_drawings(connection, "L1", {{"D1", {0, 0, 1, 1}}}), archicad::ArchicadError);
}

TEST(RenovationFilters, TheMostCarriedWinsAndTheFirstMetBreaksATie) {
  // A view may carry its filter as a bare GUID or wrapped in an object. B and A are both carried
  // twice here, and B is met first.
  const std::vector<Json> views = {{{"renovationFilterGuid", "B"}}, {{"renovationFilterGuid", {{"guid", "A"}}}},
                                   {{"renovationFilterGuid", "A"}}, {{"renovationFilterGuid", "B"}},
                                   {{"layerCombination", "x"}},     {{"renovationFilterGuid", ""}}};
  EXPECT_EQ(studies::most_carried_filter(views), "B");
  EXPECT_EQ(studies::most_carried_filter({}), std::nullopt);
}

}  // namespace
}  // namespace quembra::testing
