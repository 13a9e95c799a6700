/*
 * Checks shadow casting from a ground grid and a list of sources through to areas, outlines and
 * printed text. Expected values are reached independently: by plane geometry for a box, by casting
 * merged meshes, or by counting samples in sunlit matrices. Source order and role matter
 * throughout: a baseline is charged for ground that earlier baselines leave lit, and a scenario
 * for what it adds to all the baselines together. Rings come either from cell edges or, when an
 * edge tolerance is given, from tracing the true edge, and both routes are tested. Most tests
 * supply sun vectors directly, so their moments and labels only name the instants.
 */
#include "core/shadow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

#include "core/analysis.hpp"
#include "core/contours.hpp"
#include "core/convex_hull.hpp"
#include "core/occluder.hpp"
#include "core/patches.hpp"
#include "core/orientation.hpp"
#include "core/primitives.hpp"
#include "core/shadow_plane.hpp"
#include "core/solar.hpp"

namespace quembra::core {
namespace {

using namespace std::chrono_literals;

// The hour is Sydney clock time, converted through the time zone's rules for that day.
Instant sydney(std::chrono::year_month_day day, int hour) {
  return Instant::from_local(day, ClockTime(hour, 0), resolve_timezone("Australia/Sydney"));
}

// Close to the southern winter solstice, when Sydney's noon sun is low and shadows are long.
const std::chrono::year_month_day JUNE_21{std::chrono::year(2024), std::chrono::June, std::chrono::day(21)};

// Areas are signed, so a ring wound the other way, such as a hole, would subtract.
double ring_area(const std::vector<Ring>& rings) {
  double sum = 0.0;
  for (const Ring& r : rings) sum += signed_area(r);
  return sum;
}

// Synthetic suns: low in the north, so a box throws a long shadow south.
const std::vector<Point3> NORTH_SUN = {{0.0, 0.6, 0.8}};

// Moments and labels run in parallel: entry k of each describes the same instant.
struct Study {
  SamplePoints grid;
  std::vector<Instant> moments;
  std::vector<std::string> labels;
};

// Lays the ground at z = 0 and makes one instant per hour from 9 o'clock. The tests pass their own
// sun vectors, which must match the number of instants.
Study study(const Bounds3& bounds, double spacing, double margin, std::size_t instants = 1) {
  Study s{ground_plane_grid(bounds, 0.0, spacing, margin), {}, {}};
  for (std::size_t k = 0; k < instants; ++k) {
    s.moments.push_back(sydney(JUNE_21, 9 + static_cast<int>(k)));
    s.labels.push_back(std::to_string(9 + k) + "AM");
  }
  return s;
}

TEST(CastShadows, BoxAtSydneyNoonMatchesTheAnalyticShadow) {
  const SiteOrientation site(-33.8688, 151.2093, "Australia/Sydney", 0.0);
  const std::vector<Instant> noon = {sydney(JUNE_21, 12)};
  // The one test here whose sun comes from a real date and place instead of a chosen vector.
  const std::vector<Point3> sun = site.sun_vectors(solar_position(noon, site.latitude_deg(), site.longitude_deg()));
  const double height = 30.0;
  // A roof point's shadow moves away from the sun by height times the horizontal part over the
  // vertical part. Here that is about 0.67 m east and 46.7 m south.
  const double sx = -height * sun[0][0] / sun[0][2];
  const double sy = -height * sun[0][1] / sun[0][2];
  EXPECT_NEAR(sx, 0.667, 0.01);
  EXPECT_NEAR(sy, -46.701, 0.01);

  const double spacing = 0.5;
  // The 55 m margin is wider than the 46.7 m shadow is long, so none of it falls off the grid.
  const SamplePoints grid = ground_plane_grid({{0, 0, 0}, {20, 10, height}}, 0.0, spacing, 55.0);
  const std::vector<ShadowSource> legend = default_sources(box({0, 0, 0}, {20, 10, height}), TriangleMesh());
  const std::vector<std::string> labels = {"12PM"};
  // Without a tolerance the rings follow cell edges; with one they are traced to the shadow's true
  // edge.
  for (const std::optional<double> edge : {std::optional<double>(), std::optional<double>(0.001)}) {
    const ShadowSeries series = cast_shadows(grid, legend, sun, noon, labels, spacing,
                                             {.edge_tolerance_m = edge, .outline = EXISTING});
    const ShadowInstant& at = series.instants.at(0);
    // The rectangle swept along the shift (sx, sy) covers its own 200 m2 plus a strip for each
    // direction: about 200 + 6.7 + 934 = 1140.7 m2.
    const double analytic = 200.0 + std::abs(sx) * 10.0 + std::abs(sy) * 20.0;
    // The swept shape has the footprint's four sides plus two slanted ones as long as the shift. A
    // band one cell wide along this perimeter bounds the sampling error, about 0.5 x 153.4 = 77
    // m2.
    const double perimeter = 2.0 * (20.0 + 10.0) + 2.0 * std::hypot(sx, sy);
    EXPECT_NEAR(at.area_of(EXISTING), analytic, spacing * perimeter);
    const auto& rings = at.regions_of(EXISTING);
    ASSERT_FALSE(rings.empty());
    for (const Ring& r : rings) EXPECT_FALSE(self_intersects(r));
    EXPECT_NEAR(ring_area(rings), analytic, spacing * perimeter);
    if (!edge) {
      EXPECT_DOUBLE_EQ(ring_area(rings), at.area_of(EXISTING));  // cell edges on a 0.5 m step
    }
    ASSERT_EQ(at.outlines.size(), 1u);
    // Cast alone, the one baseline outlines what it fills, traced or on cell edges alike.
    if (edge) EXPECT_NEAR(ring_area(at.outlines[0].second), ring_area(rings), 1e-6);
    else EXPECT_NEAR(ring_area(at.outlines[0].second), at.area_of(EXISTING), 1e-6);
    // The proposed mesh is empty, so the additional source exists but has nothing to show.
    EXPECT_TRUE(at.regions_of(ADDITIONAL).empty());
    EXPECT_EQ(at.area_of(ADDITIONAL), 0.0);
  }
}

TEST(CastShadows, BaselinesTileAndScenariosStandOnTopOfThem) {
  const Study s = study({{0, 0, 0}, {30, 20, 20}}, 1.0, 30.0);
  const TriangleMesh a = box({0, 0, 0}, {10, 10, 20});
  const TriangleMesh b = box({6, 0, 0}, {18, 8, 12});  // overlapping a's shadow
  const TriangleMesh c = box({20, 0, 0}, {30, 20, 15});
  // Order decides who is charged: b follows a and gets only the ground a leaves lit, while c and
  // c2 are each measured against a and b together.
  const std::vector<ShadowSource> legend = {
      {"a", "A", a, BASELINE}, {"b", "B", b, BASELINE}, {"c", "C", c, SCENARIO}, {"c2", "C again", c, SCENARIO}};
  const ShadowSeries split = cast_shadows(s.grid, legend, NORTH_SUN, s.moments, s.labels, 1.0);

  const std::vector<const TriangleMesh*> ab_parts = {&a, &b};
  const std::vector<const TriangleMesh*> all_parts = {&a, &b, &c};
  // The reference casts the same buildings as merged meshes. Since abc comes after ab, its area is
  // only what c adds.
  const std::vector<ShadowSource> together = {{"ab", "", TriangleMesh::concatenate(ab_parts)},
                                              {"abc", "", TriangleMesh::concatenate(all_parts)}};
  const ShadowSeries whole = cast_shadows(s.grid, together, NORTH_SUN, s.moments, s.labels, 1.0);

  const ShadowInstant& i = split.instants[0];
  const ShadowInstant& w = whole.instants[0];
  // Without this, b could be hidden entirely behind a and the sums below would prove little.
  EXPECT_GT(i.area_of("b"), 0.0);
  // The baselines' areas add up to the shadow of both standing together.
  EXPECT_DOUBLE_EQ(i.area_of("a") + i.area_of("b"), w.area_of("ab"));
  // A scenario is only what it adds to all that stands: never overlapping it.
  EXPECT_DOUBLE_EQ(i.area_of("c") + w.area_of("ab"), w.area_of("ab") + w.area_of("abc"));
  // Two scenarios shading the same ground are both charged for it.
  EXPECT_DOUBLE_EQ(i.area_of("c2"), i.area_of("c"));
  EXPECT_EQ(split.sources.size(), 4u);
  EXPECT_EQ(split.sources[2], (SourceSpec{"c", "C", SCENARIO}));
  // Results keep the legend's order, so entry k of the regions belongs to source k.
  for (std::size_t k = 0; k < legend.size(); ++k) EXPECT_EQ(i.regions[k].first, legend[k].key);
}

TEST(CastShadows, SunDownEmptyScenarioAndDeafGroundCastNothing) {
  Study s = study({{0, 0, 0}, {10, 10, 10}}, 1.0, 15.0, 2);
  // The second vector points below the horizon, with z = -0.1.
  const std::vector<Point3> suns = {{0.0, 0.6, 0.8}, {0.0, 0.6, -0.1}};
  const std::vector<ShadowSource> legend = {{"x", "X", box({0, 0, 0}, {10, 10, 10})}, {"e", "Empty", {}, SCENARIO}};
  std::vector<bool> deaf(s.grid.size(), true);
  std::size_t deaf_count = 0;
  for (std::size_t k = 0; k < s.grid.size(); ++k) {
    // The sun stands in the north, so the shadow falls on exactly this side of the box.
    if (s.grid.positions()[k][1] < 0.0) {  // the ground south of the box hears nothing
      deaf[k] = false;
      // Counted because the always-dark share is taken over receiving samples only.
      ++deaf_count;
    }
  }
  const ShadowSeries series = cast_shadows(s.grid, legend, suns, s.moments, s.labels, 1.0,
                                           {.receiving = deaf, .edge_tolerance_m = 0.001, .outline = "x"});
  const ShadowInstant& up = series.instants[0];
  EXPECT_FALSE(up.below_horizon);
  EXPECT_DOUBLE_EQ(up.area_of("x"), 100.0);  // only the footprint: the shadow falls on deaf ground
  // An empty scenario keeps its entry, so looking it up gives an empty list of rings.
  EXPECT_TRUE(up.regions_of("e").empty());
  const ShadowInstant& down = series.instants[1];
  EXPECT_TRUE(down.below_horizon);
  for (const auto& [key, rings] : down.regions) EXPECT_TRUE(rings.empty()) << key;
  for (const auto& [key, area] : down.areas_m2) EXPECT_EQ(area, 0.0) << key;
  // The requested outline is still listed after sunset, only without rings, so instants keep the
  // same layout.
  ASSERT_EQ(down.outlines.size(), 1u);
  EXPECT_TRUE(down.outlines[0].second.empty());
  // The sun-down instant is dark for every sample under a standing baseline.
  EXPECT_NEAR(series.permanently_dark_share, 100.0 / static_cast<double>(s.grid.size() - deaf_count), 1e-12);
}

TEST(CastShadows, AreasAndAlwaysDarkShareCountTheSunlitMatricesSampleBySample) {
  // 37 x 29 samples (no whole number of 64-flag words), five instants, one
  // below the horizon, and ground that is deaf in patches.
  const Study s = study({{0, 0, 0}, {24, 16, 10}}, 1.0, 6.5, 5);
  const std::vector<Point3> suns = {
      {0.0, 0.6, 0.8}, {0.5, 0.5, 0.7}, {-0.6, 0.3, 0.74}, {0.0, 0.6, -0.1}, {0.3, -0.9, 0.3}};
  const TriangleMesh a = box({0, 0, 0}, {8, 6, 9});
  const TriangleMesh b = box({5, 3, 0}, {15, 9, 5});
  const TriangleMesh c = box({16, 8, 0}, {24, 16, 12});
  // The scenario stands between the two baselines on purpose: c must be measured against b as
  // well, although b comes later in the list.
  const std::vector<ShadowSource> legend = {{"a", "A", a, BASELINE}, {"c", "C", c, SCENARIO}, {"b", "B", b, BASELINE}};
  const std::size_t n = s.grid.size();
  // Guards the set-up: 37 x 29 = 1073 leaves 49 samples over after sixteen full words, so the
  // partly filled last word is exercised.
  ASSERT_NE(n % 64, 0u);
  std::vector<bool> receiving(n);
  std::mt19937 random(3);
  // About one sample in five is deaf; the fixed seed keeps the pattern the same on each run.
  for (std::size_t k = 0; k < n; ++k) receiving[k] = random() % 5 != 0;
  const ShadowSeries series = cast_shadows(s.grid, legend, suns, s.moments, s.labels, 1.0, {.receiving = receiving});

  const std::vector<const TriangleMesh*> ab = {&a, &b};
  const TriangleMesh standing = TriangleMesh::concatenate(ab);
  const std::vector<const TriangleMesh*> abc = {&standing, &c};
  // Three casts are enough to separate the sources: a alone, both baselines, and everything
  // together.
  const SunlitMatrix lit_a = sunlit_matrix(s.grid, Occluder(a), suns);
  const SunlitMatrix lit_ab = sunlit_matrix(s.grid, Occluder(standing), suns);
  const SunlitMatrix lit_abc = sunlit_matrix(s.grid, Occluder(TriangleMesh::concatenate(abc)), suns);
  std::size_t receivers = 0;
  std::size_t never_lit = 0;
  std::vector<std::array<double, 3>> expected(suns.size(), {0.0, 0.0, 0.0});
  for (std::size_t k = 0; k < n; ++k) {
    if (!receiving[k]) continue;
    ++receivers;
    bool ever_lit = false;
    for (std::size_t t = 0; t < suns.size(); ++t) {
      ever_lit = ever_lit || lit_ab(k, t) != 0;
      // The areas expected for an instant below the horizon stay at zero, although its row still
      // counts towards ever_lit above.
      if (suns[t][2] <= 0.0) continue;
      // Cells are 1 m2, so counting samples gives the area. Source a is charged for each sample it
      // darkens by itself.
      expected[t][0] += lit_a(k, t) == 0;
      // The scenario gets samples that are dark with everything standing but lit with the
      // baselines alone.
      expected[t][1] += lit_abc(k, t) == 0 && lit_ab(k, t) != 0;
      // Baseline b gets only what a had left lit.
      expected[t][2] += lit_ab(k, t) == 0 && lit_a(k, t) != 0;
    }
    never_lit += !ever_lit;
  }
  for (std::size_t t = 0; t < suns.size(); ++t) {
    const ShadowInstant& instant = series.instants[t];
    EXPECT_EQ(instant.area_of("a"), expected[t][0]) << t;
    EXPECT_EQ(instant.area_of("c"), expected[t][1]) << t;
    EXPECT_EQ(instant.area_of("b"), expected[t][2]) << t;
  }
  // A product above zero means each of the three sources shades something in the first instant, so
  // no comparison passes on zeros alone.
  EXPECT_GT(expected[0][0] * expected[0][1] * expected[0][2], 0.0);
  // Only the baselines decide this share; ground darkened by scenario c alone does not count as
  // always dark.
  EXPECT_DOUBLE_EQ(series.permanently_dark_share, static_cast<double>(never_lit) / static_cast<double>(receivers));
}

TEST(CastShadows, CellEdgesSitOnTheSamplesAtTheGridsRealStep) {
  // 60.49 m over 60 cells and 50.49 m over 50: the real steps are not the 1 m asked for.
  const SamplePoints grid = ground_plane_grid({{0, 0, 0}, {20.49, 10.49, 10}}, 0.0, 1.0, 20.0);
  // The grid fits whole cells to its extent, 20.49 + 2 x 20 = 60.49 m, so the step is stretched to
  // about 1.0082 m.
  const double step_x = 60.49 / 60.0;
  const double step_y = 50.49 / 50.0;
  const std::vector<Instant> moments = {sydney(JUNE_21, 12)};
  const std::vector<std::string> labels = {"12PM"};
  const std::vector<ShadowSource> legend = {{"x", "X", box({25, 2, 0}, {33, 9, 10})}};
  const Occluder occluder(legend[0].mesh);
  std::vector<bool> mask(grid.size());
  // The limits start far outside the grid, so the first shaded sample replaces all four.
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const Point3& p = grid.positions()[k];
    // A single ray per sample gives a reference mask that does not pass through cast_shadows.
    mask[k] = occluder.any_hit(p, NORTH_SUN[0]);
    if (!mask[k]) continue;
    lo_x = std::min(lo_x, p[0]), hi_x = std::max(hi_x, p[0]), lo_y = std::min(lo_y, p[1]), hi_y = std::max(hi_y, p[1]);
  }
  const auto lit = static_cast<double>(std::count(mask.begin(), mask.end(), true));

  const ShadowSeries cells = cast_shadows(grid, legend, NORTH_SUN, moments, labels, 1.0, {.outline = "x"});
  // The fill and the outline must both obey the same cell geometry.
  for (const auto* rings : {&cells.instants[0].regions_of("x"), &cells.instants[0].outlines[0].second}) {
    ASSERT_EQ(rings->size(), 1u);
    // Ring area uses the real step, about 1.018 m2 for each shaded sample.
    EXPECT_NEAR(ring_area(*rings), lit * step_x * step_y, 1e-6);
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const PlanPoint& q : rings->front()) {
      min_x = std::min(min_x, q[0]), max_x = std::max(max_x, q[0]), min_y = std::min(min_y, q[1]),
      max_y = std::max(max_y, q[1]);
    }
    // Each side lies half a real step beyond the outermost shaded sample. Using the nominal 1 m
    // here would shift the edge by about 4 mm.
    EXPECT_NEAR(min_x, lo_x - step_x / 2, 1e-9);
    EXPECT_NEAR(max_x, hi_x + step_x / 2, 1e-9);
    EXPECT_NEAR(min_y, lo_y - step_y / 2, 1e-9);
    EXPECT_NEAR(max_y, hi_y + step_y / 2, 1e-9);
  }
  // The reported area counts 1 m2 per sample, so on a stretched grid it differs slightly from the
  // ring's area.
  EXPECT_DOUBLE_EQ(cells.instants[0].area_of("x"), lit);  // counted at the nominal cell

  // The traced route agrees with the cell edges to within the cells it crosses.
  const ShadowSeries traced = cast_shadows(grid, legend, NORTH_SUN, moments, labels, 1.0, {.edge_tolerance_m = 0.001});
  // The box is 8 by 7 m and its shadow runs 10 x 0.6 / 0.8 = 7.5 m, which makes the allowance 60
  // m2.
  EXPECT_NEAR(ring_area(traced.instants[0].regions_of("x")), lit * step_x * step_y, 2.0 * (8 + 7 + 7.5 + 7.5));

  // A grid that is no full lattice falls back to cell edges even with a tolerance.
  std::vector<Point3> holed = grid.positions();
  // Losing one corner sample is enough to break the lattice.
  holed.erase(holed.begin());
  const std::size_t n = holed.size();
  const SamplePoints partial(holed, std::vector<Point3>(n, {0, 0, 1}), std::vector<std::string>(n, "p"));
  const ShadowSeries fallback = cast_shadows(partial, legend, NORTH_SUN, moments, labels, 1.0,
                                             {.edge_tolerance_m = 0.001});
  // Skips the first flag as well, so that flag k still belongs to sample k.
  const std::vector<bool> partial_mask(mask.begin() + 1, mask.end());
  EXPECT_EQ(fallback.instants[0].regions_of("x"), drawable_contours(holed, partial_mask, 1.0));
}

// The distance from a point to the boundary of a convex ring.
double to_boundary(const PlanPoint& p, const Ring& ring) {
  double best = INFINITY;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const PlanPoint& a = ring[k];
    // The modulo joins the last corner back to the first, closing the ring.
    const PlanPoint& b = ring[(k + 1) % ring.size()];
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    // Projects the point onto the edge and clamps to its ends, so a point beyond a corner is
    // measured to that corner. Two equal neighbouring corners would divide by zero, so the ring
    // must not repeat a point.
    const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy));
  }
  return best;
}

TEST(CastShadows, EveryHourOutlinesAreTracedToTheTrueEdgeAsTheFillsAre) {
  // A sun off the grid's axes: the true shadow's slanted sides run across the
  // cells, where a cell-edge outline climbs them in 1 m stairs.
  const Study s = study({{0, 0, 0}, {10, 6, 12}}, 1.0, 25.0, 2);
  const std::vector<Point3> suns = {{0.35, 0.55, 0.758}, {-0.5, 0.4, 0.768}};
  // The context box is small and stands well away from the tower's shadows. The scenario is
  // therefore charged for its whole shadow, which can be compared with the swept footprint.
  const std::vector<ShadowSource> legend = {{"ctx", "Context", box({30, 30, 0}, {31, 31, 1})},
                                            {"tower", "Tower", box({0, 0, 0}, {10, 6, 12}), SCENARIO}};
  const ShadowSeries series = cast_shadows(s.grid, legend, suns, s.moments, s.labels, 1.0,
                                           {.edge_tolerance_m = 0.001, .outline = "tower"});
  // Samples float slightly above the ground, and the shadow must be worked out at their height.
  const double lift = s.grid.positions()[0][2];
  for (std::size_t t = 0; t < suns.size(); ++t) {
    // The box's shadow on the samples' plane: its footprint swept along the sun, a convex hexagon.
    const double run = (12.0 - lift) / suns[t][2];
    std::vector<PlanPoint> corners;
    for (const PlanPoint& c : std::vector<PlanPoint>{{0, 0}, {10, 0}, {10, 6}, {0, 6}}) {
      corners.push_back(c);
      // Each footprint corner is paired with its shifted copy, and the hull of these eight points
      // is the shadow.
      corners.push_back({c[0] - run * suns[t][0], c[1] - run * suns[t][1]});
    }
    const Ring truth = convex_hull(corners);
    const auto& outlines = series.instants[t].outlines.at(0).second;
    ASSERT_EQ(outlines.size(), 1u) << t;
    // A positive area means the outer ring runs anticlockwise.
    EXPECT_GT(signed_area(outlines[0]), 0.0);
    EXPECT_NEAR(signed_area(outlines[0]), signed_area(truth), 0.02 * signed_area(truth)) << t;
    EXPECT_LE(outlines[0].size(), 12u) << t;  // its corners, not a stair per cell
    for (const PlanPoint& p : outlines[0])
      EXPECT_LT(to_boundary(p, truth), 0.01) << t << " at " << p[0] << ", " << p[1];
  }
}

TEST(CastShadows, RefusesBadArgumentsInOrder) {
  // A 1 m box with a 1 m margin on each side gives 3 x 3 = 9 samples, the count quoted in the
  // receiving-flags message.
  const Study s = study({{0, 0, 0}, {1, 1, 1}}, 1.0, 1.0);
  const TriangleMesh m = box({0, 0, 0}, {1, 1, 1});
  const std::vector<std::string> two_labels = {"9AM", "10AM"};
  const std::vector<Point3> two_suns = {{0, 0, 1}, {0, 0, 1}};
  const std::vector<ShadowSource> ok = {{"a", "A", m}};
  // The message lists all the keys in sorted order, repeats included, not just the key that
  // clashes.
  const std::vector<ShadowSource> repeated = {{"a", "", m}, {"b", "", m}, {"a", "", m}};
  // Unknown roles are reported sorted and once each, although "maybe" is used twice and "standing"
  // comes first.
  const std::vector<ShadowSource> roles = {{"a", "", m, "standing"}, {"b", "", m, "maybe"}, {"c", "", m, "maybe"}};
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { cast_shadows(s.grid, ok, NORTH_SUN, s.moments, two_labels, 1.0); }, "1 moments but 2 labels"},
      {[&] { cast_shadows(s.grid, ok, two_suns, s.moments, s.labels, 1.0); }, "2 sun vectors for 1 moments"},
      {[&] { cast_shadows(s.grid, {}, NORTH_SUN, s.moments, s.labels, 1.0); },
       "No shadow sources, so there is nothing to draw."},
      {[&] { cast_shadows(s.grid, repeated, NORTH_SUN, s.moments, s.labels, 1.0); },
       "Two shadow sources share a key: ['a', 'a', 'b']"},
      {[&] { cast_shadows(s.grid, roles, NORTH_SUN, s.moments, s.labels, 1.0); },
       "Unknown source role(s) ['maybe', 'standing']"},
      {[&] { cast_shadows(s.grid, ok, NORTH_SUN, s.moments, s.labels, 1.0, {.receiving = std::vector<bool>(3)}); },
       "3 receiving flags for 9 samples"},
      {[&] { cast_shadows(s.grid, ok, NORTH_SUN, s.moments, s.labels, 1.0, {.outline = "b"}); },
       "No shadow source 'b' to outline; the sources are ['a']"},
      {[&] {
         // This overload takes flat numbers plus their shape, so it has to check that each row has
         // three columns.
         const std::vector<double> data = {0, 0, 1, 0};
         const std::vector<std::size_t> shape = {2, 2};
         cast_shadows(s.grid, ok, data, shape, s.moments, s.labels, 1.0);
       },
       "sun_vectors must have shape (n, 3), got (2, 2)"},
      {[&] {
         // The shape is valid here, so the call gets past that check and must meet the same label
         // check as the other overload.
         const std::vector<double> data = {0, 0, 1};
         const std::vector<std::size_t> shape = {1, 3};
         cast_shadows(s.grid, ok, data, shape, s.moments, two_labels, 1.0);
       },
       "1 moments but 2 labels"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returns normally; without it, a bad argument that was accepted
      // would pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ShadowSeries, CaptionDescribeAndConsoleLines) {
  const std::chrono::year_month_day september_1{std::chrono::year(2024), std::chrono::September, std::chrono::day(1)};
  // The month is in capitals and the day takes two digits, as the September case shows with 01.
  EXPECT_EQ((ShadowInstant{sydney(JUNE_21, 9), "9AM"}).caption(), "JUNE 21 -9AM");
  EXPECT_EQ((ShadowInstant{sydney(september_1, 12), "12PM"}).caption(), "SEPTEMBER 01 -12PM");

  // 100 m plus 50 m on each side at 1 m gives 200 x 200 = 40,000 samples.
  const Study s = study({{0, 0, 0}, {100, 100, 10}}, 1.0, 50.0);
  std::vector<std::string> lines;
  // The existing mesh is empty, so the proposal's shadow counts in full as additional.
  const std::vector<ShadowSource> legend = default_sources(TriangleMesh(), box({0, 0, 0}, {4, 4, 4}));
  const ShadowSeries series = cast_shadows(s.grid, legend, NORTH_SUN, s.moments, s.labels, 1.0,
                                           {.say = [&](const std::string& line) { lines.push_back(line); }});
  EXPECT_EQ(series.permanently_dark_share, 0.0);  // no baseline, one instant
  EXPECT_EQ(series.describe(), "1 instants on a 1 m grid at 0.05 m, 40000 samples, 0% always dark");
  // Progress is reported only for the source that has triangles; the empty existing one is passed
  // over without a line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "  casting Additional shadow cast by proposed building: 40,000 samples x 1 instants against 12 triangles");

  const std::vector<ShadowSource> with_envelope = default_sources(TriangleMesh(), TriangleMesh(),
                                                                  box({0, 0, 0}, {1, 1, 1}));
  // The envelope goes in at index 1, ahead of the additional shadow.
  ASSERT_EQ(with_envelope.size(), 3u);
  EXPECT_EQ(with_envelope[1].spec(), (SourceSpec{ENVELOPE, "Shadow cast by the planning envelope", SCENARIO}));
  // An envelope without triangles is left out, whereas the existing and additional sources stay
  // listed even when their meshes are empty.
  EXPECT_EQ(default_sources(TriangleMesh(), TriangleMesh(), TriangleMesh()).size(), 2u);
}

}  // namespace
}  // namespace quembra::core
