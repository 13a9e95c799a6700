// The shadow legend's colours, pens, order, design row and names.
#include <gtest/gtest.h>

#include "cli/naming.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "studies/shadows/shadow_sheets.hpp"

namespace quembra::testing {
namespace {

using core::SourceSpec;
using studies::Rgb;

// Pins the rules that turn a list of shadow sources into pens, colours, a drawing order and a
// design source, and a day and hour into layer, combination and sheet names. Both helpers use the
// key as its own label, so a test only chooses the role and the position of each source, which are
// what the rules depend on. The names also depend on the run's prefix, which is set first.
SourceSpec baseline(const std::string& key) { return {key, key, core::BASELINE}; }
SourceSpec scenario(const std::string& key) { return {key, key, core::SCENARIO}; }

TEST(ShadowLegend, PensCountOverAllRolesAndColoursComeFromTheLegendOrTheRolesRamp) {
  const std::vector<SourceSpec> sources = {baseline("EXISTING"), scenario("Envelope"), scenario("PROPOSED"),
                                           baseline("A"),        baseline("B"),        baseline("C")};
  const auto styles = studies::styles_for(sources);
  ASSERT_EQ(styles.size(), 6u);
  // Pens run from 93 to 98 straight through the list, without starting again for a new role.
  // Colours do not follow the pens: EXISTING and C share 235 grey yet have different pens.
  const std::pair<int, Rgb> expected[] = {{93, {235, 235, 235}}, {94, {207, 215, 224}}, {95, {156, 172, 191}},
                                          {96, {216, 216, 216}}, {97, {158, 158, 158}}, {98, {235, 235, 235}}};
  for (std::size_t i = 0; i < styles.size(); ++i) {
    EXPECT_EQ(styles[i].second.fill_pen(), expected[i].first) << i;
    EXPECT_EQ(styles[i].second.rgb(), expected[i].second) << styles[i].first;
    EXPECT_EQ(styles[i].second.background_pen(), 19);
  }
  // The label is put in capitals even where the key is not.
  EXPECT_EQ(styles[1].second.label(), "ENVELOPE");
}

TEST(ShadowLegend, ALabelMatchesItsRowByShortOrLongNameWhateverTheCaseAndBlanks) {
  // The doubled blank here and the leading one below must not prevent a match.
  EXPECT_EQ(studies::legend_colour("existing  neighbouring buildings"), (Rgb{235, 235, 235}));
  EXPECT_EQ(studies::legend_colour(" adg envelope"), studies::ADG_ENVELOPE_RGB);
  // Half of a row's name is not enough, so Envelope falls through to the ramp of its role, as in
  // the styles above.
  EXPECT_FALSE(studies::legend_colour("Envelope"));
}

TEST(ShadowLegend, TheDesignIsProposedOrAdditionalElseTheLastScenario) {
  const struct {
    std::vector<SourceSpec> sources;
    std::optional<std::string> designed;
  } cases[] = {
      {{baseline("X"), scenario("Additional"), scenario("Tower")}, "Additional"},
      {{scenario("A"), scenario("B")}, "B"},
      {{baseline("EXISTING"), baseline("FUTURE")}, std::nullopt},
  };
  // Additional wins although Tower comes later; only without a preferred name does the last
  // scenario count, and baselines alone give no design.
  for (const auto& c : cases) EXPECT_EQ(studies::designed_source(c.sources), c.designed);
  const std::vector<SourceSpec> mixed = {scenario("S1"), baseline("B1"), scenario("S2"), baseline("B2")};
  // Baselines go before scenarios, and within each role the given order is kept.
  EXPECT_EQ(studies::drawing_order(mixed), (std::vector<std::string>{"B1", "B2", "S1", "S2"}));
}

TEST(ShadowLegend, NamesAreKeyedByDayAndHourUnderTheRunsPrefix) {
  cli::set_prefix(std::string("15 |"));
  // The hour follows a dot in the layer's name but a blank in the combination's.
  EXPECT_EQ(studies::layer_name("JUNE 21 9AM"), "15 | Shadow Diagram.JUNE 21 9AM");
  EXPECT_EQ(studies::combination_name("JUNE 21 9AM"), "15 | Shadow Diagram JUNE 21 9AM");
  EXPECT_EQ(studies::all_hours_layer_name("JUNE 21"), "15 | Shadow Diagram.JUNE 21 ALL HOURS");
  EXPECT_EQ(studies::all_hours_combination_name("JUNE 21"), "15 | Shadow Diagram JUNE 21 ALL HOURS");
  EXPECT_EQ(studies::shared_layer_name(), "15 | Shadow Diagram.Legend");
  const struct {
    int part, parts;
    std::vector<std::string> hours;
    const char* name;
  } sheets[] = {
      {1, 1, {"9AM", "10AM"}, "15 | Shadow Diagrams - JUNE 21"},
      {1, 7, {"9AM"}, "15 | Shadow Diagrams - JUNE 21 9AM"},
      {1, 2, {"9AM", "10AM", "11AM", "12PM"}, "15 | Shadow Diagrams - JUNE 21 (1 of 2)"},
      {2, 2, {"3PM"}, "15 | Shadow Diagrams - JUNE 21 3PM"},
  };
  // A day on one sheet is named by the day alone. On several sheets, a sheet holding one hour is
  // named by that hour, even as part 2 of 2, and any other is numbered.
  for (const auto& s : sheets) EXPECT_EQ(studies::sheet_name("JUNE 21", s.part, s.parts, s.hours), s.name);
}

}  // namespace
}  // namespace quembra::testing
