/*
 * Checks plan areas for rings whose edges may be straight or circular arcs. A ring's area is that
 * of its polygon plus a circular segment for each usable arc, with the sign following the
 * direction of travel. Arcs that cannot be used leave their edge straight and are counted
 * separately, so the area stays finite.
 */
#include "core/plan_area.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quembra::core::plan_area {
namespace {

constexpr double pi = std::numbers::pi;

TEST(PlanArea, ArcAreas) {
  // A 10 x 10 square with every corner rounded at radius 2: 84 + 4π.
  const std::vector<PlanPoint> rounded_ccw{{2, 0}, {8, 0}, {10, 2}, {10, 8}, {8, 10}, {2, 10}, {0, 8}, {0, 2}};
  const std::vector<Arc> corners_ccw{{1, 2, pi / 2}, {3, 4, pi / 2}, {5, 6, pi / 2}, {7, 0, pi / 2}};
  // The listed endpoints descend here, while the later clockwise case lists them ascending. Both
  // expect a negative segment, so the angle's sign decides and not the endpoint order.
  std::vector<PlanPoint> rounded_cw(rounded_ccw.rbegin(), rounded_ccw.rend());
  // Reversed, corner i becomes 7 - i and each arc runs the other way.
  const std::vector<Arc> corners_cw{{6, 5, -pi / 2}, {4, 3, -pi / 2}, {2, 1, -pi / 2}, {0, 7, -pi / 2}};

  const struct {
    const char* what;
    Ring ring;
    double signed_value;
  } cases[] = {
      {"two arcs of pi make a circle", Ring({{-1, 0}, {1, 0}}, {{0, 1, pi}, {1, 0, pi}}), pi},
      {"rounded square", Ring(rounded_ccw, corners_ccw), 84 + 4 * pi},
      {"rounded square clockwise", Ring(rounded_cw, corners_cw), -(84 + 4 * pi)},
      {"quarter circle corner", Ring({{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}}, {{2, 3, pi / 2}}),
       100 - 16 + 4 * pi},
      {"the same clockwise", Ring({{0, 0}, {0, 10}, {6, 10}, {10, 6}, {10, 0}}, {{2, 3, -pi / 2}}),
       -(100 - 16 + 4 * pi)},
      {"without the arc", Ring({{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}}), 92},
      {"a nearly straight arc adds nothing", Ring({{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}}, {{2, 3, 1e-10}}), 92},
      {"an arc past the last corner adds nothing", Ring({{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}}, {{4, 5, pi}}),
       92},
      {"a negative index adds nothing", Ring({{0, 0}, {10, 0}, {10, 6}, {6, 10}, {0, 10}}, {{-1, 0, pi}}), 92},
      {"one corner has no area", Ring({{3, 4}}, {{0, 0, pi}}), 0},
  };
  // The rounded square shows the sum: its eight points enclose 92, and each radius 2 corner adds a
  // segment of pi - 2, giving 84 + 4 pi. The nearly straight arc adds about 3e-10, which the
  // tolerance hides.
  for (const auto& c : cases) {
    EXPECT_NEAR(signed_area(c.ring), c.signed_value, 1e-9) << c.what;
    EXPECT_NEAR(ring_area(c.ring), std::abs(c.signed_value), 1e-9) << c.what;
  }
}

TEST(PlanArea, FloorAreaLessHolesNeverBelowZero) {
  const Ring outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::vector<Ring> core{Ring({{2, 2}, {2, 4}, {4, 4}, {4, 2}})};  // clockwise, 4 m²
  EXPECT_DOUBLE_EQ(floor_area(outline, core), 96.0);
  EXPECT_DOUBLE_EQ(floor_area(outline), 100.0);
  const std::vector<Ring> big{Ring({{0, 0}, {12, 0}, {12, 10}, {0, 10}})};
  // The hole is larger than the outline, so 100 - 120 is held at zero. It also winds
  // counter-clockwise, unlike the one above, so holes are subtracted by size whatever their
  // direction.
  EXPECT_DOUBLE_EQ(floor_area(outline, big), 0.0);
}

TEST(PlanArea, ArcsThatAreNoArcsAreLeftOutAndCounted) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<PlanPoint> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // A full turn or more is rejected in both directions, as are values that are not finite.
  for (const double angle : {2 * pi, -2 * pi, 7.0, std::nan(""), inf, -inf}) {
    EXPECT_EQ(segment_area(1.0, angle), 0.0) << angle;
    const Ring ring(square, {{0, 1, angle}, {1, 2, pi}});
    // The bad arc's edge counts straight; the good one still adds its half disc.
    EXPECT_NEAR(signed_area(ring), 1.0 + pi / 8, 1e-12) << angle;
    EXPECT_EQ(malformed_arcs(ring), 1u) << angle;
  }
  // The limit itself is excluded, but the closest double below it still counts as an arc.
  EXPECT_GT(segment_area(1.0, std::nextafter(2 * pi, 0.0)), 0.0);
  EXPECT_EQ(segment_area(0.0, pi), 0.0);
  // In a four-point ring the index 4 is out of range and does not wrap to 0, so it counts along
  // with the negative index.
  EXPECT_EQ(malformed_arcs(Ring(square, {{0, 1, pi / 2}, {3, 4, pi}, {-1, 0, pi}})), 2u);
  EXPECT_EQ(malformed_arcs(Ring(square)), 0u);
}

}  // namespace
}  // namespace quembra::core::plan_area
