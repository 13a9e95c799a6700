/*
 * Checks the path from sun directions to minutes of sunlight. Rays cast from sample points fill a
 * matrix with one row per sample and one column per instant; weights turn its rows into minutes,
 * and parents gather the rows of their samples. The arithmetic is tested on small matrices written
 * by hand, the casting on simple geometry. Several tests use more samples than SAMPLE_BLOCK,
 * because progress is reported after each block and a stop can fall between or within blocks.
 */
#include "core/analysis.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <stdexcept>

#include "core/bounds.hpp"
#include "core/primitives.hpp"
#include "core/vector3.hpp"

namespace quembra::core {
namespace {

using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::ThrowsMessage;

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// The first row sets the column count, so no later row may be longer. An empty list gives a matrix
// of 0 by 0.
SunlitMatrix matrix_of(const std::vector<std::vector<int>>& rows) {
  SunlitMatrix m(rows.size(), rows.empty() ? 0 : rows[0].size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) m(i, j) = static_cast<std::uint8_t>(rows[i][j]);
  }
  return m;
}

// Trapezoidal weights halve the first and last instant, so 37 instants 10 minutes apart cover
// their 36 gaps: 360 minutes. Uniform weights give each instant a full step: 370. A single instant
// spans no gap and weighs 0 under the first rule, 10 under the second.
TEST(InstantWeights, TrapezoidalAndUniform) {
  EXPECT_DOUBLE_EQ(sum(instant_weights(37, 10.0)), 360.0);
  EXPECT_DOUBLE_EQ(sum(instant_weights(37, 10.0, Weighting::UNIFORM)), 370.0);
  EXPECT_THAT(instant_weights(3, 10.0), ElementsAre(5.0, 10.0, 5.0));
  EXPECT_THAT(instant_weights(1, 10.0), ElementsAre(0.0));
  EXPECT_THAT(instant_weights(1, 10.0, Weighting::UNIFORM), ElementsAre(10.0));
  EXPECT_TRUE(instant_weights(0, 10.0).empty());
  EXPECT_THAT([] { instant_weights(-1, 10.0); },
              ThrowsMessage<std::invalid_argument>("instant_count must be non-negative, got -1"));
  EXPECT_THAT([] { instant_weights(3, 0.0); },
              ThrowsMessage<std::invalid_argument>("timestep_minutes must be positive, got 0.0"));
  EXPECT_EQ(weighting_name(Weighting::UNIFORM), "uniform");
}

TEST(Minutes, CumulativeAndContinuous) {
  const std::vector<int> all(37, 1);
  // These rows separate the two measures: a lone instant inside the window, a lone one at its
  // edge, and two runs with a gap between them.
  std::vector<int> isolated(37, 0), first(37, 0), broken(37, 0);
  isolated[10] = 1;
  first[0] = 1;
  for (int j : {3, 4, 5, 8, 9, 10, 11}) broken[j] = 1;
  const SunlitMatrix m = matrix_of({all, isolated, first, broken});
  // The lone inner instant weighs 10, the one at the edge 5, and the seven inner instants of the
  // broken row 70.
  EXPECT_THAT(cumulative_minutes(m, instant_weights(37, 10.0)), ElementsAre(360.0, 10.0, 5.0, 70.0));
  // A run of n instants lasts n - 1 steps. In the broken row, 3 to 5 gives 20 minutes and 8 to 11
  // gives 30, so 30 is the longest; a lone instant gives 0.
  EXPECT_THAT(longest_continuous_minutes(m, 10.0), ElementsAre(360.0, 0.0, 0.0, 30.0));
  // One instant under trapezoidal weighting counts for nothing.
  EXPECT_THAT(cumulative_minutes(matrix_of({{1}}), instant_weights(1, 10.0)), ElementsAre(0.0));
  // With no instants each row still gets an answer, zero, so the result keeps one entry per
  // sample.
  EXPECT_THAT(longest_continuous_minutes(SunlitMatrix(2, 0), 10.0), ElementsAre(0.0, 0.0));
  EXPECT_THAT([&] { cumulative_minutes(m, instant_weights(36, 10.0)); },
              ThrowsMessage<std::invalid_argument>("37 instants in the sunlit matrix but 36 weights"));
  EXPECT_THAT([&] { longest_continuous_minutes(m, -5.0); },
              ThrowsMessage<std::invalid_argument>("timestep_minutes must be positive, got -5.0"));
}

// A 10 m wall in the plane y = 5 between x = 0 and 10, 10 m high. Samples at
// y = 0 face +y (towards the wall) or -y (away from it).
class SunlitScene : public ::testing::Test {
 protected:
  const Occluder wall{rectangle({0, 5, 0}, {10, 0, 0}, {0, 0, 10})};
  // "clear" stands at x = 20, past the wall's end at x = 10; "away" shares its place with "behind"
  // and differs in its normal alone.
  const SamplePoints samples{
      {{5, 0, 1}, {20, 0, 1}, {5, 0, 1}}, {{0, 1, 0}, {0, 1, 0}, {0, -1, 0}}, {"behind", "clear", "away"}};
  // Towards +y and up; towards +y at the horizon; towards -y and up; edge-on to
  // the samples' normals (straight up).
  const std::vector<Point3> suns = {{0, 0.6, 0.8}, {0, 1, 0}, {0, -0.6, 0.8}, {0, 0, 1}};
};

TEST_F(SunlitScene, CullsBeforeCasting) {
  const SunlitMatrix m = sunlit_matrix(samples, wall, suns);
  ASSERT_EQ(m.rows(), 3u);
  ASSERT_EQ(m.cols(), 4u);
  // The ray to sun 0 climbs 0.8 for each 0.6 towards the wall, so from height 1 it meets y = 5 at
  // about 7.7 m, below the wall's top at 10 m.
  EXPECT_THAT(m.row(0), ElementsAre(0, 0, 0, 0));  // the wall is in the way
  EXPECT_THAT(m.row(1), ElementsAre(1, 0, 0, 0));  // horizon sun lights nothing
  EXPECT_THAT(m.row(2), ElementsAre(0, 0, 1, 0));  // faces the southern sun only
  // Sun 0 for samples 0 and 1, sun 2 for sample 2; the horizon and edge-on suns none.
  EXPECT_EQ(candidate_rays(samples, suns), 3u);
  // The wall plays no part here: "behind" counts as reached although its matrix row is all zeros.
  // Facing a sun above the horizon is enough.
  EXPECT_THAT(reached_by_sun(samples, suns),
              ElementsAre(Pair("behind", true), Pair("clear", true), Pair("away", true)));
  // With sun 0 alone, the normal of "away" gives a dot product of -0.6, so it is not reached but
  // is still listed.
  const std::vector<Point3> north_only = {{0, 0.6, 0.8}};
  EXPECT_THAT(reached_by_sun(samples, north_only),
              ElementsAre(Pair("behind", true), Pair("clear", true), Pair("away", false)));
  EXPECT_THAT(reached_by_sun(samples, std::vector<Point3>{}),
              ElementsAre(Pair("behind", false), Pair("clear", false), Pair("away", false)));
  EXPECT_TRUE(reached_by_sun(SamplePoints::empty(), suns).empty());
}

TEST_F(SunlitScene, EmptyShapes) {
  // No suns means no columns, yet the three rows remain, so a row index still matches its sample.
  const SunlitMatrix none = sunlit_matrix(samples, wall, std::vector<Point3>{});
  EXPECT_EQ(none.rows(), 3u);
  EXPECT_EQ(none.cols(), 0u);
  EXPECT_EQ(sunlit_matrix(SamplePoints::empty(), wall, suns).rows(), 0u);
  EXPECT_EQ(candidate_rays(SamplePoints::empty(), suns), 0u);
}

TEST(SunlitMatrix, ReportsProgressPerBlockAndUnwindsAThrow) {
  const SamplePoints ground = horizontal_grid({0, 0, 0}, 100.0, 50.0, "g", 0.0, 0.125);  // 800 x 400 samples
  ASSERT_EQ(ground.size(), 320000u);
  // Cutting the grid to 100000 samples gives one full block of 65536 and a partial one of 34464.
  // Progress carries the running total, not the size of the block.
  const SamplePoints some(std::vector<Point3>(ground.positions().begin(), ground.positions().begin() + 100000),
                          std::vector<Point3>(100000, Point3{0, 0, 1}), std::vector<std::string>(100000, "g"));
  // A mesh without triangles blocks nothing, so a sun straight overhead lights each upward-facing
  // sample.
  const Occluder nothing{TriangleMesh{}};
  const std::vector<Point3> suns = {{0, 0, 1}};
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const SunlitMatrix m = sunlit_matrix(some, nothing, suns,
                                       [&](std::size_t done, std::size_t all) { calls.emplace_back(done, all); });
  EXPECT_THAT(calls, ElementsAre(Pair(65536u, 100000u), Pair(100000u, 100000u)));
  // The last row belongs to the partial block, so this shows that the block was filled to its end.
  EXPECT_EQ(m(99999, 0), 1);
  calls.clear();
  // With no suns there are no rays to cast, but progress must still run up to the full count.
  sunlit_matrix(some, nothing, std::vector<Point3>{},
                [&](std::size_t done, std::size_t all) { calls.emplace_back(done, all); });
  EXPECT_THAT(calls, ElementsAre(Pair(65536u, 100000u), Pair(100000u, 100000u)));

  // A local type with no standard base shows that the callback's own exception comes out
  // unchanged.
  struct Stop {};
  int blocks = 0;
  EXPECT_THROW(sunlit_matrix(ground, nothing, suns,
                             [&](std::size_t, std::size_t) {
                               if (++blocks == 2) throw Stop{};
                             }),
               Stop);
  // The grid of 320000 samples needs five blocks, so a count of 2 shows that the work ended at the
  // throw.
  EXPECT_EQ(blocks, 2);
}

TEST(SunlitMatrix, PollsTheStopProbeBeforeEachInstantsRaysWithinABlock) {
  // 80000 samples make two blocks of up to 65536.
  const SamplePoints ground = horizontal_grid({0, 0, 0}, 50.0, 25.0, "g", 0.0, 0.125);  // 400 x 200 samples
  ASSERT_GT(ground.size(), SAMPLE_BLOCK);
  const Occluder nothing{TriangleMesh{}};
  // Three suns up and one below the horizon, over two blocks.
  const std::vector<Point3> suns = {{0, 0, 1}, {0, 0, -1}, {0.6, 0, 0.8}, {0, 0.6, 0.8}};
  int polls = 0;
  (void)sunlit_matrix(ground, nothing, suns, {}, [&] { ++polls; });
  // Two blocks times the three suns above the horizon. The sun below it has no rays to cast and so
  // is not polled for.
  EXPECT_EQ(polls, 2 * 3);

  struct Stop {};
  int blocks = 0;
  polls = 0;
  EXPECT_THROW(sunlit_matrix(
                   ground, nothing, suns, [&](std::size_t, std::size_t) { ++blocks; },
                   [&] {
                     // The second poll comes before the second sun's rays in the first block, when
                     // no progress has yet been reported.
                     if (++polls == 2) throw Stop{};
                   }),
               Stop);
  EXPECT_EQ(blocks, 0);  // stopped inside the first block
}

// More than one block: each sun's rays are set up once for all of them. Every
// cell against its own ray, and progress as block by block.
TEST(SunlitMatrix, BlocksSetUpTogetherAnswerAsEachRayAlone) {
  std::vector<Point3> v;
  std::vector<Face> f;
  // The boxes are 2.5 m wide with gaps of 1.5 m, stand in three staggered rows and rise from 1 m
  // to 8 m, so that some rays pass and others are stopped.
  for (int b = 0; b < 8; ++b) {
    const TriangleMesh part = box({4.0 * b, 6.0 + 3.0 * (b % 3), 0.0}, {4.0 * b + 2.5, 8.0 + 3.0 * (b % 3), 1.0 + b});
    // Each box numbers its vertices from 0, so its faces are shifted by the count already merged.
    // That count must be read before the insert below changes it.
    const auto base = static_cast<std::int64_t>(v.size());
    v.insert(v.end(), part.vertices().begin(), part.vertices().end());
    for (const Face& face : part.faces()) f.push_back({face[0] + base, face[1] + base, face[2] + base});
  }
  const Occluder blocks{TriangleMesh(std::move(v), std::move(f))};
  const SamplePoints ground = horizontal_grid({-2, -2, 0}, 36.0, 24.0, "g", 0.05, 0.1);
  const SamplePoints wall = grid_on_rectangle({0, 5.9, 0}, {0, 0, 6}, {30, 0, 0}, "w", 0.2);  // faces +y, the boxes
  const std::vector<SamplePoints> parts = {ground, wall};
  const SamplePoints samples = SamplePoints::concatenate(parts);
  ASSERT_GT(samples.size(), SAMPLE_BLOCK);
  const std::vector<Point3> suns = {{0.3, 0.9, 0.3}, {0, -0.6, 0.8}, {0, 0, -1}, {-0.7, 0.1, 0.7}};
  // The dereference needs at least one sample, which the size check above has settled.
  const Bounds3 all = *bounds_of(samples.positions());
  // A size of zero would mean no ray set-up was held for the first sun, and the comparison below
  // would say nothing about sharing one.
  ASSERT_GT(
      blocks.parallel_rays(all, samples.size(), suns[0], std::numeric_limits<double>::infinity(), SAMPLE_BLOCK).bytes(),
      0u);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const SunlitMatrix m = sunlit_matrix(samples, blocks, suns,
                                       [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  std::vector<std::pair<std::size_t, std::size_t>> expected_calls;
  // Block ends fall at multiples of SAMPLE_BLOCK, the last one cut to the sample count. The break
  // also stops an exact multiple from adding an empty block.
  for (std::size_t end = SAMPLE_BLOCK;; end += SAMPLE_BLOCK) {
    expected_calls.emplace_back(std::min(end, samples.size()), samples.size());
    if (end >= samples.size()) break;
  }
  EXPECT_EQ(calls, expected_calls);
  std::size_t lit = 0, shaded = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (std::size_t j = 0; j < suns.size(); ++j) {
      const Point3& sun = suns[j];
      // The expected value is worked out apart from the matrix code: the sun is up, the sample
      // faces it, and a single ray meets no box.
      const bool faces = sun[2] > 0 && dot(samples.normals()[i], sun) > 0;
      const bool expected = faces && !blocks.any_hit(samples.positions()[i], sun);
      // ASSERT stops at the first wrong cell, where EXPECT could print one message for each of
      // many thousands.
      ASSERT_EQ(m(i, j), expected) << "sample " << i << ", sun " << j;
      lit += expected;
      shaded += faces && !expected;
    }
  }
  // Both outcomes must be common, or a matrix that was nearly all lit or all dark could pass
  // without testing much.
  EXPECT_GT(lit, 10000u);
  EXPECT_GT(shaded, 10000u);
}

TEST(LitShare, WeighsByAreaNotSampleCount) {
  // Parent "a": one sample of 3 m2 lit, three of 1 m2 dark -> half its area lit.
  const SamplePoints s(std::vector<Point3>(5, Point3{0, 0, 0}), std::vector<Point3>(5, Point3{0, 0, 1}),
                       {"a", "a", "a", "a", "b"}, {3.0, 1.0, 1.0, 1.0, 0.0});
  // At the first instant 3 of the 6 m2 of "a" are lit, so its share is 0.5; by sample count it
  // would be 1 in 4. At the second instant all of it is lit.
  const Matrix<double> share = lit_share_per_instant(s, matrix_of({{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}));
  ASSERT_EQ(share.rows(), 2u);
  EXPECT_DOUBLE_EQ(share(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(share(0, 1), 1.0);
  EXPECT_DOUBLE_EQ(share(1, 0), 0.0);  // a parent of no area keeps zeros
  // A matrix of 0 by 0 is accepted for five samples here, and the result keeps one row per parent.
  // summarise_by_parent, in contrast, refuses a row count that does not match.
  const Matrix<double> empty = lit_share_per_instant(s, SunlitMatrix(0, 0));
  EXPECT_EQ(empty.rows(), 2u);
  EXPECT_EQ(empty.cols(), 0u);
}

TEST(SummariseByParent, MeanMinAndSettings) {
  const SamplePoints s(std::vector<Point3>(3, Point3{0, 0, 0}), std::vector<Point3>(3, Point3{0, 0, 1}),
                       {"w1", "w1", "w2"});
  // With trapezoidal weights of 5, 10 and 5 the rows come to 20, 5 and 10 minutes; the first two
  // belong to "w1".
  const SunlitMatrix m = matrix_of({{1, 1, 1}, {0, 0, 1}, {0, 1, 0}});
  const SunlightResult mean = summarise_by_parent(s, m, 10.0);
  EXPECT_THAT(mean.parent_ids, ElementsAre("w1", "w2"));
  EXPECT_THAT(mean.cumulative_minutes, ElementsAre(12.5, 10.0));  // (20 + 5) / 2, 10
  EXPECT_THAT(mean.continuous_minutes, ElementsAre(10.0, 0.0));   // (20 + 0) / 2, 0
  EXPECT_EQ(mean.instant_count, 3);
  EXPECT_DOUBLE_EQ(mean.window_minutes(), 20.0);
  // The JSON form carries the cumulative minutes, not the continuous ones.
  EXPECT_THAT(mean.to_json(), ElementsAre(Pair("w1", 12.5), Pair("w2", 10.0)));
  // Uniform weights make the rows of "w1" 30 and 10 minutes, and "min" keeps the 10. The window
  // grows to 30 minutes, as three instants now count 10 each.
  const SunlightResult worst = summarise_by_parent(s, m, 10.0, Weighting::UNIFORM, "min");
  EXPECT_THAT(worst.cumulative_minutes, ElementsAre(10.0, 10.0));
  EXPECT_DOUBLE_EQ(worst.window_minutes(), 30.0);
  EXPECT_THAT([&] { summarise_by_parent(s, m, 10.0, Weighting::UNIFORM, "median"); },
              ThrowsMessage<std::invalid_argument>("reducer must be 'mean' or 'min', got 'median'"));
  EXPECT_THAT([&] { summarise_by_parent(s, SunlitMatrix(2, 3), 10.0); },
              ThrowsMessage<std::invalid_argument>("a sunlit matrix of 2 rows for 3 samples"));
}

}  // namespace
}  // namespace quembra::core
