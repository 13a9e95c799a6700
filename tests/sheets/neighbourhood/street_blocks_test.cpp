/*
 * Checks how street_blocks merges the lots around a site into block outlines. The fixture turns
 * rings in project metres into features in degrees and builds a Web Mercator extent round the same
 * place, and the tests then measure the returned rings in project metres: how many there are,
 * their areas, which points they hold and how many groups fell back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sheets/neighbourhood/street_blocks.hpp"
#include "site/plane/plane.hpp"
#include "support/context_fixtures.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using testing::OJson;

using test_support::box;

// Lots drawn in project metres, saved as the cadastre would in degrees.
class Blocks : public ::testing::Test {
 protected:
  OJson lot(const Ring& ring) const {
    OJson coordinates = OJson::array();
    for (const Point2& p : ring) {
      const Point2 ll = frame_.unproject(p[0], p[1]);
      coordinates.push_back({ll[0], ll[1]});
    }
    // The polygon ring must end on its first position, so a four-cornered box is written as five
    // coordinates.
    coordinates.push_back(coordinates.front());
    // The lots all carry the same id, so the expected results hold only if street_blocks tells
    // lots apart by something else.
    return {{"type", "Feature"},
            {"properties", {{"lotidstring", "1//DP1"}}},
            {"geometry", {{"type", "Polygon"}, {"coordinates", {coordinates}}}}};
  }
  site::FeatureCollection lots(const std::vector<Ring>& rings) const {
    std::vector<site::Feature> features;
    for (const Ring& r : rings) features.push_back(lot(r));
    return site::collection_of(features);
  }
  // The half width is in Web Mercator metres, which cover less ground than project metres here.
  site::Extent extent(double half = 500.0) const {
    const Point2 c = site::lonlat_to_mercator(testing::SAMPLEVILLE_LON, testing::SAMPLEVILLE_LAT);
    return site::Extent(c[0] - half, c[1] - half, c[0] + half, c[1] + half);
  }
  Frame frame_ = testing::sampleville_frame();
};

TEST_F(Blocks, ATwoLotSiteLeavesANotchInItsBlock) {
  std::vector<Ring> grid;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) grid.push_back(box(col * 10.0, row * 10.0));
  // The site takes x 10 to 30 of the lower row. Four of the six 100 square metre lots remain, an L
  // of 400 with (20, 5) in its notch.
  const StreetBlocks blocks = street_blocks(extent(), lots({grid[1], grid[2]}), lots(grid), frame_);
  EXPECT_EQ(blocks.fell_back, 0);
  ASSERT_EQ(blocks.rings.size(), 1u);
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[0])), 400.0, 0.5);
  EXPECT_FALSE(site::point_in_ring(20.0, 5.0, blocks.rings[0]));
  EXPECT_TRUE(site::point_in_ring(5.0, 5.0, blocks.rings[0]));
}

TEST_F(Blocks, LotsMeetingOnlyAtAPointFallBackLotByLotAndAreCounted) {
  // The first two boxes share just the corner (10, 10) and stay two rings of 100; the last two
  // share a whole side and merge into 200. The count goes up by one for the group, not by one per
  // lot.
  const StreetBlocks blocks = street_blocks(extent(), site::empty(),
                                            lots({box(0, 0), box(10, 10), box(40, 0), box(40, 10)}), frame_);
  EXPECT_EQ(blocks.fell_back, 1);
  ASSERT_EQ(blocks.rings.size(), 3u);
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[0])), 100.0, 0.5);
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[1])), 100.0, 0.5);
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[2])), 200.0, 0.5);
}

TEST_F(Blocks, LotsAreClippedInsideTheExtentAndStrataRepeatsDropped) {
  // A lot astride the extent's edge keeps its inside part; a repeated ring is one lot.
  const StreetBlocks blocks = street_blocks(
      extent(50.0), site::empty(), lots({box(-10, -10, 20, 20), box(-10, -10, 20, 20), box(40, -5, 30, 10)}), frame_);
  EXPECT_EQ(blocks.fell_back, 0);
  ASSERT_EQ(blocks.rings.size(), 2u);
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[0])), 400.0, 0.5);
  // Web Mercator metres are longer than ground metres at this latitude by 1 / cos(lat).
  const double inside_m = (50.0 - BLOCK_INSET_M) * std::cos(testing::SAMPLEVILLE_LAT * M_PI / 180.0) - 40.0;
  // The lot begins at x = 40 and is 10 m high, so its kept area is the clipped width times 10.
  EXPECT_NEAR(std::abs(site::ring_area(blocks.rings[1])), inside_m * 10.0, 1.0);
}

}  // namespace
}  // namespace quembra::sheets
