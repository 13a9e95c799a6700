// The apartment band diagram drawn into the stand-in from hand-made Zones, and
// its report's lines.
#include <gtest/gtest.h>

#include "studies/apartments/band_diagram.hpp"
#include "studies/apartments/self_test.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadZone;
using archicad::LayerState;
using studies::DrawReport;

// The same minutes go into two of the result's figures, and both flags are worked out from them
// here: 120 or more sets the first, 0 or less the second. Open-space minutes change neither, so a
// test can vary them on their own.
rules::ApartmentResult apartment(const std::string& id, double minutes,
                                 std::optional<double> open_space = std::nullopt) {
  return {id, "Apt " + id, minutes, open_space, minutes, minutes >= 120, minutes <= 0, true};
}

// The figures after the apartments are fixed zeros that do not follow the vector passed in. A test
// built on this helper can check what is drawn per apartment, but not the assessment's own totals.
rules::BuildingAssessment assessed(std::vector<rules::ApartmentResult> apartments) {
  return {
      "test", "1", "sydney_metro", "Sydney", 120, rules::Continuity::CUMULATIVE, std::move(apartments), 0, 0, 0, 0, 0,
      0.7,    0.15};
}

// Corners run anticlockwise from the bottom left, 4 m wide and 3 m tall. Boxes at x = 0, 10 and 20
// therefore end at x = 24 with their tops at y = 3, which is where the legend positions below come
// from.
std::vector<archicad::PlanPoint> box(double x, double y) { return {{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}}; }

class BandDiagram : public SimProject {
 protected:
  // Elements keep the order in which the project lists them, and the tests rely on that when they
  // index the result. Each call takes a fresh snapshot, so a vector fetched before a second
  // drawing does not show its changes.
  std::vector<Json> of_type(const std::string& type) {
    const Json now = project();
    std::vector<Json> out;
    for (const auto& e : now["elements"])
      if (e["type"] == type) out.push_back(e);
    return out;
  }
  std::vector<Json> hatches() { return of_type("Hatch"); }
  std::vector<Json> texts() { return of_type("Text"); }
};

TEST_F(BandDiagram, FillsTakeTheirBandsPenAndStoreysComeBackAscending) {
  const std::vector<ArchicadZone> zones{ArchicadZone("Z1", "RESI", "", 3, box(0, 0)),
                                        ArchicadZone("Z2", "RESI", "", 0, box(10, 0), 1, 2),
                                        ArchicadZone("Z3", "Balcony", "", 0, box(20, 0))};
  // Apartment c has no entry in the Zone map passed below, so it must come back as unmatched, by
  // its label "Apt c" and not its id.
  const auto assessment = assessed({apartment("a", 120, 45), apartment("b", 0), apartment("c", 50)});
  studies::DiagramRequest request;
  // This map runs from Zone to apartment, the reverse of the apartment map in the call. Z1 is
  // listed as b's balcony while also being a's own Zone, and it still gets only the one fill.
  request.balconies = {{"Z3", "a"}, {"Z1", "b"}};  // b has no open-space minutes: no fill
  const DrawReport report = studies::draw_assessment(connection(), assessment, zones, {{"a", "Z1"}, {"b", "Z2"}},
                                                     request);
  EXPECT_EQ(report.fills_drawn(), 2);
  EXPECT_EQ(report.open_space_drawn(), 1);
  // The Zone on storey 3 is given first, so the ascending order comes from sorting and not from
  // the input. Storey 0 holds two fills and is listed once.
  EXPECT_EQ(report.storeys(), (std::vector<long long>{0, 3}));
  EXPECT_EQ(report.unmatched(), std::vector<std::string>{"Apt c"});
  EXPECT_EQ(report.zones_with_arcs(), std::vector<std::string>{"RESI [Z2]"});
  const auto drawn = hatches();
  // Ten is two apartment fills, one balcony fill and seven legend swatches, in that order, so the
  // swatches start at index 3.
  ASSERT_EQ(drawn.size(), 10u);
  EXPECT_EQ(drawn[0]["request"]["fillPenIndex"], 94);  // 120 minutes is "2-3 hrs"
  EXPECT_EQ(drawn[0]["elementId"], "SOLAR ANALYSIS / SOLAR / 2-3 hrs");
  // An apartment with 0 minutes is still filled, with the pen of its own band; only missing
  // minutes leave a Zone unfilled.
  EXPECT_EQ(drawn[1]["request"]["fillPenIndex"], 91);
  EXPECT_EQ(drawn[2]["elementId"], "SOLAR ANALYSIS / SOLAR / OPEN SPACE / 0-1 hrs");
  EXPECT_EQ(drawn[3]["elementId"], "");  // swatches wear no ID
  // The legend stands 5 m right of the Zones at their top, "5+ hrs" first.
  EXPECT_EQ(drawn[3]["request"]["coordinates"][0], (Json{{"x", 29.0}, {"y", 3.0}}));
  EXPECT_EQ(drawn[3]["request"]["fillPenIndex"], 97);
  // The seventh swatch stands six rows of 1.5 m below the first, at 3 - 9 = -6.
  EXPECT_EQ(drawn[9]["request"]["coordinates"][0], (Json{{"x", 29.0}, {"y", 3.0 - 6 * 1.5}}));
  EXPECT_FALSE(report.complete());
}

TEST_F(BandDiagram, WithoutOutlinesTheLegendStartsAtTheOriginUnderItsTitle) {
  // These Zones have neither outline nor storey, so nothing can be filled and there is no extent
  // to set the legend beside.
  const std::vector<ArchicadZone> zones{ArchicadZone("ZA", "RESI"), ArchicadZone("ZB", "RESI")};
  studies::DiagramRequest request;
  request.title = "Solar access";
  const DrawReport report = studies::draw_assessment(connection(), assessed({apartment("a", 10), apartment("b", 10)}),
                                                     zones, {{"a", "ZA"}, {"b", "ZB"}}, request);
  EXPECT_EQ(report.zones_without_outline(), (std::vector<std::string>{"RESI [ZA]", "RESI [ZB]"}));
  const auto drawn = hatches();
  // All seven hatches are legend swatches: the legend is drawn even when no Zone could be filled.
  ASSERT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn[0]["request"]["coordinates"][0], (Json{{"x", 0.0}, {"y", 0.0}}));
  const auto labels = texts();
  // One title and seven band labels, the title first, so label i belongs to swatch i - 1.
  ASSERT_EQ(labels.size(), 8u);
  EXPECT_EQ(labels[0]["request"]["text"], "Solar access");
  EXPECT_EQ(labels[0]["request"]["coordinate"]["y"], 2.5);
  EXPECT_DOUBLE_EQ(labels[1]["request"]["coordinate"]["x"].get<double>(), 1.4);
  // Centred on its swatch: a 1.8 mm label stands 0.36 m tall on the 1:200 sheet.
  EXPECT_DOUBLE_EQ(labels[1]["request"]["coordinate"]["y"].get<double>(), 0.32);
}

TEST(DrawReportLines, EveryLineWhenItApplies) {
  // Six Zones without outline are passed but only five are named in the text, while the count
  // still says 6. Zones with curved edges are only counted. The trailing 2 is the number of
  // balcony fills.
  const DrawReport report(3, 23, 7, LayerState("L", "x", true, true, 9), {0, 2}, {"a", "b", "c", "d", "e", "f"}, {"h"},
                          {"k", "l"}, {"Apt 1"}, archicad::NOT_STAMPED, archicad::NOT_GROUPED, 2);
  EXPECT_EQ(
      report.describe(),
      "drew 3 apartment fills, 2 balcony fills and a 7 item legend on layer index 9, replacing 23 from a previous run\n"
      "  THE LAYER IS HIDDEN, so none of this is on screen. Show it in Layer Settings, or in the layer combination "
      "you are working in.\n"
      "  The layer is locked, so the fills cannot be selected or edited.\n"
      "  drawn on storey index 0, 2 -- a plan on any other storey shows nothing\n"
      "  1 assessed apartments had no zone to draw: Apt 1\n"
      "  6 zones reported no outline and were skipped: a, b, c, d, e\n"
      "  1 zones have holes -- a lift core or light well -- and were drawn solid over them: h\n"
      "  2 zones have curved edges, drawn as straight segments between their nodes");
  // With zero counts, empty lists and a visible, unlocked layer, each optional clause and line
  // drops out and a single line without a trailing newline remains.
  EXPECT_EQ(DrawReport(0, 0, 7, LayerState("L", "x", false, false, 4), {}, {}, {}, {}, {}).describe(),
            "drew 0 apartment fills and a 7 item legend on layer index 4");
}

// Element IDs that fail to write leave fills no Schedule totals: said, and the
// drawing counted partial.
TEST_F(BandDiagram, IdsThatFailToWriteAreSaidAndTheDrawingIsPartial) {
  const std::vector<ArchicadZone> zones{ArchicadZone("Z1", "RESI", "", 0, box(0, 0)),
                                        ArchicadZone("Z2", "RESI", "", 0, box(10, 0))};
  // Only the first SetPropertyValuesOfElements command is refused. The fills are created by
  // another command, so they exist by the time their IDs fail, and fills_drawn still reports 2.
  faults({{"refuse", {{"command", "SetPropertyValuesOfElements"}, {"nth", 1}}}});
  const DrawReport report = studies::draw_assessment(connection(), assessed({apartment("a", 120), apartment("b", 30)}),
                                                     zones, {{"a", "Z1"}, {"b", "Z2"}}, {});
  EXPECT_EQ(report.fills_drawn(), 2);
  EXPECT_FALSE(report.stamped().complete());
  EXPECT_FALSE(report.complete());
  // The leading newline in the search text pins the warning to the start of a line of its own.
  EXPECT_NE(report.describe().find("\n  WARNING: 0 of 2 fills got an Element ID"), std::string::npos)
      << report.describe();
}

TEST(SelfTestValues, OneInEveryBandAndZonesTakeThemInTurn) {
  const auto middles = studies::band_middles(studies::default_bands());
  // The first band ends at 1e-9, so its middle is 5e-10 and the next one's is (1e-9 + 60) / 2. The
  // last band has no upper end and is taken as an hour wide: 300 to 360 gives 330.
  const std::vector<double> expected{5e-10, 30 + 5e-10, 90, 150, 210, 270, 330};
  ASSERT_EQ(middles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(middles[i], expected[i]);
    EXPECT_EQ(studies::band_for(middles[i], studies::default_bands()).label(), studies::default_bands()[i].label());
  }
  std::vector<ArchicadZone> zones;
  // Eight Zones for seven bands, so the last Zone has to start the round again.
  for (int i = 0; i < 8; ++i) zones.emplace_back("Z" + std::to_string(i));
  const auto assessment = studies::synthetic_assessment(zones, studies::default_bands());
  // Index 7 wraps to the first band, 7 mod 7 = 0, and takes its middle value.
  EXPECT_DOUBLE_EQ(assessment.apartments()[7].governing_minutes(), 5e-10);
  EXPECT_EQ(assessment.meeting_minimum(), 4);  // 150, 210, 270, 330
  // Four of the eight apartments reach the minimum, the wrapped one counting among those that do
  // not.
  EXPECT_DOUBLE_EQ(assessment.compliant_share(), 0.5);
}

}  // namespace
}  // namespace quembra::testing
