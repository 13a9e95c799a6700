// The paper route's arithmetic: a frame placing project points on a sheet and
// an element re-spelt for a layout.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "studies/drawing/paper.hpp"

namespace quembra::studies {
namespace {

// The origin is added after scaling: 0.3 + 20 / 200 = 0.4 and 0.2 + 10 / 200 = 0.25.
TEST(PaperFrame, PlacesProjectPointsAtScaleAndTurn) {
  const PaperFrame flat({0.3, 0.2}, 200.0);
  const auto [x, y] = flat.point(20.0, 10.0);
  EXPECT_NEAR(x, 0.4, 1e-12);
  EXPECT_NEAR(y, 0.25, 1e-12);
  // The last argument is a turn in radians, counter-clockwise about the origin: 1 m along x
  // becomes 0.01 m along y.
  const PaperFrame turned({0.0, 0.0}, 100.0, 1.0, std::numbers::pi / 2);
  const auto [tx, ty] = turned.point(1.0, 0.0);
  EXPECT_NEAR(tx, 0.0, 1e-12);
  EXPECT_NEAR(ty, 0.01, 1e-12);
  const archicad::Json box = turned.box(0.0, 0.0, 4.0, 2.0);  // upright, width and height exchanged
  EXPECT_NEAR(box["xMax"].get<double>() - box["xMin"].get<double>(), 0.02, 1e-12);
  EXPECT_NEAR(box["yMax"].get<double>() - box["yMin"].get<double>(), 0.04, 1e-12);
}

// Scale and ratio are checked in the constructor, so no frame exists that could divide by zero or
// fold every point onto the origin.
TEST(PaperFrame, AFrameThatPlacesNothingIsRefused) {
  const struct {
    double scale, ratio;
    const char* says;
  } cases[] = {
      {0.0, 1.0, "a drawing at scale 1:0 magnified 1 times places nothing: both have to be above zero"},
      {200.0, 0.0, "a drawing at scale 1:200 magnified 0 times places nothing: both have to be above zero"},
  };
  for (const auto& c : cases) {
    try {
      PaperFrame({0, 0}, c.scale, c.ratio);
      ADD_FAILURE() << c.says;
    } catch (const std::invalid_argument& refusal) {
      EXPECT_EQ(std::string(refusal.what()), c.says);
    }
  }
}

TEST(OntoPaper, DropsModelMembersAndNearRepeatsButKeepsTheClose) {
  archicad::Json points = archicad::Json::array();
  for (int i = 0; i < 5; ++i) points.push_back({{"x", 0.015 * i}, {"y", 0.0}});
  points.push_back({{"x", 0.0}, {"y", 0.0}});  // the closing repeat of the first, a way off the last
  // Moves the last of the five far out, so the closing point is not close to its neighbour.
  points[4]["x"] = 1.0;
  const archicad::Json hatch = {
      {"coordinates", points}, {"floorInd", 2}, {"layerIndex", 7}, {"elementId", "X"}, {"fillPenIndex", 5}};
  const archicad::Json paper = onto_paper(hatch, PaperFrame({0.0, 0.0}, 1000.0));
  EXPECT_FALSE(paper.contains("floorInd") || paper.contains("layerIndex") || paper.contains("elementId"));
  EXPECT_EQ(paper["fillPenIndex"], 5);
  // On paper the x values are 0, 1.5e-5, 3e-5, 4.5e-5, 0.001 and 0. Each is measured from the last
  // one kept, not from the one before it: 1.5e-5 is dropped, 3e-5 is then far enough from 0 to
  // stay, and 4.5e-5 is too near 3e-5. The final 0 stays although it repeats the first.
  const std::vector<double> kept = {0.0, 3e-05, 0.001, 0.0};
  ASSERT_EQ(paper["coordinates"].size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_NEAR(paper["coordinates"][i]["x"].get<double>(), kept[i], 1e-15) << i;

  const archicad::Json text = {
      {"coordinate", {{"x", 2.0}, {"y", 0.0}, {"z", 1.5}}}, {"angle", 0.1}, {"height", 2.5}, {"floorIndex", 1}};
  // The frame's turn is added to the text's own angle, 0.1 + 0.5 = 0.6, while its point moves 0.02
  // m along the turned axis. Height and z pass through unscaled.
  const archicad::Json placed = onto_paper(text, PaperFrame({0.1, 0.1}, 100.0, 1.0, 0.5));
  EXPECT_NEAR(placed["coordinate"]["x"].get<double>(), 0.1 + 0.02 * std::cos(0.5), 1e-12);
  EXPECT_EQ(placed["coordinate"]["z"], 1.5);
  EXPECT_NEAR(placed["angle"].get<double>(), 0.6, 1e-12);
  EXPECT_EQ(placed["height"], 2.5);

  // Points nested in contours are placed too, 10 / 100 = 0.1, and members beside them are left
  // alone.
  const archicad::Json fill = {{"contours", {{{"points", {{{"x", 10.0}, {"y", 0.0}}}}, {"arcs", 0}}}}};
  EXPECT_NEAR(onto_paper(fill, PaperFrame({0.0, 0.0}, 100.0))["contours"][0]["points"][0]["x"].get<double>(), 0.1,
              1e-12);
  EXPECT_EQ(onto_paper(fill, PaperFrame({0.0, 0.0}, 100.0))["contours"][0]["arcs"], 0);
}

}  // namespace
}  // namespace quembra::studies
