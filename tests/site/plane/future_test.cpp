/*
 * Tests how a lot's planning controls become a stepped building envelope, from plane geometry up
 * to the text shown for it. The first tests cover zone names, distances between rings, street
 * edges and insets; the envelope tests then take a whole lot with its neighbours and check tiers,
 * storeys and the control that binds. The last ones sort a list of lots into envelopes and counts
 * of lots passed over. The tests share no state, only small builders, and the expected street
 * flags rely on the edge order that box gives.
 */
#include "site/plane/future.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/edges.hpp"

namespace quembra::site {
namespace {

// Runs anticlockwise from the lower left corner when x0 < x1 and y0 < y1, so edge 0 is the bottom,
// 1 the right side, 2 the top and 3 the left.
Ring box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Drops the sign of each ring's area, so its direction does not matter; a hole would add to the
// sum instead of reducing it.
double area_of(const std::vector<Ring>& rings) {
  double sum = 0.0;
  for (const Ring& r : rings) sum += std::abs(core::signed_area(r));
  return sum;
}

// A lot of width w and depth d fronting a street along y = 0, with lots beside
// it and behind it, so only its front edge faces the street.
std::vector<Ring> neighbours_of(double w, double d) {
  return {box(-40, 0, 0, d), box(w, 0, w + 40, d), box(0, d, w, d + 40)};
}

// Case and trailing space are ignored, and words may follow the code. "RE1" must fail although it
// contains "E1", so a plain substring search would not do. A blank zone counts the same as none.
TEST(Future, ZonesThatPermitFlats) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"R2", false}, {"r4 ", true},         {"B4", true},  {"", false},
      {"  ", false}, {std::nullopt, false}, {"MU1", true}, {"E1 local centre", true},
      {"RE1", false}};
  for (const auto& [zone, expected] : cases) EXPECT_EQ(permitted(zone), expected) << zone.value_or("(none)");
}

TEST(Future, RingDistanceAndSharedEdges) {
  EXPECT_DOUBLE_EQ(ring_distance(box(0, 0, 10, 10), box(15, 3, 20, 8)), 5.0);
  // A vertex of the second ring closest to the middle of an edge of the first.
  EXPECT_DOUBLE_EQ(ring_distance(box(0, 0, 10, 10), Ring{{5, 12}, {8, 20}, {2, 20}}), 2.0);
  // A gap of 0.2 m still counts as a shared boundary, so edge 1, the right side, is no street
  // edge; the 0.4 m gap below leaves all four facing a street.
  const std::vector<Ring> close = {box(10.2, 0, 20, 10)};
  EXPECT_EQ(street_edges(box(0, 0, 10, 10), close), (std::vector<bool>{true, false, true, true}));
  const std::vector<Ring> apart = {box(10.4, 0, 20, 10)};
  EXPECT_EQ(street_edges(box(0, 0, 10, 10), apart), (std::vector<bool>(4, true)));
}

TEST(Future, InsetIsAnExactErosion) {
  const std::vector<Ring> rect = inset(box(0, 0, 30, 50), std::vector<double>(4, 5.0));
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_NEAR(area_of(rect), 20.0 * 40.0, 0.5);
  EXPECT_GT(core::signed_area(rect[0]), 0.0);
  // Setbacks follow their edges when a clockwise ring is turned round: 10 m off
  // the edge along y = 0, 2 m off the others.
  const Ring clockwise = {{0, 0}, {0, 50}, {30, 50}, {30, 0}};
  // Edge 3 of the clockwise ring runs from (30, 0) back to (0, 0), so it takes the 10 m: 30 - 2 -
  // 2 = 26 wide and 50 - 2 - 10 = 38 deep. Pairing setbacks with the wrong edges after the turn
  // would change the area.
  const std::vector<Ring> turned = inset(clockwise, std::vector<double>{2, 2, 2, 10});
  EXPECT_NEAR(area_of(turned), 26.0 * 38.0, 0.5);
  // A battleaxe lot: the 4 m handle goes, the wide part stays.
  const Ring battleaxe = {{0, 0}, {4, 0}, {4, 40}, {30, 40}, {30, 70}, {0, 70}};
  // The wide part is 30 x 30 m, leaving 18 x 18 m from y = 46 up; the 45.9 below allows for small
  // numerical error.
  const std::vector<Ring> wide = inset(battleaxe, std::vector<double>(6, 6.0));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_NEAR(area_of(wide), 18.0 * 18.0, 0.5);
  for (const Point2& p : wide[0]) EXPECT_GT(p[1], 45.9);
  // Two setbacks of 6 m need more than the 10 m there is, so nothing is left.
  EXPECT_TRUE(inset(box(0, 0, 10, 10), std::vector<double>(4, 6.0)).empty());
  // Three setbacks for four edges give an empty result, not an exception.
  EXPECT_TRUE(inset(box(0, 0, 10, 10), std::vector<double>(3, 1.0)).empty());
}

TEST(Future, EnvelopeStepsOnStoreyLines) {
  // A storey is 3.1 m, so 25 m holds 8 whole storeys and the envelope stops at 24.8 m, below the
  // control itself.
  const Lot lot("1//DP1", box(0, 0, 40, 60), "R4", 25.0);
  const std::optional<Envelope> e = envelope_of(lot, neighbours_of(40, 60));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->storeys(), 8);
  EXPECT_DOUBLE_EQ(e->height_m(), 24.8);
  EXPECT_EQ(e->binding(), "height");
  EXPECT_EQ(e->street_edges(), 1);
  ASSERT_EQ(e->tiers().size(), 2u);
  const Tier& low = e->tiers()[0];
  const Tier& high = e->tiers()[1];
  EXPECT_EQ(low.bottom_m(), 0.0);
  EXPECT_DOUBLE_EQ(low.top_m(), 12.4);
  EXPECT_EQ(low.boundary_m(), 6.0);
  EXPECT_NEAR(low.area_m2(), 28.0 * 48.0, 0.5);
  EXPECT_DOUBLE_EQ(high.bottom_m(), 12.4);
  EXPECT_DOUBLE_EQ(high.top_m(), 24.8);
  EXPECT_EQ(high.boundary_m(), 9.0);
  // The sides take 9 m each, 40 - 18 = 22, but the depth is 60 - 9 - 6 = 45: the street front
  // keeps the 6 m of the lower tier while the shared rear edge steps back.
  EXPECT_NEAR(high.area_m2(), 22.0 * 45.0, 0.5);
  EXPECT_NEAR(e->gfa_m2(), 4 * low.area_m2() + 4 * high.area_m2(), 1e-9);
  EXPECT_FALSE(e->allowed_gfa_m2().has_value());
  // Compares addresses: the footprint is a reference to the lowest tier's first ring, not a copy.
  EXPECT_EQ(&e->footprint(), &low.rings()[0]);
  EXPECT_EQ(e->caption(), "FUTURE 8 STOREY\n24.8 m");
}

TEST(Future, ControlsThatCutTheEnvelope) {
  // 40.3 / 3.1 falls just short of 13 in doubles.
  const std::optional<Envelope> tall = envelope_of(Lot("2", box(0, 0, 80, 100), "B4", 40.3), neighbours_of(80, 100));
  ASSERT_TRUE(tall.has_value());
  EXPECT_EQ(tall->storeys(), 13);
  EXPECT_EQ(tall->tiers().size(), 3u);
  EXPECT_DOUBLE_EQ(tall->tiers().back().top_m(), 13 * 3.1);

  // A control of 3.0 m is less than one storey, and the next lot has no height control at all;
  // both give no envelope.
  EXPECT_FALSE(envelope_of(Lot("3", box(0, 0, 40, 60), "R4", 3.0), neighbours_of(40, 60)).has_value());
  EXPECT_FALSE(envelope_of(Lot("4", box(0, 0, 40, 60), "R4"), neighbours_of(40, 60)).has_value());

  // The 9 m setbacks of a 16 m lot meet; its 6 m ones leave 4 x 48 m.
  const std::optional<Envelope> narrow = envelope_of(Lot("5", box(0, 0, 16, 60), "R4", 25.0), neighbours_of(16, 60));
  ASSERT_TRUE(narrow.has_value());
  EXPECT_EQ(narrow->tiers().size(), 1u);
  EXPECT_EQ(narrow->storeys(), 4);
  EXPECT_DOUBLE_EQ(narrow->height_m(), 12.4);

  // The first storey alone exceeds a ratio of 0.5 on 2,400 m2.
  const std::optional<Envelope> ratio = envelope_of(Lot("6", box(0, 0, 40, 60), "R4", 25.0, 0.5),
                                                    neighbours_of(40, 60));
  // The ratio allows 0.5 x 2,400 = 1,200 m2 and one storey covers about 28 x 48 = 1,344 m2. The
  // first storey is kept all the same, with the FSR named as binding.
  ASSERT_TRUE(ratio.has_value());
  EXPECT_EQ(ratio->storeys(), 1);
  EXPECT_EQ(ratio->binding(), "fsr");
  EXPECT_DOUBLE_EQ(*ratio->allowed_gfa_m2(), 1200.0);
  EXPECT_EQ(ratio->tiers().size(), 1u);
  EXPECT_DOUBLE_EQ(ratio->tiers()[0].top_m(), 3.1);
  EXPECT_EQ(ratio->caption(), "FUTURE 1 STOREY\n3.1 m\nFSR 0.5:1 BINDS");
  // The 240 m2 allowed is again less than one storey, but 4 m of height permits just one anyway.
  // The ratio takes no storey away, so height binds and the caption omits BINDS.
  const std::optional<Envelope> low = envelope_of(Lot("7", box(0, 0, 40, 60), "R4", 4.0, 0.1), neighbours_of(40, 60));
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->binding(), "height");
  EXPECT_EQ(low->caption(), "FUTURE 1 STOREY\n3.1 m\nFSR 0.1:1");
}

TEST(Future, Captions) {
  // Built directly with no tiers, since the caption needs only the storeys, the height and the
  // lot's ratio.
  const Envelope with_ratio(Lot("8", box(0, 0, 40, 60), "R4", 18.6, 2.0), {}, 6, 6 * 3.1, 0, 4800, "height", 1);
  EXPECT_EQ(with_ratio.caption(), "FUTURE 6 STOREY\n18.6 m\nFSR 2:1");
  const Envelope without(Lot("8", box(0, 0, 40, 60), "R4", 18.6), {}, 6, 6 * 3.1, 0, std::nullopt, "height", 1);
  EXPECT_EQ(without.caption(), "FUTURE 6 STOREY\n18.6 m");
}

TEST(Future, ReportsCountThePassedOverLots) {
  const std::vector<Ring> site = {box(0, 0, 40, 60)};
  // Each lot but the last fails for one reason. The tiny one is 8 m wide, less than two 6 m
  // setbacks, and the two-point line ends up in none of the counts. The good lot meets the site at
  // the corner (0, 60) only, which does not put it on the site.
  const std::vector<Lot> lots = {
      Lot("site", box(0, 0, 40, 60), "R4", 25.0),    Lot("far", box(500, 0, 540, 60), "R4", 25.0),
      Lot("houses", box(40, 0, 80, 60), "R2", 9.0),  Lot("open", box(-40, 0, 0, 60), "R4"),
      Lot("tiny", box(0, 60, 8, 70), "R4", 25.0),    Lot("line", Ring{{0, 0}, {1, 1}}, "R4", 25.0),
      Lot("good", box(-60, 60, 0, 120), "B4", 12.4),
  };
  const FutureReport report = envelopes(lots, site);
  ASSERT_EQ(report.envelopes().size(), 1u);
  EXPECT_EQ(report.envelopes()[0].lot().identifier(), "good");
  EXPECT_EQ(report.envelopes()[0].storeys(), 4);
  EXPECT_EQ(report.on_site(), 1);
  EXPECT_EQ(report.beyond_reach(), 1);
  EXPECT_EQ(report.other_zones(), 1);
  EXPECT_EQ(report.no_height(), 1);
  EXPECT_EQ(report.too_small(), 1);
  EXPECT_EQ(report.describe(),
            "  future context: 1 envelopes, 0 capped by the FSR\n    left out: 1 on the site, 1 zoned for houses or "
            "otherwise, 1 without a height control, 1 too small to be a building");
  // Without site rings nothing is beyond reach.
  EXPECT_EQ(envelopes(lots, {}).beyond_reach(), 0);
}

TEST(Future, Summaries) {
  // The 7 appears nowhere in the text, and with the other counts at zero the "left out" line goes
  // too. The final true in the next report switches the wording to raised buildings.
  EXPECT_EQ(FutureReport({}, 7, 0, 0, 0, 0).describe(), "  future context: 0 envelopes, 0 capped by the FSR");
  EXPECT_EQ(FutureReport({}, 0, 0, 2, 0, 0, 3, true).describe(),
            "  future context: 0 buildings raised to their height control\n    left out: 2 zoned for houses or "
            "otherwise, 3 already at or over their control");
}

}  // namespace
}  // namespace quembra::site
