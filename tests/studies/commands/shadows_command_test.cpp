// shadows as a user runs it: the built orvant against an archicad-sim process
// holding a context building, a terrain and a proposed tower on layers of their
// own, the project read back after.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "archicad/sheet_geometry.hpp"
#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// These names go into the fixture as layer names and onto the command line as shadow sources, so
// both sides have to use the same string. None of them starts with "15 | ", which keeps them out
// of the filter that picks the tool's own layers.
const std::string CONTEXT = "03 | Site Context.Buildings";
const std::string TERRAIN = "03 | Site Context.Terrain";
const std::string PROPOSAL = "A-Proposal";

// The box is given as min x, min y, min z, max x, max y, max z. serial has to differ between the
// elements of a fixture, because the guid is made from it, while layer is the layer's index, not
// its name.
Json block(int serial, int layer, const std::string& global_id, const std::string& id, std::vector<double> box) {
  return {{"guid", element_guid(serial)},
          {"type", "Slab"},
          {"ifcClass", "IfcBuildingElementProxy"},
          {"globalId", global_id},
          {"elementId", id},
          {"floor", 0},
          {"layer", layer},
          {"details", Json::object()},
          {"classifications", Json::array()},
          {"gdlParameters", Json::array()},
          {"locked", false},
          {"hotlinked", false},
          {"renovationStatus", "New"},
          {"geometry", {{"box", box}}}};
}

// Adds to the default fixture's layers and elements but replaces its fills outright, so the
// project holds two fills, of which index 4 is the one the drawn fills are later expected to use.
void site_project(Json& fixture) {
  const std::pair<int, std::string> layers[] = {{9, CONTEXT}, {10, TERRAIN}, {11, PROPOSAL}};
  for (const auto& [index, name] : layers)
    fixture["layers"].push_back({{"index", index},
                                 {"guid", layer_guid(index)},
                                 {"name", name},
                                 {"isHidden", false},
                                 {"isLocked", false},
                                 {"isWireframe", false},
                                 {"intersectionGroupNr", 1}});
  fixture["fills"] = Json::array({{{"index", 1}, {"guid", fixture_guid(2, 1)}, {"name", "Empty Fill"}},
                                  {{"index", 4}, {"guid", fixture_guid(2, 4)}, {"name", "Solid Fill"}}});
  // The context building is 30 by 30 m and 15 m high, the ground is 600 by 600 m with its top at z
  // = 0, and the tower is 30 by 20 m and 60 m high. Both buildings therefore stand exactly on the
  // terrain's surface.
  fixture["elements"].push_back(block(201, 9, "3ShadowContextBlock001", "NEIGHBOUR", {-170, -20, 0, -140, 10, 15}));
  fixture["elements"].push_back(block(202, 10, "3ShadowTerrainSurface1", "GROUND", {-300, -300, -1, 300, 300, 0}));
  fixture["elements"].push_back(block(203, 11, "3ShadowProposedTower01", "TOWER", {0, 20, 0, 30, 40, 60}));
}

// With a yard of sheds: compact elements to check the drawing frame against, and
// enough of them that the IFC export is more than a header.
void site_with_sheds(Json& fixture) {
  site_project(fixture);
  for (int i = 0; i < 100; ++i) {
    char global_id[32];  // room for any int, so the compiler sees no truncation
    // An IFC GlobalId is 22 characters long, and three digits after the stem keep to that: i = 7
    // gives 3ShadowShedBlock000007. It also keeps the hundred ids distinct.
    std::snprintf(global_id, sizeof global_id, "3ShadowShedBlock000%03d", i);
    // Ten columns by ten rows, 2 m apart, with sheds 1 m square and 2 m high, so they never touch.
    // For i = 37 the column is 7 and the row 3, which gives x = -116 and y = 26. Serials run from
    // 300 to 399, clear of the three at 201 to 203.
    const double x = -130.0 + 2.0 * (i % 10), y = 20.0 + 2.0 * (i / 10);
    fixture["elements"].push_back(block(300 + i, 9, global_id, "SHED", {x, y, 0, x + 1, y + 1, 2}));
  }
}

// The printed table: caption to the source columns' areas.
std::map<std::string, std::vector<double>> table(const std::string& out) {
  std::map<std::string, std::vector<double>> rows;
  // A row is two spaces, a caption with a dash before the hour, then two whole numbers that may
  // hold commas. "  JUNE 21 -9AM   1,234   5,678" becomes the key "JUNE 21 -9AM" with 1234 and
  // 5678. Lines of another shape are passed over, and a caption printed twice keeps its last row.
  const std::regex row(R"(^  ([A-Z]+ \d\d -\d+[AP]M) +([\d,]+) +([\d,]+))");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    // The commas have to go before the conversion: std::stod stops at the first character it
    // cannot use, so "1,234" would read as 1.
    auto number = [](std::string text) {
      text.erase(std::remove(text.begin(), text.end(), ','), text.end());
      return std::stod(text);
    };
    rows[m[1]] = {number(m[2]), number(m[3])};
  }
  return rows;
}

// The fixture for the tests below. SetUp starts a simulator holding the site, run() launches the
// command against it, and the other helpers read the simulator's project or request log
// afterwards. A test that needs another project calls start_sim again, and run() then follows it,
// since it takes port and sandbox from sim_ at the time of the call.
class Shadows : public SimCommand {
 protected:
  void SetUp() override { start_sim(site_project); }

  // Runs the command with a full set of working arguments and then the test's own. The tests rely
  // on a repeated option taking its last value: {"--shadow-date", "summer"} comes after "winter"
  // and wins. When memory is given it is a cap in bytes on the child process. The default hours 9,
  // 12 and 15 are the 9AM, 12PM and 3PM the tests look for.
  Finished run(std::vector<std::string> extra, std::optional<std::uint64_t> memory = std::nullopt) {
    std::vector<std::string> arguments = {"shadows",
                                          "--port",
                                          std::to_string(sim_->port()),
                                          "--shadow-source",
                                          "EXISTING=" + CONTEXT,
                                          "--shadow-scenario",
                                          "PROPOSED=" + PROPOSAL,
                                          "--shadow-terrain",
                                          TERRAIN,
                                          "--shadow-date",
                                          "winter",
                                          "--shadow-hour",
                                          "9,12,15",
                                          "--shadow-grid",
                                          "1",
                                          "--shadow-margin",
                                          "60"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // The stand-in writes only inside its sandbox, where the run's temporary folder then goes.
    const EnvChanges env = {{"TMPDIR", sim_->sandbox().string()}};
    return memory ? run_orvant_limited(arguments, *memory, env) : run_orvant(arguments, env);
  }
  std::vector<std::string> names_of(const std::string& store) const {
    std::vector<std::string> names;
    // The loop walks a reference into this copy, so the copy has to live as long as the loop does.
    const Json now = project();
    for (const auto& a : now[store]) names.push_back(a["name"].get<std::string>());
    return names;
  }
  // Layouts can sit at any depth of the layout book, so the walk visits each node and its children
  // and gathers the names in tree order. A std::function is used because a lambda cannot call
  // itself by its own name.
  std::vector<std::string> layouts() const {
    std::vector<std::string> names;
    std::function<void(const Json&)> walk = [&](const Json& node) {
      if (node.value("type", "") == "LayoutItem") names.push_back(node["name"].get<std::string>());
      for (const auto& child : node.value("children", Json::array())) walk(child);
    };
    walk(project()["navigator"]["LayoutBook"]);
    return names;
  }
  // Returns the number of children under the named layout, or -1 when there is no such layout, so
  // a missing sheet is not mistaken for an empty one.
  int drawings_on(const std::string& layout) const {
    int n = -1;
    std::function<void(const Json&)> walk = [&](const Json& node) {
      if (node.value("type", "") == "LayoutItem" && node["name"] == layout)
        n = static_cast<int>(node["children"].size());
      for (const auto& child : node.value("children", Json::array())) walk(child);
    };
    walk(project()["navigator"]["LayoutBook"]);
    return n;
  }
  // Counts over the simulator's whole request log, not just the last run. A test with several runs
  // therefore takes the count before a run and compares it with the count after.
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
};

// Counts the hatches that carry a colour of their own, which leaves out those drawn with a pen.
// The type is tested first because the fixture's slabs have no "request", and reading a missing
// key from a const Json is not allowed.
int legend_fills(const Json& project) {
  int n = 0;
  for (const auto& e : project["elements"]) n += e["type"] == "Hatch" && e["request"].contains("foregroundColour");
  return n;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Three runs against one project: winter on two sheets, summer on two, then winter again on one.
// The order matters, because the last run has to find winter's older fills and sheets to replace
// while summer's stay. Winter is expected as June 21 and summer as December 21, as in the southern
// hemisphere.
TEST_F(Shadows, DrawsEveryInstantInLegendColoursAndLaysADayOnTwoSheets) {
  const Finished first = run({"--draw", "--sheet"});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  EXPECT_EQ(first.out.find("orvant "), std::string::npos) << "no banner";
  for (const char* caption : {"JUNE 21 -9AM", "JUNE 21 -12PM", "JUNE 21 -3PM"})
    EXPECT_NE(first.out.find("  " + std::string(caption)), std::string::npos) << caption;
  for (const char* stage :
       {"exported the model", "read the model and sorted it into the legend", "draped the grid onto the ground",
        "cast and traced the shadows", "drew the fills", "made the views and sheets", "the whole run took"})
    EXPECT_NE(first.out.find(stage), std::string::npos) << stage;

  const auto layers = names_of("layers");
  const auto combinations = names_of("layerCombinations");
  // Layer and combination names write the hour without the dash that the printed captions and the
  // fills' ids have: "JUNE 21 9AM" here, "JUNE 21 -9AM" there.
  for (const char* key : {"JUNE 21 9AM", "JUNE 21 12PM", "JUNE 21 3PM"}) {
    EXPECT_TRUE(has(layers, "15 | Shadow Diagram." + std::string(key))) << key;
    EXPECT_TRUE(has(combinations, "15 | Shadow Diagram " + std::string(key))) << key;
  }
  EXPECT_TRUE(has(layers, "15 | Shadow Diagram.Legend"));

  // Per instant and source, the fills drawn hold the area printed.
  const auto printed = table(first.out);
  ASSERT_EQ(printed.size(), 3u) << first.out;
  std::map<std::string, double> drawn;
  int fills = 0;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Hatch" || !e["request"].contains("foregroundColour")) continue;
    ++fills;
    const Json& request = e["request"];
    EXPECT_EQ(request["contourPen"], 0);
    EXPECT_EQ(request["fillIndex"], 4);
    const std::string id = e["elementId"];
    const Json& colour = request["foregroundColour"];
    // The colour is stored as a fraction of 1, so 235 is held as about 0.9216. Rounding brings
    // back 235, where cutting off the decimals could give 234.
    const int red = static_cast<int>(std::lround(colour["red"].get<double>() * 255));
    EXPECT_EQ(red, id.ends_with("EXISTING") ? 235 : 156) << id;
    // Areas are summed by element id, which names the instant and the source, because one source's
    // shadow may be spread over several fills.
    drawn[id] += ring_area(request["contours"][0]["points"]);
  }
  ASSERT_GT(fills, 0);
  for (const auto& [caption, areas] : printed) {
    const std::string stem = "SOLAR ANALYSIS / SHADOW / " + caption + " / ";
    // The baseline's outline runs along its own walls, where the traced edge and
    // the counted samples part by up to a cell along the footprint.
    EXPECT_NEAR(drawn[stem + "EXISTING"], areas[0], 0.04 * areas[0]) << caption;
    EXPECT_NEAR(drawn[stem + "PROPOSED"], areas[1], 0.01 * areas[1] + 1) << caption;
  }

  const auto sheets = layouts();
  // Three instants over two sheets fall as two and one. The sheet that holds a single instant is
  // named after it, where a fuller one is numbered "(1 of 2)".
  EXPECT_TRUE(has(sheets, "15 | Shadow Diagrams - JUNE 21 (1 of 2)"));
  EXPECT_TRUE(has(sheets, "15 | Shadow Diagrams - JUNE 21 3PM"));
  EXPECT_EQ(drawings_on("15 | Shadow Diagrams - JUNE 21 (1 of 2)"), 2);
  EXPECT_EQ(drawings_on("15 | Shadow Diagrams - JUNE 21 3PM"), 1);

  // A summer run's sheets stand apart; a winter rerun on one sheet replaces only winter's.
  const Finished summer = run({"--shadow-date", "summer", "--sheet"});
  ASSERT_EQ(summer.code, 0) << summer.out << summer.err;
  // Counted after the summer run, so that only the requests of the winter rerun make up the
  // difference of three.
  const int combinations_before = sent("CreateLayerCombinations");
  const Finished again = run({"--draw", "--sheet", "--sheets", "one"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("fills from an earlier run"), std::string::npos) << again.out;
  // The rerun rewrites the combinations of the day it draws, one a request.
  EXPECT_EQ(sent("CreateLayerCombinations"), combinations_before + 3);
  const auto after = layouts();
  EXPECT_TRUE(has(after, "15 | Shadow Diagrams - JUNE 21"));
  // The one-sheet layout has a new name, so the two older winter sheets would stay beside it
  // unless the rerun removed them.
  EXPECT_FALSE(has(after, "15 | Shadow Diagrams - JUNE 21 (1 of 2)"));
  EXPECT_FALSE(has(after, "15 | Shadow Diagrams - JUNE 21 3PM"));
  EXPECT_TRUE(has(after, "15 | Shadow Diagrams - DECEMBER 21 (1 of 2)"));
}

// The tool's layers each combination shows: a layer it does not list shows, as
// Archicad adds a layer made later to every combination shown.
std::map<std::string, std::set<std::string>> shown_of_prefix(const Json& project, const std::string& lead) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& c : project["layerCombinations"]) {
    // The entry is made before any layer is looked at. A combination that shows none of the tool's
    // layers thus comes back with an empty set, which a test can tell from a combination that does
    // not exist.
    std::set<std::string>& shown = out[c["name"].get<std::string>()];
    for (const auto& l : project["layers"]) {
      const std::string name = l["name"];
      if (!name.starts_with(lead)) continue;
      const std::string guid = l["guid"];
      // A listed layer counts as shown too when its entry has no isHidden value, as the default is
      // false.
      if (!c["layers"].contains(guid) || !c["layers"][guid].value("isHidden", false)) shown.insert(name);
    }
  }
  return out;
}

TEST_F(Shadows, EachDaysCombinationsShowOnlyTheirOwnInstantAfterTheOtherDayIsDrawn) {
  const std::vector<std::string> hours = {"9AM", "12PM", "3PM"};
  // Compares whole sets, so a combination fails both for hiding its own layer or the legend and
  // for showing another instant's layer. The ASSERT leaves only this lambda, not the test, and the
  // text in when tells which call failed.
  const auto expect_own = [&](const std::vector<std::string>& days, const std::string& when) {
    const auto shown = shown_of_prefix(project(), "15 | ");
    for (const std::string& day : days)
      for (const std::string& hour : hours) {
        const std::string key = day + " " + hour;
        const auto it = shown.find("15 | Shadow Diagram " + key);
        ASSERT_NE(it, shown.end()) << when << ": " << key;
        EXPECT_EQ(it->second, (std::set<std::string>{"15 | Shadow Diagram." + key, "15 | Shadow Diagram.Legend"}))
            << when << ": " << key;
      }
  };
  ASSERT_EQ(run({"--draw"}).code, 0);
  const Finished summer = run({"--draw", "--shadow-date", "summer"});
  ASSERT_EQ(summer.code, 0) << summer.out << summer.err;
  // Only December is checked at this point. June's combinations were written before December's
  // layers existed, do not list them, and so show them until winter is drawn again.
  expect_own({"DECEMBER 21"}, "after summer");
  // A winter rerun rewrites winter's combinations, which then hide summer's layers too.
  ASSERT_EQ(run({"--draw"}).code, 0);
  expect_own({"JUNE 21", "DECEMBER 21"}, "after the winter rerun");
}

TEST_F(Shadows, EveryHourOfTheDesignOnOneDrawingFiledUnderTheSubset) {
  const Finished done = run({"--sheet", "--shadow-all-hours", "--shadow-hour", "9,12", "--shadow-subset", "Plans"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("  15 | Shadow Diagrams - JUNE 21 ALL HOURS"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("and one more for the every-hour drawing"), std::string::npos);
  EXPECT_TRUE(has(layouts(), "15 | Shadow Diagrams - JUNE 21 ALL HOURS"));
  EXPECT_TRUE(has(names_of("layerCombinations"), "15 | Shadow Diagram JUNE 21 ALL HOURS"));
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  // If the layer is missing this stays -1, no element is likely to match it, and the counts below
  // fail at 0.
  long long layer = -1;
  for (const auto& l : now["layers"])
    if (l["name"] == "15 | Shadow Diagram.JUNE 21 ALL HOURS") layer = l["index"].get<long long>();
  std::map<std::string, int> on_layer;
  for (const auto& e : now["elements"])
    if (e["layer"] == layer) ++on_layer[e["type"].get<std::string>()];
  // Two hours give at least two outlines, since a shadow may take more than one polyline, but
  // exactly one label each.
  EXPECT_GE(on_layer["PolyLine"], 2);
  EXPECT_EQ(on_layer["Text"], 2);

  // Without a design there is nothing to outline, and the run says so.
  const Finished baselines = run_orvant({"shadows", "--port", std::to_string(sim_->port()), "--shadow-source",
                                         "EXISTING=" + CONTEXT, "--shadow-terrain", TERRAIN, "--shadow-hour", "12",
                                         "--shadow-date", "winter", "--shadow-grid", "2", "--shadow-margin", "20",
                                         "--shadow-all-hours"},
                                        {{"TMPDIR", sim_->sandbox().string()}});
  ASSERT_EQ(baselines.code, 0) << baselines.out << baselines.err;
  EXPECT_NE(baselines.out.find("  --shadow-all-hours needs a design to outline"), std::string::npos);
}

// The Drawings on one layout, by name, as the stand-in keeps them.
std::map<std::string, Json> drawings_of(const Json& project, const std::string& layout) {
  std::string database;
  for (const auto& db : project["databases"])
    if (db.value("name", "") == layout) database = db["guid"];
  std::map<std::string, Json> out;
  for (const auto& e : project["elements"])
    if (e["type"] == "Drawing" && e.value("database", "") == database && !database.empty())
      out[e["details"]["customName"].get<std::string>()] = e;
  return out;
}

// Placed by Archicad they stand turned by the Drawing tool's angle, as large as an
// unzoomed view: shadows cut by the frames, hour labels among them.
TEST_F(Shadows, TheSheetsStandUprightTiledClearOfTheTitleBlockAndTakeInEveryShadow) {
  // At 1:250 the day's four drawings are too large for the page: they are drawn at
  // a larger scale of the series, never shrunk, so their labels keep their height.
  const struct {
    const char* scale;
    bool redrawn;
  } cases[] = {{"1000", false}, {"250", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("1:") + c.scale);
    // Each case starts from a fresh simulator, so the sheets of the first scale cannot be found by
    // the second. The tool angle of 10 degrees is what the command has to turn back to upright.
    start_sim([](Json& fixture) {
      site_project(fixture);
      fixture["drawingToolAngle"] = 10.0;
    });
    const Finished done = run(
        {"--sheet", "--shadow-all-hours", "--shadow-hour", "9,10,11,12,13,14,15", "--drawing-scale", c.scale});
    ASSERT_EQ(done.code, 0) << done.out << done.err;
    // Seven hours over two sheets fall as four and three, so the first sheet reports four drawings
    // straightened and tiled.
    EXPECT_NE(done.out.find("  15 | Shadow Diagrams - JUNE 21 (1 of 2)\n    straightened 4, tiled 4"),
              std::string::npos)
        << done.out;
    EXPECT_EQ(done.out.find("to fit the page"), std::string::npos) << done.out;
    // Compares whether the message was found with whether it was expected, so the 1:1000 case also
    // fails if the message turns up.
    EXPECT_EQ(done.out.find("at 1:" + std::string(c.scale) +
                            " a day's 4 drawings do not fit beside the title block "
                            "of 'A1 no scale', so the shadows are drawn at 1:") != std::string::npos,
              c.redrawn)
        << done.out;
    const Json now = project();
    EXPECT_TRUE(drawn_well(now)) << done.out;

    const auto first = drawings_of(now, "15 | Shadow Diagrams - JUNE 21 (1 of 2)");
    const auto second = drawings_of(now, "15 | Shadow Diagrams - JUNE 21 (2 of 2)");
    const auto every_hour = drawings_of(now, "15 | Shadow Diagrams - JUNE 21 ALL HOURS");
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(every_hour.size(), 1u);
    // The first sheet's 9AM drawing is the measure the others are compared with.
    const Json& model = first.at("JUNE 21 -9AM")["frame"];
    // The width a drawing takes up on the page: its frame's own width times the ratio it is shown
    // at.
    const auto size = [](const Json& frame) { return frame["w"].get<double>() * frame["shownRatio"].get<double>(); };
    for (const auto* sheet : {&first, &second, &every_hour})
      for (const auto& [name, drawing] : *sheet) {
        const Json& frame = drawing["frame"];
        // An upright drawing may be stored as 0, as 360 or just short of 360. std::remainder
        // brings all of these near 0, for example 359.9999999 to -0.0000001, where a plain
        // comparison with 0 would fail.
        EXPECT_NEAR(std::remainder(frame["angle"].get<double>(), 360.0), 0.0, 1e-6) << name;
        // At full size and a scale of the series, at least the one asked for.
        EXPECT_EQ(frame["shownRatio"].get<double>(), 1.0) << name;
        const double scale = frame["drawingScale"].get<double>();
        // For 1:1000 the scale may not be above 1000, and for 1:250 it has to be above 250, so one
        // line covers both cases.
        EXPECT_EQ(scale > std::stod(c.scale), c.redrawn) << name;
        EXPECT_NE(std::find(std::begin(archicad::SERIES_SCALES), std::end(archicad::SERIES_SCALES), scale),
                  std::end(archicad::SERIES_SCALES))
            << name << " at 1:" << scale;
        // One day's drawings are read against each other: one box, and on its sheets one size.
        EXPECT_EQ(frame["zoom"], model["zoom"]) << name;
        // The every-hour drawing shares the zoom but is left out of the size check, as it stands
        // alone on its sheet.
        if (sheet != &every_hour) {
          EXPECT_NEAR(size(frame), size(model), 1e-9) << name;
        }
      }
    // The shorter sheet keeps the first's grid: its drawings stand in the first's first cells.
    const auto centre = [](const Json& d) {
      return std::pair{d["frame"]["cx"].get<double>(), d["frame"]["cy"].get<double>()};
    };
    // With four cells filled on the first sheet and three on the second, 9AM shares a cell with
    // 1PM, 10AM with 2PM and 11AM with 3PM. 12PM stands in the fourth cell, which the second sheet
    // leaves empty.
    const char* hours[][2] = {
        {"JUNE 21 -9AM", "JUNE 21 -1PM"}, {"JUNE 21 -10AM", "JUNE 21 -2PM"}, {"JUNE 21 -11AM", "JUNE 21 -3PM"}};
    for (const auto& [one, two] : hours) {
      EXPECT_NEAR(centre(first.at(one)).first, centre(second.at(two)).first, 1e-9) << two;
      EXPECT_NEAR(centre(first.at(one)).second, centre(second.at(two)).second, 1e-9) << two;
    }
    // Every hour's label is drawn, and drawn_well has read each through the frame, none on another.
    long long layer = -1;
    for (const auto& l : now["layers"])
      if (l["name"] == "15 | Shadow Diagram.JUNE 21 ALL HOURS") layer = l["index"].get<long long>();
    int labels = 0;
    for (const auto& e : now["elements"]) labels += e["layer"] == layer && e["type"] == "Text";
    EXPECT_EQ(labels, 7);
  }
}

TEST_F(Shadows, ASaveArchicadRefusesLeavesTheSheetsMadeAndSaysWhyTheyStandAsPlaced) {
  // The refusal is set before the run and hits only the save. By then the sheets exist, so the run
  // reports the trouble on stderr and still ends with 0. Nothing may claim to have been
  // straightened.
  sim_->post(R"({"refuse": {"command": "SaveProject"}})", "/__sim/faults");
  const Finished done = run({"--sheet"});
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_NE(done.err.find("the sheets are made, but Archicad would not save"), std::string::npos) << done.err;
  EXPECT_EQ(done.out.find("straightened"), std::string::npos) << done.out;
  EXPECT_TRUE(has(layouts(), "15 | Shadow Diagrams - JUNE 21 (1 of 2)"));
}

// Takes the outlines and labels of the every-hour layer back out of the project and checks their
// places by geometry alone: each label inside at least one shadow, not inside all of them, and
// clear of the other labels.
TEST_F(Shadows, EveryHourLabelStandsInItsShadowOffTheFootprintAndNoneOnAnother) {
  const Finished done = run({"--draw", "--shadow-all-hours", "--shadow-hour", "9,10,11,12,13,14,15"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const Json now = project();
  long long layer = -1;
  for (const auto& l : now["layers"])
    if (l["name"] == "15 | Shadow Diagram.JUNE 21 ALL HOURS") layer = l["index"].get<long long>();
  std::vector<std::vector<std::array<double, 2>>> rings;
  struct Label {
    std::string text;
    double x, y, w, h;
  };
  std::vector<Label> labels;
  for (const auto& e : now["elements"]) {
    if (e["layer"] != layer) continue;
    const Json& r = e["request"];
    if (e["type"] == "PolyLine") {
      rings.emplace_back();
      for (const auto& p : r["coordinates"]) rings.back().push_back({p["x"].get<double>(), p["y"].get<double>()});
    } else if (e["type"] == "Text") {
      // On a 1:1000 plan a text of h mm stands h m tall; characters x 0.6 x height by the height.
      const std::string text = r["text"];
      // The size is an estimate from the text's length: a label of 4 characters at height 5 is
      // taken as 12 wide and 5 tall. The stored coordinate is treated as the label's centre.
      const double h = r["height"].get<double>();
      labels.push_back({text, r["coordinate"]["x"].get<double>(), r["coordinate"]["y"].get<double>(),
                        static_cast<double>(text.size()) * 0.6 * h, h});
    }
  }
  ASSERT_EQ(labels.size(), 7u);
  // Counts how often a ray from the point towards larger x crosses the ring; an odd count means
  // inside. For a square from (0,0) to (10,10) and the point (5,5), only the side at x = 10 lies
  // to the right, so there is one crossing.
  const auto in_ring = [](double x, double y, const std::vector<std::array<double, 2>>& ring) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      if ((ring[i][1] > y) != (ring[j][1] > y) &&
          x < ring[i][0] + (y - ring[i][1]) / (ring[j][1] - ring[i][1]) * (ring[j][0] - ring[i][0]))
        in = !in;
    return in;
  };
  for (const Label& a : labels) {
    int holding = 0;
    for (const auto& ring : rings) holding += in_ring(a.x, a.y, ring);
    EXPECT_GE(holding, 1) << a.text << " stands in no shadow";
    // The tower's footprint lies within the outline of each hour, so a point on it is held by
    // every ring. With seven rings a label may be held by one to six.
    EXPECT_LT(holding, static_cast<int>(rings.size())) << a.text << " stands on the footprint every hour shares";
    for (const Label& b : labels) {
      if (&a == &b) continue;
      // Two boxes overlap only when their centres are closer than half the summed sizes in both
      // directions. Boxes of 12 by 5 whose centres are 10 apart in x and 6 in y are clear, as 6 is
      // not below 5. Boxes that just touch pass.
      EXPECT_FALSE(std::abs(a.x - b.x) < (a.w + b.w) / 2 && std::abs(a.y - b.y) < (a.h + b.h) / 2)
          << a.text << " on " << b.text;
    }
  }
}

TEST_F(Shadows, WhatCannotBeDrawnIsRefusedBeforeArchicadIsAsked) {
  // The arguments of a row follow run()'s working defaults, so the row's own option is the one
  // thing wrong with the command line. The words are matched as a part of stderr, so a row may
  // give just the telling phrase.
  const struct {
    std::vector<std::string> arguments;
    const char* words;
  } refused[] = {
      {{"--shadow-grid", "0"}, "--shadow-grid is 0; it has to be a number above 0."},
      {{"--drawing-scale", "-5"}, "--drawing-scale is -5; it has to be a number above 0."},
      {{"--shadow-margin", "-1"}, "--shadow-margin is -1; it has to be 0 or more metres."},
      {{"--sheet", "--sheets", "three"}, "Sheets are one, two or each. 'three' is none of those."},
      {{"--shadow-date", "02-29", "--year", "2023"}, "which 2023 does not have"},
      {{"--timezone", "Nowhere/City"}, "Nowhere/City"},
      {{"--layer-prefix", ""}, "--layer-prefix"},
      {{"--shadow-hour", "9,9"}, "is asked for twice"},
      {{"--export", "IFC"}, "takes auto, ifc or native"},
      {{"--shadow-hour", ""}, "No instants to draw."},
      {{"--ifc-in", "model.ifc", "--ifc-out", "model.ifc", "--export", "ifc"}, "writing there would destroy it"},
      {{"--ifc-in", "kept.quembra", "--ifc-out", "kept", "--export", "native"},
       "Invalid value for '--ifc-out': 'kept' (written as 'kept.quembra') is --ifc-in 'kept.quembra' of this run; "
       "writing there would destroy it."},
  };
  for (const auto& r : refused) {
    const Finished done = run(r.arguments);
    // Code 2 is expected for a command line that cannot be carried out; the tests below expect 1
    // when a run that has begun has to stop.
    EXPECT_EQ(done.code, 2) << r.words << done.out << done.err;
    EXPECT_NE(done.err.find(r.words), std::string::npos) << r.words << "\n" << done.err;
  }
  // Both counts are summed over all the rows, so a single early request from any one of the
  // refused runs would show here.
  EXPECT_EQ(sent("GetAddOnVersion") + sent("API.IsAlive"), 0);
}

TEST_F(Shadows, AKeptModelIsReadAgainWithoutExporting) {
  const fs::path kept = sim_->sandbox() / "kept.quembra";
  const Finished first = run({"--ifc-out", kept.string()});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_NE(first.out.find("  Nothing was drawn. Add --draw"), std::string::npos);
  // Taken after the first run, which does export, so the later comparison shows that the second
  // run added no export.
  const int exports = sent("ExportModel");
  const Finished again = run({"--ifc-in", kept.string()});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("  reading " + kept.string() + " instead of exporting -- Archicad is not touched"),
            std::string::npos);
  EXPECT_EQ(sent("ExportModel"), exports);
  // The values can be compared exactly, because both tables are parsed from printed whole numbers
  // rather than computed here.
  EXPECT_EQ(table(again.out), table(first.out));
  // A path that does not exist is a mistake in the arguments, so it ends with 2.
  const Finished missing = run({"--ifc-in", (sim_->sandbox() / "gone.ifc").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("No IFC at "), std::string::npos);
}

// A sheet a person has in front is deleted only once Archicad has been moved off it.
TEST_F(Shadows, ARerunMovesOffItsSheetInFrontBeforeDeletingIt) {
  // The model is kept so that the rerun can read it, which leaves fewer requests in the log to
  // look through.
  const fs::path kept = sim_->sandbox() / "kept.quembra";
  ASSERT_EQ(run({"--draw", "--sheet", "--ifc-out", kept.string()}).code, 0);
  const std::string sheet = "15 | Shadow Diagrams - JUNE 21 (1 of 2)";
  std::string database;
  const Json first = project();
  for (const auto& db : first["databases"])
    if (db.value("name", "") == sheet) database = db["guid"];
  ASSERT_FALSE(database.empty());
  sim_->post(Json{{"act", "front"}, {"database", database}}.dump(), "/__sim/act");
  // The move takes the window too: a sheet left in front is never deleted.
  sim_->post(R"({"changeWindowMovesWindow": true})", "/__sim/faults");
  // Taken once the sheet is in front and the fault is set, so that only requests made after this
  // point are searched for the move and the deletion.
  const std::size_t before = entries().size();

  const Finished again = run({"--sheet", "--sheets", "one", "--ifc-in", kept.string()});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  // The simulator has to answer after the run, which shows that the deletion did not bring it
  // down.
  EXPECT_NE(sim_->post(R"({"command": "API.IsAlive", "parameters": {}})").second.find("true"), std::string::npos);
  EXPECT_FALSE(has(layouts(), sheet));
  EXPECT_TRUE(has(layouts(), "15 | Shadow Diagrams - JUNE 21"));
  // Archicad was moved to a floor plan before the stale sheet was deleted, and
  // no deletion it would not survive was asked of it.
  std::vector<std::string> asked;
  const Json log = entries();
  for (std::size_t i = before; i < log.size(); ++i) asked.push_back(log[i]["command"]);
  const auto deleted = std::find(asked.begin(), asked.end(), "DeleteNavigatorItems");
  ASSERT_NE(deleted, asked.end());
  // The search ends at the first deletion and returns that position when it finds nothing, so this
  // passes only if a ChangeWindow was sent earlier than the deletion.
  EXPECT_NE(std::find(asked.begin(), deleted, "ChangeWindow"), deleted);
  EXPECT_EQ(Json::parse(sim_->get("/__sim/state").second)["fatal"], Json::array());
}

// Counts hatches with or without a colour of their own, so a fill drawn in either way would change
// the number.
int hatches(const Json& project) {
  int n = 0;
  for (const auto& e : project["elements"]) n += e["type"] == "Hatch";
  return n;
}

// The add-on's file names each element as Archicad writes it, so the drawing
// frame is checked against the project's boxes; a file that lands elsewhere is
// refused before any fill, and one that pairs nothing says it is unchecked.
TEST_F(Shadows, TheFrameIsCheckedAgainstTheProjectAndAFileThatLandsElsewhereDrawsNothing) {
  const Finished paired = run({"--draw", "--shadow-hour", "12"});
  ASSERT_EQ(paired.code, 0) << paired.out << paired.err;
  EXPECT_GT(sent("Get3DBoundingBoxes"), 0);
  EXPECT_NE(paired.out.find(", shifted +0.00, +0.00 m, checked against "), std::string::npos) << paired.out;

  // A new simulator whose export is displaced by 20 m in x. The error has to name that distance,
  // 20.00 m, and the run ends with 1.
  start_sim([](Json& fixture) {
    site_project(fixture);
    fixture["export_frame"] = {{"shift", {20.0, 0.0}}};
  });
  // Counted on the new simulator, since the hatches of the earlier run belong to a project that is
  // gone.
  const int before = hatches(project());
  const Finished shifted = run({"--draw", "--shadow-hour", "12"});
  EXPECT_EQ(shifted.code, 1) << shifted.out << shifted.err;
  EXPECT_NE(shifted.err.find("The add-on's model file lands its elements 20.00 m from their Archicad counterparts"),
            std::string::npos)
      << shifted.err;
  EXPECT_NE(shifted.err.find("so no shadow was drawn"), std::string::npos) << shifted.err;
  EXPECT_EQ(hatches(project()), before) << "nothing drawn";

  // Every box refused: nothing pairs, and the frame is not reported as checked.
  start_sim(site_project);
  Json every = Json::array();
  for (int i = 0; i < 500; ++i) every.push_back(i);
  sim_->post(Json{{"itemErrors", {{"command", "Get3DBoundingBoxes"}, {"items", every}}}}.dump(), "/__sim/faults");
  const Finished unpaired = run({"--draw", "--shadow-hour", "12"});
  EXPECT_EQ(unpaired.code, 0) << unpaired.out << unpaired.err;
  EXPECT_EQ(unpaired.out.find("checked against"), std::string::npos) << unpaired.out;
  EXPECT_NE(unpaired.out.find(", with nothing to check it against"), std::string::npos) << unpaired.out;
  EXPECT_NE(unpaired.out.find("  no element of the export could be paired with its Archicad counterpart, so the frame "
                              "is unchecked"),
            std::string::npos)
      << unpaired.out;
}

TEST_F(Shadows, ElementsThatMissTheirBoxesRefuseTheDrawingBeforeAnyFill) {
  start_sim(site_with_sheds);
  // The fault is set to 20.0 against the 5.0 m named in the message, so the run has to stop before
  // its first legend fill.
  sim_->post(Json{{"boxOffset", {{"scatter", 20.0}}}}.dump(), "/__sim/faults");
  const Finished done = run({"--export", "ifc", "--draw"});
  EXPECT_EQ(done.code, 1) << done.out << done.err;
  EXPECT_NE(done.err.find("more than the 5.0 m a drawing may be out"), std::string::npos) << done.err;
  EXPECT_EQ(legend_fills(project()), 0);
}

TEST_F(Shadows, WithoutCreateFillsTheShadowsArePenHatchesAndAMissingFavouriteStopsTheDrawing) {
  sim_->post(Json{{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateFills"}}})}}.dump(),
             "/__sim/faults");
  const Finished done = run({"--draw", "--shadow-hour", "12"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("  the installed Quembra add-on has no CreateFills, so these are pen colours with a contour"),
            std::string::npos);
  // A set of exact values, so it also fails if a third pen is used or if both sources share one.
  // The ids are checked so that hatches the command did not draw are left out.
  std::set<long long> pens;
  const Json now = project();
  for (const auto& e : now["elements"])
    if (e["type"] == "Hatch" && e["elementId"].get<std::string>().starts_with("SOLAR ANALYSIS / SHADOW"))
      pens.insert(e["request"]["fillPenIndex"].get<long long>());
  EXPECT_EQ(pens, (std::set<long long>{93, 94}));
  // The fault is still in place, so the favourite is looked for on the pen hatch path, and a
  // missing one stops the run with 1.
  const Finished favourite = run({"--draw", "--shadow-hour", "12", "--shadow-favourite", "Shadow"});
  EXPECT_EQ(favourite.code, 1);
  EXPECT_NE(favourite.err.find("No Fill favorite named 'Shadow'."), std::string::npos) << favourite.err;
}

// Archicad may have made a batch it did not answer in time: sending it again, or its halves, doubles the fills.
TEST_F(Shadows, ATimeOutDuringTheFillsEndsTheDrawingAndSendsNothingTwice) {
  // Every other request of the run has the whole wait, so a loaded machine times out nothing else.
  sim_->post(R"({"delay": {"seconds": 600, "command": "CreateFills"}})", "/__sim/faults");
  const Finished done = run({"--draw", "--timeout", "20"});
  EXPECT_EQ(done.code, 1) << done.out << done.err;
  EXPECT_NE(done.err.find("Archicad did not answer within 20s."), std::string::npos) << done.err;
  // One line break means the failure is told in a single line, with no second message after it.
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << done.err;
  EXPECT_EQ(sent("CreateFills"), 1);
  // A multiset keeps repeats, so a batch sent twice would show as an outline counted twice. It
  // also has to hold something: the fills were made although their answer came too late, which is
  // why a second request would do harm.
  std::multiset<std::string> outlines;
  const Json now = project();
  for (const auto& e : now["elements"])
    if (e["type"] == "Hatch") outlines.insert(e["request"]["contours"].dump());
  ASSERT_FALSE(outlines.empty());
  for (const auto& outline : outlines) EXPECT_EQ(outlines.count(outline), 1u) << outline;
}

TEST_F(Shadows, RunningOutOfMemoryStopsPlainlyAndLeavesTheProjectAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap leaves no room for the sanitizer's shadow memory";
#endif
  const Json before = project()["layers"];
  // The margin alone spans 40,000 cells of 0.05 m, and a square of that side holds 1.6 billion.
  // The cap is 2 GiB, written with a 64-bit value because 2 shifted by 30 does not fit a 32-bit
  // int.
  const Finished done = run({"--shadow-grid", "0.05", "--shadow-margin", "2000"}, std::uint64_t{2} << 30);
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_NE(done.err.find("  Out of memory laying a grid of about "), std::string::npos) << done.err;
  EXPECT_EQ(project()["layers"], before);
  // run() points TMPDIR at the sandbox, so a temporary folder the command failed to remove would
  // be found here.
  for (const auto& entry : fs::directory_iterator(sim_->sandbox()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("orvant-shadow-")) << entry.path();
}

TEST_F(Shadows, AStopFileDuringTheExportEndsTheRunAndPutsTheLayersBack) {
  const Json before = project()["layers"];
  // The export answers late, so the stop lands while orvant waits on it.
  ASSERT_EQ(
      sim_->post(Json{{"delay", {{"seconds", 20}, {"command", "IFCFileOperation"}}}}.dump(), "/__sim/faults").first,
      200);
  const fs::path stop = folder_ / "stop";
  // The command line is written out because the child has to be held while it runs, which run()
  // cannot do. The ifc export is chosen so that the request to wait for is IFCFileOperation, the
  // one that is delayed.
  std::vector<std::string> arguments = {"shadows",
                                        "--port",
                                        std::to_string(sim_->port()),
                                        "--export",
                                        "ifc",
                                        "--shadow-source",
                                        "EXISTING=" + CONTEXT,
                                        "--shadow-scenario",
                                        "PROPOSED=" + PROPOSAL,
                                        "--shadow-date",
                                        "winter",
                                        "--shadow-hour",
                                        "9"};
  HeldChild child(arguments, {{"ORVANT_STOP_FILE", stop.string()}, {"TMPDIR", sim_->sandbox().string()}});
  ASSERT_TRUE(eventually([&] { return sent("IFCFileOperation") > 0; })) << "the export was never asked for";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before finish() waits for the child.
  std::ofstream(stop) << "stop";
  const Finished done = child.finish();
  EXPECT_EQ(done.code, 1) << done.out << done.err;
  EXPECT_EQ(sent("CreateLayers"), 2) << "the export's layer state, then the office's put back";
  // Compares the layers in full, order included, so a layer left hidden by the export's state
  // would fail here.
  EXPECT_EQ(project()["layers"], before);
  for (const auto& entry : fs::directory_iterator(sim_->sandbox()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("orvant-shadow-")) << entry.path();
}

// A Publisher set's folder: one IFC per view, each showing one layer of the site.
void publish(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& views) {
  fs::create_directories(folder);
  for (const auto& [view, layer] : views) {
    Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
    site_project(fixture);
    for (auto& l : fixture["layers"]) l["isHidden"] = l["name"] != layer;
    // The fixture has to be on disk before the simulator is made, as the simulator is handed its
    // path. The next view overwrites the same file.
    std::ofstream(folder / "fixture.json") << fixture.dump();
    archicad_sim::SimulatorOptions options;
    options.fixture = folder / "fixture.json";
    options.sandbox = folder;
    archicad_sim::Simulator publisher(options);
    const Json request = add_on_request("QuembraTapir", "IFCFileOperation",
                                        {{"method", "save"}, {"ifcFilePath", view + ".ifc"}, {"fileType", "ifc"}});
    ASSERT_EQ(publisher.handle(request.dump()).status, 200);
  }
  // Leaves only the IFC files in the folder, as a published set would.
  fs::remove(folder / "fixture.json");
}

TEST_F(Shadows, APublisherSetIsReadViewByViewAndNothingIsExported) {
  const fs::path folder = folder_ / "published";
  publish(folder, {{"Site - Context", CONTEXT}, {"Site - Ground", TERRAIN}, {"Site - Proposed", PROPOSAL}});
  // Sources, scenario and terrain now name views instead of layers, which is why run() is not
  // used. The names need not be exact: "site - context" differs from the view in case, and
  // "Proposed" and "Ground" are only parts of theirs.
  const Finished done = run_orvant({"shadows", "--port", std::to_string(sim_->port()), "--shadow-from-views",
                                    folder.string(), "--shadow-source", "EXISTING=site - context", "--shadow-scenario",
                                    "PROPOSED=Proposed", "--shadow-terrain", "Ground", "--shadow-date", "winter",
                                    "--shadow-hour", "12", "--shadow-grid", "2", "--shadow-margin", "60"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("  reading the views published into " + folder.string() +
                          " -- Archicad is not exported again, and each legend row is exactly what its view shows"),
            std::string::npos);
  const auto printed = table(done.out);
  ASSERT_EQ(printed.count("JUNE 21 -12PM"), 1u) << done.out;
  // The second column is the proposal's. An area above 0 shows that the tower was found in its own
  // view and cast a shadow.
  EXPECT_GT(printed.at("JUNE 21 -12PM")[1], 0.0);
  EXPECT_EQ(sent("ExportModel") + sent("IFCFileOperation"), 0);
}

}  // namespace
}  // namespace quembra::testing
