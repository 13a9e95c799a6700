/*
 * Checks how surfaces are turned into sample points, each with a position, normal, area and parent
 * id. Rectangles are cut into cells and triangles into equal pieces, and the tests pin the counts,
 * the order of the points and the side of the surface they are lifted to. Order matters because
 * callers reach samples by index. The last tests cover the container itself: its size checks, the
 * grouping by parent and what survives when several sets are joined.
 */
#include "core/sampling.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quembra::core {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

TEST(GridOnRectangle, StepsRoundDecimalHalvesToEven) {
  const struct {
    double length;
    std::size_t steps;
  } cases[] = {
      {1.0, 5},  {0.6, 3},  {0.1, 1},  // 0.5 rounds to 0, raised to 1
      {0.3, 2},                        // 1.5 rounds to even, though 0.3 / 0.2 is 1.4999999999999998
      {0.5, 2},                        // 2.5 rounds to even
      {0.7, 4},                        // 3.5 rounds to even
      {0.29, 1}, {0.31, 2}, {0.02, 1},
  };
  for (const auto& c : cases) {
    // The second side is 0.2 long and takes a single step, so the sample count equals the number
    // of steps along the first side.
    const SamplePoints s = grid_on_rectangle({0, 0, 0}, {c.length, 0, 0}, {0, 0, 0.2}, "w");
    EXPECT_EQ(s.size(), c.steps) << c.length;
  }
}

TEST(GridOnRectangle, AWindowOfOneByPointSix) {
  // At the default spacing of 0.2 this is 5 steps by 3, hence 15 cells of 0.04 m2.
  const SamplePoints s = grid_on_rectangle({0, 0, 0}, {1, 0, 0}, {0, 0, 0.6}, "W1");
  ASSERT_EQ(s.size(), 15u);
  EXPECT_DOUBLE_EQ(s.surface_offset_m(), 0.05);
  EXPECT_NEAR(s.total_area_m2(), 0.6, 1e-12);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(s.areas()[i], 0.04, 1e-12);
    EXPECT_THAT(s.normals()[i], ElementsAre(0.0, -1.0, 0.0));  // u x v = x cross z = -y
    // Samples are lifted off the surface along the normal, here towards negative y.
    EXPECT_NEAR(s.positions()[i][1], -0.05, 1e-15);
  }
  // For each step along u, every step along v; cell centres.
  EXPECT_NEAR(s.positions()[0][0], 0.1, 1e-12);
  EXPECT_NEAR(s.positions()[0][2], 0.1, 1e-12);
  EXPECT_NEAR(s.positions()[1][0], 0.1, 1e-12);
  EXPECT_NEAR(s.positions()[1][2], 0.3, 1e-12);
  // Index 3 starts the second step along u, after the three steps along v.
  EXPECT_NEAR(s.positions()[3][0], 0.3, 1e-12);

  // Swapping the sides reverses their cross product, so both the normal and the side the samples
  // are lifted to flip.
  const SamplePoints swapped = grid_on_rectangle({0, 0, 0}, {0, 0, 0.6}, {1, 0, 0}, "W1");
  EXPECT_THAT(swapped.normals()[0], ElementsAre(0.0, 1.0, 0.0));
  EXPECT_NEAR(swapped.positions()[0][1], 0.05, 1e-15);
}

TEST(GridOnRectangle, Refusals) {
  EXPECT_THAT(
      [] {
        grid_on_rectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, "w", 0.0);
      },
      ThrowsMessage<std::invalid_argument>("spacing_m must be positive, got 0.0"));
  EXPECT_THAT(
      [] {
        // A side of no length makes the cross product zero, so there is no normal to scale.
        grid_on_rectangle({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, "w");
      },
      ThrowsMessage<std::invalid_argument>("cannot normalise a zero-length vector"));
  EXPECT_THAT(
      [] {
        // Parallel sides fail the same way: neither is zero, but their cross product is.
        grid_on_rectangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, "w");
      },
      ThrowsMessage<std::invalid_argument>("cannot normalise a zero-length vector"));
}

TEST(HorizontalGrid, StartsAtTheCornerRaisedByTheHeight) {
  // The height is added to the corner's z, 5 + 1 = 6. Steps of 0.2 give 10 x 5 = 50 samples.
  const SamplePoints s = horizontal_grid({10, 20, 5}, 2.0, 1.0, "pos", 1.0);
  ASSERT_EQ(s.size(), 50u);
  // The raise is part of the position and is not recorded as a surface offset.
  EXPECT_EQ(s.surface_offset_m(), 0.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s.positions()[i][2], 6.0);
    // The bounds are strict because samples sit at cell centres, not on the border.
    EXPECT_GT(s.positions()[i][0], 10.0);
    EXPECT_LT(s.positions()[i][0], 12.0);
    EXPECT_GT(s.positions()[i][1], 20.0);
    EXPECT_LT(s.positions()[i][1], 21.0);
    EXPECT_THAT(s.normals()[i], ElementsAre(0.0, 0.0, 1.0));
  }
}

// Its area is half the square of the legs, and its corners run anticlockwise from above, so the
// normal points up.
Triangle right_triangle(double legs, double z = 0.0) { return {{{0, 0, z}, {legs, 0, z}, {0, legs, z}}}; }

TEST(TriangleSamples, CutsIntoEqualPiecesAtCentroids) {
  const Triangle t = right_triangle(1.0);  // 0.5 m2: sqrt(12.5) = 3.54 -> k = 4
  const std::vector<std::string> ids = {"roof"};
  const SamplePoints s = triangle_samples(std::span(&t, 1), ids, 0.2, 0.05);
  ASSERT_EQ(s.size(), 16u);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // k cuts per side give k x k pieces: 0.5 m2 / 16 = 0.03125.
    EXPECT_DOUBLE_EQ(s.areas()[i], 0.03125);
    EXPECT_THAT(s.normals()[i], ElementsAre(0.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(s.positions()[i][2], 0.05);
  }
  // Lattice order: row 0's upward pieces first, then its downward ones.
  EXPECT_NEAR(s.positions()[0][0], (1.0 / 3.0) / 4, 1e-12);
  EXPECT_NEAR(s.positions()[0][1], (1.0 / 3.0) / 4, 1e-12);
  // Row 0 has four upward pieces, indices 0 to 3, so index 4 is its first downward piece.
  EXPECT_NEAR(s.positions()[4][0], (2.0 / 3.0) / 4, 1e-12);
  EXPECT_NEAR(s.positions()[4][1], (2.0 / 3.0) / 4, 1e-12);
  EXPECT_NEAR(s.total_area_m2(), 0.5, 1e-12);

  // 110.25 m2 at 0.7 m is exactly k = 15, not the 16 that sqrt(110.25 / 0.49) =
  // 15.000000000000002 would round up to.
  const Triangle exact = {{{0, 0, 0}, {21, 0, 0}, {0, 10.5, 0}}};
  EXPECT_EQ(triangle_samples(std::span(&exact, 1), ids, 0.7).size(), 225u);

  const Triangle tiny = {{{0, 0, 0}, {2e-9, 0, 0}, {0, 1, 0}}};  // 1e-9 m2
  // A face this small gives no samples at all, rather than one with a negligible area.
  EXPECT_EQ(triangle_samples(std::span(&tiny, 1), ids).size(), 0u);
}

TEST(TriangleSamples, FaceSelection) {
  const std::vector<Triangle> faces = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},  // a wall
      {{{0, 0, 3}, {1, 0, 3}, {0, 1, 3}}},  // a roof wound upward
      {{{0, 0, 3}, {0, 1, 3}, {1, 0, 3}}},  // the same roof wound downward
  };
  const std::vector<std::string> ids = {"wall", "up", "down"};
  // The parent ids that remain show which faces passed the selection.
  const auto parents = [&](FaceSelection f) { return triangle_samples(faces, ids, 0.5, 0.05, f).unique_parents(); };
  EXPECT_THAT(parents(FaceSelection::ALL), ElementsAre("wall", "up", "down"));
  EXPECT_THAT(parents(FaceSelection::VERTICAL), ElementsAre("wall"));
  // The two roofs cover the same ground, so winding alone decides which counts as upward.
  EXPECT_THAT(parents(FaceSelection::UPWARD), ElementsAre("up"));
  EXPECT_EQ(face_selection_name(FaceSelection::UPWARD), "upward");
}

TEST(TriangleSamples, GroupsBySubdivisionThenInputOrder) {
  // Legs of 0.6 give 0.18 m2, and sqrt(0.18 / 0.04) = 2.12 is raised to k = 3, or 9 pieces. Legs
  // of 0.2 give k = 1 and a single piece.
  const std::vector<Triangle> faces = {right_triangle(0.6), right_triangle(0.2, 1.0), right_triangle(0.6, 2.0)};
  const std::vector<std::string> ids = {"big", "small", "big2"};
  const SamplePoints s = triangle_samples(faces, ids, 0.2);
  // The coarsest subdivision comes first, so the output does not follow the input order and
  // samples must be matched to faces by parent id.
  EXPECT_THAT(s.unique_parents(), ElementsAre("small", "big", "big2"));
  EXPECT_EQ(s.size(), 1u + 9u + 9u);
  EXPECT_THAT([&] { triangle_samples(faces, std::span(ids).first(2)); },
              ThrowsMessage<std::invalid_argument>("2 parent ids for 3 triangles"));
}

TEST(SamplePoints, ConstructionChecks) {
  const SamplePoints s({{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 0, 1}}, {"a", "b"});
  // When no areas are passed, each sample gets an area of 1.
  EXPECT_THAT(s.areas(), ElementsAre(1.0, 1.0));
  EXPECT_THAT(
      [] {
        SamplePoints({{0, 0, 0}}, {}, {"a"});
      },
      ThrowsMessage<std::invalid_argument>("normals (0, 3) must match positions (1, 3)"));
  EXPECT_THAT(
      [] {
        SamplePoints({{0, 0, 0}}, {{0, 0, 1}}, {});
      },
      ThrowsMessage<std::invalid_argument>("0 parent ids for 1 positions"));
  EXPECT_THAT(
      [] {
        SamplePoints({{0, 0, 0}}, {{0, 0, 1}}, {"a"}, {1.0, 2.0});
      },
      ThrowsMessage<std::invalid_argument>("2 areas for 1 positions"));
  EXPECT_EQ(SamplePoints::empty().size(), 0u);
  // The normal is scaled to unit length: (0, 0, 2) becomes (0, 0, 1).
  EXPECT_EQ(single_sample({1, 2, 3}, {0, 0, 2}, "x", 4.0).normals()[0][2], 1.0);
}

TEST(SamplePoints, ParentsMasksAndConcatenation) {
  const SamplePoints s({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, std::vector<Point3>(4, Point3{0, 0, 1}),
                       {"A", "B", "A", "C"});
  EXPECT_THAT(s.unique_parents(), ElementsAre("A", "B", "C"));
  EXPECT_THAT(s.mask_for("A"), ElementsAre(true, false, true, false));

  const SamplePoints window = grid_on_rectangle({0, 0, 0}, {0.2, 0, 0}, {0, 0, 0.2}, "w");  // offset 0.05
  const SamplePoints ground = horizontal_grid({0, 0, 0}, 0.2, 0.2, "g");                    // offset 0
  const std::vector<SamplePoints> mixed = {window, SamplePoints::empty(), ground};
  const SamplePoints joined = SamplePoints::concatenate(mixed);
  EXPECT_THAT(joined.parent_ids(), ElementsAre("w", "g"));
  // Sets with different offsets, 0.05 and 0, have no common value, so the joined set reports 0.
  EXPECT_EQ(joined.surface_offset_m(), 0.0);
  const std::vector<SamplePoints> alike = {window, SamplePoints::empty(), window};
  // The empty set between them does not count as a disagreement, so the shared offset is kept.
  EXPECT_EQ(SamplePoints::concatenate(alike).surface_offset_m(), 0.05);
  EXPECT_EQ(SamplePoints::concatenate(std::vector<SamplePoints>{}).size(), 0u);
}

}  // namespace
}  // namespace quembra::core
