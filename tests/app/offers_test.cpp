/*
 * Checks what the form offers once a project has been read: the status line, the choices of each
 * picker, the saved settings after repair, the hints and the lines written to the log. Most tests
 * start from a_project(), change a member or a setting, and pass both through offered(). The
 * result carries its own copy of the settings, so a test compares what was saved with what comes
 * back. The pattern checked throughout is that a saved value the project still has is kept, and a
 * missing one is dropped, guessed again or left empty.
 */
#include "app/offers.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quembra::app {
namespace {

using Names = std::vector<std::string>;

// "Zone.Units" is a layer that carries no Zones, beside "06 | Zone.Units" which does, and one
// storey name holds quote marks. Several tests below rely on these two oddities.
ProjectOptions::Members a_project() {
  ProjectOptions::Members m;
  m.project = "Tower";
  m.tapir = "1.5.8";
  m.layers = {"01 | Wall.External", "02 | Floor.Slabs", "06 | Zone.Units", "Calc.Areas", "Zone.Units"};
  m.zone_layers = {"06 | Zone.Units", "Calc.Areas"};
  m.zone_kinds = {ZoneKind("06 | Zone.Units", "G08", 15, 75.4, "Unit"), ZoneKind("06 | Zone.Units", "BY", 20, 8.0),
                  ZoneKind("Calc.Areas", "COS", 1, 300.0)};
  m.combinations = {"01 IFC", "02 GA PLANS", "14 | Solar Analysis", "IFC ARCH", "Shadow Diagram"};
  m.masters = {"A1", "A3 VERTICAL - No Scale", "B1"};
  m.subsets = {"ADG", "SHADOW STUDY"};
  m.pen_sets = {"Colour", "Mono"};
  m.storey_indices = {{"Basement", -1}, {"Ground", 0}, {"Level 'A'", 1}};
  return m;
}

// The prefix is taken from the same settings, so a test that sets layer_prefix also changes which
// combinations count as the tool's own.
Offered offered(const Settings& settings, const ProjectOptions::Members& members = a_project()) {
  return offer(settings, ProjectOptions(members), solar_prefix(settings));
}

// Compares whole lines; a test that wants part of a line has to search for itself.
bool wrote(const Offered& out, const std::string& line) {
  return std::find(out.lines.begin(), out.lines.end(), line) != out.lines.end();
}

TEST(Offers, StatusLines) {
  // A missing add-on blocks the run and offers no choices at all.
  ProjectOptions::Members missing;
  missing.tapir_missing = true;
  Offered out = offered(Settings{}, missing);
  EXPECT_FALSE(out.run_enabled);
  EXPECT_EQ(out.status, (StatusLine{std::string(ADD_ON_MISSING_STATUS), Connection::disconnected, true}));
  EXPECT_TRUE(out.choices.empty());

  // A project that could not be read raises the alarm but leaves the run enabled, and the first
  // problem becomes the status. Without any problem listed, a general sentence stands in.
  ProjectOptions::Members unreachable;
  unreachable.problems = {"cannot reach Archicad on port 19723: refused"};
  out = offered(Settings{}, unreachable);
  EXPECT_TRUE(out.run_enabled);
  EXPECT_EQ(out.status.text, "cannot reach Archicad on port 19723: refused");
  EXPECT_TRUE(out.status.alarm);
  EXPECT_EQ(offered(Settings{}, ProjectOptions::Members{}).status.text, "could not read the project");

  out = offered(Settings{});
  // The counts are those of a_project(): five layers, two zone layers, three masters and two
  // subsets. The \xC2\xB7 bytes are a middle dot in UTF-8.
  EXPECT_EQ(out.status, (StatusLine{"Tapir 1.5.8 \xC2\xB7 5 layers \xC2\xB7 2 carry zones \xC2\xB7 3 masters \xC2\xB7 "
                                    "2 subsets",
                                    Connection::connected, false}));
}

TEST(Offers, PickerEntries) {
  const std::vector<archicad::Instance> running{archicad::Instance(19723, "Tower"), archicad::Instance(19724, "Mews")};
  EXPECT_EQ(picker_entries(running), (Names{"Tower  \xC2\xB7  port 19723", "Mews  \xC2\xB7  port 19724"}));
}

// The chosen port is kept while an instance still answers on it. 19730 is not running, so the
// first entry, 19723, is taken instead; with nothing running there is no port.
TEST(Offers, RefreshPicksTheChosenArchicadWhileItRuns) {
  const std::vector<archicad::Instance> running{archicad::Instance(19723, "Tower"), archicad::Instance(19724, "Mews")};
  EXPECT_EQ(refreshed(running, 19724).port, 19724);
  EXPECT_EQ(refreshed(running, 19730).port, 19723);
  EXPECT_EQ(refreshed(running, std::nullopt).status,
            (StatusLine{"reading the project ...", Connection::connected, false}));
  const Refreshed none = refreshed({}, 19723);
  EXPECT_FALSE(none.port.has_value());
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.status.text, "no Archicad answering. Open a project, then Refresh.");
  EXPECT_EQ(none.status.state, Connection::disconnected);
}

TEST(Offers, MasterLayoutKeptOrGuessed) {
  // A saved master the project still has wins. Otherwise the guess prefers the A3 sheet, although
  // A1 stands before it in the list.
  const std::pair<const char*, const char*> cases[] = {
      {"B1", "B1"}, {"Gone", "A3 VERTICAL - No Scale"}, {"", "A3 VERTICAL - No Scale"}};
  for (const auto& [saved, chosen] : cases)
    EXPECT_EQ(offered(Settings().set("master_layout", saved)).settings.text("master_layout"), chosen) << saved;
  // With no A3 or A1 in any name the first master is taken; "big a1 sheet" shows that the search
  // ignores case.
  ProjectOptions::Members plain = a_project();
  plain.masters = {"Z master", "Y master"};
  EXPECT_EQ(offered(Settings{}, plain).settings.text("master_layout"), "Z master");
  plain.masters = {"Z master", "big a1 sheet"};
  EXPECT_EQ(offered(Settings{}, plain).settings.text("master_layout"), "big a1 sheet");
}

TEST(Offers, LayersTheProjectLacksAreDroppedAndSaid) {
  // Names are matched without regard to case and rewritten in the project's spelling, so
  // Zone.UNITS survives as Zone.Units and Nope is dropped.
  Offered out = offered(Settings().set("hide_layers", "Zone.UNITS, Nope"));
  EXPECT_EQ(out.settings.text("hide_layers"), "Zone.Units");
  EXPECT_TRUE(wrote(out, "Not layers in this project, so left out: Nope"));

  // Four unknown names from each field are gathered into one line: eight in all, of which five are
  // shown and three counted.
  out = offered(Settings().set("require_layers", "a, b, c, d").set("context_layers", "e,f,g,h, Calc.Areas"));
  EXPECT_TRUE(wrote(out, "Not layers in this project, so left out: a, b, c, d, e and 3 more"));
  EXPECT_EQ(out.settings.text("context_layers"), "Calc.Areas");

  // Spelling alone is mended without a word.
  out = offered(Settings().set("hide_layers", "calc.areas").set("subject_layers", "01 | Wall.External"));
  EXPECT_EQ(out.settings.text("hide_layers"), "Calc.Areas");
  EXPECT_TRUE(out.lines.size() == 1 && out.lines[0].starts_with("Storeys read")) << out.lines.size();

  // Nothing read of the layers is no reason to drop the names.
  ProjectOptions::Members unread = a_project();
  unread.layers.clear();
  unread.problems = {"layers: refused"};
  out = offered(Settings().set("hide_layers", "Furniture"), unread);
  EXPECT_EQ(out.settings.text("hide_layers"), "Furniture");
  // The ending "; layers: refused" is 17 characters long. A shorter status would make substr
  // throw, which fails the test as well.
  EXPECT_EQ(out.status.text.substr(out.status.text.size() - 17), "; layers: refused");
}

TEST(Offers, SkinLayersFillAnEmptySubjectField) {
  EXPECT_EQ(offered(Settings{}).settings.text("subject_layers"), "01 | Wall.External, 02 | Floor.Slabs");
  EXPECT_EQ(offered(Settings().set("subject_layers", "Calc.Areas")).settings.text("subject_layers"), "Calc.Areas");
  // Lost is not a layer of the project, so the field ends up empty and is filled like one that was
  // never set.
  EXPECT_EQ(offered(Settings().set("subject_layers", "Lost")).settings.text("subject_layers"),
            "01 | Wall.External, 02 | Floor.Slabs");
}

// Kinds are sorted by area: G08 at 75.4 m2 is taken as a dwelling and BY at 8 m2 as open space.
// Communal names are left for the user to choose, though a layer is proposed.
TEST(Offers, ZoneNamesTakenFromTheKinds) {
  const Offered out = offered(Settings{});
  EXPECT_EQ(out.settings.text("apartment_layer"), "06 | Zone.Units");
  EXPECT_EQ(out.settings.text("balcony_layer"), "06 | Zone.Units");
  EXPECT_EQ(out.settings.text("apartment_names"), "G08");
  EXPECT_EQ(out.settings.text("balcony_names"), "BY");
  EXPECT_EQ(out.hints.at("apartment_names"),
            "carries G08 \xE2\x80\x94 Unit (15 x 75 m2), BY (20 x 8 m2) \xE2\x80\x94 taken as dwellings: G08");
  EXPECT_EQ(out.hints.at("balcony_names"),
            "carries G08 \xE2\x80\x94 Unit (15 x 75 m2), BY (20 x 8 m2) \xE2\x80\x94 taken as open space: BY");
  EXPECT_EQ(out.settings.text("communal_layer"), "06 | Zone.Units");
  EXPECT_EQ(out.settings.text("communal_names"), "");
  // Layers that carry Zones come first, then the remaining layers in project order, with none
  // listed twice.
  EXPECT_EQ(out.choices.at("apartment_layer"),
            (Names{"06 | Zone.Units", "Calc.Areas", "01 | Wall.External", "02 | Floor.Slabs", "Zone.Units"}));
}

// Typed names are checked against the Zones on the chosen layer: g08 is respelled as G08, Z99 is
// dropped and said so. Calc.Areas has a different kind, COS, so each field is narrowed by its own
// layer.
TEST(Offers, ZoneNamesNarrowedToTheLayer) {
  Settings s;
  s.set("apartment_layer", "06 | Zone.Units")
      .set("apartment_names", "g08, Z99")
      .set("communal_layer", "Calc.Areas")
      .set("communal_names", "cos");
  const Offered out = offered(s);
  EXPECT_EQ(out.settings.text("apartment_names"), "G08");
  EXPECT_TRUE(wrote(out, "Not Zones on 06 | Zone.Units, so left out: Z99"));
  EXPECT_EQ(out.settings.text("communal_names"), "COS");
  EXPECT_EQ(out.hints.at("communal_names"), "carries COS (1 x 300 m2) \xE2\x80\x94 name the ones that are communal");
}

TEST(Offers, ALayerWhoseZonesDidNotReadKeepsItsNames) {
  Settings s;
  // Zone.Units exists as a layer but has no kinds in a_project(), so there is nothing to check the
  // names against and they are kept.
  s.set("apartment_layer", "Zone.Units").set("apartment_names", "A, B").set("communal_layer", "Zone.Units");
  const Offered out = offer_zone_names(s, ProjectOptions(a_project()));
  EXPECT_EQ(out.settings.text("apartment_names"), "A, B");
  EXPECT_EQ(out.hints.at("apartment_names"), "No Zones read on that layer, so nothing is taken as dwellings.");
  EXPECT_EQ(out.hints.at("communal_names"), "No Zones read on that layer.");
}

TEST(Offers, PlanCombinationLeavesTheToolsOwn) {
  const Offered out = offered(Settings{});
  // The combination under the solar prefix is missing from the list, and an empty entry leads it
  // so that none can be chosen.
  EXPECT_EQ(out.choices.at("plan_combination"), (Names{"", "01 IFC", "02 GA PLANS", "IFC ARCH", "Shadow Diagram"}));
  EXPECT_EQ(out.settings.text("plan_combination"), "02 GA PLANS");
  EXPECT_EQ(offered(Settings().set("plan_combination", "01 IFC")).settings.text("plan_combination"), "01 IFC");
  // A saved combination of the tool's own is not accepted; the guess by "plan" replaces it.
  EXPECT_EQ(offered(Settings().set("plan_combination", "14 | Solar Analysis")).settings.text("plan_combination"),
            "02 GA PLANS");
  // No remaining name speaks of plans, so the field stays empty and Alpha is not taken just for
  // being first.
  ProjectOptions::Members none = a_project();
  none.combinations = {"Alpha", "14 | Solar Analysis"};
  EXPECT_EQ(offered(Settings{}, none).settings.text("plan_combination"), "");
  // Another prefix: the 14 | combination is the office's own again.
  none.combinations = {"14 | Solar Plan"};
  EXPECT_EQ(offered(Settings().set("layer_prefix", "15 |"), none).settings.text("plan_combination"), "14 | Solar Plan");
}

TEST(Offers, FillsByFragment) {
  const Offered out = offered(Settings().set("eye_pen_set", "Gone").set("shadow_plan_pen_set", "Mono"));
  // "01 IFC" comes earlier in the list, yet the fuller match "IFC ARCH" is chosen.
  EXPECT_EQ(out.settings.text("layer_combination"), "IFC ARCH");
  EXPECT_EQ(out.settings.text("shadow_subset"), "SHADOW STUDY");
  EXPECT_EQ(out.settings.text("adg_subset"), "ADG");
  // A stale pen set falls back to the empty choice, while Mono, which the project has, is kept.
  EXPECT_EQ(out.settings.text("eye_pen_set"), "");
  EXPECT_EQ(out.settings.text("shadow_plan_pen_set"), "Mono");
  EXPECT_EQ(out.choices.at("eye_pen_set"), (Names{"", "Colour", "Mono"}));
  EXPECT_EQ(out.settings.text("eye_base_combination"), "Shadow Diagram");
  // Without any overrides read, the key is absent from the choices, so at() on it would throw.
  EXPECT_FALSE(out.choices.contains("eye_override"));

  ProjectOptions::Members overrides = a_project();
  overrides.overrides = {"Glazing", "Sun Eye Views"};
  // An empty choice is among the values and stands; a stale one gives way.
  EXPECT_EQ(offered(Settings{}, overrides).settings.text("eye_override"), "");
  EXPECT_EQ(offered(Settings().set("eye_override", "Old"), overrides).settings.text("eye_override"), "Sun Eye Views");
}

TEST(Offers, Storeys) {
  const Offered out = offered(Settings{});
  EXPECT_EQ(out.choices.at("shadow_storey"), (Names{"Basement", "Ground", "Level 'A'"}));
  // A storey name holding an apostrophe is put in double quotes, the others in single ones.
  EXPECT_TRUE(wrote(out,
                    "Storeys read from the project: 3, 'Basement' to \"Level 'A'\". Pick the band to measure -- "
                    "everything outside it is dropped, which is how parked hotlink masters are kept out of the "
                    "result."));
  // No band is guessed; the user has to pick it.
  EXPECT_EQ(out.settings.text("storey_from"), "");

  // With no storeys read the picker is empty and no line is written, but the saved storey is kept,
  // as with layers that did not read.
  ProjectOptions::Members flat = a_project();
  flat.storey_indices.clear();
  const Offered none = offered(Settings().set("storey_from", "Ground"), flat);
  EXPECT_TRUE(none.choices.at("storey_from").empty());
  EXPECT_TRUE(std::none_of(none.lines.begin(), none.lines.end(),
                           [](const std::string& line) { return line.starts_with("Storeys"); }));
  EXPECT_EQ(none.settings.text("storey_from"), "Ground");
}

TEST(Offers, ZoneKindDescribed) {
  EXPECT_EQ(ZoneKind("L", "G08", 15, 75.4, "Unit").described(), "G08 \xE2\x80\x94 Unit (15 x 75 m2)");
  // Areas round halves to the even number: 8.5 shows as 8 and 9.5 as 10.
  EXPECT_EQ(ZoneKind("L", "BY", 2, 8.5).described(), "BY (2 x 8 m2)");
  EXPECT_EQ(ZoneKind("L", "BY", 2, 9.5).described(), "BY (2 x 10 m2)");
  // 30 m2 counts as a dwelling and not as open space; open space includes 4 m2 but not 3.9.
  EXPECT_TRUE(ZoneKind("L", "x", 1, 30.0).dwelling());
  EXPECT_TRUE(ZoneKind("L", "x", 1, 4.0).open_space());
  EXPECT_FALSE(ZoneKind("L", "x", 1, 3.9).open_space());
  EXPECT_FALSE(ZoneKind("L", "x", 1, 30.0).open_space());
}

}  // namespace
}  // namespace quembra::app
