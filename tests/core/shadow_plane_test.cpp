#include "core/shadow_plane.hpp"

#include <gtest/gtest.h>

namespace quembra::core {
namespace {

TEST(GroundPlaneGrid, CoversTheBoundsAndTheMargin) {
  const SamplePoints grid = ground_plane_grid({{0, 0, 0}, {10, 20, 30}}, 2.0, 1.0);
  ASSERT_EQ(grid.size(), 310u * 320u);
  EXPECT_EQ(grid.positions()[0], (Point3{-149.5, -149.5, 2.05}));
  EXPECT_EQ(grid.positions()[1], (Point3{-149.5, -148.5, 2.05}));  // y inner
  EXPECT_EQ(grid.normals()[0], (Point3{0, 0, 1}));
  EXPECT_EQ(grid.parent_ids()[0], "shadow-plane");
  EXPECT_DOUBLE_EQ(grid.positions().back()[0], 159.5);
}

// A 4 m square of ground from (0, 0) in two triangles meeting along x = y: the
// lower-right one flat at `low`, the upper-left one at `high`.
TriangleMesh two_level_ground(double low, double high, bool downward = false) {
  std::vector<Face> faces = {{0, 1, 2}, {3, 4, 5}};
  if (downward) faces = {{0, 2, 1}, {3, 5, 4}};
  return TriangleMesh({{0, 0, low}, {4, 0, low}, {4, 4, low}, {0, 0, high}, {4, 4, high}, {0, 4, high}}, faces);
}

SamplePoints small_grid() { return horizontal_grid({-1, -1, 0}, 6, 6, "shadow-plane", 0.05, 1.0); }

TEST(DrapeOntoTerrain, HighestSurfaceWinsAndTheRestStaysOffTerrain) {
  const SamplePoints grid = small_grid();  // samples at -0.5 .. 4.5
  for (const bool downward : {false, true}) {
    // Exported winding is unreliable: ground wound downward drapes all the same.
    const Draped d = drape_onto_terrain(grid, two_level_ground(1.0, 3.0, downward));
    std::size_t on = 0;
    for (std::size_t k = 0; k < grid.size(); ++k) {
      const Point3& p = grid.positions()[k];
      const Point3& q = d.grid.positions()[k];
      const bool inside = p[0] > 0 && p[0] < 4 && p[1] > 0 && p[1] < 4;
      EXPECT_EQ(d.on_terrain[k], inside) << p[0] << " " << p[1];
      if (!inside) {
        EXPECT_EQ(q[2], 0.05);
        continue;
      }
      ++on;
      const double expected = (p[1] >= p[0] ? 3.0 : 1.0) + 0.05;  // on the shared edge, the higher
      EXPECT_DOUBLE_EQ(q[2], expected) << p[0] << " " << p[1];
    }
    EXPECT_EQ(on, 16u);
    EXPECT_DOUBLE_EQ(d.off_terrain_share(), 1.0 - 16.0 / 36.0);
    EXPECT_EQ(d.grid.areas(), grid.areas());
  }
}

TEST(DrapeOntoTerrain, FloorWallsAndEmptyInputsDrapeNothing) {
  const SamplePoints grid = small_grid();
  const struct {
    const char* name;
    TriangleMesh terrain;
    std::optional<double> floor;
  } cases[] = {
      {"floor above every corner", two_level_ground(1.0, 3.0), 3.5},
      {"no triangles", TriangleMesh(), std::nullopt},
      {"a wall", TriangleMesh({{0, 1, 0}, {4, 1, 0}, {4, 1, 3}}, {{0, 1, 2}}), std::nullopt},
  };
  for (const auto& c : cases) {
    const Draped d = drape_onto_terrain(grid, c.terrain, 0.05, c.floor);
    EXPECT_EQ(d.grid.positions(), grid.positions()) << c.name;
    EXPECT_EQ(d.on_terrain, std::vector<bool>(grid.size(), false)) << c.name;
    EXPECT_DOUBLE_EQ(d.off_terrain_share(), 1.0) << c.name;
  }
  // A floor between the two levels keeps only the upper triangle.
  const Draped upper = drape_onto_terrain(grid, two_level_ground(1.0, 3.0), 0.05, 2.0);
  EXPECT_EQ(std::count(upper.on_terrain.begin(), upper.on_terrain.end(), true), 10);
  EXPECT_EQ(Draped{}.off_terrain_share(), 0.0);
}

}  // namespace
}  // namespace quembra::core
