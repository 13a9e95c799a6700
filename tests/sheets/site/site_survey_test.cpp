#include "sheets/site/site_survey.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/naming.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "support/sheet_bundles.hpp"

namespace quembra::sheets {
namespace {

using namespace test_support;
using Labels = std::vector<std::string>;

// Paper millimetres at 1:500 are half a metre.
class Survey : public ::testing::Test {
 protected:
  void SetUp() override { cli::set_prefix(std::string{cli::SITE_PREFIX}); }
  void TearDown() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  Labels texts(std::string_view part) const {
    Labels out;
    for (const Text* t : texts_on(d, part)) out.push_back(t->text);
    return out;
  }

  Drawing d{500, std::string{SITE_WORD}};
  studies::Placer placer;
};

TEST_F(Survey, DimensionsNeedThreeMetresOfBoundaryAndFourteenMillimetresOfChord) {
  // Two cut corners: one side 2.83 m long, one 5.66 m (11.3 mm on paper).
  const std::vector<Point2> site{{0, 0}, {40, 0}, {40, 28}, {38, 30}, {4, 30}, {0, 26}};
  survey(d, placer, site, {20, 15}, nullptr);
  EXPECT_EQ(lines_on(d, "Site").size(), 6u);  // a circle at every corner
  EXPECT_EQ(texts_from(d, "SB "), (Labels{"SB 40.00", "SB 28.00", "SB 34.00", "SB 26.00"}));
  EXPECT_EQ(texts_from(d, "AREA"), Labels{"AREA 1,190 m\u00b2"});
  EXPECT_TRUE(texts_from(d, "RL ").empty());  // no ground, no levels
  // "SB 40.00" along the south side stands outward of it, below the site.
  EXPECT_LT(d.texts()[0].at[1], 0.0);
}

TEST_F(Survey, AFallNeedsThirtyCentimetres) {
  const std::vector<Point2> site{{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  for (const double east : {10.29, 10.3}) {
    SCOPED_TRACE(east);
    d = Drawing(500, std::string{SITE_WORD});
    placer = {};
    const std::vector<site::LevelLine> contours{{10.0, {{0, -50}, {0, 80}}}, {east, {{40, -50}, {40, 80}}}};
    const site::Ground ground(contours, 0.5);
    survey(d, placer, site, {20, 15}, &ground);
    const bool fall = east == 10.3;
    EXPECT_EQ(texts_from(d, "RL "),
              (Labels{"RL 10.00", fall ? "RL 10.30" : "RL 10.29", fall ? "RL 10.30" : "RL 10.29", "RL 10.00"}));
    EXPECT_EQ(lines_in(d, DIMENSION_BLUE).size(), fall ? 3u : 0u);  // the dashed shaft and its head
    EXPECT_EQ(d.texts().back().text, fall ? "FALL 0.30m\nAREA 1,200 m\u00b2" : "AREA 1,200 m\u00b2");
    if (fall) {
      // From the first highest corner (40, 0) to the first lowest (0, 0), 4 m short at each end.
      const Line* shaft = lines_in(d, DIMENSION_BLUE)[0];
      EXPECT_TRUE(shaft->dashed);
      EXPECT_EQ(shaft->colour, DIMENSION_BLUE);
      EXPECT_NEAR(shaft->points[0][0], 36.0, 1e-9);
      EXPECT_NEAR(shaft->points[1][0], 4.0, 1e-9);
    }
  }
}

// Whether the segment a-b enters the convex quad (corners in order).
bool enters(const std::array<Point2, 4>& quad, const Point2& a, const Point2& b) {
  const auto cross = [](const Point2& o, const Point2& p, const Point2& q) {
    return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0]);
  };
  const auto inside = [&](const Point2& p) {
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const double c = cross(quad[i], quad[(i + 1) % 4], p);
      if (c == 0.0) continue;
      if (sign == 0) sign = c > 0 ? 1 : -1;
      else if ((c > 0 ? 1 : -1) != sign) return false;
    }
    return true;
  };
  if (inside(a) || inside(b)) return true;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point2 &p = quad[i], &q = quad[(i + 1) % 4];
    if (cross(a, b, p) * cross(a, b, q) < 0 && cross(p, q, a) * cross(p, q, b) < 0) return true;
  }
  return false;
}

TEST_F(Survey, LabelsKeepOffTheBoundaryAndTheFallArrow) {
  // A skewed site falling 2 m along the diagonal through its middle.
  const std::vector<Point2> site{{0, 0}, {40, 10}, {48, 40}, {8, 30}};
  const std::vector<site::LevelLine> contours{{10.0, {{-60, 60}, {60, -60}}}, {12.0, {{-12, 100}, {100, -12}}}};
  const site::Ground ground(contours, 0.5);
  survey(d, placer, site, {24, 20}, &ground);
  ASSERT_EQ(texts_from(d, "SB ").size(), 4u);
  const std::vector<const Line*> arrow = lines_in(d, DIMENSION_BLUE);
  ASSERT_FALSE(arrow.empty());
  std::vector<std::array<Point2, 2>> drawn;
  for (std::size_t i = 0; i < site.size(); ++i) drawn.push_back({site[i], site[(i + 1) % site.size()]});
  for (std::size_t i = 1; i < arrow[0]->points.size(); ++i)
    drawn.push_back({arrow[0]->points[i - 1], arrow[0]->points[i]});
  for (const Text& t : d.texts())
    for (const auto& [a, b] : drawn)
      EXPECT_FALSE(enters(text_corners(d, t), a, b))
          << t.text << " at (" << t.at[0] << ", " << t.at[1] << ") lies on the line from (" << a[0] << ", " << a[1]
          << ") to (" << b[0] << ", " << b[1] << ")";
}

TEST_F(Survey, WithoutASiteOnlyTheAreaIsWritten) {
  survey(d, placer, {}, {3, 4}, nullptr);
  ASSERT_EQ(d.texts().size(), 1u);
  EXPECT_EQ(d.texts()[0].text, "AREA 0 m\u00b2");
  EXPECT_EQ(d.texts()[0].at, (Point2{3, 4}));
  EXPECT_TRUE(d.lines().empty());
}

TEST_F(Survey, SunMarkersAndNorthStandOnTheirArcs) {
  const Frame frame = test_frame();
  sun_path(d, placer, frame, {0, 0}, -34.0, 297.0);
  const auto arcs = lines_on(d, "Sun path");
  ASSERT_GE(arcs.size(), 2u);
  EXPECT_FALSE(arcs[0]->dashed);  // summer, outer
  EXPECT_TRUE(arcs[1]->dashed);   // winter, inner
  const double outer = 0.42 * 297.0;
  EXPECT_NEAR(std::hypot(arcs[0]->points[0][0], arcs[0]->points[0][1]), outer, 1e-9);
  EXPECT_NEAR(std::hypot(arcs[1]->points[0][0], arcs[1]->points[0][1]), 0.72 * outer, 1e-9);
  // North up: the summer arc starts south of east, at 118.7 degrees.
  EXPECT_GT(arcs[0]->points[0][0], 0.0);
  EXPECT_LT(arcs[0]->points[0][1], 0.0);
  EXPECT_EQ(texts("Sun path"), (Labels{"W\nAM", "W\nPM", "S\nAM", "S\nPM", "N"}));
  EXPECT_EQ(placer.boxes().size(), 4u);  // the markers, 22 mm square; north takes none
  EXPECT_NEAR(placer.boxes()[0].width, 11.0, 1e-9);
  const auto discs = fills_on(d, "Sun path");
  ASSERT_EQ(discs.size(), 5u);
  EXPECT_EQ(discs[0]->element_id, "SA SUN PATH");
  EXPECT_NEAR(discs[4]->rings[0][0][1], outer, 1e-9);  // north's disc on the outer arc
}

}  // namespace
}  // namespace quembra::sheets
