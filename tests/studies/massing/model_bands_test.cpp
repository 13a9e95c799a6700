// One skin wall per rectangle: where it stands against its face, and what the
// report of a skin says when a band has no cells.
#include <gtest/gtest.h>

#include "studies/massing/model_bands.hpp"

namespace quembra::studies {
namespace {

const core::PlanTransform IDENTITY({{{1, 0}, {0, 1}}}, {0, 0}, 0);

struct WallCase {
  const char* name;
  core::PanelRectangle rectangle;
  double beg_x, beg_y, end_x, end_y, base, height, thickness;
};

TEST(SkinWall, StandsOrLiesJustProudOfItsFace) {
  const WallCase cases[] = {
      // A south face at y = 0 from x 0 to 4, 3 m high: the centre line 0.05 m out.
      {"upright", {{{{0, 0, 1}, {4, 0, 1}, {4, 0, 4}, {0, 0, 4}}}, {0, -1, 0}, 12}, 0, -0.05, 4, -0.05, 1, 3, 0.04},
      // A deck at z = 6, 4 m by 2 m, facing up: along the mid-line, 0.03 m above.
      {"flat up", {{{{0, 0, 6}, {4, 0, 6}, {4, 2, 6}, {0, 2, 6}}}, {0, 0, 1}, 8}, 0, 1, 4, 1, 6.03, 0.04, 2},
      // A soffit facing down: its base 0.07 m under the face.
      {"flat down", {{{{0, 2, 6}, {4, 2, 6}, {4, 0, 6}, {0, 0, 6}}}, {0, 0, -1}, 8}, 0, 1, 4, 1, 5.93, 0.04, 2},
  };
  const archicad::Json material = {{"guid", "5A1E0000-0000-4000-8000-000000000001"}};
  for (const WallCase& c : cases) {
    const archicad::Json wall = skin_wall(c.rectangle, IDENTITY, material);
    EXPECT_NEAR(wall["begCoordinate"]["x"].get<double>(), c.beg_x, 1e-12) << c.name;
    EXPECT_NEAR(wall["begCoordinate"]["y"].get<double>(), c.beg_y, 1e-12) << c.name;
    EXPECT_NEAR(wall["endCoordinate"]["x"].get<double>(), c.end_x, 1e-12) << c.name;
    EXPECT_NEAR(wall["endCoordinate"]["y"].get<double>(), c.end_y, 1e-12) << c.name;
    EXPECT_NEAR(wall["zCoordinate"].get<double>(), c.base, 1e-12) << c.name;
    EXPECT_NEAR(wall["height"].get<double>(), c.height, 1e-12) << c.name;
    EXPECT_NEAR(wall["thickness"].get<double>(), c.thickness, 1e-12) << c.name;
    EXPECT_EQ(wall["buildingMaterialId"], material) << c.name;
    EXPECT_EQ(wall["referenceLineLocation"], "Center") << c.name;
  }
}

TEST(SkinWall, IsTurnedAndMovedInPlanButNeverInHeight) {
  const core::PlanTransform quarter({{{0, -1}, {1, 0}}}, {100, 50}, 0);
  const core::PanelRectangle face{{{{0, 0, 1}, {4, 0, 1}, {4, 0, 4}, {0, 0, 4}}}, {0, -1, 0}, 12};
  const archicad::Json wall = skin_wall(face, quarter, archicad::Json::object());
  EXPECT_NEAR(wall["begCoordinate"]["x"].get<double>(), 100.05, 1e-12);
  EXPECT_NEAR(wall["begCoordinate"]["y"].get<double>(), 50, 1e-12);
  EXPECT_NEAR(wall["endCoordinate"]["y"].get<double>(), 54, 1e-12);
  EXPECT_NEAR(wall["zCoordinate"].get<double>(), 1, 1e-12);
}

TEST(ModelBandReport, ListsABandWithoutCellsAndTheLayersBorrowed) {
  const ModelBandReport report{.walls_drawn = 3,
                               .walls_removed = 2,
                               .layer = archicad::LayerState("id", "14 | Solar Analysis.Facade", false, false, 9),
                               .areas_m2 = {{"0 hrs", 30.0}, {"5+ hrs", 0.0}, {"1-2 hrs", 10.0}},
                               .borrowed_layers = {"A-Walls", "Notes"}};
  EXPECT_EQ(report.describe(),
            "  3 elements on layer 9 (2 from the previous run removed)\n"
            "    0 hrs         30.00 m²   75.00%\n"
            "    5+ hrs         0.00 m²    0.00%\n"
            "    1-2 hrs       10.00 m²   25.00%\n"
            "    total         40.00 m²\n"
            "    unhidden and restored: A-Walls, Notes");
}

}  // namespace
}  // namespace quembra::studies
