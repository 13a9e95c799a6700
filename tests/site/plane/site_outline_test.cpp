/*
 * Tests how the lots of a site, given as GeoJSON polygons in degrees, become its outline, and
 * which map scale fits a site's box. Lots that share an edge merge into one ring; where merging is
 * not possible each lot keeps its own. The outline must carry the lots' original coordinates, so
 * the tests compare points exactly. The scale test works on Mercator boxes sized from ground
 * metres.
 */
#include "site/plane/site_outline.hpp"
#include "shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quembra::site {
namespace {

using test_support::square;

// Writes the rings as they come, without adding a closing point.
Feature lot_of(std::vector<Ring> rings) {
  nlohmann::ordered_json coordinates = nlohmann::ordered_json::array();
  for (const Ring& ring : rings) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    // A braced pair of numbers becomes a JSON array, here longitude then latitude. The pairs
    // returned below start with a string, so the library reads those lists as objects.
    for (const Point2& p : ring) points.push_back({p[0], p[1]});
    coordinates.push_back(points);
  }
  return {{"type", "Feature"},
          {"geometry", {{"type", "Polygon"}, {"coordinates", coordinates}}},
          {"properties", nlohmann::ordered_json::object()}};
}

struct OutlineCase {
  const char* name;
  std::vector<std::vector<Ring>> lots;
  std::size_t rings;
  std::size_t first_ring_points;
};

TEST(SiteOutline, FromTheLotsRings) {
  const std::vector<OutlineCase> cases = {
      {"one ring kept as it is", {{square(151.205, -33.8922, 0.0002)}}, 1, 4},
      {"two lots sharing an edge dissolve",
       {{square(151.205, -33.8922, 0.0002)}, {square(151.2052, -33.8922, 0.0002)}},
       1,
       6},
      {"lots touching at a corner keep their own rings",
       {{square(151.205, -33.8922, 0.0002)}, {square(151.2052, -33.8920, 0.0002)}},
       2,
       4},
      {"no lots, no outline", {}, 0, 0},
  };
  for (const OutlineCase& c : cases) {
    std::vector<Feature> features;
    for (const auto& rings : c.lots) features.push_back(lot_of(rings));
    // In the corner case the first square's upper right corner is the second's lower left. Such
    // rings do not dissolve, so both come back with four points each.
    const std::vector<Ring> outline = site_outline(collection_of(features), 56);
    ASSERT_EQ(outline.size(), c.rings) << c.name;
    // Reading outline[0] is valid only when there is a ring, which the case without lots does not
    // have.
    if (c.rings > 0) {
      EXPECT_EQ(outline[0].size(), c.first_ring_points) << c.name;
    }
  }
}

TEST(SiteOutline, DissolvedVerticesAreTheLotsOwnPoints) {
  const Ring a = square(151.205, -33.8922, 0.0002), b = square(151.2052, -33.8922, 0.0002);
  const std::vector<Ring> outline = site_outline(collection_of({lot_of({a}), lot_of({b})}), 56);
  ASSERT_EQ(outline.size(), 1u);
  // The comparison is exact, so a vertex returned with snapped or reprojected coordinates would
  // fail even if it were off by a tiny fraction.
  for (const Point2& p : outline[0]) {
    const bool in_a = std::find(a.begin(), a.end(), p) != a.end();
    const bool in_b = std::find(b.begin(), b.end(), p) != b.end();
    EXPECT_TRUE(in_a || in_b) << p[0] << ", " << p[1];
  }
  // The single ring is exactly as fetched.
  EXPECT_EQ(site_outline(collection_of({lot_of({a})}), 56), std::vector<Ring>{a});
}

TEST(SiteScale, FirstScaleWhoseFieldHoldsTheBoxAndMargin) {
  const double k = scale_factor(-33.89);
  const Point2 centre = lonlat_to_mercator(151.2, -33.89);
  // Multiplying by k turns ground metres into Mercator metres at this latitude, so the sizes
  // passed in can be read as true ones.
  const auto box = [&](double ground_w, double ground_h) {
    return Extent(centre[0] - ground_w * k / 2, centre[1] - ground_h * k / 2, centre[0] + ground_w * k / 2,
                  centre[1] + ground_h * k / 2);
  };
  // A 690 x 594 mm field at 1:200 is 138 x 118.8 m: 28 x 8 m plus 55 m each side just fits.
  EXPECT_EQ(fitting_scale(box(27.9, 8.0), MAP_WIDTH_MM, MAP_HEIGHT_MM), 200.0);
  // 28.1 + 110 = 138.1 m is just over the 138 m available, so the next scale is used.
  EXPECT_EQ(fitting_scale(box(28.1, 8.0), MAP_WIDTH_MM, MAP_HEIGHT_MM), 250.0);
  // Here the height decides: 240 + 110 = 350 m fits the 356.4 m that 594 mm covers at 1:600.
  EXPECT_EQ(fitting_scale(box(10.0, 240.0), MAP_WIDTH_MM, MAP_HEIGHT_MM), 600.0);
  // No fit is possible, as 1:750 covers only 517.5 x 445.5 m; that scale is still returned, so a
  // result does not prove that the box fits.
  EXPECT_EQ(fitting_scale(box(2000.0, 2000.0), MAP_WIDTH_MM, MAP_HEIGHT_MM), 750.0);
}

}  // namespace
}  // namespace quembra::site
