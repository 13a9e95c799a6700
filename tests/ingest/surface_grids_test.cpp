/*
 * Checks the sample grids laid on a window face, on a zone's floor and along a zone's underside.
 * Each test builds a small shape whose area is known, then compares the number of points, their
 * offset from the surface and the area they stand for. Comparing the summed areas catches cells
 * that are lost or counted twice, which a look at single points would miss. Shapes with no usable
 * face must give an empty result, and the tests assert that a grid exists before reading most of
 * them.
 */
#include "ingest/surface_grids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/primitives.hpp"

namespace quembra::ingest {
namespace {

using core::Point2;
using core::Point3;
using core::TriangleMesh;

double total_area(const core::SamplePoints& samples) {
  double sum = 0.0;
  for (const double a : samples.areas()) sum += a;
  return sum;
}

TEST(PlanarFaceGrid, GridsTheFaceTheHintPointsAt) {
  // A 1 m by 1.5 m window modelled as a 0.1 m thick box, its room on +y.
  const TriangleMesh window = core::box({0, 0, 1}, {1, 0.1, 2.5});
  // The hint points out of the room, so the grid lies on the y = 0 face, moved outwards by the
  // default offset of 0.05 to y = -0.05.
  const auto outer = planar_face_grid(window, "A1", {0, -1, 0});
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->size(), 5u * 8u);  // 1.5 / 0.2 = 7.5 steps rounds to 8
  for (std::size_t i = 0; i < outer->size(); ++i) {
    EXPECT_NEAR(outer->positions()[i][1], -0.05, 1e-12);
    EXPECT_NEAR(outer->normals()[i][1], -1.0, 1e-12);
    EXPECT_EQ(outer->parent_ids()[i], "A1");
  }
  // Cells are stretched to fill the face: 40 cells of 0.2 by 1.5 / 8 = 0.1875 m give exactly 1.5
  // square metres, which cells of a fixed 0.2 m would not.
  EXPECT_NEAR(total_area(*outer), 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(outer->surface_offset_m(), 0.05);

  // The hint is not of unit length, and just its direction counts: the far face at 0.1 plus the
  // offset gives 0.15.
  const auto inner = planar_face_grid(window, "A1", {0, 3, 0});
  ASSERT_TRUE(inner);
  EXPECT_NEAR(inner->positions()[0][1], 0.15, 1e-12);
  // A zero hint reads as +y.
  const auto zero = planar_face_grid(window, "A1", {0, 0, 0});
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->positions(), inner->positions());
}

TEST(PlanarFaceGrid, NothingFacesTheHint) {
  // One pane wound towards -y only.
  const TriangleMesh pane = core::rectangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(planar_face_grid(pane, "p", {0, 1, 0}));
  EXPECT_FALSE(planar_face_grid(pane, "p", {0, 0, 0}));  // zero hint is +y
  EXPECT_TRUE(planar_face_grid(pane, "p", {0, -1, 0}));
  EXPECT_FALSE(planar_face_grid(TriangleMesh(), "p", {0, -1, 0}));
  // Three points on one line span no area, so there is no normal to compare with the hint.
  const TriangleMesh sliver({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}});
  EXPECT_FALSE(planar_face_grid(sliver, "p", {0, 0, 1}));
}

TEST(PlanarFaceGrid, HorizontalFacesUsePlanAxes) {
  // One upward triangle: unclipped, its grid covers its axis-aligned plan box.
  const TriangleMesh triangle({{0, 0, 3}, {4, 0, 3}, {0, 2, 3}}, {{0, 1, 2}});
  const auto grid = planar_face_grid(triangle, "t", {0, 0, 1}, {.spacing_m = 0.5, .surface_offset_m = 1.0});
  ASSERT_TRUE(grid);
  // The plan box of 4 by 2 m holds 8 by 4 cells, and points sit at cell centres, so the last ones
  // are at 3.75 and 1.75.
  EXPECT_EQ(grid->size(), 32u);
  double max_x = 0.0, max_y = 0.0;
  for (const auto& p : grid->positions()) {
    EXPECT_DOUBLE_EQ(p[2], 4.0);
    max_x = std::max(max_x, p[0]);
    max_y = std::max(max_y, p[1]);
  }
  EXPECT_NEAR(max_x, 3.75, 1e-12);
  EXPECT_NEAR(max_y, 1.75, 1e-12);
  const auto clipped = planar_face_grid(triangle, "t", {0, 0, 1}, {.spacing_m = 0.5, .clip_to_face = true});
  ASSERT_TRUE(clipped);
  // The triangle covers 4 square metres, or about 16 cells of 0.25; the limit of 20 leaves some
  // room for cells on the slanted edge.
  EXPECT_LT(clipped->size(), 20u);
}

TEST(ZoneFloorGrid, ClipsAnLShapedFloor) {
  const std::vector<Point2> outline{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  const TriangleMesh zone = core::prism(outline, 10.0, 13.0);
  const auto floor = zone_floor_grid(zone, "flat", 0.5, 0.05);
  ASSERT_TRUE(floor);
  EXPECT_EQ(floor->size(), 48u);  // 64 cells less the 16 of the empty corner
  for (std::size_t i = 0; i < floor->size(); ++i) {
    const auto& p = floor->positions()[i];
    EXPECT_FALSE(p[0] > 2 && p[1] > 2);
    EXPECT_DOUBLE_EQ(p[2], 10.05);
    EXPECT_NEAR(floor->normals()[i][2], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(floor->areas()[i], 0.25);
  }
  EXPECT_DOUBLE_EQ(total_area(*floor), 12.0);
  // Turning clipping off brings back the 16 cells of the empty corner.
  EXPECT_EQ(zone_floor_grid(zone, "flat", 0.5, 0.05, false)->size(), 64u);
}

TEST(ZoneFloorGrid, AZoneTurnedOffTheAxesYieldsItsOwnArea) {
  const TriangleMesh zone = core::box({0, 0, 0}, {6, 4, 2.7}).rotated_about_z(30.0);
  const auto floor = zone_floor_grid(zone, "z", 0.1, 1.0);
  ASSERT_TRUE(floor);
  // Cells on the turned edges are either kept or dropped whole, so the total comes near 6 x 4 = 24
  // without meeting it exactly.
  EXPECT_NEAR(total_area(*floor), 24.0, 0.5);
  const auto box = zone_floor_grid(zone, "z", 0.1, 1.0, false);
  // Unclipped, the grid fills the axis-aligned box around the turned zone, about 7.2 by 6.5 m or
  // 46 square metres.
  EXPECT_GT(total_area(*box), 35.0);
}

// A Zone 10 m long whose underside steps up 2 m halfway, with a flat top.
TriangleMesh stepped_zone() {
  // The y edge is given before the x edge, so the cross product points down and the rectangle
  // counts as underside; swapping them would turn it into a top.
  const auto down = [](Point3 origin, double x, double y) { return core::rectangle(origin, {0, y, 0}, {x, 0, 0}); };
  const std::vector<TriangleMesh> parts{down({0, 0, 0}, 5, 4), down({5, 0, 2}, 5, 4),
                                        core::rectangle({0, 0, 5}, {10, 0, 0}, {0, 4, 0})};
  return TriangleMesh::concatenate(parts);
}

TEST(ZoneSurfaceGrid, FollowsTheUndersideStep) {
  const auto grid = zone_surface_grid(stepped_zone(), "cos", 1.0, 1.0);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->size(), 40u);
  for (std::size_t i = 0; i < grid->size(); ++i) {
    const auto& p = grid->positions()[i];
    // The height is taken from the underside at each point: 0 + 1 on the first half and 2 + 1 on
    // the second. Centres fall at 4.5 and 5.5, so none lies on the step.
    EXPECT_DOUBLE_EQ(p[2], p[0] < 5 ? 1.0 : 3.0) << p[0];
    EXPECT_DOUBLE_EQ(grid->areas()[i], 1.0);
    EXPECT_EQ(grid->normals()[i], (Point3{0, 0, 1}));
  }
  const auto low = zone_surface_grid(stepped_zone(), "cos", 1.0, 0.0);
  ASSERT_TRUE(low);
  // A height of 0 is raised to the minimum clearance, which keeps the points off the surface
  // itself.
  EXPECT_DOUBLE_EQ(low->positions()[0][2], MINIMUM_GROUND_CLEARANCE_M);
}

TEST(ZoneSurfaceGrid, NeedsAnUnderside) {
  EXPECT_FALSE(zone_surface_grid(TriangleMesh(), "z", 1.0, 1.0));
  // A single rectangle facing up is a top with no underside, so there is nothing to follow.
  EXPECT_FALSE(zone_surface_grid(core::rectangle({0, 0, 5}, {10, 0, 0}, {0, 4, 0}), "z", 1.0, 1.0));
  // An L-shaped Zone: the points over its empty corner have no surface and go.
  const std::vector<Point2> outline{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  const auto grid = zone_surface_grid(core::prism(outline, 0.0, 3.0), "z", 1.0, 1.0);
  ASSERT_TRUE(grid);
  // The 4 by 4 m plan box has 16 points, and the 4 over the missing corner are dropped.
  EXPECT_EQ(grid->size(), 12u);
}

}  // namespace
}  // namespace quembra::ingest
