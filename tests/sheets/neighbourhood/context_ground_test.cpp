/*
 * Checks the figures the neighbourhood model stands on: storey counts, contour spacing, planning
 * controls at a point, the datum and the ground height at the site. The first tests and the last
 * are pure calculations on literal or sample data. Those on the Storeys fixture talk to a
 * simulated project, where they also make requests fail to see which fallback is used. Readings of
 * the datum fall back to zero, but failing to reach the floor plan throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "sheets/neighbourhood/context_ground.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "archicad/errors.hpp"
#include "sim_project.hpp"
#include "support/context_fixtures.hpp"

namespace quembra::sheets {
namespace {

using archicad::Json;

// A positive level count wins, then a positive height over 3.1 m rounded to nearest, then a
// positive control over 3.1 m cut down, and last 2 storeys. Only the first two count as known. The
// row with 0, -3.0 and 0.0 shows that values that are not positive are passed over, not used. A
// control of 1.0 m gives 0.32, which is raised to 1.
TEST(StoreysOf, TheFirstRuleThatAppliesWithQuotientsRoundedFirst) {
  struct Case {
    std::optional<int> levels;
    std::optional<double> height, control;
    int storeys;
    bool assumed;
  } cases[] = {
      {std::nullopt, std::nullopt, 12.0, 3, true},   // 3.87 cut down: what could stand there
      {std::nullopt, 12.0, std::nullopt, 4, false},  // 3.87 rounded
      {std::nullopt, 1.0, 24.0, 1, false},           // never 0
      {std::nullopt, 31.0, std::nullopt, 10, false},
      {std::nullopt, std::nullopt, 31.0, 10, true},  // exactly 10 once the quotient is rounded
      {std::nullopt, std::nullopt, 15.5, 5, true},
      {std::nullopt, 7.75, std::nullopt, 2, false},   // 2.5 rounds half to even
      {std::nullopt, 10.85, std::nullopt, 4, false},  // 3.5 rounds half to even
      {std::nullopt, std::nullopt, 1.0, 1, true},
      {5, 12.0, 24.0, 5, false},
      {0, -3.0, 0.0, 2, true},
      {std::nullopt, std::nullopt, std::nullopt, 2, true},
  };
  for (const Case& c : cases) {
    const auto [storeys, assumed] = storeys_of(c.levels, c.height, c.control);
    // The -1 stands for an absent value in the failure message only.
    EXPECT_EQ(storeys, c.storeys) << c.levels.value_or(-1) << " " << c.height.value_or(-1) << " "
                                  << c.control.value_or(-1);
    EXPECT_EQ(assumed, c.assumed) << c.storeys;
  }
}

TEST(ContourInterval, FallsBackFromThePublisherToTheStepToTwoMetres) {
  site::SiteBundle bundle;
  const std::vector<site::LevelLine> none;
  EXPECT_DOUBLE_EQ(contour_interval(bundle, none), 2.0);
  // The step between distinct levels at 3 decimals, only without published contours.
  const std::vector<site::LevelLine> levels = {{10.0, {}}, {10.0004, {}}, {10.5, {}}, {12.0, {}}};
  // 10.0 and 10.0004 merge into one level at 3 decimals, leaving gaps of 0.5 and 1.5; unmerged,
  // the smallest gap would be 0.0004.
  EXPECT_DOUBLE_EQ(contour_interval(bundle, levels), 0.5);
  bundle.contours.emplace_back(20.0, site::Line{{151.2, -33.9}, {151.21, -33.9}}, site::CITY_OF_SYDNEY);
  // The same levels are passed again, so the change from 0.5 to 1.0 comes from the published
  // contour alone.
  EXPECT_DOUBLE_EQ(contour_interval(bundle, levels), 1.0);
}

TEST(PolygonControl, FirstFeatureHoldingThePointInBundleOrder) {
  auto feature = [](Json value, double x0) {
    return Json{
        {"type", "Feature"},
        {"properties", {{"MAX_B_H", value}}},
        {"geometry", {{"type", "Polygon"}, {"coordinates", {{{x0, 0}, {x0 + 2, 0}, {x0 + 2, 2}, {x0, 2}, {x0, 0}}}}}}};
  };
  // Each feature is a 2 x 2 square starting at x0. The first three cover x from 0 to 2 and the
  // fourth 1 to 3, so x = 1.5 lies in four of them and their order decides.
  const Json features = {
      {"type", "FeatureCollection"},
      {"features", {feature("", 0), feature("tall", 0), feature("24", 0), feature(12, 1), feature(nullptr, 5)}}};
  // With the flag set, the empty text and "tall" are passed over and "24" is read as a number,
  // ahead of the 12 that also holds the point.
  const PolygonControl numbers(features, "MAX_B_H", true);
  EXPECT_EQ(numbers.positive_at(1.5, 1), 24.0);
  EXPECT_EQ(numbers.positive_at(2.5, 1), 12.0);
  EXPECT_EQ(numbers.positive_at(5.5, 1), std::nullopt);
  const PolygonControl texts(features, "MAX_B_H");
  EXPECT_EQ(texts.text_at(0.5, 1), "tall");
  // Without the flag "tall" is the first value found here, and the search does not go on to "24"
  // for a number.
  EXPECT_EQ(texts.positive_at(0.5, 1), std::nullopt);
}

class Storeys : public testing::SimProject {
 protected:
  // Loads the default project with one storey per level, each copied from its first storey so the
  // other fields stay valid. Indices run from 0 in the order given, which is what the expected
  // DatumStorey values refer to.
  void with_levels(std::vector<Json> levels) {
    Json f = default_fixture();
    Json stories = Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i) {
      Json s = f["stories"][0];
      s["index"] = static_cast<int>(i);
      s["level"] = levels[i];
      stories.push_back(s);
    }
    f["stories"] = stories;
    load(f);
  }
};

TEST_F(Storeys, TheDatumStoreyIsTheLevelNearestZeroTheFirstOnATie) {
  with_levels({-3.0, 0.2, 3.3});
  EXPECT_EQ(datum_storey(connection()), DatumStorey(1, 0.2));
  with_levels({-0.5, 0.5, 3.0});
  EXPECT_EQ(datum_storey(connection()), DatumStorey(0, -0.5));
  // The project loaded still has -0.5 as its first level, so a result of 0.0 can only be the
  // fallback.
  faults({{"busy", {{"command", "GetStories"}}}});
  EXPECT_EQ(datum_storey(connection()), DatumStorey(0, 0.0));
}

TEST_F(Storeys, TheProjectDatumIsTheAltitudeOrZero) {
  EXPECT_DOUBLE_EQ(project_datum(connection()), 25.0);
  faults({{"busy", {{"command", "GetGeoLocation"}}}});
  EXPECT_DOUBLE_EQ(project_datum(connection()), 0.0);
}

TEST_F(Storeys, TheFloorPlanIsMadeCurrentAndTheAddOnBelieved) {
  // Starting from the worksheet makes the move observable.
  act({{"act", "front"}, {"database", testing::WORKSHEET}});
  on_the_floor_plan(connection());
  EXPECT_EQ(quembra("GetCurrentDatabase")["windowType"], "FloorPlan");
  // The connection's own record must follow the move too; it is asserted first because the next
  // two lines dereference it.
  ASSERT_TRUE(connection().database());
  EXPECT_TRUE(connection().database()->is_model());
  EXPECT_EQ(connection().database()->guid(), testing::LEVEL_1);
  // The visible window stays the worksheet: ChangeWindow moves only the database.
  EXPECT_EQ(response("GetCurrentWindowType")["currentWindowType"], "Worksheet");

  // ChangeWindow answering success while nothing moves is not believed.
  act({{"act", "front"}, {"database", testing::WORKSHEET}});
  // The worksheet was brought back first, since the earlier call had left the floor plan current
  // and a ChangeWindow that does nothing would then go unnoticed.
  faults({{"noop", {"ChangeWindow"}}});
  try {
    on_the_floor_plan(connection());
    FAIL();
  } catch (const archicad::ArchicadError& e) {
    EXPECT_STREQ(e.what(),
                 "The floor plan could not be made the current database, and a slab or a mesh cannot be created "
                 "anywhere else. Click a storey in the Project Map and run again.");
  }
}

// The bounds are strict, so a height taken straight from either neighbouring contour would fail.
// With no contours the answer is empty rather than 0, which would read as a real height.
TEST(GroundAtSite, TheContoursAtTheBundleCentreOrNone) {
  const site::SiteBundle bundle = testing::sampleville_bundle();
  const auto ground = ground_at_site(bundle, testing::sampleville_frame());
  ASSERT_TRUE(ground);
  // The site lies between the 20 and 21 m contours.
  EXPECT_GT(*ground, 20.0);
  EXPECT_LT(*ground, 21.0);
  site::SiteBundle bare = bundle;
  bare.contours.clear();
  EXPECT_EQ(ground_at_site(bare, testing::sampleville_frame()), std::nullopt);
}

}  // namespace
}  // namespace quembra::sheets
