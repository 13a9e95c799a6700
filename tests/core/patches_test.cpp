/*
 * Checks how a set of lit grid cells becomes rectangles, traced outlines with holes, and contours
 * fit for drawing. Small text patterns give hand-worked shapes, and random masks then test the
 * general rule that each route covers the same area as the lit cells. Positions and flags travel
 * as parallel lists, so entry k of one belongs to entry k of the other. Outer rings run
 * counter-clockwise and holes clockwise, which lets signed areas be summed directly.
 */
#include "core/patches.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "core/contours.hpp"

namespace quembra::core {
namespace {

// A columns x rows grid of cell centres at `spacing`, lit where the pattern
// (row strings, the first string the top row) has '#'.
struct Grid {
  // Cell k has its centre here and its flag at the same index in the other list, so both must grow
  // together.
  std::vector<Point3> positions;
  std::vector<bool> lit;
};

// The default origin of 0.5 with unit spacing puts cell edges on whole numbers, so expected
// corners are easy to read. There must be at least one row, and the rows must be equally long.
Grid pattern(const std::vector<std::string>& rows, double spacing = 1.0, double ox = 0.5, double oy = 0.5) {
  Grid g;
  const std::size_t height = rows.size();
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    for (std::size_t j = 0; j < height; ++j) {
      g.positions.push_back({ox + static_cast<double>(i) * spacing, oy + static_cast<double>(j) * spacing, 0.0});
      // Rows are written top first while y grows upwards, so the row index is flipped: with three
      // rows, j = 0 reads rows[2].
      g.lit.push_back(rows[height - 1 - j][i] == '#');
    }
  }
  return g;
}

double region_area(const CellRegion& r) {
  double a = signed_area(r.outer);
  // Holes wind the other way and have negative area, so adding them subtracts them.
  for (const Ring& h : r.holes) a += signed_area(h);
  return a;
}

TEST(LitCells, SolidBlockIsOneRectangleAndOneFourCornerRegion) {
  const Grid g = pattern(std::vector<std::string>(20, std::string(20, '#')), 0.25, 3.0, 4.0);
  const auto rects = merge_lit_cells(g.positions, g.lit, 0.25);
  ASSERT_EQ(rects.size(), 1u);
  // Edges lie half a cell outside the centres: 3.0 - 0.125 = 2.875, and 20 cells of 0.25 add 5 to
  // give 7.875. These values are exact in binary, so plain equality works.
  EXPECT_EQ(rects[0], (Rectangle{2.875, 3.875, 7.875, 8.875}));
  const auto regions = trace_lit_regions(g.positions, g.lit, 0.25);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].outer, rects[0].corners());
  EXPECT_TRUE(regions[0].holes.empty());
  EXPECT_EQ(regions[0].cells.size(), 400u);
}

TEST(LitCells, CourtyardIsAHoleAndDrawsAsFourRectangles) {
  const Grid g = pattern({"###", "#.#", "###"});
  const auto regions = trace_lit_regions(g.positions, g.lit, 1.0);
  ASSERT_EQ(regions.size(), 1u);
  ASSERT_EQ(regions[0].holes.size(), 1u);
  EXPECT_EQ(regions[0].holes[0], (Ring{{1, 1}, {1, 2}, {2, 2}, {2, 1}}));
  const auto contours = drawable_contours(g.positions, g.lit, 1.0);
  // A ring cannot carry a hole here, so the shape is cut into the full bottom and top rows and the
  // two side cells: 3 + 1 + 3 + 1 = 8 cells. The expected order is by left edge, then by bottom
  // edge.
  EXPECT_EQ(contours, (std::vector<Ring>{Rectangle{0, 0, 3, 1}.corners(), Rectangle{0, 1, 1, 2}.corners(),
                                         Rectangle{0, 2, 3, 3}.corners(), Rectangle{2, 1, 3, 2}.corners()}));
}

TEST(LitCells, CornerContactSplitsPatchesButJoinsHoles) {
  const Grid windows = pattern({".#", "#."});
  const auto two = trace_lit_regions(windows.positions, windows.lit, 1.0);
  // Lit cells join only across a shared edge, so two cells meeting at (1, 1) remain separate
  // squares.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].outer.size(), 4u);
  EXPECT_EQ(two[1].outer.size(), 4u);

  const Grid block = pattern({"####", "#.##", "##.#", "####"});
  const auto one = trace_lit_regions(block.positions, block.lit, 1.0);
  ASSERT_EQ(one.size(), 1u);
  // Dark cells follow the opposite rule and join across a corner: the two gaps meet at (2, 2) and
  // form one hole. The area is 16 - 2 = 14.
  ASSERT_EQ(one[0].holes.size(), 1u);
  EXPECT_EQ(one[0].holes[0].size(), 8u);  // the pinch vertex appears twice
  EXPECT_DOUBLE_EQ(region_area(one[0]), 14.0);
}

TEST(LitCells, RowsWithAGapStayApartAndNothingLitGivesNothing) {
  const Grid g = pattern({"###", "...", "###"});
  // The two rows have equal width, but merging needs them to be adjacent as well.
  EXPECT_EQ(merge_lit_cells(g.positions, g.lit, 1.0).size(), 2u);
  const Grid dark = pattern({"...", "..."});
  EXPECT_TRUE(merge_lit_cells(dark.positions, dark.lit, 1.0).empty());
  EXPECT_TRUE(trace_lit_regions(dark.positions, dark.lit, 1.0).empty());
  EXPECT_TRUE(drawable_contours(dark.positions, dark.lit, 1.0).empty());
}

TEST(LitCells, RefusesBadArguments) {
  const std::vector<Point3> three = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const struct {
    std::vector<bool> lit;
    double spacing;
    const char* message;
  } cases[] = {
      {{true, true, true}, 0.0, "spacing_m must be positive, got 0.0"},
      {{true, true, true}, -0.5, "spacing_m must be positive, got -0.5"},
      {{true, false}, 1.0, "3 positions but 2 flags"},
  };
  for (const auto& c : cases) {
    // Each entry point must refuse the same input with the same words, so every case runs through
    // all three.
    for (int route = 0; route < 3; ++route) {
      try {
        if (route == 0) merge_lit_cells(three, c.lit, c.spacing);
        if (route == 1) trace_lit_regions(three, c.lit, c.spacing);
        if (route == 2) drawable_contours(three, c.lit, c.spacing);
        ADD_FAILURE() << "accepted: " << c.message;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

// Whatever the lit set, both shapes cover exactly the lit cells, drawable
// contours never cross themselves, and a jittered grid gives the same shapes.
TEST(LitCells, RandomMasksKeepTheCellArea) {
  // The fixed seed makes a failing mask repeatable with the same standard library.
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const double spacing = 0.5;
    Grid g;
    Grid jittered;
    std::bernoulli_distribution lit(trial % 2 ? 0.7 : 0.45);
    // The drift is tiny beside the 0.5 spacing, yet still large enough to survive rounding at
    // coordinates in the millions.
    std::uniform_real_distribution<double> drift(-1e-7, 1e-7);
    for (int i = 0; i < 14; ++i) {
      for (int j = 0; j < 11; ++j) {
        const Point3 p = {331000.25 + i * spacing, 6250000.25 + j * spacing, 0.0};
        g.positions.push_back(p);
        jittered.positions.push_back({p[0] + drift(random), p[1] + drift(random), 0.0});
        g.lit.push_back(lit(random));
      }
    }
    jittered.lit = g.lit;
    const double cell = spacing * spacing;
    const double expected = static_cast<double>(std::count(g.lit.begin(), g.lit.end(), true)) * cell;
    // Measured about the grid's own corner so the shoelace sum stays exact.
    std::vector<Point3> local = g.positions;
    for (Point3& p : local) p = {p[0] - 331000.0, p[1] - 6250000.0, 0.0};

    double rect_area = 0.0;
    // Summed rectangle areas would exceed the expected total if rectangles overlapped, and fall
    // short if a cell were missed.
    for (const Rectangle& r : merge_lit_cells(local, g.lit, spacing)) rect_area += r.area_m2();
    EXPECT_NEAR(rect_area, expected, 1e-9);

    double traced = 0.0;
    for (const CellRegion& r : trace_lit_regions(local, g.lit, spacing)) traced += region_area(r);
    EXPECT_NEAR(traced, expected, 1e-9);

    double drawn = 0.0;
    for (const Ring& c : drawable_contours(local, g.lit, spacing)) {
      EXPECT_FALSE(self_intersects(c));
      // The area is signed, so a contour wound clockwise would lower the total and fail the check
      // below.
      drawn += signed_area(c);
    }
    EXPECT_NEAR(drawn, expected, 1e-9);

    const auto exact = trace_lit_regions(g.positions, g.lit, spacing);
    const auto drifted = trace_lit_regions(jittered.positions, g.lit, spacing);
    ASSERT_EQ(exact.size(), drifted.size());
    for (std::size_t k = 0; k < exact.size(); ++k) {
      // Cell lists must match exactly, but rings are compared by vertex count only, because drift
      // may shift their coordinates slightly.
      EXPECT_EQ(exact[k].cells, drifted[k].cells);
      EXPECT_EQ(exact[k].outer.size(), drifted[k].outer.size());
      EXPECT_EQ(exact[k].holes.size(), drifted[k].holes.size());
    }
    EXPECT_EQ(merge_lit_cells(g.positions, g.lit, spacing).size(),
              merge_lit_cells(jittered.positions, g.lit, spacing).size());
  }
}

}  // namespace
}  // namespace quembra::core
