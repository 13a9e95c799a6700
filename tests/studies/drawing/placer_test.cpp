/*
 * Checks that labels find a place near the spot they want without coming closer than a gap to
 * boxes and lines already there. The tests fill a placer with reserved boxes or lines to keep off,
 * then ask for a spot: the wanted centre is tried first, then candidates on growing rings around
 * it. A placed label is itself recorded, so the order of calls within a test matters. Positions go
 * in and come out as centres, while recorded boxes hold their left and bottom edges. The gap is a
 * quarter of the ring step, so a step of 4 means a gap of 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "studies/drawing/placer.hpp"

namespace quembra::studies {
namespace {

// True when the boxes are at least the gap apart along one axis; being exactly the gap apart
// counts as clear.
bool clear_of(const Box& a, const Box& b, double gap) {
  return !(a.left < b.left + b.width + gap && a.left + a.width + gap > b.left && a.bottom < b.bottom + b.height + gap &&
           a.bottom + a.height + gap > b.bottom);
}

TEST(Placer, TakesTheWantedSpotElseTheFirstFreeCandidateToTheRight) {
  Placer p;
  EXPECT_EQ(p.place(0, 0, 10, 4, 4, 12), (Point2{0, 0}));
  const auto second = p.place(0, 0, 10, 4, 4, 12);
  ASSERT_TRUE(second);
  // Nothing on the ring at 4 clears the gap of 1; on the ring at 8, 60 degrees is the first that does.
  EXPECT_NEAR((*second)[0], 4.0, 1e-12);
  // Two labels 10 by 4 need 5 between centres vertically or 11 horizontally. The ring at 4 reaches
  // neither; at 8 and 60 degrees the rise is 6.93.
  EXPECT_NEAR((*second)[1], 8.0 * std::sin(std::numbers::pi / 3.0), 1e-12);

  Placer small;
  small.reserve(0, 0, 1, 1);
  const auto right = small.place(0, 0, 1, 1, 4, 12);
  ASSERT_TRUE(right);
  EXPECT_NEAR((*right)[0], 4.0, 1e-12);
  EXPECT_NEAR((*right)[1], 0.0, 1e-12);
}

TEST(Placer, TheLargestRadiusIsTried) {
  Placer p;
  // The centres must be 10 + 0.25 + 1 = 11.25 apart along one axis, which the rings at 4 and 8
  // cannot give.
  p.reserve(0, 0, 20, 20);  // with the gap of 1, only radius 12 and beyond clear it
  const auto at = p.place(0, 0, 0.5, 0.5, 4, 12);
  ASSERT_TRUE(at);
  EXPECT_NEAR((*at)[0], 12.0, 1e-12);
  // The ring at 12 now lies beyond the limit, so the search ends after 8.
  EXPECT_FALSE(p.place(0, 0, 0.5, 0.5, 4, 11.9));
}

TEST(Placer, ARefusalReservesNothing) {
  Placer p;
  p.reserve(0, 0, 100, 100);
  // A centre would have to move 53.5 to get clear, far past the largest radius.
  EXPECT_FALSE(p.place(0, 0, 5, 5, 4, 12));
  EXPECT_EQ(p.boxes().size(), 1u);
}

TEST(Placer, ASpotMustAlsoBeAllowed) {
  Placer p;
  // Free everywhere, allowed only above y = 7: the first allowed candidate is at 90 degrees on the second ring.
  const auto spot = p.place(0, 0, 2, 2, 4, 12, 0.0, [](const Point2& c) { return c[1] > 7.0; });
  ASSERT_TRUE(spot);
  EXPECT_NEAR((*spot)[0], 0.0, 1e-9);
  EXPECT_NEAR((*spot)[1], 8.0, 1e-9);
  EXPECT_FALSE(p.place(0, 0, 2, 2, 4, 12, 0.0, [](const Point2&) { return false; }));
  EXPECT_EQ(p.boxes().size(), 1u);
}

TEST(Placer, ATurnedLabelReservesItsFootprint) {
  Placer p;
  ASSERT_TRUE(p.place(0, 0, 30, 4, 4, 12, std::numbers::pi / 2.0));
  ASSERT_EQ(p.boxes().size(), 1u);
  // A quarter turn exchanges width and height. At 45 degrees a square of 10 needs 10 * (cos + sin)
  // = 14.14 each way.
  EXPECT_NEAR(p.boxes()[0].width, 4.0, 1e-9);
  EXPECT_NEAR(p.boxes()[0].height, 30.0, 1e-9);
  ASSERT_TRUE(p.place(100, 0, 10, 10, 4, 12, std::numbers::pi / 4.0));
  EXPECT_NEAR(p.boxes()[1].width, 10.0 * std::sqrt(2.0), 1e-9);
}

TEST(Placer, LabelsKeepOffTheLinesItKnows) {
  struct Case {
    const char* what;
    std::vector<Point2> line;
    double x, y, angle;
    bool wanted_spot;  // the label stays where it wants to be
  };
  const double diagonal = std::numbers::pi / 4.0;
  const Case cases[] = {
      {"across a boundary", {{-20, 0}, {20, 0}}, 0, 0, 0, false},
      {"one segment of a ring crossing the label", {{-20, -20}, {-1, 0}, {20, 30}}, 0, 0, 0, false},
      {"clear of it by more than the gap", {{-20, 4}, {20, 4}}, 0, 0, 0, true},
      // Its upright footprint would meet the line; the turned label itself stands beside it.
      {"turned along a diagonal, beside it",
       {{-20, -20 + 4 * std::sqrt(2.0)}, {20, 20 + 4 * std::sqrt(2.0)}},
       0,
       0,
       diagonal,
       true},
      {"turned along a diagonal, on it", {{-20, -20}, {20, 20}}, 0, 0, diagonal, false},
      {"a single point keeps nothing", {{0, 0}}, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    Placer p;
    p.keep_off(c.line);
    const auto at = p.place(c.x, c.y, 10, 4, 4, 40, c.angle);
    ASSERT_TRUE(at) << c.what;
    EXPECT_EQ(*at == (Point2{c.x, c.y}), c.wanted_spot) << c.what;
    // Wherever it went, the label's own rectangle is clear of the line by the gap.
    const double cs = std::cos(-c.angle), sn = std::sin(-c.angle);
    // The line is turned into the label's own frame, centre at the origin and angle undone, so
    // that a plain upright check can stand for the turned one.
    std::vector<Point2> local;
    for (const Point2& q : c.line) {
      const double dx = q[0] - (*at)[0], dy = q[1] - (*at)[1];
      local.push_back({dx * cs - dy * sn, dx * sn + dy * cs});
    }
    Placer upright;
    upright.keep_off(local);
    // The gap is asked for as 0.999 rather than 1, so that rounding in the turn does not fail a
    // label standing exactly at the gap.
    EXPECT_TRUE(upright.free(0, 0, 10, 4, 0.999)) << c.what;
  }
}

TEST(Placer, BoxesOfNoSizeAreNeverPlaced) {
  Placer p;
  EXPECT_FALSE(p.place(0, 0, 0, 4, 4, 12));
  EXPECT_FALSE(p.place(0, 0, 4, -1, 4, 12));
  EXPECT_FALSE(p.place(0, 0, INFINITY, 4, 4, 12));
  EXPECT_FALSE(p.place(std::nan(""), 0, 4, 4, 4, 12));
  // A reservation with an unusable size is dropped silently; stored, its NaN would make later
  // comparisons meaningless.
  p.reserve(0, 0, std::nan(""), 1);
  EXPECT_TRUE(p.boxes().empty());
}

TEST(Placer, EveryPlacedBoxKeepsClearOfAllOthersByTheGap) {
  // A fixed seed, so that the set and label named in a failure can be met again.
  std::mt19937 random(20260615);
  std::uniform_real_distribution<double> where(0.0, 200.0);
  std::uniform_real_distribution<double> size(1.0, 30.0);
  std::uniform_real_distribution<double> turn(-std::numbers::pi / 2.0, std::numbers::pi / 2.0);
  const double step = 12.0;
  for (int set = 0; set < 1000; ++set) {
    Placer p;
    for (int i = 0; i < 5; ++i) p.reserve(where(random), where(random), size(random), size(random));
    const int labels = 20 + set % 30;
    for (int i = 0; i < labels; ++i) {
      const std::size_t before = p.boxes().size();
      const auto at = p.place(where(random), where(random), size(random), size(random) / 3.0, step, 36.0, turn(random));
      // A success adds one box and a refusal adds none.
      ASSERT_EQ(p.boxes().size(), before + (at ? 1 : 0));
      if (at) {
        const Box& b = p.boxes().back();
        // The recorded box is the turned label's upright footprint, and it must stay centred on
        // the answered point whatever the angle.
        EXPECT_NEAR(b.left + b.width / 2.0, (*at)[0], 1e-9);
        EXPECT_NEAR(b.bottom + b.height / 2.0, (*at)[1], 1e-9);
        // Comparing the newest box with those before it covers each pair that involves a label.
        // The five reserved boxes may overlap one another and are not held to the gap.
        for (std::size_t j = 0; j + 1 < p.boxes().size(); ++j)
          ASSERT_TRUE(clear_of(b, p.boxes()[j], step / 4.0)) << "set " << set << " label " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quembra::studies
