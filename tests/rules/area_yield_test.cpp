/*
 * Follows floor areas through the yield calculation: gross area is reduced by ratios to floor area
 * and then to saleable area, which is divided by the mix's average home size and split into whole
 * homes per type. The tests check the full schedule first, then its parts: ratios, mix validation,
 * the split and the text form of a unit type. Refused input is expected to throw
 * std::invalid_argument, and the complete message is compared, so a change of wording breaks these
 * tests.
 */
#include "rules/area_yield.hpp"

#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quembra::rules {
namespace {

// Turns an expected exception into text that can be compared. A call that returns normally yields
// the marker at the end, so a missing refusal shows up as a readable mismatch; exceptions of other
// types pass through and fail the test.
std::string refusal_of(auto&& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no refusal)";
}

std::vector<std::int64_t> counts_of(const Homes& homes) {
  std::vector<std::int64_t> out;
  for (const UnitCount& c : homes.counts()) out.push_back(c.count());
  return out;
}

// 13200 m² gross times 0.75 gives 9900, times 0.85 gives 8415, and 8415 / 75 = 112.2 is cut to 112
// homes.
TEST(Schedule, ResidentialExampleAtTheDefaults) {
  const std::vector<Floor> floors{{"L1", Use::RESIDENTIAL, 6600.0, 3.0}, {"L2", Use::RESIDENTIAL, 6600.0, 6.0}};
  const AreaSchedule s = schedule(floors);
  EXPECT_DOUBLE_EQ(s.residential().gba_m2(), 13200.0);
  EXPECT_DOUBLE_EQ(s.residential().gfa_m2(), 9900.0);
  EXPECT_DOUBLE_EQ(s.residential().nsa_m2(), 8415.0);
  EXPECT_DOUBLE_EQ(s.homes().average_m2(), 75.0);
  EXPECT_EQ(s.homes().units(), 112);
  EXPECT_EQ(counts_of(s.homes()), (std::vector<std::int64_t>{17, 78, 17}));
  // The share comes from the whole homes counted, 78 of 112 or about 69.6%.
  EXPECT_DOUBLE_EQ(s.homes().share(s.homes().counts()[1]), 78.0 / 112.0);
  ASSERT_TRUE(s.gfa_per_unit_m2());
  EXPECT_DOUBLE_EQ(*s.gfa_per_unit_m2(), 9900.0 / 112.0);
  // Without a site area there is nothing to divide by, so the ratio and the target area are empty,
  // not zero.
  EXPECT_FALSE(s.fsr(s.total()));
  EXPECT_FALSE(s.target_gfa_m2());
}

// Five floors make four rows, because floors of the same name are merged across uses. Annex and
// Level 1 both stand at 3.0, so the name decides their order.
TEST(Schedule, StoreysPerUseOrderedByLevelThenName) {
  const std::vector<Floor> floors{
      {"Level 2", Use::RESIDENTIAL, 500.0, 6.0},  {"Ground", Use::NON_RESIDENTIAL, 800.0, 0.0},
      {"Level 1", Use::RESIDENTIAL, 400.0, 3.1},  {"Level 1", Use::NON_RESIDENTIAL, 100.0, 3.0},
      {"Annex", Use::NON_RESIDENTIAL, 50.0, 3.0},
  };
  ScheduleOptions options;
  options.site_area_m2 = 1000.0;
  options.targets = Targets(2.0, 10);
  const AreaSchedule s = schedule(floors, options);
  ASSERT_EQ(s.storeys().size(), 4u);
  const char* names[] = {"Ground", "Annex", "Level 1", "Level 2"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.storeys()[i].storey(), names[i]);
  const StoreyRow& level1 = s.storeys()[2];
  // The two Level 1 floors give 3.1 and 3.0; the row takes the lower, although the higher is
  // listed first.
  EXPECT_DOUBLE_EQ(level1.level_m(), 3.0);
  EXPECT_DOUBLE_EQ(level1.residential_m2(), 400.0);
  EXPECT_DOUBLE_EQ(level1.non_residential_m2(), 100.0);
  EXPECT_DOUBLE_EQ(level1.total_m2(), 500.0);
  EXPECT_DOUBLE_EQ(s.non_residential().gba_m2(), 950.0);
  EXPECT_DOUBLE_EQ(s.non_residential().gfa_m2(), 855.0);
  EXPECT_DOUBLE_EQ(s.non_residential().nsa_m2(), 855.0 * 0.9);
  // Each use keeps its own ratio: 900 * 0.75 = 675 plus 855 makes 1530, or 1.53 on a 1000 m² site.
  EXPECT_DOUBLE_EQ(*s.fsr(s.total()), (900.0 * 0.75 + 855.0) / 1000.0);
  EXPECT_DOUBLE_EQ(*s.target_gfa_m2(), 2000.0);
}

// The counts still have one entry per unit type, all zero, while the area per home is empty
// because it would divide by zero.
TEST(Schedule, NoResidentialFloorGivesNoUnits) {
  const std::vector<Floor> floors{{"Ground", Use::NON_RESIDENTIAL, 800.0}};
  const AreaSchedule s = schedule(floors);
  EXPECT_EQ(s.homes().units(), 0);
  EXPECT_EQ(counts_of(s.homes()), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_FALSE(s.gfa_per_unit_m2());
}

TEST(Schedule, Refusals) {
  const std::vector<Floor> none;
  // Starts from the default options and changes one field, so each case has a single cause for its
  // refusal.
  auto with = [](auto edit) {
    ScheduleOptions o;
    edit(o);
    return o;
  };
  const struct {
    ScheduleOptions options;
    const char* message;
  } cases[] = {
      {with([](ScheduleOptions& o) { o.site_area_m2 = 0.0; }),
       "The site area has to be more than nothing, not 0 m\xc2\xb2."},
      {with([](ScheduleOptions& o) { o.targets = Targets(-1.5); }),
       "The target FSR has to be more than nothing, not -1.5."},
      {with([](ScheduleOptions& o) { o.targets = Targets(std::nullopt, -3); }),
       "The target unit count cannot be below nothing (-3)."},
      {with([](ScheduleOptions& o) { o.mix = {}; }), "The mix has no unit types in it with a share."},
  };
  // The floor list is empty in every case, so options must be checked even when there is nothing
  // to schedule.
  for (const auto& c : cases) EXPECT_EQ(refusal_of([&] { schedule(none, c.options); }), c.message);
}

// The arguments run residential then non-residential for gross to floor area, then the same pair
// for floor to saleable area. Zero is outside the range and 1 is inside it.
TEST(Ratios, RefusesFactorsOutsideTheUnitInterval) {
  // NaN compares false with everything, so a check written as "too low or too high" would let it
  // through; the range test has to be one that NaN fails.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(refusal_of([] { Ratios(0.0); }),
            "The GBA to GFA (residential) factor has to be more than 0 and at most 1, not 0: it is the share of one "
            "area that the next one is.");
  EXPECT_EQ(refusal_of([] { Ratios(0.75, 1.2); }),
            "The GBA to GFA (non-residential) factor has to be more than 0 and at most 1, not 1.2: it is the share of "
            "one area that the next one is.");
  EXPECT_EQ(refusal_of([&] { Ratios(0.75, 0.9, nan); }),
            "The GFA to NSA (residential) factor has to be more than 0 and at most 1, not nan: it is the share of one "
            "area that the next one is.");
  EXPECT_EQ(refusal_of([] { Ratios(0.75, 0.9, 0.85, -0.1); }),
            "The GFA to NSA (non-residential) factor has to be more than 0 and at most 1, not -0.1: it is the share "
            "of one area that the next one is.");
  EXPECT_DOUBLE_EQ(Ratios(1.0, 1.0, 1.0, 1.0).nsa(Use::NON_RESIDENTIAL), 1.0);
}

// The shares here add up to 100.4% and pass, while the second mix reaches 100.6% and is refused
// with every share listed.
TEST(CheckedMix, SharesWithinTheSlack) {
  const std::vector<UnitType> near{{"A", 0.502, 50.0}, {"B", 0.502, 70.0}};
  EXPECT_EQ(checked_mix(near).size(), 2u);
  const std::vector<UnitType> over{{"1 Bed", 0.153, 55.0}, {"2 Bed", 0.703, 75.0}, {"3 Bed", 0.15, 95.0}};
  EXPECT_EQ(refusal_of([&] { checked_mix(over); }),
            "The mix's shares come to 100.6% and have to come to 100%: 1 Bed 15.3%, 2 Bed 70.3%, 3 Bed 15%.");
}

// Each mix isolates one rule. In the first the shares still total 1, so only the negative one can
// be at fault; NaN counts as below nothing; and names that differ only in case are duplicates.
TEST(CheckedMix, RefusalsInOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<UnitType> mix;
    const char* message;
  } cases[] = {
      {{{"Studio", -0.1, 40.0}, {"2 Bedroom", 1.1, 75.0}}, "Studio has a share below nothing."},
      {{{"Studio", nan, 40.0}}, "Studio has a share below nothing."},
      {{{"Studio", 1.0, 0.0}}, "Studio has no size; it needs its typical area in m\xc2\xb2."},
      {{{"2 Bedroom", 0.5, 75.0}, {"2 bedroom", 0.5, 80.0}}, "2 bedroom is in the mix twice."},
      {{{"Studio", 0.0, 40.0}}, "The mix has no unit types in it with a share."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of([&] { checked_mix(c.mix); }), c.message);
}

// A size of 0 is refused for a type with a share, so types without one have to be dropped before
// sizes are checked.
TEST(CheckedMix, LeavesOutZeroShareTypesEvenWithoutSize) {
  const std::vector<UnitType> mix{{"Studio", 0.0, 0.0}, {"2 Bedroom", 1.0, 75.0}};
  const AreaSchedule s = schedule(std::vector<Floor>{{"L1", Use::RESIDENTIAL, 1000.0}},
                                  {.ratios = Ratios(), .mix = mix, .site_area_m2 = std::nullopt, .targets = Targets()});
  ASSERT_EQ(s.mix().size(), 1u);
  EXPECT_EQ(s.mix()[0].name(), "2 Bedroom");
}

TEST(HomesFor, CountsAddUpWhenSharesAreOffOne) {
  // 0.502 + 0.502 passes the slack; the split must still come to the unit count.
  const std::vector<UnitType> mix{{"A", 0.502, 60.0}, {"B", 0.502, 60.0}};
  for (const double nsa : {600.0, 6000.0, 59999.0, 123456.0}) {
    const Homes homes = homes_for(nsa, mix);
    // The weighted sum has to be divided by the share total: 0.502 * 60 * 2 is 60.24, and over
    // 1.004 it is 60 again.
    EXPECT_DOUBLE_EQ(homes.average_m2(), 60.0) << nsa;
    // The small addition keeps a quotient that lands just under a whole number from losing a home.
    // It is far too small to lift 59999 / 60 = 999.98 to 1000.
    EXPECT_EQ(homes.units(), static_cast<std::int64_t>(std::floor(nsa / 60.0 + 1e-9))) << nsa;
    std::int64_t sum = 0;
    for (const UnitCount& c : homes.counts()) sum += c.count();
    EXPECT_EQ(sum, homes.units()) << nsa;
  }
}

// Whole parts are handed out first, here 3 + 3 + 3, and what is missing from the total goes out by
// size of fraction. Equal fractions fall back on the order of the mix, which keeps the result
// repeatable.
TEST(HomesFor, LeftOversGoToLargestFractionsEarliestFirst) {
  // 10 units: quotas 3.333.., 3.333.., 3.333..; one left over goes to the first.
  const std::vector<UnitType> thirds{{"A", 1.0 / 3, 50.0}, {"B", 1.0 / 3, 50.0}, {"C", 1.0 / 3, 50.0}};
  EXPECT_EQ(counts_of(homes_for(500.0, thirds)), (std::vector<std::int64_t>{4, 3, 3}));
  // A unit's remainder does not make a unit.
  EXPECT_EQ(homes_for(49.99, thirds).units(), 0);
  EXPECT_EQ(homes_for(0.0, thirds).units(), 0);
}

// The share is read as per cent even without the sign, so "1" means 0.01 and not the whole. Comma
// and semicolon both separate, runs of spaces in the name shrink to one, and the area unit is
// optional and may be in either case.
TEST(ParseUnit, ReadsTheCommandLineForm) {
  const struct {
    const char* text;
    const char* name;
    double share;
    double size;
  } cases[] = {
      {"2 Bedroom=70,75", "2 Bedroom", 0.70, 75.0},     {"  3   Bedroom  =  15 % ; 95 sqm ", "3 Bedroom", 0.15, 95.0},
      {"Studio=12.5,38.5m2", "Studio", 0.125, 38.5},    {"Studio=10,40 M\xc2\xb2", "Studio", 0.10, 40.0},
      {"Penthouse=1;180SQM", "Penthouse", 0.01, 180.0},
  };
  for (const auto& c : cases) {
    const UnitType unit = parse_unit(c.text);
    EXPECT_EQ(unit.name(), c.name) << c.text;
    EXPECT_DOUBLE_EQ(unit.share(), c.share) << c.text;
    EXPECT_DOUBLE_EQ(unit.size_m2(), c.size) << c.text;
  }
  // Writing a unit back drops the needless decimal, so 70.0 returns as 70.
  EXPECT_EQ(unit_text(parse_unit("2 Bedroom=70.0,75")), "2 Bedroom=70,75");
}

// Name, share and size are all required, with one equals sign and one separator. A decimal point
// needs digits on both sides, which rules out ".5" and "70.", and signs and other area units are
// not accepted.
TEST(ParseUnit, RefusesOtherShapes) {
  for (const char* text : {"2 Bedroom", "=70,75", "2 Bedroom=70", "2 Bedroom=70,75 ft2", "2 Bedroom=.5,75",
                           "2 Bedroom=70.,75", "2 Bedroom=-5,75", "2 Bedroom=70,,75", "a=b=70,75"}) {
    EXPECT_EQ(refusal_of([&] { parse_unit(text); }),
              core::quoted(text) +
                  " is not a unit type. Write it as the name, its share of the units in per cent and its size in "
                  "m\xc2\xb2, like '2 Bedroom=70,75'.")
        << text;
  }
}

}  // namespace
}  // namespace quembra::rules
