/*
 * Checks what the probe reads from a running Archicad: names, zone counts, storeys and the
 * problems met on the way. Most cases write a project as JSON, start a simulator process on it,
 * post a fault if the case needs one, and then call options() on its port; the fault has to be in
 * place before that call. One case keeps the simulator in-process and swaps some answers in the
 * transport. The last two skip the connection and feed rows straight to the counting functions.
 */
#include "app/probe.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "archicad/transport.hpp"
#include "simulator.hpp"
#include "sim_support.hpp"

namespace quembra::app {
namespace {

namespace fs = std::filesystem;
using archicad_sim::Json;
using Names = std::vector<std::string>;

// The serial becomes twelve hex digits at the end, so 100 gives ...000000000064. The result is 36
// characters and fits the buffer with its terminator. Two objects with the same serial would share
// a guid, so the fixture gives each its own.
std::string probe_guid(int serial) {
  char text[40];
  std::snprintf(text, sizeof text, "7E570000-0000-4000-8000-%012x", serial);
  return text;
}

// Builds a rectangle with one corner at the origin, so its area is width times depth. The outline
// repeats its first point at the end to close the ring. The category is a guid and must match one
// in zoneCategories for its name to be found.
Json zone(int serial, long long layer, const std::string& name, const std::string& number, double width, double depth,
          const std::string& category) {
  Json details = {{"name", name},
                  {"numberStr", number},
                  {"stampPosition", {{"x", 0.0}, {"y", 0.0}}},
                  {"isManual", false},
                  {"polygonOutline",
                   {{{"x", 0.0}, {"y", 0.0}},
                    {{"x", width}, {"y", 0.0}},
                    {{"x", width}, {"y", depth}},
                    {{"x", 0.0}, {"y", depth}},
                    {{"x", 0.0}, {"y", 0.0}}}},
                  {"holes", Json::array()},
                  {"zCoordinate", 0.0},
                  {"categoryAttributeId", {{"guid", category}}}};
  return {{"guid", probe_guid(serial)},
          {"type", "Zone"},
          {"ifcClass", "IfcSpace"},
          {"globalId", "3Probe" + std::to_string(100000 + serial)},
          {"elementId", "Z" + std::to_string(serial)},
          {"floor", 0},
          {"layer", layer},
          {"details", details},
          {"classifications", Json::array()},
          {"gdlParameters", Json::array()},
          {"locked", false},
          {"hotlinked", false},
          {"renovationStatus", "New"},
          {"geometry", {{"box", {0.0, 0.0, 0.0, width, depth, 2.7}}}}};
}

Json node(int serial, const std::string& name, const std::string& type) {
  return {{"guid", probe_guid(serial)}, {"name", name}, {"type", type}, {"prefix", ""}, {"children", Json::array()}};
}

// The default project with the names the probe reads: zones on two layers, pen
// sets, subsets, a second master, storeys out of level order and overrides.
Json probe_fixture(bool override_list) {
  // The stock project is loaded first and then added to, so its own layers, zones and layouts stay
  // in the expected lists beside the new names.
  std::ifstream in(archicad_sim::default_fixture_path());
  Json f = Json::parse(in);
  f["layers"].push_back({{"index", 20},
                         {"guid", probe_guid(1)},
                         {"name", "06 | Zone.Units"},
                         {"isHidden", false},
                         {"isLocked", false},
                         {"isWireframe", false},
                         {"intersectionGroupNr", 0}});
  f["layers"].push_back({{"index", 21},
                         {"guid", probe_guid(2)},
                         {"name", "Calc.Areas"},
                         {"isHidden", false},
                         {"isLocked", false},
                         {"isWireframe", false},
                         {"intersectionGroupNr", 0}});
  // A layer whose name is blanks alone. No zone lies on it, and the probe is expected to leave it
  // out of the layer list.
  f["layers"].push_back({{"index", 22},
                         {"guid", probe_guid(3)},
                         {"name", "   "},
                         {"isHidden", false},
                         {"isLocked", false},
                         {"isWireframe", false},
                         {"intersectionGroupNr", 0}});
  f["zoneCategories"].push_back({{"index", 2}, {"guid", probe_guid(4)}, {"name", "Unit"}});
  f["zoneCategories"].push_back({{"index", 3}, {"guid", probe_guid(7)}, {"name", "Balcony"}});
  f["zoneCategories"].push_back({{"index", 4}, {"guid", probe_guid(8)}, {"name", "Area"}});
  f["penTables"].push_back({{"index", 2}, {"guid", probe_guid(5)}, {"name", "Mono"}});
  f["penTables"].push_back({{"index", 3}, {"guid", probe_guid(6)}, {"name", "Colour"}});
  // Zones take 41 serials, 100 to 140, which stays clear of the layout nodes that start at 200 and
  // the attributes below 10.
  int serial = 100;
  // Fifteen units of about 75 m2 and twenty balconies of about 8 m2.
  for (int i = 0; i < 15; ++i)
    f["elements"].push_back(zone(serial++, 20, "G08", "", 7.5, 10.0 + 0.001 * i, probe_guid(4)));
  // The depth cycles through 4.00, 4.01 and 4.02, so the areas run from 8.00 to 8.04 m2 and still
  // have to fall into one kind.
  for (int i = 0; i < 20; ++i)
    f["elements"].push_back(zone(serial++, 20, "BY", "", 2.0, 4.0 + 0.01 * (i % 3), probe_guid(7)));
  f["elements"].push_back(zone(serial++, 21, "A1", "A1", 5.0, 5.0, probe_guid(8)));
  // The areas are uneven on purpose: the middle one of 20, 40 and 100 is 40, while their mean
  // would be 53.3. That tells a median from an average.
  for (double area : {20.0, 40.0, 100.0})
    f["elements"].push_back(zone(serial++, 21, "Odd", "", area, 1.0, probe_guid(8)));
  // An even number of zones has no middle one, so the expected 30 lies halfway between 20 and 40.
  for (double area : {20.0, 40.0}) f["elements"].push_back(zone(serial++, 21, "Even", "", area, 1.0, probe_guid(8)));
  // Storeys in index order but not in level order.
  f["stories"] = Json::array({
      {{"index", 0}, {"floorId", 1}, {"dispOnSections", true}, {"level", 3.2}, {"name", "Upper"}},
      {{"index", 1}, {"floorId", 2}, {"dispOnSections", true}, {"level", 0.0}, {"name", "Ground"}},
      {{"index", 2}, {"floorId", 3}, {"dispOnSections", true}, {"level", -3.0}, {"name", "Basement"}},
  });
  Json& book = f["navigator"]["LayoutBook"]["children"];
  // SHADOW is added twice, here and two lines on, and is expected once in the sorted subset list.
  book.push_back(node(200, "SHADOW", "SubSetItem"));
  book.push_back(node(201, "ADG", "SubSetItem"));
  book.push_back(node(202, "SHADOW", "SubSetItem"));
  book.push_back(node(203, "VERTICAL - No Scale", "MasterLayoutItem"));
  // Each saved view gets the same name with a blank at either end, so reading the overrides from
  // the views has to trim it and drop repeats.
  for (auto& [guid, settings] : f["viewSettings"].items()) settings["graphicOverrideCombination"] = " Glazing Views ";
  // Without this key the override names can come from the saved views alone. With it, the blank
  // third entry must be dropped and the other two sorted.
  if (override_list) f["graphicOverrides"] = {"Sun Eye Views", "Approval", "  "};
  return f;
}

class Probe : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the whole fixture is on disk
  // before the simulator is launched to read it. The caller must hold the returned pointer for as
  // long as it reads from the port.
  std::unique_ptr<testing::SimProcess> start(bool override_list = true) {
    const fs::path file = testing::scratch_folder() / "probe-fixture.json";
    std::ofstream(file) << probe_fixture(override_list).dump();
    return std::make_unique<testing::SimProcess>(0, std::vector<std::string>{"--fixture", file.string()});
  }
};

TEST_F(Probe, ReadsEverythingTheWindowOffers) {
  const auto sim = start();
  const ProjectOptions read = options(sim->port());
  EXPECT_EQ(read.problems(), Names{});
  EXPECT_TRUE(read.reachable());
  EXPECT_EQ(read.tapir(), "1.5.8");
  EXPECT_FALSE(read.tapir_missing());
  // Blank names are dropped but others are not trimmed: "Notes " keeps its trailing blank, so it
  // still matches the layer's name exactly.
  EXPECT_EQ(read.layers(), (Names{"06 | Zone.Units", "A-Openings", "A-Slabs", "A-Walls", "A-Windows", "A-Zones",
                                  "Archicad Layer", "Calc.Areas", "Context", "Notes "}));
  EXPECT_EQ(read.zone_layers(), (Names{"06 | Zone.Units", "A-Zones", "Calc.Areas"}));
  EXPECT_EQ(read.masters(), (Names{"A1 1:100", "A1 1:200", "A1 no scale", "VERTICAL - No Scale"}));
  EXPECT_EQ(read.subsets(), (Names{"ADG", "ADG DIAGRAMS", "Plans", "SHADOW", "SHADOW DIAGRAMS"}));
  EXPECT_EQ(read.pen_sets(), (Names{"Colour", "Mono", "Office standard"}));
  EXPECT_EQ(read.overrides(), (Names{"Approval", "Sun Eye Views"}));
  // Indices stay in index order while names go by level: Basement at -3.0, Ground at 0.0, Upper at
  // 3.2.
  EXPECT_EQ(read.storeys(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(read.storey_names(), (Names{"Basement", "Ground", "Upper"}));
  EXPECT_EQ(read.top_storey_m(), 3.2);
  ASSERT_TRUE(read.latitude().has_value());
  EXPECT_FALSE(read.combinations().empty());

  // Zones of the stock project lie on A-Zones and are skipped, which leaves the five kinds the
  // fixture added.
  std::vector<ZoneKind> units;
  for (const ZoneKind& kind : read.zone_kinds())
    if (kind.layer() != "A-Zones") units.push_back(kind);
  ASSERT_EQ(units.size(), 5u);
  // Kinds are grouped by layer name and then not by count, since G08 with 15 zones stands before
  // BY with 20. In this data the larger area comes first, whether the typical or the total area is
  // taken.
  EXPECT_EQ(units[0].label(), "G08");
  EXPECT_EQ(units[0].count(), 15);
  EXPECT_EQ(units[0].category(), "Unit");
  EXPECT_TRUE(units[0].dwelling());
  // The escaped bytes are the em dash in UTF-8. The middle one of the fifteen depths is 10.007, so
  // the area is 7.5 x 10.007 = 75.05, shown as 75.
  EXPECT_EQ(units[0].described(), "G08 \xE2\x80\x94 Unit (15 x 75 m2)");
  EXPECT_EQ(units[1].label(), "BY");
  EXPECT_TRUE(units[1].open_space());
  EXPECT_EQ(units[1].category(), "Balcony");
  EXPECT_EQ(units[2].label(), "Odd");
  EXPECT_NEAR(units[2].area_m2(), 40.0, 1e-9);
  EXPECT_EQ(units[3].label(), "Even");
  EXPECT_NEAR(units[3].area_m2(), 30.0, 1e-9);
  EXPECT_EQ(units[4].label(), "A1");
  EXPECT_EQ(units[4].count(), 1);
}

TEST_F(Probe, WithoutTheAddOnNothingIsReachable) {
  const auto sim = start();
  // Both add-on namespaces are taken away while the simulator itself goes on answering, so
  // reachable() has to be false for want of the add-on and not for want of a connection.
  sim->post(R"({"unregistered": [{"namespace": "QuembraTapir"}, {"namespace": "TapirCommand"}]})", "/__sim/faults");
  const ProjectOptions read = options(sim->port());
  EXPECT_TRUE(read.tapir_missing());
  EXPECT_FALSE(read.reachable());
  // One problem stands for the whole failure; the questions that could not be asked add none of
  // their own.
  EXPECT_EQ(read.problems(), Names{std::string(TAPIR_MISSING_PROBLEM)});
  EXPECT_TRUE(read.layers().empty());
  EXPECT_TRUE(read.zone_kinds().empty());
}

TEST_F(Probe, AFailingLayerReadCostsTheLayersOnly) {
  const auto sim = start();
  // One command is made to fail, and the rest of the read has to go on. Zone kinds must survive
  // too, even though the layer list comes back empty.
  sim->post(R"({"busy": {"command": "GetLayers"}})", "/__sim/faults");
  const ProjectOptions read = options(sim->port());
  EXPECT_TRUE(read.layers().empty());
  ASSERT_EQ(read.problems().size(), 1u);
  EXPECT_TRUE(read.problems()[0].starts_with("layers: ")) << read.problems()[0];
  EXPECT_FALSE(read.combinations().empty());
  EXPECT_FALSE(read.masters().empty());
  EXPECT_FALSE(read.zone_kinds().empty());
  EXPECT_FALSE(read.storey_names().empty());
}

TEST_F(Probe, OverridesFromTheSavedViewsWhenTheAddOnCannotList) {
  const auto sim = start(false);
  const ProjectOptions read = options(sim->port());
  EXPECT_EQ(read.problems(), Names{});
  EXPECT_EQ(read.overrides(), Names{"Glazing Views"});
}

TEST_F(Probe, NothingAnswering) {
  // The port number outlives the block, the simulator does not: its pointer is destroyed at the
  // closing brace, so the read below meets a port with nothing behind it.
  int port = 0;
  {
    const auto sim = start();
    port = sim->port();
  }
  const ProjectOptions read = options(port);
  EXPECT_FALSE(read.reachable());
  ASSERT_EQ(read.problems().size(), 1u);
  EXPECT_TRUE(read.problems()[0].starts_with("cannot reach Archicad on port " + std::to_string(port) + ": "))
      << read.problems()[0];
}

// The simulator in-process, with the answers of some add-on commands replaced.
class MangledTransport : public archicad::Transport {
 public:
  // The simulator is held by reference and has to outlive the transport, so the test declares it
  // before the connection.
  MangledTransport(archicad_sim::Simulator& sim, std::map<std::string, Json> replaced)
      : sim_(sim), replaced_(std::move(replaced)) {}
  // Each payload goes through the real simulator first. For a replaced command just the inner
  // add-on response is overwritten, so the envelope around it stays well formed and the fault lies
  // in the shape of the answer alone.
  Json send(const Json& payload) override {
    Json answer = Json::parse(sim_.handle(payload.dump()).body);
    if (payload["command"] == "API.ExecuteAddOnCommand") {
      const auto found = replaced_.find(payload["parameters"]["addOnCommandId"]["commandName"].get<std::string>());
      if (found != replaced_.end()) answer["result"]["addOnCommandResponse"] = found->second;
    }
    return answer;
  }

 private:
  archicad_sim::Simulator& sim_;
  std::map<std::string, Json> replaced_;
};

TEST(ProbeShapes, AnAnswerOfTheWrongShapeCostsItsQuestionOnly) {
  archicad_sim::SimulatorOptions settings;
  settings.sandbox = testing::scratch_folder();
  archicad_sim::Simulator sim(settings);
  // Stories arrive as bare numbers instead of objects, and the location as a string where an
  // object belongs. Each must give one problem, in the order the questions are reported, and leave
  // the layers and zones readable.
  archicad::ArchicadConnection connection(std::make_shared<MangledTransport>(
      sim, std::map<std::string, Json>{{"GetStories", Json::array({1, 2})},
                                       {"GetGeoLocation", {{"projectLocation", "north"}}}}));
  const ProjectOptions read = options_over(connection, 19723);
  EXPECT_TRUE(read.reachable());
  ASSERT_EQ(read.problems().size(), 2u);
  EXPECT_TRUE(read.problems()[0].starts_with("storeys: ")) << read.problems()[0];
  EXPECT_TRUE(read.problems()[1].starts_with("project location: ")) << read.problems()[1];
  EXPECT_TRUE(read.storey_names().empty());
  EXPECT_FALSE(read.latitude().has_value());
  EXPECT_FALSE(read.layers().empty());
  EXPECT_FALSE(read.zone_kinds().empty());
}

TEST(ProbeCounting, StoreyRows) {
  const Json rows = Json::parse(R"([
    {"index": 0, "level": 3.2, "name": "Upper"},
    {"index": 1, "level": 0, "name": " Ground "},
    {"index": 2, "level": -3, "name": "Basement"},
    {"index": 3, "level": 6, "name": "  "},
    {"index": 4.5, "level": 9, "name": "Half"},
    {"index": "5", "level": 12, "name": "Text"},
    {"index": 6, "name": "No level", "elevation": 15.5},
    7
  ])");
  const StoreyReading read = storeys_from(rows);
  // An index counts when it is a whole number, even if the row has a blank name or no level. That
  // drops 4.5, the text "5" and the bare 7.
  EXPECT_EQ(read.storeys, (std::vector<int>{0, 1, 2, 3, 6}));
  // Names need more than the indices do: row 3 is out for its blank name and row 6 for its missing
  // level. The rest are trimmed and sorted by level, lowest first.
  EXPECT_EQ(read.storey_indices,
            (std::vector<std::pair<std::string, int>>{{"Basement", 2}, {"Ground", 1}, {"Upper", 0}}));
  // Row 6 has no level, so its elevation of 15.5 stands in and beats the 6 of row 3.
  EXPECT_EQ(read.top_storey_m, 15.5);
  EXPECT_FALSE(storeys_from(Json::array()).top_storey_m.has_value());
}

TEST(ProbeCounting, ZonesByLayer) {
  const std::map<long long, std::string> layers{{1, "B"}, {2, "A"}, {3, " "}};
  const std::map<std::string, std::string> categories{{"C-1", "Unit"}, {"C-2", "Store"}};
  // Category guids are given in both cases, "c-2" here against "C-2" in the map, and must still
  // match. The zones with no layer, a blank layer name or an unlisted layer have to vanish from
  // the result.
  const std::vector<CountedZone> zones{
      {1, "A1", "A1", 10.0, std::nullopt, std::nullopt},
      {2, "X", "", 5.0, "c-2", 3},
      {2, "X", "", 6.0, "c-1", 1},
      {2, "X", "", 7.0, "c-1", 3},
      {std::nullopt, "lost", "", 1.0, {}, 0},
      {3, "blank layer", "", 1.0, {}, 0},
      {9, "no layer name", "", 1.0, {}, 0},
      {2, " ", "7", 50.0, "C-2", std::nullopt},
  };
  const ZoneReading read = zones_by_layer(zones, layers, categories);
  EXPECT_EQ(read.zone_layers, (Names{"A", "B"}));
  ASSERT_EQ(read.zone_kinds.size(), 3u);
  // The name is blank, so the number "7" serves as the label.
  EXPECT_EQ(read.zone_kinds[0], ZoneKind("A", "7", 1, 50.0, "Store"));
  // Three zones of 5, 6 and 7 m2 give the middle area 6. Unit wins over Store by two to one
  // although Store comes first, and storeys 3, 1, 3 become the sorted set 1, 3.
  EXPECT_EQ(read.zone_kinds[1], ZoneKind("A", "X", 3, 6.0, "Unit", {1, 3}));
  EXPECT_EQ(read.zone_kinds[2], ZoneKind("B", "A1", 1, 10.0));
}

}  // namespace
}  // namespace quembra::app
