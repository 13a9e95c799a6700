// archicad-run's floor drawings as a user runs them: the built orvant against an
// archicad-sim process whose export is turned and moved off the project's frame.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// Stem of the study's layer names: a drawing's layer is this, a space and its suffix, as in "14 |
// Solar Analysis.Results 09:00". The lookups, the rendering and the layer combination checks all
// build names this way.
const std::string LAYER = "14 | Solar Analysis.Results";

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Fixture for the floor drawing tests. Each test calls start() first, because env(), run() and the
// project readers all go through the running simulator.
class FloorPlans : public SimCommand {
 protected:
  void start(const std::function<void(Json&)>& change = nullptr) { start_sim(change); }
  EnvChanges env() const { return {{"TMPDIR", sim_->sandbox().string()}}; }
  // Puts the command, time zone and port ahead of the caller's options. The list is taken by
  // value, so a test can run the same arguments twice without them growing.
  Finished run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"archicad-run", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port())});
    return run_orvant(arguments, env());
  }
  // Elements refer to their layer by index, so the name is looked up first. A layer that does not
  // exist leaves the index at -1 and matches no element with a real layer, so a test can expect an
  // empty result for a drawing that was not made. The project is read afresh on each call.
  std::vector<Json> on_layer(const std::string& layer, const std::string& type) const {
    const Json now = project();
    long long index = -1;
    for (const auto& l : now["layers"])
      if (l["name"] == layer) index = l["index"].get<long long>();
    std::vector<Json> out;
    for (const auto& e : now["elements"])
      if (e["type"] == type && e["layer"] == index) out.push_back(e);
    return out;
  }
  // Each layer's drawing on each storey as SVG in the test output folder, for a reviewer.
  void keep_renders(const std::vector<std::string>& suffixes) const {
    // Named after the running test, so two tests that draw the same suffix do not overwrite each
    // other's files.
    const fs::path folder = fs::path(QUEMBRA_TEST_OUTPUT_DIR) / "floor_plans" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    for (const std::string& suffix : suffixes) {
      for (int storey = 0; storey < 3; ++storey) {
        const std::string svg = render(storey, suffix);
        std::string file = suffix;
        // A colon is not allowed in Windows file names, so "09:00" on the ground storey becomes
        // "09-00-storey-0.svg".
        std::replace(file.begin(), file.end(), ':', '-');
        std::ofstream(folder / (file + "-storey-" + std::to_string(storey) + ".svg")) << svg;
      }
    }
  }
  // One study layer's drawing on a storey, from the stand-in's render.
  std::string render(int storey, const std::string& suffix) const {
    static const char* digits = "0123456789ABCDEF";
    std::string encoded;
    // Percent-encodes all but letters and digits for the query string: a space (0x20) becomes %20
    // and the bar (0x7C) becomes %7C. The bytes are read as unsigned because a negative char would
    // be invalid for isalnum and would index outside the digits.
    for (const unsigned char c : LAYER + " " + suffix)
      encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                 : std::string{'%', digits[c >> 4], digits[c & 15]};
    const auto [status, svg] = sim_->get("/__sim/render?storey=" + std::to_string(storey) + "&layer=" + encoded);
    // A failed request is recorded without stopping the test, and the body is still returned, so
    // keep_renders goes on to the remaining storeys.
    EXPECT_EQ(status, 200) << svg;
    return svg;
  }
  std::set<std::string> layer_names() const {
    std::set<std::string> out;
    const Json now = project();
    for (const auto& l : now["layers"]) out.insert(l["name"].get<std::string>());
    return out;
  }
};

// The export turned 12 degrees and moved (250, -80) m off the project's frame.
void off_frame(Json& fixture) { fixture["export_frame"] = {{"turn", 12.0}, {"shift", {250.0, -80.0}}}; }

// A Zone's plan box by its GlobalId, from the project as it stands.
struct Box {
  double x0, y0, x1, y1;
  // Filled in for Zones only. A balcony's box leaves it at 0, so it says nothing about the storey
  // the balcony is on.
  long long floor = 0;
  // Tests the box widened by a margin on each side, edges included; a margin of 0 is plain
  // containment.
  bool near(double x, double y, double by) const {
    return x >= x0 - by && x <= x1 + by && y >= y0 - by && y <= y1 + by;
  }
};

// The flat's floor is its Zone and, for a flat with one, its balcony slab "Balcony {number}".
std::map<std::string, Box> balcony_boxes(const Json& project) {
  // Two passes are needed: a slab knows only its flat's number, while the drawings are keyed by
  // the Zone's GlobalId. The first pass files boxes by number, the second carries them over to the
  // Zones with that number.
  std::map<std::string, Box> by_number, out;
  for (const auto& e : project["elements"]) {
    const std::string id = e.value("elementId", "");
    if (e["type"] != "Slab" || !id.starts_with("Balcony ")) continue;
    const Json& b = e["geometry"]["box"];
    // The box holds three figures for the low corner and then three for the high one, so the high
    // x and y are at 3 and 4. Dropping the 8 characters of "Balcony " leaves the flat's number as
    // the key.
    by_number[id.substr(8)] = {b[0].get<double>(), b[1].get<double>(), b[3].get<double>(), b[4].get<double>()};
  }
  for (const auto& e : project["elements"])
    if (e["type"] == "Zone" && by_number.contains(e["details"].value("numberStr", "")))
      out[e["globalId"].get<std::string>()] = by_number[e["details"]["numberStr"].get<std::string>()];
  // Flats without a balcony have no entry, so callers must check contains() before at().
  return out;
}

std::map<std::string, Box> zone_boxes(const Json& project) {
  std::map<std::string, Box> out;
  for (const auto& e : project["elements"]) {
    if (e["type"] != "Zone") continue;
    // Starts inside out, so the first outline point sets all four sides. A Zone with no points
    // would keep a box that contains nothing.
    Box b{1e9, 1e9, -1e9, -1e9, e["floor"].get<long long>()};
    for (const auto& p : e["details"]["polygonOutline"]) {
      b.x0 = std::min(b.x0, p["x"].get<double>()), b.x1 = std::max(b.x1, p["x"].get<double>());
      b.y0 = std::min(b.y0, p["y"].get<double>()), b.y1 = std::max(b.y1, p["y"].get<double>());
    }
    out[e["globalId"].get<std::string>()] = b;
  }
  return out;
}

// Binary mode keeps the \r\n line ends that the areas file is checked for, which text mode would
// turn into \n on Windows. A file that cannot be opened reads as empty, so the content checks fail
// instead of the read.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FloorPlans, EveryDrawingOnItsOwnLayerFromOneRun) {
  start(off_frame);
  const std::vector<std::string> arguments = {"--allow-georeference-mismatch",
                                              "--plan-instant",
                                              "09:00",
                                              "--plan-instant",
                                              "12:00",
                                              "--plan-bands",
                                              "--plan-hours",
                                              "2",
                                              "--plan-ground",
                                              "0",
                                              "--on-plan",
                                              "--csv",
                                              (folder_ / "out" / "r.csv").string(),
                                              "--no-stats"};
  const Finished done = run(arguments);
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const auto names = layer_names();
  for (const char* suffix : {" 09:00", " 12:00", " Bands", " 2h", " Ground"})
    EXPECT_TRUE(names.contains(LAYER + suffix)) << suffix;
  // Twelve apartments are four on each of three storeys. The export was only turned and shifted as
  // a whole, so a rigid fit can undo the move completely and leave no residual.
  EXPECT_TRUE(holds(done.out, "  patch fitted onto the project frame from 12 apartments, residual 0 mm")) << done.out;

  const Json now = project();
  const auto boxes = zone_boxes(now);
  const auto balconies = balcony_boxes(now);
  for (const std::string clock : {"09:00", "12:00"}) {
    const std::string id_stem = "SOLAR ANALYSIS / SOLAR / " + clock + " / ";
    std::map<std::string, std::pair<double, double>> drawn;  // apartment: area, perimeter
    for (const Json& hatch : on_layer(LAYER + " " + clock, "Hatch")) {
      const std::string id = hatch.value("elementId", "");
      // This must hold before the substr below: what follows the stem is the Zone's GlobalId, the
      // key into both box maps.
      ASSERT_TRUE(id.starts_with(id_stem)) << id;
      const std::string apartment = id.substr(id_stem.size());
      ASSERT_TRUE(boxes.contains(apartment)) << apartment;
      // Each corner may lie in the flat's Zone or on its balcony, with 0.25 m of slack, the side
      // of one sample cell. A fill left in the export's own frame would land far outside both.
      for (const Json& p : hatch["request"]["coordinates"])
        EXPECT_TRUE(boxes.at(apartment).near(p["x"].get<double>(), p["y"].get<double>(), 0.25) ||
                    (balconies.contains(apartment) &&
                     balconies.at(apartment).near(p["x"].get<double>(), p["y"].get<double>(), 0.25)))
            << apartment << " at " << p.dump();
      const Json& ring = hatch["request"]["coordinates"];
      // A flat can have several separate patches, so areas and perimeters are summed over all its
      // fills. The modulo joins the last corner back to the first, without which the closing edge
      // would be missing from the perimeter.
      drawn[apartment].first += ring_area(ring);
      for (std::size_t k = 0; k < ring.size(); ++k)
        drawn[apartment].second += std::hypot(
            ring[(k + 1) % ring.size()]["x"].get<double>() - ring[k]["x"].get<double>(),
            ring[(k + 1) % ring.size()]["y"].get<double>() - ring[k]["y"].get<double>());
    }
    // Each flat's label carries its lit area at this instant: traced to the true edge, which stops at the
    // outermost samples, the fills agree within the half cells along their outline.
    for (const Json& text : on_layer(LAYER + " " + clock, "Text")) {
      const std::string words = text["request"]["text"];
      const double x = text["request"]["coordinate"]["x"], y = text["request"]["coordinate"]["y"];
      // The label's words do not say which flat it belongs to, so it is found by position. The
      // storey must match too, since flats on different storeys can cover the same plan position.
      std::string apartment;
      for (const auto& [gid, b] : boxes)
        if (b.near(x, y, 0.0) && b.floor == text["floor"].get<long long>()) apartment = gid;
      double room = 0.0, open_space = 0.0;
      ASSERT_EQ(std::sscanf(words.c_str(), "Sunlit floor %lf m\u00b2\nP.O.S. %lf m\u00b2", &room, &open_space), 2)
          << words;
      // A flat with no fills gets zeros here, so its label must then read about zero as well.
      const auto [area, perimeter] = drawn[apartment];
      // The slack is half a 0.25 m cell along the whole outline, plus 0.01 m² for the two printed
      // figures. A lit patch of 2 m by 3 m has a 10 m perimeter and may differ by 1.26 m².
      EXPECT_NEAR(area, room + open_space, 0.125 * perimeter + 0.01) << apartment << " at " << clock;
    }
  }
  // One group per drawing of two fills or more: 09:00, 12:00, the bands, the split and the ground.
  EXPECT_GE(now["groups"].size(), 2u);

  // The areas file is written beside the file given to --csv, with "-areas" added to its stem.
  const std::string areas = read_bytes(folder_ / "out" / "r-areas.csv");
  EXPECT_TRUE(areas.starts_with("surface,band,area_m2,share\r\ninside (rooms),0hr,")) << areas;
  EXPECT_TRUE(holds(areas, "\r\ninside (rooms),total,")) << areas;
  EXPECT_TRUE(areas.ends_with(",1.0\r\n")) << areas;
  std::size_t rows = 0;
  // Counts line ends, stepping past both characters of each match.
  for (std::size_t at = areas.find("\r\n"); at != std::string::npos; at = areas.find("\r\n", at + 2)) ++rows;
  // One header line and eight rows for each of the two surfaces, the total row included: 17 line
  // ends.
  EXPECT_EQ(rows, 1u + 2u * 8u);

  // A rerun clears the last run's layers and draws the same again.
  const std::size_t hatches = on_layer(LAYER + " 09:00", "Hatch").size();
  const Finished again = run(arguments);
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_TRUE(holds(again.out, "labels for 2 instant(s), replacing ")) << again.out;
  EXPECT_EQ(on_layer(LAYER + " 09:00", "Hatch").size(), hatches);
  keep_renders({"09:00", "12:00", "Bands", "2h", "Ground"});
  // The ground drawing is fills alone, while an instant's drawing also has outlines. The render of
  // 09:00 shows that outlines do appear in this SVG when they are drawn, so their absence from the
  // ground means something.
  const std::string ground = render(0, "Ground");
  EXPECT_TRUE(holds(ground, "class=\"hatch\"")) << ground;
  EXPECT_FALSE(holds(ground, "class=\"polyline\"")) << ground;
  EXPECT_TRUE(holds(render(0, "09:00"), "class=\"polyline\""));
}

// The Layout Book items directly under the subset of that name.
std::vector<std::string> filed_under(const Json& node, const std::string& subset) {
  std::vector<std::string> out;
  // The type is checked as well as the name, so a layout or view that shares the subset's name is
  // not taken for it. A match returns its direct children without going deeper.
  if (node.value("name", "") == subset && node.value("type", "") == "SubsetItem") {
    for (const auto& c : node.value("children", Json::array())) out.push_back(c.value("name", ""));
    return out;
  }
  // Every branch is searched, so items under several subsets of the same name are joined in tree
  // order.
  for (const auto& c : node.value("children", Json::array()))
    for (const std::string& name : filed_under(c, subset)) out.push_back(name);
  return out;
}

// Leaves out --on-plan on purpose: one test adds it and expects a layer for each drawing, the
// other runs it as it is and expects the drawings on the layouts only.
const std::vector<std::string> SHEET_RUN = {"--allow-georeference-mismatch",
                                            "--plan-instant",
                                            "09:00",
                                            "--plan-instant",
                                            "12:00",
                                            "--plan-bands",
                                            "--plan-hours",
                                            "2",
                                            "--sheet",
                                            "--no-stats"};

TEST_F(FloorPlans, SheetsOnThePlanFileEachLabelUnderItsSubsetShowingOneLayer) {
  start(off_frame);
  std::vector<std::string> arguments = SHEET_RUN;
  arguments.push_back("--on-plan");
  const Finished done = run(arguments);
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  // Clock labels are filed under one subset and the bands and the hour split under the other.
  // Whole lists are compared, so order, extra items and duplicates count too.
  const auto instants = filed_under(now["navigator"]["LayoutBook"], "SHADOW DIAGRAMS");
  const auto analysis = filed_under(now["navigator"]["LayoutBook"], "ADG DIAGRAMS");
  EXPECT_EQ(instants, (std::vector<std::string>{"14 | Orvant 09:00", "14 | Orvant 12:00"}));
  EXPECT_EQ(analysis, (std::vector<std::string>{"14 | Orvant Bands", "14 | Orvant 2h"}));
  // Layer combinations list their layers by guid, so names have to be looked up before they can be
  // compared.
  std::map<std::string, std::string> guid_to_name;
  for (const auto& l : now["layers"]) guid_to_name[l["guid"]] = l["name"];
  for (const auto& combination : now["layerCombinations"]) {
    const std::string name = combination["name"];
    if (!name.starts_with("14 | Orvant ")) continue;
    std::vector<std::string> shown;
    // Only the study's own layers are collected, so the plan's other layers may stay visible. A
    // layer whose state has no isHidden counts as shown.
    for (const auto& [guid, state] : combination["layers"].items())
      if (guid_to_name[guid].starts_with(LAYER + " ") && !state.value("isHidden", false))
        shown.push_back(guid_to_name[guid]);
    // The prefix "14 | Orvant " is 12 characters long, so "14 | Orvant 09:00" leaves "09:00" and
    // must show just the layer that ends in it.
    EXPECT_EQ(shown, (std::vector<std::string>{LAYER + " " + name.substr(12)})) << name;
  }
  int pinned = 0, combinations = 0;
  // Adds 1 for each name with the prefix. Without this count the loop above would also pass if no
  // combination had been made.
  for (const auto& combination : now["layerCombinations"])
    combinations += combination["name"].get<std::string>().starts_with("14 | Orvant ");
  EXPECT_EQ(combinations, 4);
  for (const auto& [id, settings] : now["viewSettings"].items()) {
    if (!settings.value("layerCombination", "").starts_with("14 | Orvant ")) continue;
    ++pinned;
    // Every pinned view starts at the same left edge, 0.2 - 10.0 = -9.8, whichever storey or
    // drawing it shows.
    EXPECT_NEAR(settings["zoom"]["xMin"].get<double>(), 0.2 - 10.0, 1e-6) << id;
  }
  // Four drawings, each with a view on each of the three storeys, make twelve.
  EXPECT_EQ(pinned, 4 * 3);
}

// The study is laid over the plans before any save, while the new layouts state
// no page of their own: on their master's page, inside its margins.
TEST_F(FloorPlans, AStudyOverThePlanIsLaidInsideItsMastersMargins) {
  start([](Json& f) {
    off_frame(f);
    master_pages(f, WIDE_MARGINS);
  });
  const Finished done = run({"--allow-georeference-mismatch", "--plan-instant", "12:00", "--sheet", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // There is no --on-plan here, so the run says that the drawing goes to the sheets alone.
  EXPECT_TRUE(holds(done.out, "to be drawn on the sheets and not on the floor plan")) << done.out;
  EXPECT_TRUE(drawn_well(project()));
}

TEST_F(FloorPlans, SheetsOverThePlanMakeNoInstantLayer) {
  start(off_frame);
  const Finished done = run(SHEET_RUN);
  // Single 0.25 m cells of the floor patches are slivers at 1:300: left out, so the run is partial.
  ASSERT_EQ(done.code, 3) << done.out << done.err;
  EXPECT_TRUE(holds(done.out, "prepared ")) << done.out;
  EXPECT_TRUE(holds(done.out, "6 fill(s) left out, thinner than 1 mm on paper")) << done.out;
  const auto names = layer_names();
  EXPECT_FALSE(names.contains(LAYER + " 09:00"));
  EXPECT_FALSE(names.contains(LAYER + " Bands"));
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  int on_layouts = 0;
  // The database key tells a fill on a layout from one on the floor plan. The fills must still
  // exist somewhere, or the missing layers above would prove nothing.
  for (const auto& e : now["elements"]) on_layouts += e["type"] == "Hatch" && e.contains("database");
  EXPECT_GT(on_layouts, 0);
  // The layouts as SVG beside the other renders, for a reviewer.
  const Json renders = Json::parse(sim_->post(R"({"act": "render"})", "/__sim/act").second)["renders"];
  const fs::path folder = fs::path(QUEMBRA_TEST_OUTPUT_DIR) / "floor_plans" / "SheetsOverThePlan";
  fs::create_directories(folder);
  for (const auto& path : renders) {
    // Copying is a convenience: an error goes into ec and is dropped, so a full or locked output
    // folder does not fail the test.
    std::error_code ec;
    fs::copy_file(path.get<std::string>(), folder / fs::path(path.get<std::string>()).filename(),
                  fs::copy_options::overwrite_existing, ec);
  }
  EXPECT_FALSE(renders.empty());
}

TEST_F(FloorPlans, ThePatchLabelsOfAnInstantsSheetStandClearOfOneAnother) {
  // All three storeys on one sheet, the labels laid over the plans at their paper height.
  start(off_frame);
  // One sheet for all storeys is the tightest case for the labels, since every plan on it is small
  // while the text keeps its height on paper.
  const Finished done = run(
      {"--allow-georeference-mismatch", "--plan-instant", "12:00", "--sheet", "--sheets", "one", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const Json now = project();
  // The labels laid over each layout's plans, by the label placer's measure:
  // characters x 0.6 x height by the height, centred on their point.
  std::map<std::string, std::vector<std::array<double, 4>>> by_layout;
  std::map<std::string, std::vector<std::string>> words;
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Text" || !e.contains("request")) continue;
    const Json& r = e["request"];
    const std::string text = r.value("text", "");
    if (!text.starts_with("Sunlit floor")) continue;
    // Text height is in millimetres and layout coordinates are in metres, so one is brought to the
    // other before they are combined.
    const double h = r["height"].get<double>() / 1000.0;
    std::size_t longest = 0, lines = 1, run_ = 0;
    for (char c : text) {
      // Finds the longest line in characters, not bytes. UTF-8 continuation bytes, whose top bits
      // are 10, are skipped, so the superscript two counts once although it takes two bytes.
      if (c == '\n') ++lines, run_ = 0;
      else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++run_);
    }
    // Two lines of at most 20 characters at 2.5 mm give a box 20 x 0.6 x 0.0025 = 0.03 m wide and
    // 0.005 m tall.
    const double w = static_cast<double>(longest) * 0.6 * h, tall = static_cast<double>(lines) * h;
    const double x = r["coordinate"]["x"].get<double>(), y = r["coordinate"]["y"].get<double>();
    // Labels are grouped by layout because each layout has its own coordinates: equal positions on
    // two sheets are no collision.
    const std::string database = e.value("database", "");
    by_layout[database].push_back({x - w / 2, y - tall / 2, x + w / 2, y + tall / 2});
    words[database].push_back(text);
  }
  ASSERT_FALSE(by_layout.empty());
  // The comparisons are strict, so boxes that only share an edge do not count as overlapping.
  const auto overlap = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
  };
  std::size_t labels = 0;
  for (const auto& [database, boxes] : by_layout) {
    labels += boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(overlap(boxes[i], boxes[j])) << words.at(database)[i] << "\n  on\n" << words.at(database)[j];
  }
  // One label for each of the twelve flats. The count also shows that the pairs above were really
  // compared.
  EXPECT_EQ(labels, 12u);

  // Each label beside what is drawn: off every patch, which would hide its figures, and its
  // figures those of its flat's patches on the sheet (indoors: inside the flat's outline; the
  // balcony's beside it), within the patch's traced edge.
  std::size_t lit = 0;
  for (const auto& [database, boxes] : by_layout) {
    std::vector<Json> outlines, hatches, clips;
    double scale = 0.0;
    for (const auto& e : now["elements"]) {
      if (e.value("database", "") != database) continue;
      if (e["type"] == "PolyLine") outlines.push_back(e["request"]["coordinates"]);
      if (e["type"] == "Hatch") hatches.push_back(e["request"]["coordinates"]);
      if (e["type"] != "Drawing") continue;
      // Metres in the building per metre on paper. A 1:300 drawing placed at ratio 1 gives 300; at
      // ratio 2 it is twice as large on paper and gives 150. One value serves the whole layout, so
      // its drawings are taken to share a scale.
      scale = e["frame"]["drawingScale"].get<double>() / e["frame"]["ratio"].get<double>();
      clips.push_back(e["frame"]["clip"]);
    }
    ASSERT_GT(scale, 0.0);
    // The mean of the corners, not the true centre of area: corners crowded on one side pull it
    // that way. It is used only to decide where a patch belongs.
    const auto centre = [](const Json& ring) {
      double x = 0, y = 0;
      for (const Json& p : ring) x += p["x"].get<double>(), y += p["y"].get<double>();
      return std::pair{x / static_cast<double>(ring.size()), y / static_cast<double>(ring.size())};
    };
    // The patches are the fills over the plans; the key's swatches stand beside them.
    std::vector<Json> patches;
    for (const Json& ring : hatches) {
      const auto [x, y] = centre(ring);
      for (const Json& c : clips)
        if (x > c["xMin"].get<double>() && x < c["xMax"].get<double>() && y > c["yMin"].get<double>() &&
            y < c["yMax"].get<double>()) {
          patches.push_back(ring);
          // One clip is enough; going on could add the same patch twice where two clips overlap.
          break;
        }
    }
    // Finds the index of the outline around a point. Outside all of them it gives outlines.size(),
    // or with nearest set the outline with the closest corner. Callers must compare the result
    // with the size before indexing.
    const auto flat_of = [&](double x, double y, bool nearest) {
      std::size_t best = outlines.size();
      double best_d = 1e18;
      for (std::size_t k = 0; k < outlines.size(); ++k) {
        bool in = false;
        const Json& o = outlines[k];
        double d = 1e18;
        // The index b trails a and starts at the last corner, so the closing edge is tested too.
        for (std::size_t a = 0, b = o.size() - 1; a < o.size(); b = a++) {
          const double ax = o[a]["x"], ay = o[a]["y"], bx = o[b]["x"], by = o[b]["y"];
          // Counts the edges crossed by a ray going right from the point; an odd number means
          // inside. For (5, 5) in a square from 0 to 10, the right edge at x = 10 is crossed and
          // the left one at 0 is not. The first condition also rules out level edges, which would
          // divide by zero.
          if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
          // Distance is taken to corners, not to edges, and matters only when no outline contains
          // the point.
          d = std::min(d, std::hypot(ax - x, ay - y));
        }
        if (in) return k;
        if (nearest && d < best_d) best = k, best_d = d;
      }
      return best;
    };
    std::vector<double> room(outlines.size()), open_space(outlines.size());
    for (const Json& ring : patches) {
      // The patch's bounding box stands for its shape, which is stricter than the shape itself: a
      // label in the notch of an L-shaped patch fails too.
      std::array<double, 4> box{1e9, 1e9, -1e9, -1e9};
      for (const Json& p : ring) {
        box[0] = std::min(box[0], p["x"].get<double>()), box[2] = std::max(box[2], p["x"].get<double>());
        box[1] = std::min(box[1], p["y"].get<double>()), box[3] = std::max(box[3], p["y"].get<double>());
      }
      for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_FALSE(overlap(boxes[i], box)) << words.at(database)[i] << "\n  stands on a patch";
      const auto [x, y] = centre(ring);
      const std::size_t inside = flat_of(x, y, false);
      // An area grows with the square of the scale: 10 mm by 10 mm on paper is 0.0001 m², which at
      // 300 stands for 9 m².
      const double area = ring_area(ring) * scale * scale;
      // A patch centred in a flat's outline is sun indoors; any other goes to the nearest flat as
      // its balcony's. These are the two figures the label prints.
      if (inside < outlines.size()) room[inside] += area;
      else if (const std::size_t near = flat_of(x, y, true); near < outlines.size()) open_space[near] += area;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const std::size_t flat = flat_of((boxes[i][0] + boxes[i][2]) / 2, (boxes[i][1] + boxes[i][3]) / 2, false);
      ASSERT_LT(flat, outlines.size()) << words.at(database)[i] << "\n  stands outside every flat";
      double said_room = -1, said_open = -1;
      ASSERT_EQ(std::sscanf(words.at(database)[i].c_str(), "Sunlit floor %lf m\u00b2\nP.O.S. %lf m\u00b2", &said_room,
                            &said_open),
                2);
      // The slack is one 0.25 m cell (0.0625 m²) or 5% of the drawn area, whichever is larger,
      // plus 0.005. The 5% takes over above 1.25 m²: a 10 m² patch may be 0.505 m² out.
      for (const auto& [said, drawn] : {std::pair{said_room, room[flat]}, std::pair{said_open, open_space[flat]}})
        EXPECT_NEAR(said, drawn, std::max(0.0625, 0.05 * drawn) + 0.005)
            << words.at(database)[i] << "\n  beside patches of " << room[flat] << " m2 in the flat and "
            << open_space[flat] << " m2 beside it";
      lit += room[flat] > 0.0;
    }
  }
  // At least one flat must have sun indoors; otherwise the comparisons could all be of zero with
  // zero.
  EXPECT_GT(lit, 0u);
}

TEST_F(FloorPlans, SunThroughTheWindowsLightsTheRoomsThemselves) {
  // The walls are cut at their windows, by the IFC export's voids and by the native export alike.
  start(off_frame);
  for (const std::string route : {"ifc", "native"}) {
    // Adds the export route to any failure message, since both routes share the same checks.
    SCOPED_TRACE(route);
    const Finished done = run({"--allow-georeference-mismatch", "--export", route, "--plan-instant", "09:00",
                               "--plan-instant", "12:00", "--on-plan", "--no-stats"});
    ASSERT_EQ(done.code, 0) << done.out << done.err;
    const Json now = project();
    const auto boxes = zone_boxes(now);
    for (const std::string clock : {"09:00", "12:00"}) {
      const std::string id_stem = "SOLAR ANALYSIS / SOLAR / " + clock + " / ";
      std::set<std::string> lit_inside;
      for (const Json& hatch : on_layer(LAYER + " " + clock, "Hatch")) {
        const std::string apartment = hatch.value("elementId", "").substr(id_stem.size());
        // A patch counts only if all its corners lie in the flat's box with a cell's slack, so one
        // reaching well out onto the balcony is dropped. The set counts flats, however many
        // patches each has.
        bool indoors = boxes.contains(apartment);
        for (const Json& p : hatch["request"]["coordinates"])
          indoors = indoors && boxes.at(apartment).near(p["x"].get<double>(), p["y"].get<double>(), 0.25);
        if (indoors) lit_inside.insert(apartment);
      }
      // At 09:00 flats 1, 2 and 3 of every storey, whose windows face north or east; at noon four of
      // them; flat 4 faces south and gets none in June. With solid walls no room was ever lit.
      EXPECT_EQ(lit_inside.size(), clock == "09:00" ? 9u : 4u) << clock << ": " << done.out;
    }
  }
}

TEST_F(FloorPlans, ARefusedSaveStopsTheSheetsBeforeStraighteningOrFiling) {
  start(off_frame);
  // Set after the simulator starts and before the run, so the project loads normally and only the
  // run's own save is refused.
  sim_->post(R"({"saveRefused": true})", "/__sim/faults");
  std::vector<std::string> arguments = {
      "--allow-georeference-mismatch", "--plan-instant", "12:00", "--sheet", "--on-plan", "--no-stats"};
  const Finished done = run(arguments);
  EXPECT_TRUE(holds(done.err, "  the layouts are made and the fills are drawn, but Archicad would not save: "))
      << done.err;
  EXPECT_TRUE(holds(done.err, "Save in Archicad and re-run.")) << done.err;
  const Json now = project();
  // Filing and straightening come after the save, so neither may leave a trace once it is refused.
  EXPECT_TRUE(filed_under(now["navigator"]["LayoutBook"], "SHADOW DIAGRAMS").empty());
  EXPECT_FALSE(holds(done.out, "straightened ")) << done.out;
}

// Every Zone moved 3 m, in turn east, north, west and south: they disagree with
// each other, which no shift of the whole export can fit.
void scattered_zones(Json& fixture) {
  off_frame(fixture);
  // The four moves add up to zero, so averaging them gives no common shift and each Zone stays 3 m
  // out, the 3.00 m that the refusal reports.
  const double moves[4][2] = {{3, 0}, {0, 3}, {-3, 0}, {0, -3}};
  int n = 0;
  for (auto& e : fixture["elements"]) {
    if (e["type"] != "Zone") continue;
    // The counter advances on Zones alone, so other elements between them do not disturb the
    // cycle. All corners of a Zone move together, which keeps its shape and changes only its
    // place.
    const auto& [dx, dy] = moves[n++ % 4];
    for (auto& p : e["details"]["polygonOutline"])
      p["x"] = p["x"].get<double>() + dx, p["y"] = p["y"].get<double>() + dy;
  }
}

TEST_F(FloorPlans, ZonesThatDisagreeWithTheExportRefuseThePatch) {
  start(scattered_zones);
  const Finished done = run({"--allow-georeference-mismatch", "--plan-instant", "12:00", "--no-stats"});
  EXPECT_EQ(done.code, 3) << done.out << done.err;
  // The limit is 0.5 m, so 3.00 m is refused. The message must give the overall residual first and
  // then the pairs, worst first.
  expect_in_order(done.err, {"The export and the project disagree about where the apartments are: fitting one onto the "
                             "other leaves 3.00 m of residual, over the 0.5 m limit.",
                             "\n  how far each pair is out, worst first:\n    A103 Living Room is 3.00 m out"});
  // The refusal has to come before anything is drawn, not after a misplaced patch.
  EXPECT_TRUE(on_layer(LAYER + " 12:00", "Hatch").empty());
}

TEST_F(FloorPlans, AClockThatIsNotInTheRunIsNamedWithTheRunsClocks) {
  start(off_frame);
  // The clock is matched as text: "9:00" is not taken for the run's "09:00", and the message lists
  // what could have been asked for.
  const Finished done = run({"--allow-georeference-mismatch", "--plan-instant", "9:00", "--no-stats"});
  EXPECT_EQ(done.code, 3) << done.out << done.err;
  EXPECT_TRUE(holds(done.err, "  no instant at 9:00. The run holds 09:00 to 15:00 every 10 minutes.\n")) << done.err;
}

TEST_F(FloorPlans, WithoutStoreysTheGroundDrawsOnlyItsLegend) {
  start(off_frame);
  // With GetStories answering busy, the run does not learn the storeys and cannot place patches on
  // them.
  sim_->post(R"({"busy": {"command": "GetStories"}})", "/__sim/faults");
  const Finished done = run({"--allow-georeference-mismatch", "--plan-ground", "0", "--no-stats"});
  EXPECT_TRUE(holds(done.out, "drew 0 patch fills, 0 assessed-area outlines and 8 labels for 1 instant(s)"))
      << done.out << done.err;
  const auto hatches = on_layer(LAYER + " Ground", "Hatch");
  // No patch was drawn, so these seven are the legend's swatches. They carry no floorInd, because
  // there is no known storey to put them on.
  EXPECT_EQ(hatches.size(), 7u);
  for (const Json& h : hatches) EXPECT_FALSE(h["request"].contains("floorInd"));
}

TEST_F(FloorPlans, APatchWithoutOutlineNeedsTheAddOnsFills) {
  start(off_frame);
  // Makes the simulator answer as if the add-on lacked this one command, leaving Tapir's
  // CreateHatches as the other way to draw.
  sim_->post(R"({"unregistered": [{"namespace": "Quembra", "command": "CreateFills"}]})", "/__sim/faults");
  const Finished done = run({"--allow-georeference-mismatch", "--plan-instant", "12:00", "--no-stats"});
  EXPECT_EQ(done.code, 3) << done.out << done.err;
  EXPECT_TRUE(holds(done.err,
                    "The installed Quembra add-on has no CreateFills, and Tapir's CreateHatches cannot draw a "
                    "fill without a contour"))
      << done.err;
}

}  // namespace
}  // namespace quembra::testing
