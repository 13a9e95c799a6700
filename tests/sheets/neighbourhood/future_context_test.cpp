/*
 * Checks which buildings future_envelopes raises, how high, and under what name, on a small
 * made-up street. Street draws its shapes in project metres and turns them into degrees with the
 * frame, and the code under test brings them back with the same frame, so the cases can be written
 * as plain metre boxes. Each building ends up either as an envelope or in one counter that says
 * why not. The last test covers lots_of, which names the lots those envelopes stand on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sheets/neighbourhood/future_context.hpp"
#include "sim_project.hpp"
#include "site/plane/plane.hpp"
#include "support/context_fixtures.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using testing::OJson;

using test_support::box;

// A street drawn in project metres around a 20 m square site at the origin,
// saved in degrees as the fetch does: one zone and one height control over
// everything, and a lot "7//DP999" from x = 40 to 80.
struct Street {
  Frame frame = testing::sampleville_frame();
  site::SiteBundle bundle;

  site::Line degrees(const Ring& ring) const {
    site::Line out;
    for (const Point2& p : ring) out.push_back(frame.unproject(p[0], p[1]));
    return out;
  }
  OJson polygon(const Ring& ring, OJson properties) const {
    OJson coordinates = OJson::array();
    for (const Point2& p : degrees(ring)) coordinates.push_back({p[0], p[1]});
    // A GeoJSON ring ends on its first point, while the boxes here are given open.
    coordinates.push_back(coordinates.front());
    return {{"type", "Feature"},
            {"properties", properties},
            {"geometry", {{"type", "Polygon"}, {"coordinates", {coordinates}}}}};
  }
  // A missing zone or control leaves that layer out of the bundle altogether, which is how the
  // cases get a street with no height control.
  Street(std::optional<std::string> zone, std::optional<double> control, bool site = true) {
    const Ring everything = box(-2000, -2000, 4000, 4000);
    if (site) bundle.site_rings = {degrees(box(-10, -10, 20, 20))};
    if (zone) bundle.zoning = site::collection_of({polygon(everything, {{"SYM_CODE", *zone}})});
    if (control) bundle.height_of_building = site::collection_of({polygon(everything, {{"MAX_B_H", *control}})});
    // The same lot twice, once with spaces around its name and once with a word after it. Both
    // have to come down to "7//DP999" to be taken as one.
    bundle.all_lots = site::collection_of({polygon(box(40, -20, 40, 40), {{"lotidstring", " 7//DP999 "}}),
                                           polygon(box(40, -20, 40, 40), {{"lotidstring", "7//DP999 again"}})});
  }
  // Furniture is built anew from the old list with the building at the end. Order matters, because
  // a building off every lot is named by its place in that list.
  void add(const Ring& footprint, std::optional<int> levels = std::nullopt) {
    std::vector<site::Building> buildings = bundle.furniture.buildings();
    buildings.emplace_back(degrees(footprint), levels, std::nullopt);
    bundle.furniture = site::Furniture({}, {}, {}, {}, {}, buildings, {}, {}, {});
  }
};

// The field order has to match both the rows of expected numbers and the list in counts(), since
// both are filled by position.
struct Counts {
  int raised, beyond_reach, on_site, other_zones, no_height, too_small, at_limit;
  friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts(const site::FutureReport& r) {
  return {static_cast<int>(r.envelopes().size()),
          r.beyond_reach(),
          r.on_site(),
          r.other_zones(),
          r.no_height(),
          r.too_small(),
          r.at_limit()};
}

// The 2 by 2 m footprint fails on size, site, zone and height at once and is counted as too small,
// so size comes first. A control of 24 m allows 7 storeys, so a building with 8 is left as it is.
// The box at x = 160 is 150 m from the site edge at x = 10, past the reach of 100, but without a
// site there is no distance to test. An empty zone list turns the zone test off.
TEST(FutureEnvelopes, EachBuildingIsCountedUnderTheFirstTestItFails) {
  const Ring near = box(50, -5, 10, 10);
  struct Case {
    const char* what;
    std::optional<std::string> zone;
    std::optional<double> control;
    Ring footprint;
    std::optional<int> levels;
    std::vector<std::string> zones;
    bool site;
    double reach;
    Counts expected;
  } cases[] = {
      {"raised", "R4", 24.0, near, 2, {"R4"}, true, 100, {1, 0, 0, 0, 0, 0, 0}},
      {"a house zone", "R2", 24.0, near, 2, {"R4"}, true, 100, {0, 0, 0, 1, 0, 0, 0}},
      {"no zone test", "R2", 24.0, near, 2, {}, true, 100, {1, 0, 0, 0, 0, 0, 0}},
      {"at the limit, never lowered", "R4", 24.0, near, 8, {"R4"}, true, 100, {0, 0, 0, 0, 0, 0, 1}},
      {"19.9 m2 is too small", "R4", 24.0, box(50, 0, 1.99, 10), 2, {"R4"}, true, 100, {0, 0, 0, 0, 0, 1, 0}},
      {"on the site", "R4", 24.0, box(-5, -5, 10, 10), 2, {"R4"}, true, 100, {0, 0, 1, 0, 0, 0, 0}},
      {"150 m away", "R4", 24.0, box(160, 0, 10, 10), 2, {"R4"}, true, 100, {0, 1, 0, 0, 0, 0, 0}},
      {"no site, nothing beyond reach", "R4", 24.0, box(160, 0, 10, 10), 2, {"R4"}, false, 100, {1, 0, 0, 0, 0, 0, 0}},
      {"no height control", "R4", std::nullopt, near, 2, {"R4"}, true, 100, {0, 0, 0, 0, 1, 0, 0}},
      {"too small before on the site",
       "R2",
       std::nullopt,
       box(-1, -1, 2, 2),
       2,
       {"R4"},
       true,
       100,
       {0, 0, 0, 0, 0, 1, 0}},
      {"a zone starting with one listed", "R4A", 24.0, near, std::nullopt, {"r4"}, true, 100, {1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Street street(c.zone, c.control, c.site);
    street.add(c.footprint, c.levels);
    FutureOptions options;
    options.zones = c.zones;
    options.reach_m = c.reach;
    const site::FutureReport report = future_envelopes(street.bundle, street.frame, options);
    EXPECT_EQ(counts(report), c.expected) << c.what;
    // True for rows without an envelope as well, so raised() does not say whether any building
    // went up.
    EXPECT_TRUE(report.raised());
  }
}

TEST(FutureEnvelopes, ARaisedBuildingStandsOnItsFootprintToItsLastWholeStorey) {
  struct Case {
    double control;
    Ring footprint;
    int storeys;
    double height;
    const char* id;
  } cases[] = {
      {24.0, box(50, -5, 10, 10), 7, 21.7, "SA FUTURE 7//DP999 7 STOREY 0-21.7 m"},
      {31.0, box(50, -5, 10, 10), 10, 31.0, "SA FUTURE 7//DP999 10 STOREY 0-31 m"},
      {40.3, box(50, -5, 10, 10), 13, 40.3, "SA FUTURE 7//DP999 13 STOREY 0-40.3 m"},
      // Off every lot: numbered by its place among all the buildings.
      {24.0, box(0, 40, 10, 10), 7, 21.7, "SA FUTURE BUILDING 2 7 STOREY 0-21.7 m"},
  };
  for (const Case& c : cases) {
    Street street("R4", c.control);
    // It is not raised but still takes number 1, so the building after it is "BUILDING 2".
    street.add(box(500, 500, 3, 3));  // building 1, too small
    street.add(c.footprint, 2);
    const site::FutureReport report = future_envelopes(street.bundle, street.frame);
    ASSERT_EQ(report.envelopes().size(), 1u) << c.id;
    const site::Envelope& e = report.envelopes()[0];
    EXPECT_EQ(e.storeys(), c.storeys);
    EXPECT_DOUBLE_EQ(e.height_m(), c.height);
    EXPECT_EQ(e.binding(), "height");
    ASSERT_EQ(e.tiers().size(), 1u);
    EXPECT_EQ(future_identifier(e, e.tiers()[0]), c.id);
    // The footprint is 100 m2 on every floor, so 7 storeys give 700 m2.
    EXPECT_NEAR(e.gfa_m2(), 100.0 * c.storeys, 0.1);
    EXPECT_EQ(e.lot().zone(), "R4");
  }
}

TEST(LotsOf, StrataRepeatsAreOneLotAndUnnamedLotsAreCounted) {
  Street street("R4", 24.0);
  // A third feature with no lot name at all.
  street.bundle.all_lots["features"].push_back(street.polygon(box(100, 0, 10, 10), OJson::object()));
  const std::vector<site::Lot> lots = lots_of(street.bundle, street.frame);
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_EQ(lots[0].identifier(), "7//DP999");
  // Numbered by its place among the lots kept: it is the third feature but the second lot, as the
  // repeat before it was folded away.
  EXPECT_EQ(lots[1].identifier(), "LOT 2");
  EXPECT_EQ(lots[1].height_m(), 24.0);
  EXPECT_EQ(lots[1].zone(), "R4");
  // The bundle has no floor space layer, and the lot says so with an empty value instead of zero.
  EXPECT_EQ(lots[1].fsr(), std::nullopt);
}

}  // namespace
}  // namespace quembra::sheets
