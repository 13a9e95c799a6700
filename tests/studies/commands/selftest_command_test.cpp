// archicad-selftest as a user runs it: the built orvant against an archicad-sim
// process on a free port, the project read back after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

// Runs the built orvant's archicad-selftest against a simulator process and judges each run by its
// exit code, its printed text, the project read back and the simulator's log of commands. A test
// calls start first, since run takes its port from the simulator that start brings up. The project
// keeps what a run wrote, so a second run in the same test meets the first one's fills and texts.
// Layer lookups go by name and then by the layer's index, which is what an element carries.
const std::string RESULTS_LAYER = "14 | Solar Analysis.Results";

class SelfTest : public SimCommand {
 protected:
  void start(const std::function<void(Json&)>& change = nullptr) { start_sim(change); }
  // The subcommand goes in front and the port at the end, so a test passes only the options it is
  // about. The list is taken by value, which leaves the caller's table of cases unchanged.
  Finished run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "archicad-selftest");
    arguments.push_back("--port");
    arguments.push_back(std::to_string(sim_->port()));
    return run_orvant(arguments);
  }
  // Each comparison adds 0 or 1 over the whole log, so a count of 0 says that no run so far sent
  // the command.
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
  // Gives a null Json when the project has no such layer, which on_results_layer turns into an
  // empty list. The project is held in a local because the loop walks a reference into it.
  Json results_layer() const {
    const Json now = project();
    for (const auto& l : now["layers"])
      if (l["name"] == RESULTS_LAYER) return l;
    return nullptr;
  }
  // Elements come out in the project's order, and the tests rely on that when they index the fills
  // by band.
  std::vector<Json> on_results_layer(const std::string& type) const {
    const Json layer = results_layer();
    std::vector<Json> out;
    if (layer.is_null()) return out;
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == type && e["layer"] == layer["index"]) out.push_back(e);
    return out;
  }
};

// Each expected piece found in order.

TEST_F(SelfTest, WritesAndDrawsEveryBandOnTheDefaultProjectAndARerunReplacesIt) {
  start();
  const Finished first = run({});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  expect_in_order(first.out, {"orvant ",
                              "SELF TEST: this writes invented numbers onto real Zones and draws them. Nothing it "
                              "produces is a measurement.\n",
                              "  testing against 8 of 12 zones\n", "    8 on layer 'A-Zones'\n",
                              "  properties ready in group 'Solar Analysis'\n", "wrote ",
                              "  matched band colours against 255 pens in the project's pen table:\n",
                              "    0 hrs    rgb(8, 48, 107) -> pen 91   exact\n",
                              "    5+ hrs   rgb(244, 81, 30) -> pen 97   exact\n",
                              "drew 8 apartment fills and a 7 item legend on layer index ",
                              "the layer '14 | Solar Analysis.Results' should hold one fill per zone"});
  const Json layer = results_layer();
  ASSERT_FALSE(layer.is_null());
  EXPECT_EQ(layer["isHidden"], false);
  EXPECT_EQ(layer["isLocked"], false);
  const auto hatches = on_results_layer("Hatch");
  ASSERT_EQ(hatches.size(), 15u);
  EXPECT_EQ(on_results_layer("Text").size(), 8u);
  const char* labels[] = {"0 hrs", "0-1 hrs", "1-2 hrs", "2-3 hrs", "3-4 hrs", "4-5 hrs", "5+ hrs"};
  for (int i = 0; i < 8; ++i) {
    // i % 7 goes through the seven bands and wraps: fill 6 is in pen 97, and fill 7 is back at
    // band 0 in pen 91.
    EXPECT_EQ(hatches[i]["request"]["fillPenIndex"], 91 + i % 7) << i;
    EXPECT_EQ(hatches[i]["elementId"], std::string("SOLAR ANALYSIS / SOLAR / ") + labels[i % 7]) << i;
  }
  // Counts property values, not Zones, so 8 stands for one stamped value on each of the 8 zones
  // the run reports.
  int stamped = 0;
  const Json now = project();
  for (const auto& e : now["elements"])
    if (e["type"] == "Zone" && e.contains("properties"))
      for (const auto& [guid, value] : e["properties"].items()) stamped += value == "SELFTEST -- not a measurement";
  EXPECT_EQ(stamped, 8);

  // Each storey drawn for a reviewer: the fills in their band pens over the Zones.
  int hatches_drawn = 0, zones_drawn = 0;
  bool band_zero_coloured = false;
  for (const auto& storey : now["stories"]) {
    const long long index = storey["index"].get<long long>();
    const auto [status, svg] = sim_->get("/__sim/render?storey=" + std::to_string(index));
    ASSERT_EQ(status, 200) << svg;
    const auto output = std::filesystem::path(QUEMBRA_TEST_OUTPUT_DIR) /
                        ("selftest-storey-" + std::to_string(index) + ".svg");
    std::filesystem::create_directories(output.parent_path());
    std::ofstream(output) << svg;
    auto count = [&](const std::string& piece) {
      int n = 0;
      for (auto at = svg.find(piece); at != std::string::npos; at = svg.find(piece, at + 1)) ++n;
      return n;
    };
    hatches_drawn += count("class=\"hatch\"");
    zones_drawn += count("class=\"zone\"");
    // Once a storey shows band 0 this stays true, since not every storey need hold it. The colour
    // is rgb(8, 48, 107) in hex: 8 is 08, 48 is 30 and 107 is 6b.
    band_zero_coloured = band_zero_coloured || svg.find("fill=\"#08306b\"") != std::string::npos;
  }
  EXPECT_EQ(hatches_drawn, 15);
  EXPECT_EQ(zones_drawn, 12);
  EXPECT_TRUE(band_zero_coloured) << "band 0 in rgb(8, 48, 107)";
  EXPECT_EQ(sim_->get("/__sim/render?storey=x").first, 400);

  // The same simulator still holds the first run's 15 fills and 8 texts, which are the 23
  // replaced. Unchanged counts afterwards show that the new drawing took their place and was not
  // added to them.
  const Finished again = run({});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find(", replacing 23 from a previous run\n"), std::string::npos) << again.out;
  EXPECT_EQ(on_results_layer("Hatch").size(), 15u);
  EXPECT_EQ(on_results_layer("Text").size(), 8u);
}

// The bands name the project's solid fill: an office whose Fill tool was last
// set to an empty fill still sees every band in its colour.
TEST_F(SelfTest, EveryBandIsDrawnInItsColourWhenTheFillToolStandsOnAnEmptyFill) {
  start([](Json& f) { f["fillToolDefault"] = 1; });  // "Empty Fill"
  const Finished done = run({"--no-properties"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_EQ(done.out.find("no fill attribute named 'Solid Fill'"), std::string::npos) << done.out;
  // Colours are gathered over all storeys first, because one storey's drawing need not show every
  // band.
  std::set<std::string> shown;
  const Json now = project();
  for (const auto& storey : now["stories"]) {
    const auto [status, svg] = sim_->get("/__sim/render?storey=" + std::to_string(storey["index"].get<long long>()));
    ASSERT_EQ(status, 200) << svg;
    shown.merge(hatch_colours(svg));
  }
  // The legend holds every band, so each colour shows.
  for (const std::string& band : BAND_COLOURS) EXPECT_TRUE(shown.contains(band)) << band;
}

TEST_F(SelfTest, APenOverrideDrawsItsBandInThatPen) {
  start();
  const Finished done = run({"--pen", "0 hrs=5", "--no-properties"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const auto hatches = on_results_layer("Hatch");
  ASSERT_EQ(hatches.size(), 15u);
  // Fills 0 and 7 both stand in band 0, as 7 % 7 is 0, so both take pen 5. Fill 1 is band 1 and
  // keeps its matched pen, 91 + 1 = 92.
  EXPECT_EQ(hatches[0]["request"]["fillPenIndex"], 5);
  EXPECT_EQ(hatches[7]["request"]["fillPenIndex"], 5);
  EXPECT_EQ(hatches[1]["request"]["fillPenIndex"], 92);
  EXPECT_EQ(sent("CreatePropertyDefinitions"), 0);  // only the fills' Element IDs are written
}

TEST_F(SelfTest, WithNeitherPropertiesNorDrawingNothingIsWritten) {
  start();
  const Finished done = run({"--no-properties", "--no-draw"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("  testing against 8 of 12 zones\n"), std::string::npos);
  // With both halves off the run still picks its zones and says so, but none of these six requests
  // may reach the project.
  for (const char* write : {"SetPropertyValuesOfElements", "CreatePropertyDefinitions", "CreateLayers", "CreateHatches",
                            "CreateTexts", "DeleteElements"})
    EXPECT_EQ(sent(write), 0) << write;
}

TEST_F(SelfTest, RefusalsEndWithCodeTwoAndWriteNothing) {
  // says is a piece of the expected message, and change edits the project the simulator starts
  // with; nullptr leaves that project alone.
  const struct {
    std::vector<std::string> words;
    std::function<void(Json&)> change;
    std::string says;
  } cases[] = {
      {{"--layer", "A-Walls"},
       nullptr,
       "--layer 'A-Walls' is not one of this tool's layers. The drawing first deletes every fill, text and line on its "
       "layer, so it only draws on a layer whose name begins with '14 |'. Leave --layer out to draw on '14 | Solar "
       "Analysis.Results', or name one that begins with '14 |'."},
      {{"--pen", "2-3 hours=42"}, nullptr, "--pen '2-3 hours=42' does not name a band."},
      {{},
       [](Json& f) {
         Json kept = Json::array();
         for (const auto& e : f["elements"])
           if (e["type"] != "Zone") kept.push_back(e);
         f["elements"] = kept;
       },
       "No Zones in the project to test against."},
      {{"--zone-layer", "nope"},
       nullptr,
       "No zones on nope. Run 'archicad-info --zone-names 0' to see what the project actually has."},
  };
  for (const auto& c : cases) {
    start(c.change);
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 2) << done.out << done.err;
    // Both streams are joined because the table does not say which one carries the message.
    EXPECT_NE((done.out + done.err).find(c.says), std::string::npos) << done.out << done.err;
    for (const char* write : {"SetPropertyValuesOfElements", "CreateLayers", "CreateHatches"})
      EXPECT_EQ(sent(write), 0) << write;
  }
}

TEST_F(SelfTest, AnOldTapirOrASliverZoneStopsTheDrawing) {
  const struct {
    std::function<void(Json&)> change;
    std::string says;
  } cases[] = {
      {[](Json& f) { f["addOn"]["version"] = "1.5.6"; }, "Tapir 1.5.6 is installed but this needs at least 1.5.7."},
      {[](Json& f) {
         // The outline becomes a triangle 5 long and 0.0002 high, an area of 0.0005, and its fill
         // is the one that fails. The 15 in the message are the 8 zones and the 7 legend items.
         for (auto& e : f["elements"])
           if (e["type"] == "Zone" && e["guid"] == ZONE_A101)
             e["details"]["polygonOutline"] = Json::array(
                 {{{"x", 0}, {"y", 0}}, {{"x", 5}, {"y", 0}}, {{"x", 5}, {"y", 0.0002}}});
       },
       "CreateHatches failed for 1 of 15 elements:"},
  };
  for (const auto& c : cases) {
    start(c.change);
    const Finished done = run({"--no-properties"});
    EXPECT_EQ(done.code, 2) << done.out << done.err;
    EXPECT_NE(done.err.find(c.says), std::string::npos) << done.out << done.err;
  }
}

}  // namespace
}  // namespace quembra::testing
