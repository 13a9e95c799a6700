/*
 * Checks how face_panels turns a triangle mesh into flat panels of square cells, and how chosen
 * cells merge back into rectangles in world coordinates. Meshes come from a box or a polygon fan,
 * and their winding decides which way a panel faces. The tests cover the panel axes and sample
 * offset, the snapping of nearly upright faces, the faces that yield no cells, and the merged
 * rectangles.
 */
#include "core/facade.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quembra::core {
namespace {

// A closed box wound outward, two triangles a face.
TriangleMesh facade_box(const Point3& lo, const Point3& hi) {
  std::vector<Point3> v;
  // The bits of k pick the corner: bit 0 chooses x, bit 1 y and bit 2 z. Corner 5 is therefore
  // high x, low y, high z.
  for (int k = 0; k < 8; ++k) v.push_back({k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]});
  const std::vector<Face> f = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                               {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  return TriangleMesh(v, f);
}

// A planar polygon as a fan from its first corner.
TriangleMesh fan(const std::vector<Point3>& corners) {
  std::vector<Face> f;
  // Every triangle shares corner 0, so all corners must be visible from it. The L-shaped deck
  // below works because its first corner sees the whole shape.
  for (std::int64_t k = 1; k + 1 < static_cast<std::int64_t>(corners.size()); ++k) f.push_back({0, k, k + 1});
  return TriangleMesh(corners, f);
}

// The cross product of the panel's axes, which must equal its normal. Swapped axes would give the
// opposite sign.
Point3 cross_check(const FacePanel& p) {
  const Point3& u = p.axis_u;
  const Point3& v = p.axis_v;
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TEST(FacePanels, ClosedBoxGivesSixPanelsOfAHundredCells) {
  const auto panels = face_panels(facade_box({0, 0, 0}, {2, 2, 2}), "wall-1");
  ASSERT_EQ(panels.size(), 6u);
  int upright = 0;
  for (const FacePanel& p : panels) {
    // A 2 m by 2 m face in 100 cells means cells of 0.2 m, or 0.04 m2.
    EXPECT_EQ(p.size(), 100u);
    EXPECT_EQ(p.samples.size(), 100u);
    EXPECT_NEAR(p.area_m2(), 4.0, 1e-9);
    EXPECT_EQ(p.parent_id, "wall-1");
    const Point3 c = cross_check(p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], p.normal[k], 1e-12);
    // Outward: every sample lies 0.05 m outside the box along the normal.
    const Point3 s = p.samples.positions()[0];
    // Distance from the box centre (1, 1, 1) along the normal: 1 m to the face plus the 0.05 m
    // offset. A normal pointing inward would make it negative.
    const double out = p.normal[0] * (s[0] - 1) + p.normal[1] * (s[1] - 1) + p.normal[2] * (s[2] - 1);
    EXPECT_NEAR(out, 1.05, 1e-9);
    if (std::abs(p.normal[2]) < 0.5) ++upright;
  }
  EXPECT_EQ(upright, 4);
}

TEST(FacePanels, FacingFollowsWindingAndSnapsUpright) {
  // The edges from the first corner are (0, 0, 3) and (4, 0, 0). Their cross product is (0, 12,
  // 0), so the panel faces +y.
  const std::vector<Point3> wall = {{0, 0, 0}, {0, 0, 3}, {4, 0, 0}};
  const auto one = face_panels(fan(wall), "w");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].normal, (Point3{0, 1, 0}));

  // The same triangle wound both ways gives two opposite panels; merging by plane alone would lose
  // one.
  TriangleMesh both(std::vector<Point3>{{0, 0, 0}, {0, 0, 3}, {4, 0, 0}}, {{0, 1, 2}, {0, 2, 1}});
  const auto two = face_panels(both, "w");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].normal[1], -two[1].normal[1]);

  // Leaning 3 degrees: within the 5-degree tolerance, snapped exactly upright.
  const double lean = 3.0 * std::numbers::pi / 180.0;
  // Leaning 3 degrees over 3 m of height moves the top edge about 0.157 m.
  const double top = 3.0 * std::tan(lean);
  const auto leaning = face_panels(fan({{0, 0, 0}, {4, 0, 0}, {4, top, 3}, {0, top, 3}}), "w");
  ASSERT_EQ(leaning.size(), 1u);
  EXPECT_EQ(leaning[0].normal[2], 0.0);
  EXPECT_NEAR(std::hypot(leaning[0].normal[0], leaning[0].normal[1]), 1.0, 1e-15);

  EXPECT_TRUE(face_panels(fan({{0, 0, 0}, {4, 0, 0}, {4, 3, 3}, {0, 3, 3}}), "w").empty());  // 45 degrees
}

TEST(FacePanels, NarrowFacesAndNotchesKeepNoCells) {
  // 0.09 m by 3 m: 0.27 m2 passes the area floor, but no cell centre lands on it.
  EXPECT_TRUE(face_panels(fan({{0, 0, 0}, {0.09, 0, 0}, {0.09, 0, 3}, {0, 0, 3}}), "w").empty());

  // An L of 2 m by 2 m less the 1 m square top right, facing up.
  const auto l = face_panels(fan({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), "deck");
  ASSERT_EQ(l.size(), 1u);
  // The L covers 3 m2, and 3 / 0.04 = 75 cells.
  EXPECT_EQ(l[0].size(), 75u);
  for (const PlanPoint& uv : l[0].cell_uv) EXPECT_FALSE(uv[0] > 1.0 && uv[1] > 1.0);
}

TEST(FacePanels, ChosenCellsMergeIntoWorldRectangles) {
  const auto panels = face_panels(fan({{5, 3, 10}, {7, 3, 10}, {7, 3, 12}, {5, 3, 12}}), "w");
  ASSERT_EQ(panels.size(), 1u);
  const FacePanel& p = panels[0];
  const auto whole = p.rectangles(std::vector<bool>(p.size(), true));
  ASSERT_EQ(whole.size(), 1u);
  const PanelRectangle& r = whole[0];
  EXPECT_TRUE(r.is_upright());
  EXPECT_NEAR(r.area_m2, 4.0, 1e-9);
  EXPECT_NEAR(r.height_m(), 2.0, 1e-9);
  EXPECT_NEAR(r.width_m(), 2.0, 1e-9);
  EXPECT_NEAR(r.base_z(), 10.0, 1e-9);
  EXPECT_NEAR(r.end()[2], 10.0, 1e-9);
  EXPECT_NEAR(r.start()[1], 3.0, 1e-9);  // in the face's plane, not offset

  std::vector<bool> left(p.size(), false);
  // Picks the cells whose centre is in the first metre, 5 of 10 columns, so 50 cells of 0.04 m2.
  // Only their summed area is checked, so the number of rectangles may vary.
  for (std::size_t k = 0; k < p.size(); ++k) left[k] = p.cell_uv[k][0] < 1.0;
  double area = 0.0;
  for (const PanelRectangle& part : p.rectangles(left)) area += part.area_m2;
  EXPECT_NEAR(area, 2.0, 1e-9);

  EXPECT_THROW(face_panels(fan({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}), "w", {.spacing_m = 0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace quembra::core
