/*
 * Checks the fit of a rotation and shift that carries one set of plan points onto another, and the
 * report on pairs that disagree. The fit keeps a distance for each pair and, given enough pairs,
 * the error left when each one is omitted. Blame and the written report rest on those omission
 * errors: one pair is named only if its removal alone brings the fit within the limit. Many tests
 * build a transform directly from chosen numbers, so the reporting rules are tested apart from the
 * fitting.
 */
#include "core/plan_transform.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quembra::core {
namespace {

using ::testing::ThrowsMessage;

// Corners of a 20 m square turned by 30 degrees and shifted, one of them displaced.
struct Square {
  std::vector<Point2> source = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  std::vector<Point2> target;
  // The default index 99 is beyond the four corners, so no corner moves unless a test asks for it.
  explicit Square(std::size_t moved = 99, double by = 0.0) {
    const PlanTransform turn({{{0.8660254037844387, -0.5}, {0.5, 0.8660254037844387}}}, {100, 50}, 0.0);
    // The targets come from the source corners through a known transform, so an undisturbed square
    // has an exact fit apart from rounding.
    target = turn.apply(source);
    if (moved < target.size()) target[moved][1] += by;
  }
};

TEST(FitPlanTransform, RecoversAQuarterTurnAndShift) {
  const std::vector<Point3> source = {{0, 0, 7}, {3, 0, 7}, {0, 2, 7}};
  const std::vector<Point3> target = {{10, 5, 0}, {10, 8, 0}, {8, 5, 0}};
  // The heights differ, 7 against 0, and must not affect the fit. Pair two shows the result: (3,
  // 0) turns to (0, 3), and the shift (10, 5) takes it to (10, 8).
  const PlanTransform t = fit_plan_transform(source, target);
  EXPECT_NEAR(t.rotation()[0][0], 0, 1e-12);
  EXPECT_NEAR(t.rotation()[0][1], -1, 1e-12);
  EXPECT_NEAR(t.rotation()[1][0], 1, 1e-12);
  EXPECT_NEAR(t.rotation()[1][1], 0, 1e-12);
  EXPECT_NEAR(t.offset()[0], 10, 1e-12);
  EXPECT_NEAR(t.offset()[1], 5, 1e-12);
  EXPECT_NEAR(t.rmse_m(), 0, 1e-12);
  ASSERT_EQ(t.per_pair_m().size(), 3u);
  // Three pairs give no omission errors, while the four-pair square further down gives one for
  // each pair.
  EXPECT_TRUE(t.without_each_m().empty());
  EXPECT_TRUE(t.keys().empty());
  const Point2 mapped = t.apply(source)[1];
  EXPECT_NEAR(mapped[0], 10, 1e-12);
  EXPECT_NEAR(mapped[1], 8, 1e-12);
}

TEST(FitPlanTransform, NeverReflects) {
  // Mirrored pairs: the best rotation leaves a residual rather than flipping.
  const std::vector<Point2> source = {{0, 0}, {10, 0}, {0, 5}};
  const std::vector<Point2> target = {{0, 0}, {-10, 0}, {0, 5}};
  const PlanTransform t = fit_plan_transform(source, target);
  const auto& r = t.rotation();
  // A determinant of 1 means a pure rotation. Negating x would match these points perfectly but
  // has determinant -1, so an error must remain.
  EXPECT_NEAR(r[0][0] * r[1][1] - r[0][1] * r[1][0], 1.0, 1e-12);
  EXPECT_GT(t.rmse_m(), 1.0);
}

TEST(FitPlanTransform, BlamesTheOneDisplacedPair) {
  const Square square(2, 5.0);
  const PlanTransform t = fit_plan_transform(square.source, square.target);
  ASSERT_EQ(t.without_each_m().size(), 4u);
  // Without the displaced corner the other three fit exactly; omitting a good corner instead keeps
  // the bad one in the fit.
  EXPECT_NEAR(t.without_each_m()[2], 0, 1e-9);
  for (const std::size_t i : {0u, 1u, 3u}) EXPECT_GT(t.without_each_m()[i], 1.5) << i;
  const auto culprit = t.blame(0.5);
  ASSERT_TRUE(culprit.has_value());
  // Default names count from one, so index 2 is "pair 3".
  EXPECT_EQ(culprit->first, "pair 3");
  // Naming the pairs yields another transform that keeps the omission errors, so blame gives the
  // same answer under the new name.
  EXPECT_EQ(t.with_keys({"A", "B", "Living 3", "D"}).blame(0.5)->first, "Living 3");
}

TEST(FitPlanTransform, Refusals) {
  const std::vector<Point2> three = {{0, 0}, {1, 0}, {0, 1}};
  const std::vector<Point2> two = {{0, 0}, {1, 0}};
  const std::vector<Point2> one = {{0, 0}};
  // Unequal counts are refused before any fit is tried; the second case has equal counts but too
  // few pairs.
  EXPECT_THAT([&] { fit_plan_transform(three, two); },
              ThrowsMessage<std::invalid_argument>("3 source points against 2 target points"));
  EXPECT_THAT([&] { fit_plan_transform(one, one); },
              ThrowsMessage<std::invalid_argument>("a plan transform needs at least two pairs, got 1"));
}

TEST(PlanTransform, NamesAndWorst) {
  const PlanTransform t({{{1, 0}, {0, 1}}}, {0, 0}, 1.0, {0.5, 2.0, 0.5, 3.0});
  EXPECT_EQ(t.name_of(0), "pair 1");
  // Three entries are listed by default, largest first. Pairs 1 and 3 tie at 0.5 and keep their
  // original order, so pair 1 takes the last place.
  EXPECT_EQ(t.worst(), (std::vector<NamedDistance>{{"pair 4", 3.0}, {"pair 2", 2.0}, {"pair 1", 0.5}}));
  // Asking for more entries than exist returns them all.
  EXPECT_EQ(t.worst(10).back(), (NamedDistance{"pair 3", 0.5}));
  const PlanTransform keyed = t.with_keys({"a", "b"});
  EXPECT_EQ(keyed.name_of(1), "b");
  EXPECT_EQ(keyed.name_of(2), "pair 3");
  // Pairs beyond the shorter of names and distances are dropped.
  EXPECT_EQ(keyed.worst(), (std::vector<NamedDistance>{{"b", 2.0}, {"a", 0.5}}));
}

TEST(PlanTransform, BlameNeedsExactlyOneRescue) {
  const Matrix2 identity{{{1, 0}, {0, 1}}};
  const struct {
    std::vector<double> without_each;
    bool blamed;
  } cases[] = {
      {{}, false},
      {{2.0, 0.4, 3.0, 2.5}, true},
      {{0.5, 0.1, 3.0, 2.5}, false},  // two would rescue: ambiguous
      {{2.0, 1.0, 3.0, 2.5}, false},
  };
  // An omission error equal to the limit counts as a rescue: in the third row 0.5 and 0.1 both
  // qualify, so nobody is blamed. With no omission errors there is nothing to judge by.
  for (const auto& c : cases) {
    const PlanTransform t(identity, {0, 0}, 1.0, {1, 1, 1, 1}, {}, c.without_each);
    EXPECT_EQ(t.blame(0.5).has_value(), c.blamed);
  }
}

TEST(PlanTransform, DescribesTheDisagreement) {
  const Matrix2 identity{{{1, 0}, {0, 1}}};
  // The values 4.125 and 0.125 are exact ties in binary and are expected to round to the even
  // digit, giving 4.12 and 0.12. The same rule turns 0.375 into 0.38 and 1.125 into 1.12 in the
  // verdicts.
  const std::vector<double> five = {0.25, 4.125, 1.0, 0.125, 2.5};
  const std::vector<std::string> keys = {"Unit 1", "Unit 2", "Unit's 3", "Unit 4", "Unit 5"};
  const std::string head =
      "  how far each pair is out, worst first:\n"
      "    Unit 2 is 4.12 m out\n"
      "    Unit 5 is 2.50 m out\n"
      "    Unit's 3 is 1.00 m out\n"
      "    ...and 2 more, the closest 0.12 m out\n";
  const struct {
    std::vector<double> without_each;
    std::string verdict;
  } cases[] = {
      {{},
       "  5 pairs is too few to tell one moved Zone from a stale export. Put more Zones in the export to find out "
       "which."},
      {{2.0, 0.375, 3.0, 2.0, 2.0},
       "  Leaving 'Unit 2' out fits the other 4 to 0.38 m, inside the 0.5 m limit. That one Zone is the "
       "disagreement: it has been moved, reshaped, or matched to the wrong element since the export. The rest of the "
       "model agrees with itself."},
      {{0.5, 0.25, 3.0, 0.1, 2.0},
       "  No one Zone stands out: 3 of them would each rescue the fit on their own, which is what an export drifted "
       "as a whole looks like rather than one Zone having moved. Re-export from the open file."},
      {{2.0, 1.125, 3.0, 2.0, 2.0},
       "  No single Zone explains it -- the best any one removal manages is 1.12 m, still over the 0.5 m limit. The "
       "export is out of step with the project as a whole, so re-export it from the open file."},
  };
  // The heading depends only on the pair distances and is the same for each row; the omission
  // errors choose the verdict. They give, in order, no evidence, one rescue, three rescues (0.5,
  // 0.25 and 0.1) and none.
  for (const auto& c : cases) {
    const PlanTransform t(identity, {0, 0}, 2.0, five, keys, c.without_each);
    EXPECT_EQ(t.describe_disagreement(0.5), head + c.verdict);
  }
  const PlanTransform quiet(identity, {0, 0}, 0.0);
  // A transform with no error and no pairs has nothing to report, so the text is empty.
  EXPECT_EQ(quiet.describe_disagreement(0.5), "");
  const PlanTransform t(identity, {0, 0}, 2.0, five, keys);
  // The second argument sets how many pairs are listed. Five covers them all, so the summary line
  // for the rest must vanish.
  EXPECT_EQ(t.describe_disagreement(0.5, 5).find("...and"), std::string::npos);
}

TEST(PlanTransform, DescribesARealFit) {
  const Square square(2, 5.0);
  const PlanTransform t = fit_plan_transform(square.source, square.target).with_keys({"A", "B", "C", "D"});
  const std::string text = t.describe_disagreement(0.5);
  // Runs the fit and the report together: the corner at index 2 was moved by 5, so its key C must
  // be named and the remaining three must fit to 0.00.
  EXPECT_THAT(text, ::testing::HasSubstr("Leaving 'C' out fits the other 3 to 0.00 m, inside the 0.5 m limit."));
  // Four pairs less the three listed leave one. The distance is left out of the match because it
  // comes from the fit and not from a chosen number.
  EXPECT_THAT(text, ::testing::HasSubstr("    ...and 1 more, the closest "));
}

}  // namespace
}  // namespace quembra::core
