/*
 * Checks how measured minutes of sun become a verdict, first for one apartment and then for a
 * whole building. Every test goes through assess_building, which judges each apartment by the
 * ruleset's reading and then compares the shares of the counted ones with a target and a cap. The
 * helpers build the input: one varies the built-in ruleset, the others make apartments with chosen
 * minutes. The expected figures lean on the built-in values, such as 120 minutes for
 * "sydney_metro", so a change to that ruleset shows up here.
 */
#include "rules/assessment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quembra::rules {
namespace {

using R = Requires;
using P = MissingOpenSpacePolicy;

// The built-in rules with other readings and continuity.
Ruleset reading(Requires compliance, Requires no_sunlight, MissingOpenSpacePolicy policy,
                Continuity continuity = Continuity::CUMULATIVE) {
  // The ruleset is rebuilt from its own getters with only the continuity and the interpretation
  // replaced, so the areas and criteria stay those of the built-in rules.
  const Ruleset base = load_ruleset("nsw_adg");
  const Assessment& a = base.assessment();
  return Ruleset(base.name(), base.version(), base.title(), base.source(),
                 Assessment(a.date(), a.window_start(), a.window_end(), a.timestep_minutes(), a.citation(), continuity,
                            a.weighting()),
                 base.areas(), base.criteria(), Interpretation(compliance, no_sunlight, policy));
}

ApartmentMeasurement flat(double living, std::optional<double> open, std::optional<bool> sun_reaches = std::nullopt,
                          double living_continuous = -1, std::optional<double> open_continuous = std::nullopt) {
  // Continuous minutes default to the cumulative ones, with -1 meaning "not given" for the living
  // room. Without an open space both of its figures stay empty, because the constructor refuses
  // one without the other.
  return ApartmentMeasurement("id", "A1", living, living_continuous < 0 ? living : living_continuous, open,
                              open ? (open_continuous ? open_continuous : open) : std::nullopt, sun_reaches);
}

// Each row is a building of one apartment, so its result depends on that row's reading alone. Most
// rows come in pairs that change one thing, such as flat(0, 30), which is dark when either side
// may decide and not dark when both must be without sun.
TEST(AssessApartment, ReadingsDecideTheVerdict) {
  const struct {
    const char* what;
    Ruleset rules;
    ApartmentMeasurement m;
    // Under BOTH the smaller figure governs, under EITHER the larger: 150 and 90 give 90 or 150.
    // With no open space the living room's figure stands alone.
    double governing;
    // Reaching the minimum is not enough under NON_COMPLIANT: 200 minutes without an open space
    // still fails.
    bool meets;
    // With no open space the living room decides alone, so 200 minutes is lit and 0 is dark
    // whatever the policy.
    bool dark;
    // False only for the excluded apartment, which leaves both the count of those meeting the
    // minimum and the total.
    bool counted;
    // The open-space remark comes first and names the policy; the aspect remark follows after a
    // semicolon when both apply.
    const char* note;
    // Needs both a dark result and a measurement saying the sun does not reach. An unknown aspect
    // leaves it false, and so does any measured sun, as in the 60-minute row.
    bool by_aspect;
  } cases[] = {
      {"both governs on the smaller", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(150, 90), 90, false, false,
       true, "", false},
      {"either governs on the larger", reading(R::EITHER, R::BOTH, P::LIVING_ROOM_ONLY), flat(150, 90), 150, true,
       false, true, "", false},
      {"exactly the minimum passes", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(120, 120), 120, true, false,
       true, "", false},
      {"one dark side is no sun under either", reading(R::BOTH, R::EITHER, P::LIVING_ROOM_ONLY), flat(0, 30), 0, false,
       true, true, "", false},
      {"one dark side is sun under both", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(0, 30), 0, false, false,
       true, "", false},
      {"no open space excluded", reading(R::BOTH, R::BOTH, P::EXCLUDED), flat(200, std::nullopt), 200, false, false,
       false, "no private open space; excluded", false},
      {"no open space non-compliant, lit", reading(R::BOTH, R::BOTH, P::NON_COMPLIANT), flat(200, std::nullopt), 200,
       false, false, true, "no private open space; non_compliant", false},
      {"no open space non-compliant, dark", reading(R::BOTH, R::BOTH, P::NON_COMPLIANT), flat(0, std::nullopt), 0,
       false, true, true, "no private open space; non_compliant", false},
      {"no open space judged on the living room", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY),
       flat(130, std::nullopt), 130, true, false, true, "no private open space; living_room_only", false},
      {"dark by aspect", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(0, 0, false), 0, false, true, true,
       "the sun never reaches this aspect", true},
      {"dark by aspect after the open-space note", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY),
       flat(0, std::nullopt, false), 0, false, true, true,
       "no private open space; living_room_only; the sun never reaches this aspect", true},
      {"dark with the aspect unknown", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(0, 0), 0, false, true, true,
       "", false},
      {"lit though the sun is said never to reach", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY), flat(60, 60, false),
       60, false, false, true, "", false},
      {"continuous figures govern", reading(R::BOTH, R::BOTH, P::LIVING_ROOM_ONLY, Continuity::CONTINUOUS),
       flat(200, 200, std::nullopt, 100, 130), 100, false, false, true, "", false},
  };
  for (const auto& c : cases) {
    const std::vector<ApartmentMeasurement> ms{c.m};
    const BuildingAssessment b = assess_building(ms, c.rules, "sydney_metro");
    const ApartmentResult& r = b.apartments().at(0);
    // Exact comparison works here because the governing figure is one of the inputs, picked and
    // not computed.
    EXPECT_EQ(r.governing_minutes(), c.governing) << c.what;
    EXPECT_EQ(r.meets_minimum(), c.meets) << c.what;
    EXPECT_EQ(r.receives_no_sunlight(), c.dark) << c.what;
    EXPECT_EQ(r.counted(), c.counted) << c.what;
    EXPECT_EQ(r.note(), c.note) << c.what;
    EXPECT_EQ(r.sun_never_reaches(), c.by_aspect) << c.what;
    // The cumulative figures are reported whatever governed.
    EXPECT_EQ(r.living_room_minutes(), c.m.living_room_minutes()) << c.what;
    // The last row shows the difference: 100 continuous minutes govern, yet the 200 cumulative
    // ones are reported.
    EXPECT_EQ(r.open_space_minutes(), c.m.open_space_minutes()) << c.what;
  }
}

// Makes a building from counts of each kind. Under the BOTH reading used for the summaries,
// 150/130 clears 120 minutes on its smaller side, 100/40 falls short but has some sun, and 0/0 has
// none.
std::vector<ApartmentMeasurement> building(int meeting, int lit_short, int dark, int dark_by_aspect, int excluded) {
  std::vector<ApartmentMeasurement> out;
  for (int i = 0; i < meeting; ++i) out.push_back(flat(150, 130));
  for (int i = 0; i < lit_short; ++i) out.push_back(flat(100, 40));
  for (int i = 0; i < dark; ++i) out.push_back(flat(0, 0));
  for (int i = 0; i < dark_by_aspect; ++i) out.push_back(flat(0, 0, false));
  // The living room is dark too, so an excluded apartment that was counted by mistake would raise
  // the no-sun share.
  for (int i = 0; i < excluded; ++i) out.push_back(flat(0, std::nullopt));
  return out;
}

// Both limits are inclusive: 7 of 10 meets the 70% target and 3 of 20 meets the 15% cap. In the
// first case 13 apartments are measured but 10 counted; with the other three included, 4 of 13
// would be dark and the cap exceeded. An empty building has shares of 0%, which passes the cap but
// fails the target. The line about aspect appears only when some dark apartment has that cause.
TEST(AssessBuilding, Summaries) {
  const Ruleset rules = reading(R::BOTH, R::BOTH, P::EXCLUDED);
  const struct {
    const char* what;
    std::vector<ApartmentMeasurement> ms;
    bool complies;
    const char* summary;
  } cases[] = {
      {"complying, excluded ones left out of both counts", building(7, 2, 1, 0, 3), true,
       "COMPLIES: 7/10 apartments (70.0%) receive at least 120 minutes, target 70% [pass]\n"
       "  1/10 (10.0%) receive no direct sunlight, cap 15% [pass]"},
      {"failing the share", building(6, 4, 0, 0, 0), false,
       "DOES NOT COMPLY: 6/10 apartments (60.0%) receive at least 120 minutes, target 70% [FAIL]\n"
       "  0/10 (0.0%) receive no direct sunlight, cap 15% [pass]"},
      {"exactly at the cap passes", building(17, 0, 3, 0, 0), true,
       "COMPLIES: 17/20 apartments (85.0%) receive at least 120 minutes, target 70% [pass]\n"
       "  3/20 (15.0%) receive no direct sunlight, cap 15% [pass]"},
      {"over the cap, some dark by aspect", building(8, 0, 1, 2, 0), false,
       "DOES NOT COMPLY: 8/11 apartments (72.7%) receive at least 120 minutes, target 70% [pass]\n"
       "  3/11 (27.3%) receive no direct sunlight, cap 15% [FAIL]\n"
       "    of those, 2 face away from the sun all day -- aspect, not obstruction"},
      {"nothing measured",
       {},
       false,
       "DOES NOT COMPLY: 0/0 apartments (0.0%) receive at least 120 minutes, target 70% [FAIL]\n"
       "  0/0 (0.0%) receive no direct sunlight, cap 15% [pass]"},
  };
  for (const auto& c : cases) {
    const BuildingAssessment b = assess_building(c.ms, rules, "sydney_metro");
    EXPECT_EQ(b.complies(), c.complies) << c.what;
    EXPECT_EQ(b.summary(), c.summary) << c.what;
    // Excluded apartments keep their own result in the list, so its size follows what was measured
    // and not the total in the summary.
    EXPECT_EQ(b.apartments().size(), c.ms.size()) << c.what;
  }
}

TEST(AssessBuilding, CarriesTheRulesetsTerms) {
  const Ruleset rules = load_ruleset("nsw_adg");
  const std::vector<ApartmentMeasurement> ms = building(1, 0, 0, 0, 0);
  const BuildingAssessment b = assess_building(ms, rules, "other");
  EXPECT_EQ(b.ruleset_identifier(), "nsw_adg@1.0");
  EXPECT_EQ(b.area_key(), "other");
  EXPECT_EQ(b.minimum_minutes(), 180.0);
  // The apartment's governing 130 minutes would pass at 120, but the area "other" asks for 180, so
  // the minimum has to come from the area key.
  EXPECT_EQ(b.meeting_minimum(), 0);
  EXPECT_EQ(b.required_share(), 0.7);
  EXPECT_EQ(b.maximum_no_sunlight_share(), 0.15);
  // The key must match exactly; part of "sydney_metro" is refused, not resolved to it.
  EXPECT_THROW(assess_building(ms, rules, "metro"), RulesetError);
  // Open-space minutes come as a pair, so a cumulative figure without its continuous one is
  // rejected on construction.
  EXPECT_THROW(ApartmentMeasurement("id", "A1", 10, 10, 5.0, std::nullopt), std::invalid_argument);
}

}  // namespace
}  // namespace quembra::rules
