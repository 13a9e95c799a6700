/*
 * Checks the path from scattered floor samples to region outlines. lattice_pieces splits samples
 * into separately gridded groups, on_lattice arranges a group as a full column-by-column grid,
 * edge_cells finds the cells where shading changes, and refined_rings moves the outline to the
 * true flip by asking an inside test. The helpers build lattices, discs and room grids with known
 * answers. Sample (column i, row j) sits at index i * rows + j, and flags must follow that order.
 */
#include "core/edges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace quembra::core {
namespace {

// A lattice of `columns` x `rows` at `spacing` from `origin`, column by column.
std::vector<Point3> lattice(std::size_t columns, std::size_t rows, double spacing, double ox = 0.0, double oy = 0.0) {
  // The row index runs fastest, so sample (i, j) lands at i * rows + j. Swapping the loops would
  // pair flags with the wrong points.
  std::vector<Point3> out;
  for (std::size_t i = 0; i < columns; ++i) {
    for (std::size_t j = 0; j < rows; ++j) {
      out.push_back({ox + static_cast<double>(i) * spacing, oy + static_cast<double>(j) * spacing, 0.0});
    }
  }
  return out;
}

// Points exactly on the radius count as outside. The values are captured by copy, so the returned
// test outlives the arguments.
InsideTest disc(double cx, double cy, double radius) {
  return [=](std::span<const Point3> points) {
    std::vector<bool> out;
    for (const Point3& p : points) out.push_back(std::hypot(p[0] - cx, p[1] - cy) < radius);
    return out;
  };
}

// The coarse flags come from the same test that later refines the outline. If the two disagreed, a
// lattice edge could be bracketed where the test has no flip.
std::vector<bool> flags_of(const std::vector<Point3>& points, const InsideTest& test) { return test(points); }

TEST(RefinedRings, SingleShadedSampleGivesOneDiamondOnItsEdges) {
  const auto points = lattice(3, 3, 1.0);
  // With a radius of 0.3 just the middle sample is shaded; its neighbours are 1 m away. The
  // outline therefore crosses the four lattice edges leaving it, one vertex on each.
  const InsideTest test = disc(1.0, 1.0, 0.3);
  const auto rings = refined_rings(points, flags_of(points, test), {3, 3}, test);
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(rings[0].size(), 4u);
  EXPECT_GT(signed_area(rings[0]), 0.0);
  for (const PlanPoint& p : rings[0]) {
    // On a lattice edge through the centre, at the flip.
    EXPECT_TRUE(std::abs(p[0] - 1.0) < 1e-12 || std::abs(p[1] - 1.0) < 1e-12);
    EXPECT_NEAR(std::hypot(p[0] - 1.0, p[1] - 1.0), 0.3, DEFAULT_TOLERANCE_M);
  }
}

TEST(RefinedRings, TracedCircleLandsOnTheTrueCircleWithBatchedQueries) {
  const auto points = lattice(12, 12, 1.0);
  const double radius = 3.7;
  int calls = 0;
  const InsideTest circle = disc(5.3, 5.6, radius);
  // Wraps the disc to count the queries made during refinement. The flags passed below use the
  // unwrapped disc, so they add nothing to the count.
  const InsideTest counted = [&](std::span<const Point3> q) {
    ++calls;
    return circle(q);
  };
  const auto rings = refined_rings(points, flags_of(points, circle), {12, 12}, counted);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_GT(rings[0].size(), 8u);
  for (const PlanPoint& p : rings[0]) {
    EXPECT_NEAR(std::hypot(p[0] - 5.3, p[1] - 5.6), radius, DEFAULT_TOLERANCE_M);
  }
  // The ring joins points on the circle by straight chords, which changes the area a little from
  // the true 43.0 m2, hence the wide tolerance.
  EXPECT_NEAR(signed_area(rings[0]), M_PI * radius * radius, 0.6);
  // One batch per halving: a 1 m bracket reaches 1 mm in ten.
  EXPECT_EQ(calls, 10);
}

TEST(RefinedRings, RegionTouchingTheEdgeClosesOnTheOutermostSamples) {
  const auto points = lattice(4, 3, 0.5, 10.0, 20.0);
  std::vector<Point3> asked;
  // Answers yes everywhere and records what was asked, so there is no flip to find and the outline
  // has to stop at the samples' own extent, 10 to 11.5 by 20 to 21.
  const InsideTest everywhere = [&](std::span<const Point3> q) {
    asked.insert(asked.end(), q.begin(), q.end());
    return std::vector<bool>(q.size(), true);
  };
  const auto rings = refined_rings(points, std::vector<bool>(points.size(), true), {4, 3}, everywhere);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].size(), 4u);
  for (const PlanPoint& p : rings[0]) {
    EXPECT_TRUE(std::abs(p[0] - 10.0) <= DEFAULT_TOLERANCE_M || std::abs(p[0] - 11.5) <= DEFAULT_TOLERANCE_M);
    EXPECT_TRUE(std::abs(p[1] - 20.0) <= DEFAULT_TOLERANCE_M || std::abs(p[1] - 21.0) <= DEFAULT_TOLERANCE_M);
  }
  // No query may fall outside the sampled extent, even though the region runs right up to it.
  for (const Point3& q : asked) {
    EXPECT_TRUE(q[0] >= 10.0 && q[0] <= 11.5 && q[1] >= 20.0 && q[1] <= 21.0);
  }
}

TEST(RefinedRings, HoleComesOutClockwiseAndSaddleJoins) {
  const auto points = lattice(5, 5, 1.0);
  // A shaded square ring of samples around an unshaded centre.
  const InsideTest annulus = [](std::span<const Point3> q) {
    std::vector<bool> out;
    for (const Point3& p : q) {
      // The larger of the two axis distances gives square rings around (2, 2). Samples at distance
      // 1 are shaded, while the centre at 0 and the border at 2 are not.
      const double d = std::max(std::abs(p[0] - 2.0), std::abs(p[1] - 2.0));
      out.push_back(d > 0.4 && d < 1.6);
    }
    return out;
  };
  const auto rings = refined_rings(points, flags_of(points, annulus), {5, 5}, annulus);
  ASSERT_EQ(rings.size(), 2u);
  const double a0 = signed_area(rings[0]);
  const double a1 = signed_area(rings[1]);
  // The order of the two rings is left open, so the test takes the larger and smaller area rather
  // than fixed positions.
  EXPECT_GT(std::max(a0, a1), 0.0);
  EXPECT_LT(std::min(a0, a1), 0.0);

  // Two shaded samples touching only at a corner are one region.
  const auto small = lattice(4, 4, 1.0);
  std::vector<bool> shaded(16, false);
  shaded[1 * 4 + 1] = shaded[2 * 4 + 2] = true;
  const InsideTest nearest = [](std::span<const Point3> q) {
    std::vector<bool> out;
    for (const Point3& p : q) {
      // Rounding gives a queried point the flag of its nearest sample, so the flips lie halfway
      // along the lattice edges and agree with the flags set by hand.
      const double i = std::round(p[0]);
      const double j = std::round(p[1]);
      out.push_back((i == 1.0 && j == 1.0) || (i == 2.0 && j == 2.0));
    }
    return out;
  };
  EXPECT_EQ(refined_rings(small, shaded, {4, 4}, nearest).size(), 1u);
}

TEST(RefinedRings, StraightRunKeepsOnlyItsCornersAndTinyLatticeGivesNothing) {
  const auto points = lattice(44, 5, 1.0);
  const InsideTest box = [](std::span<const Point3> q) {
    std::vector<bool> out;
    // Shades columns 2 to 41 and rows 1 to 3, with the flips halfway between samples.
    for (const Point3& p : q) out.push_back(p[0] > 1.5 && p[0] < 41.5 && p[1] > 0.5 && p[1] < 3.5);
    return out;
  };
  const auto rings = refined_rings(points, flags_of(points, box), {44, 5}, box);
  ASSERT_EQ(rings.size(), 1u);
  // Forty cells of straight edge keep two vertices each; marching squares cuts
  // each true corner by a quarter cell.
  EXPECT_EQ(rings[0].size(), 8u);
  // The box is 40 by 3, and each corner loses a triangle with legs of 0.5, area 0.125, which
  // leaves 119.5. The tolerance is the 86 m perimeter times the allowed error of the line.
  EXPECT_NEAR(signed_area(rings[0]), 40.0 * 3.0 - 4 * 0.125, 86 * DEFAULT_TOLERANCE_M);

  const auto line = lattice(1, 5, 1.0);
  // A single column encloses no area, so the result is empty even with all five samples shaded.
  EXPECT_TRUE(refined_rings(line, std::vector<bool>(5, true), {1, 5}, box).empty());
}

// Every cell of the padded lattice whose corners are not all alike, ascending.
std::vector<std::size_t> mixed_cells(const std::vector<bool>& shaded, LatticeShape shape) {
  // Reads the lattice with a border of unshaded samples around it: padded index 1 is the first
  // real sample, while 0 and the one past the end are false. Shading that touches the border thus
  // still produces mixed cells.
  const auto at = [&](std::size_t i, std::size_t j) {
    if (i == 0 || j == 0 || i > shape.columns || j > shape.rows) return false;
    return static_cast<bool>(shaded[(i - 1) * shape.rows + (j - 1)]);
  };
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i <= shape.columns; ++i) {
    for (std::size_t j = 0; j <= shape.rows; ++j) {
      const int corners = at(i, j) + at(i + 1, j) + at(i + 1, j + 1) + at(i, j + 1);
      // The padded lattice has rows + 1 cells in a column. With 3 rows, cell (1, 2) has number 1 *
      // 4 + 2 = 6. The loops visit cells in ascending number, so the list needs no sort.
      if (corners != 0 && corners != 4) out.push_back(i * (shape.rows + 1) + j);
    }
  }
  return out;
}

TEST(EdgeCells, AreTheCellsWithMixedCornersOnRandomLattices) {
  // Shapes across 64-flag words and down to one sample; flags from a scattered
  // few to solid blocks touching the border.
  const std::vector<LatticeShape> shapes = {{1, 1},  {1, 7},  {7, 1},  {2, 2},   {3, 64},
                                            {64, 3}, {5, 63}, {4, 65}, {65, 65}, {31, 129}};
  std::mt19937 random(5);
  for (const LatticeShape& shape : shapes) {
    const std::size_t n = shape.columns * shape.rows;
    for (const unsigned one_in : {1u, 2u, 3u, 9u, 50u}) {
      std::vector<bool> shaded(n);
      // With one_in equal to 1 every sample is shaded, and the mixed cells are then just those
      // along the border.
      for (std::size_t k = 0; k < n; ++k) shaded[k] = random() % one_in == 0;
      EXPECT_EQ(edge_cells(shaded, shape), mixed_cells(shaded, shape))
          << shape.columns << " x " << shape.rows << ", one in " << one_in;
    }
    std::vector<bool> none(n, false);
    EXPECT_TRUE(edge_cells(none, shape).empty());
    std::vector<bool> checks(n);
    // k / rows is the column and k % rows the row, so this is a chessboard. Each inner cell has
    // two shaded corners on a diagonal, so all cells there are mixed.
    for (std::size_t k = 0; k < n; ++k) checks[k] = (k / shape.rows + k % shape.rows) % 2 == 0;
    EXPECT_EQ(edge_cells(checks, shape), mixed_cells(checks, shape)) << shape.columns << " x " << shape.rows;
  }
  // Five flags cannot fill a 2 by 3 lattice, and the mismatch must throw.
  EXPECT_THROW(edge_cells(std::vector<bool>(5), {2, 3}), std::invalid_argument);
}

TEST(SignedArea, FollowsTheWinding) {
  const Ring square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_DOUBLE_EQ(signed_area(square), 1.0);
  EXPECT_DOUBLE_EQ(signed_area(Ring(square.rbegin(), square.rend())), -1.0);
}

TEST(OnLattice, FillsTheMissingCornerOfAnLShapedRoom) {
  std::vector<Point3> points;
  std::vector<bool> mask;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 2 && j == 2) continue;
      // Height depends on the row alone. The last column has samples at 1.0 and 2.0, so its
      // missing top corner shows whether the height is held (2.0) or extended (3.0).
      points.push_back({5.0 + i * 0.5, 7.0 + j * 0.5, 1.0 + j});
      mask.push_back(true);
    }
  }
  const auto result = on_lattice(points, mask, 0.5);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->shape, (LatticeShape{3, 3}));
  // The filled corner gets a position but stays unshaded, even though all the given samples are
  // shaded.
  EXPECT_FALSE(result->mask[2 * 3 + 2]);
  EXPECT_TRUE(result->mask[2 * 3 + 1]);
  const Point3 filled = result->positions[2 * 3 + 2];
  EXPECT_DOUBLE_EQ(filled[0], 6.0);
  EXPECT_DOUBLE_EQ(filled[1], 8.0);
  EXPECT_DOUBLE_EQ(filled[2], 2.0);  // held at the column's last sampled height
}

TEST(OnLattice, InterpolatesHeightsAlongAColumn) {
  // The column at x = 0 has samples in rows 0 and 3, rising from 1 to 4. Rows 1 and 2 are filled
  // in between at 2 and 3.
  const std::vector<Point3> points = {{0, 0, 1.0}, {0, 3, 4.0}, {1, 0, 0.0}, {1, 1, 0.0}};
  const auto result = on_lattice(points, {true, true, true, true}, 1.0);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->shape, (LatticeShape{2, 4}));
  EXPECT_DOUBLE_EQ(result->positions[1][2], 2.0);
  EXPECT_DOUBLE_EQ(result->positions[2][2], 3.0);
}

TEST(OnLattice, RefusesWhatIsNoLattice) {
  std::vector<Point3> circle;
  // Four of the points sit on whole metres, but the one at 45 degrees lies at (2.12, 2.12), far
  // from a node of a 1 m lattice.
  for (const double degrees : {0.0, 45.0, 90.0, 180.0, 270.0}) {
    const double a = degrees * M_PI / 180.0;
    circle.push_back({3.0 * std::cos(a), 3.0 * std::sin(a), 0.0});
  }
  EXPECT_FALSE(on_lattice(circle, std::vector<bool>(5, true), 1.0));

  // At a map grid's northing a sample 0.3 m off its node is still off it.
  auto far = lattice(3, 3, 1.0, 334000.0, 6250000.0);
  EXPECT_TRUE(on_lattice(far, std::vector<bool>(9, true), 1.0));
  // Index 4 is column 1, row 1, the middle sample.
  far[4][1] += 0.3;
  EXPECT_FALSE(on_lattice(far, std::vector<bool>(9, true), 1.0));

  // Three samples are refused although they sit on nodes. The lines below refuse zero spacing and
  // a lattice with a single row.
  const std::vector<Point3> few = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_FALSE(on_lattice(few, {true, true, true}, 1.0));
  EXPECT_FALSE(on_lattice(lattice(2, 2, 1.0), std::vector<bool>(4, true), 0.0));
  EXPECT_FALSE(on_lattice(lattice(4, 1, 1.0), std::vector<bool>(4, true), 1.0));
  // Four samples 2000 m apart at 1 m spacing would need 2001 * 2001 nodes, about four million.
  const std::vector<Point3> huge = {{0, 0, 0}, {2000, 0, 0}, {0, 2000, 0}, {2000, 2000, 0}};
  EXPECT_FALSE(on_lattice(huge, std::vector<bool>(4, true), 1.0));
}

// A room's floor grid as it is laid: n cells across each side, centred in them.
std::vector<Point3> room_grid(double x0, double y0, double width, double depth, double spacing, double z = 0.0) {
  // The number of cells is rounded and the cells then stretched to fit: 5.3 / 0.25 = 21.2 gives 21
  // across, and 4.1 / 0.25 = 16.4 gives 16 deep.
  const auto across = static_cast<std::size_t>(std::nearbyint(width / spacing));
  const auto deep = static_cast<std::size_t>(std::nearbyint(depth / spacing));
  std::vector<Point3> out;
  for (std::size_t i = 0; i < across; ++i)
    for (std::size_t j = 0; j < deep; ++j)
      out.push_back({x0 + width * (static_cast<double>(i) + 0.5) / static_cast<double>(across),
                     y0 + depth * (static_cast<double>(j) + 0.5) / static_cast<double>(deep), z});
  return out;
}

TEST(OnLattice, TakesARoomWhoseSideIsNoWholeNumberOfSpacings) {
  // 5.3 m at 0.25 m is 21 cells of 0.2524 m: 10 mm off the nominal lattice at the far wall.
  const auto room = room_grid(2.0, 3.0, 5.3, 4.1, 0.25);
  const auto result = on_lattice(room, std::vector<bool>(room.size(), true), 0.25);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->shape, (LatticeShape{21, 16}));
  for (std::size_t k = 0; k < room.size(); ++k) {
    // The samples keep their own positions rather than moving to the nominal 0.25 m nodes.
    EXPECT_NEAR(result->positions[k][0], room[k][0], 1e-9);
    EXPECT_NEAR(result->positions[k][1], room[k][1], 1e-9);
  }
}

TEST(LatticePieces, AFloorAndTheBalconyBesideItAreTwoLattices) {
  // The balcony beyond a 0.3 m wall, gridded on its own and a step lower.
  auto cells = room_grid(0.0, 0.0, 5.3, 4.1, 0.25, 0.1);
  const std::size_t floor = cells.size();
  for (const Point3& p : room_grid(1.15, 4.4, 3.1, 1.45, 0.25, -0.05)) cells.push_back(p);
  const std::vector<bool> all(cells.size(), true);
  EXPECT_FALSE(on_lattice(cells, all, 0.25));  // together they sit on none
  const auto pieces = lattice_pieces(cells, 0.25);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), floor);
  // Pieces hold indices into cells. The floor was added first, so the balcony's first index equals
  // the number of floor cells, 21 * 16 = 336.
  EXPECT_EQ(pieces[1].front(), floor);
  for (const auto& piece : pieces) {
    std::vector<Point3> at;
    for (const std::size_t k : piece) at.push_back(cells[k]);
    EXPECT_TRUE(on_lattice(at, std::vector<bool>(at.size(), true), 0.25));
  }
  // Two rooms side by side whose rows line up, a 0.1 m wall between: still two.
  auto pair = room_grid(0.0, 0.0, 3.0, 3.0, 0.25);
  // The last centre of the first room is at x = 2.875 and the first of the second at 3.225, a step
  // of 0.35 m against 0.25 m within a room.
  for (const Point3& p : room_grid(3.1, 0.0, 3.0, 3.0, 0.25)) pair.push_back(p);
  EXPECT_EQ(lattice_pieces(pair, 0.25).size(), 2u);
  // An L-shaped room cut from its rectangle stays one piece.
  auto l_shape = room_grid(0.0, 0.0, 4.0, 4.0, 0.5);
  // Removes 16 of the 64 cells, the quarter beyond 2 m both ways.
  std::erase_if(l_shape, [](const Point3& p) { return p[0] > 2.0 && p[1] > 2.0; });
  EXPECT_EQ(lattice_pieces(l_shape, 0.5).size(), 1u);
}

}  // namespace
}  // namespace quembra::core
