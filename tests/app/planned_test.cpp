/*
 * Checks how settings and a project's location become an ordered list of sheets, and how the sun
 * is found for the drawings on them. The planning cases tick studies in a Settings chain, hand it
 * to planned with a project, and compare the numbers, times, kinds or storeys that come back in
 * order. Others call the helpers for clocks, days, sheet modes and sun positions directly. The two
 * project constants are read-only, so the cases share no changing state.
 */
#include "app/planned.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "core/instant.hpp"
#include "core/solar.hpp"

namespace quembra::app {
namespace {

// Latitude is negative south of the equator and longitude positive east of Greenwich. Summer here
// therefore falls in December, which the 21 Dec and daylight-saving cases rely on.
ProjectOptions located() {
  ProjectOptions::Members members;
  members.project = "Test";
  members.latitude = -33.8688;
  members.longitude = 151.2093;
  return ProjectOptions(std::move(members));
}

const ProjectOptions SYDNEY = located();
// A default project has no location. The same settings planned against it must give the same
// sheets, only without a sun.
const ProjectOptions NOWHERE;

// Whole lists are compared, so a missing, extra or reordered sheet fails a case just as a wrong
// value does.
std::vector<std::string> numbers(const std::vector<Sheet>& sheets) {
  std::vector<std::string> out;
  for (const Sheet& sheet : sheets) out.push_back(sheet.number());
  return out;
}

std::vector<std::string> times(const std::vector<Sheet>& sheets) {
  std::vector<std::string> out;
  for (const Sheet& sheet : sheets) out.push_back(sheet.time());
  return out;
}

TEST(Planned, NothingTickedPlansNothing) { EXPECT_TRUE(planned(Settings(), SYDNEY).empty()); }

// Three times over two layouts split 2 + 1, the larger half first: 09:00-12:00 names the first and
// last time on its sheet and 15:00 stands alone. The total, heat map and statistics sheets have no
// time and run on in the same SA numbering.
TEST(Planned, ApartmentsOnTwoLayoutsDealTheTimesThenTheUntimedSheets) {
  const Settings s = Settings().set("study_plans", true).set("sheets", "Two layouts, half each");
  const std::vector<Sheet> sheets = planned(s, SYDNEY);
  // ASSERT rather than EXPECT, since the fixed indexes below would read past the end of a shorter
  // list.
  ASSERT_EQ(sheets.size(), 5u);
  EXPECT_EQ(numbers(sheets), (std::vector<std::string>{"SA.01", "SA.02", "SA.03", "SA.04", "SA.05"}));
  EXPECT_EQ(times(sheets), (std::vector<std::string>{"09:00-12:00", "15:00", "", "", ""}));
  EXPECT_EQ(sheets[0].part(), 1);
  EXPECT_EQ(sheets[0].parts(), 2);
  EXPECT_EQ(sheets[0].cells(), 2);
  EXPECT_EQ(sheets[1].part(), 2);
  EXPECT_EQ(sheets[1].cells(), 2);
  // The second sheet keeps the two-cell grid of the first, so its single drawing leaves one cell
  // empty.
  EXPECT_EQ(sheets[1].empty(), 1);
  EXPECT_EQ(sheets[2].kind(), "Apartments, ADG total");
  EXPECT_EQ(sheets[2].scale(), "1:200");
  EXPECT_EQ(sheets[3].kind(), "Apartments, floor heat map");
  EXPECT_EQ(sheets[3].scale(), "1:300");
  EXPECT_EQ(sheets[4].kind(), "Apartments, statistics");  // every run writes its figures last
  EXPECT_EQ(sheets[4].scale(), "");
  for (const Sheet& sheet : sheets) {
    EXPECT_EQ(sheet.day(), "21 Jun");
    EXPECT_EQ(sheet.job(), "solar analysis: apartments");
    EXPECT_EQ(sheet.glyph(), "analysis");
    EXPECT_TRUE(sheet.paper());
  }
  // A sheet with times has a sun, while the ADG total, which has no time, goes without one even in
  // a located project.
  ASSERT_TRUE(sheets[0].azimuth().has_value());
  EXPECT_FALSE(sheets[2].azimuth().has_value());
}

TEST(Planned, ShadowDiagramDealsItsHoursByTheSheetsRow) {
  struct Case {
    const char* sheets;
    std::vector<std::string> times;
    int cells;
  };
  // Seven hourly drawings run from 09:00 to 15:00. Two layouts deal them 4 + 3 on a four-cell
  // grid, one layout holds all seven, and a layout per drawing makes seven sheets of one cell. The
  // bare word split deals as two layouts do.
  const Case cases[] = {
      {"Two layouts, half each", {"09:00-12:00", "13:00-15:00"}, 4},
      {"", {"09:00-12:00", "13:00-15:00"}, 4},  // the command's own default
      {"One layout, all drawings", {"09:00-15:00"}, 7},
      {"A layout per drawing", {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}, 1},
      {"split", {"09:00-12:00", "13:00-15:00"}, 4},
  };
  for (const Case& c : cases) {
    const std::vector<Sheet> sheets = planned(Settings().set("study_shadows", true).set("sheets", c.sheets), SYDNEY);
    EXPECT_EQ(times(sheets), c.times) << c.sheets;
    for (const Sheet& sheet : sheets) EXPECT_EQ(sheet.cells(), c.cells) << c.sheets;
    // Calling front on an empty vector is undefined, so the case must stop here if nothing was
    // planned.
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets.front().number(), "SD.01");
    EXPECT_EQ(sheets.front().scale(), "1:1000");
  }
}

TEST(Planned, DaysComeFirstAndNumberingRunsOn) {
  // Each day takes its two default layouts before the next day starts: SD.01 and SD.02 are winter,
  // SD.03 and SD.04 the equinox. The numbers do not restart with the day.
  const Settings s =
      Settings().set("study_shadows", true).set("shadow_day_winter", true).set("shadow_day_equinox", true);
  const std::vector<Sheet> sheets = planned(s, SYDNEY);
  EXPECT_EQ(numbers(sheets), (std::vector<std::string>{"SD.01", "SD.02", "SD.03", "SD.04"}));
  EXPECT_EQ(sheets[1].day(), "21 Jun");
  EXPECT_EQ(sheets[2].day(), "21 Sep");
}

TEST(Planned, ARejectedSheetsWordDealsEachStudyByItsOwnFallback) {
  // No study knows the word sideways, so each uses its own default: three apartment times go on
  // three sheets, the communal hours on one, and the shadow hours on two.
  const Settings s = Settings()
                         .set("study_plans", true)
                         .set("study_communal", true)
                         .set("study_shadows", true)
                         .set("plan_kinds", "Sun at each time")
                         .set("sheets", "sideways");
  std::map<std::string, int> per_kind;
  for (const Sheet& sheet : planned(s, SYDNEY)) ++per_kind[sheet.kind()];
  EXPECT_EQ(per_kind["Apartments"], 3);                   // each
  EXPECT_EQ(per_kind["Communal open space by hour"], 1);  // one
  EXPECT_EQ(per_kind["Shadow diagram"], 2);               // two
  EXPECT_EQ(per_kind["Communal areas"], 1);
  // Looking up with count leaves the map alone, where the brackets would insert an entry for the
  // absent kind.
  EXPECT_EQ(per_kind.count("Communal open space"), 0u);  // no heat map or total asked for
}

TEST(Planned, CommunalRowsFollowThePlansRowAndTheThreshold) {
  // The threshold is trimmed before it goes into the sheet name, so a 2 typed between spaces reads
  // as 2 h or more. With plan_kinds unset, sheets beyond the hourly ones appear too, unlike in the
  // case above.
  const Settings s = Settings().set("study_communal", true).set("communal_hours", " 2 ");
  std::vector<std::string> kinds;
  for (const Sheet& sheet : planned(s, SYDNEY)) kinds.push_back(sheet.kind());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Communal open space", "Communal open space, 2 h or more",
                                             "Communal open space by hour", "Communal areas"}));
}

ProjectOptions with_communal_zones() {
  ProjectOptions::Members members = located().members();
  // On the COS layer the zones stand on storeys 4, 0 and 4, and 2. The unit on storey 1 belongs to
  // another layer, so Level 1 must never show up among the communal sheets.
  members.zone_kinds = {ZoneKind("COS", "Roof garden", 1, 20.0, {}, {4}),
                        ZoneKind("COS", "Courtyard", 2, 25.0, {}, {0, 4}), ZoneKind("COS", "Terrace", 1, 10.0, {}, {2}),
                        ZoneKind("Units", "Unit", 9, 70.0, {}, {1})};
  members.storey_indices = {{"Ground", 0}, {"Level 1", 1}, {" ", 2}, {"Roof", 4}};
  return ProjectOptions(std::move(members));
}

TEST(Planned, CommunalHourlySheetsComeOncePerStoreyTheSpacesStandOn) {
  struct Case {
    const char* names;
    const char* sheets;
    std::vector<std::string> storeys;  // of the hourly sheets, in order
  };
  // An empty name list takes every zone on the layer. Storeys are merged and listed upwards, so
  // Roof garden on 4 and Courtyard on 0 and 4 give Ground, then Roof. With two layouts, a storey
  // gets both of its halves before the next one starts.
  const Case cases[] = {
      {"", "", {"Ground", "Level 2", "Roof"}},  // a blank storey name reads as its level
      {"Courtyard", "", {"Ground", "Roof"}},
      {"Roof garden, Courtyard", "Two layouts, half each", {"Ground", "Ground", "Roof", "Roof"}},
  };
  const ProjectOptions project = with_communal_zones();
  for (const Case& c : cases) {
    const Settings s = Settings()
                           .set("study_communal", true)
                           .set("communal_layer", "COS")
                           .set("communal_names", c.names)
                           .set("plan_kinds", "Sun at each time")
                           .set("sheets", c.sheets);
    std::vector<std::string> storeys;
    std::vector<std::string> kinds;
    for (const Sheet& sheet : planned(s, project)) {
      kinds.push_back(sheet.kind());
      // Any kind other than the hourly one must leave its storey empty, even in a project whose
      // zones have storeys.
      if (sheet.kind() == COMMUNAL_HOURLY) storeys.push_back(sheet.storey());
      else EXPECT_EQ(sheet.storey(), "") << sheet.kind();
    }
    EXPECT_EQ(storeys, c.storeys) << c.names;
    EXPECT_EQ(kinds.back(), COMMUNAL_AREAS) << c.names;
  }
  // Zones the probe could not place, or another layer, leave one set as before.
  const Settings elsewhere =
      Settings().set("study_communal", true).set("communal_layer", "Gardens").set("plan_kinds", "Sun at each time");
  std::vector<std::string> storeys;
  for (const Sheet& sheet : planned(elsewhere, project))
    if (sheet.kind() == COMMUNAL_HOURLY) storeys.push_back(sheet.storey());
  // One empty entry means one hourly sheet without a storey. No zone lies on the Gardens layer, so
  // there is nothing to split by, yet the study still gets its sheet.
  EXPECT_EQ(storeys, (std::vector<std::string>{""}));
}

TEST(Planned, TheCommunalWindowGivesItsWholeHours) {
  struct Case {
    const char* window;
    std::vector<std::string> hours;
  };
  // Both ends are included and may come in either order: 8 to 3pm gives eight hours, and 15 to 9
  // the same seven as 09:00-15:00. Words that are not clocks, and an empty window, fall back to
  // 09:00 to 15:00 instead of giving no hours.
  const Case cases[] = {
      {"8 to 3pm", {"08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
      {"15 to 9", {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
      {"09:00-15:00", {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
      {"noon-dusk", {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
      {"", {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_clocks(Settings().set("communal_window", c.window)), c.hours) << c.window;
}

// Text that cannot be read as a day or a clock reaches the sheet untouched and gets no sun. One
// such entry does not spoil its neighbours: beside 9.30, the 12 still becomes 12:00 and has an
// elevation.
TEST(Planned, UnreadableDaysAndClocksStayAsTypedWithoutSun) {
  const Settings shadow = Settings().set("study_shadows", true).set("shadow_dates", "7/15");
  for (const Sheet& sheet : planned(shadow, SYDNEY)) {
    EXPECT_EQ(sheet.day(), "7/15");
    EXPECT_FALSE(sheet.azimuth().has_value());
  }
  const Settings plans =
      Settings().set("study_plans", true).set("plan_kinds", "Sun at each time").set("plan_instants", "9.30, 12");
  const std::vector<Sheet> sheets = planned(plans, SYDNEY);
  ASSERT_EQ(sheets.size(), 3u);  // the two instants and the statistics sheet
  EXPECT_EQ(sheets[0].time(), "9.30");
  EXPECT_FALSE(sheets[0].elevation().has_value());
  EXPECT_EQ(sheets[1].time(), "12:00");
  EXPECT_TRUE(sheets[1].elevation().has_value());
}

TEST(Planned, WithoutALocationEveryDrawingLacksSunAndNothingElseChanges) {
  const Settings s = Settings().set("study_plans", true).set("study_sun_eyes", true).set("study_shadow_plans", true);
  const std::vector<Sheet> here = planned(s, SYDNEY);
  const std::vector<Sheet> nowhere = planned(s, NOWHERE);
  // Both lists are walked with one index below, so their lengths have to agree first.
  ASSERT_EQ(here.size(), nowhere.size());
  for (std::size_t i = 0; i < here.size(); ++i) {
    EXPECT_EQ(here[i].number(), nowhere[i].number());
    EXPECT_EQ(here[i].time(), nowhere[i].time());
    EXPECT_EQ(here[i].cells(), nowhere[i].cells());
    for (const Drawing& drawing : nowhere[i].drawings()) {
      EXPECT_FALSE(drawing.azimuth().has_value());
      EXPECT_FALSE(drawing.elevation().has_value());
    }
  }
}

// The context model is not paper and has no number, and its day field carries an extent instead,
// here the 750 m from site_radius. The facade model keeps a real day there but has no time, and so
// no sun.
TEST(Planned, SiteSheetsAndModelsCarryTheirExtents) {
  const Settings s = Settings()
                         .set("study_site", true)
                         .set("site_context", true)
                         .set("site_model", true)
                         .set("site_future", true)
                         .set("site_radius", "750")
                         .set("study_yield", true)
                         .set("study_facade", true)
                         .set("day_equinox", true);
  const std::vector<Sheet> sheets = planned(s, SYDNEY);
  ASSERT_EQ(sheets.size(), 5u);
  EXPECT_EQ(sheets[0].number(), "ST.01");
  EXPECT_EQ(sheets[0].scale(), "1:3000");
  EXPECT_EQ(sheets[1].kind(), "Context model");
  EXPECT_EQ(sheets[1].day(), "750 m");
  EXPECT_FALSE(sheets[1].paper());
  EXPECT_EQ(sheets[1].number(), "");
  EXPECT_EQ(sheets[2].day(), "100 m reach");
  EXPECT_EQ(sheets[3].number(), "AC.01");
  EXPECT_EQ(sheets[4].kind(), "Facade model");
  EXPECT_EQ(sheets[4].day(), "21 Sep");
  EXPECT_EQ(sheets[4].time(), "");
  EXPECT_FALSE(sheets[4].azimuth().has_value());
}

TEST(Planned, SunViewsReadTheirOwnDaysScaleAndHours) {
  // Sun views read keys of their own for the day, the scale and the hours. With no sheets word
  // set, the two hours land on a sheet each.
  const Settings s = Settings()
                         .set("study_sun_eyes", true)
                         .set("sun_view_day_summer", true)
                         .set("eye_scale", "250")
                         .set("eye_hours", "10,14");
  const std::vector<Sheet> sheets = planned(s, SYDNEY);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].number(), "SV.01");
  EXPECT_EQ(sheets[0].scale(), "1:250");
  EXPECT_EQ(sheets[0].day(), "21 Dec");
  EXPECT_EQ(sheets[0].time(), "10:00");
  EXPECT_EQ(sheets[1].time(), "14:00");
}

// A summer study at 12:00 is daylight-saving noon: 01:00 UTC in Sydney.
TEST(Planned, TheSunIsReadOnTheLocalClockOfSydney) {
  const auto sun = sun_at("summer", "12:00", Settings().set("year", "2025"), SYDNEY);
  ASSERT_TRUE(sun.has_value());
  using namespace std::chrono;
  // The expected position takes a separate route, a UTC instant handed straight to the solar
  // routine, so a wrong offset cannot cancel out. Sydney is eleven hours ahead in December;
  // reading the clock as standard time would give 02:00 UTC and miss by far more than 1e-9
  // degrees.
  const core::Instant utc(sys_days{year{2024 + 1} / December / 21} + hours{1}, core::resolve_timezone("UTC"));
  const core::SolarPosition expected = core::solar_position(std::span(&utc, 1), -33.8688, 151.2093);
  EXPECT_NEAR(sun->azimuth, expected.azimuth_deg().front(), 1e-9);
  EXPECT_NEAR(sun->elevation, expected.elevation_deg().front(), 1e-9);
}

// Bad input gives an empty optional, not an exception. The last row is well formed, but 2023 is
// not a leap year, so its 29 February does not exist.
TEST(Planned, SunFailuresAnswerNoSun) {
  const struct {
    const char* day;
    const char* clock;
    const char* year;
  } cases[] = {{"nonsense", "12:00", ""},
               {"winter", "noon", ""},
               {"winter", "25:00", ""},
               {"winter", "12:00", "twenty"},
               {"02-29", "12:00", "2023"}};
  for (const auto& c : cases) EXPECT_FALSE(sun_at(c.day, c.clock, Settings().set("year", c.year), SYDNEY)) << c.day;
  // A project placed off the globe has no sun either.
  for (const auto& [latitude, longitude] : {std::pair{95.0, 151.0}, std::pair{-33.0, 181.0}}) {
    // In each pair one coordinate is in range and the other is not, 95 being past the pole at 90
    // and 181 past the meridian at 180, so each limit is tried alone.
    ProjectOptions::Members members;
    members.latitude = latitude;
    members.longitude = longitude;
    EXPECT_FALSE(sun_at("winter", "12:00", Settings(), ProjectOptions(std::move(members)))) << latitude;
  }
}

TEST(Planned, DrawingDerivesBearingAndReach) {
  // The bearing points away from the sun: 350 plus 180 wraps round to 170. At 45 degrees a shadow
  // is as long as its caster is tall, which is the reach of 1.
  const Drawing high("Shadow diagram", "21 Jun", "12:00", Sun{350.0, 45.0});
  EXPECT_DOUBLE_EQ(*high.bearing(), 170.0);
  EXPECT_NEAR(*high.reach(), 1.0, 1e-12);
  // Half a degree above the horizon a shadow would be about 115 times the height, and no reach is
  // given. The direction, 120, is still known.
  const Drawing low("Shadow diagram", "21 Jun", "19:00", Sun{300.0, 0.5});
  EXPECT_FALSE(low.reach().has_value());
  EXPECT_TRUE(low.bearing().has_value());
}

TEST(Planned, SheetDayNamesAndModes) {
  EXPECT_EQ(sheet_day("winter"), "21 Jun");
  // The typed form puts the month before the day, so 03-05 is 5 March. Text in another shape, such
  // as 7/15, comes back as typed.
  EXPECT_EQ(sheet_day("03-05"), "5 Mar");
  EXPECT_EQ(sheet_day("7/15"), "7/15");
  EXPECT_EQ(sheet_day(""), "");
  // Spaces alone count as no choice and let the fallback through, while a readable choice wins
  // over it.
  EXPECT_EQ(sheet_mode(Settings().set("sheets", "  "), "one"), "one");
  EXPECT_EQ(sheet_mode(Settings().set("sheets", "A layout per drawing"), "two"), "each");
  // Empty text takes the defaults given, and these pass through the same clock reading, so 3pm
  // comes out as 15:00.
  EXPECT_EQ(clocks("", {"9", "3pm"}), (std::vector<std::string>{"09:00", "15:00"}));
}

}  // namespace
}  // namespace quembra::app
