// yield as a user runs it: the built orvant against an archicad-sim process on
// a free port whose project holds massing slabs, and the site fixture for --address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "../../../tools/site_fixture/fixture.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

// The site fixture's data set has an answer for this address: the tests that pass it expect a site
// area from the cadastral lots in the output.
const std::string ADDRESS = "12 Example St, Sampleville NSW 2000";

// Builds the details of a slab from one side length in metres. The outline starts at the origin
// and lists four corners without repeating the first, so a side of 20 encloses 400 m² and a side
// of 30 encloses 900 m². There are no holes to take off.
Json square(double side) {
  return {{"thickness", 0.3},
          {"level", 0.0},
          {"offsetFromTop", 0.0},
          {"zCoordinate", 0.0},
          {"polygonOutline",
           Json::array(
               {{{"x", 0}, {"y", 0}}, {{"x", side}, {"y", 0}}, {{"x", side}, {"y", side}}, {{"x", 0}, {"y", side}}})},
          {"holes", Json::array()}};
}

// Each test gets its own simulator, started in SetUp, and drives the command only through run().
// The areas and slab counts that the tests look for all follow from the four slabs placed here.
class Yield : public SimCommand {
 protected:
  // The default project's slabs replaced by a massing: two residential floors of
  // 20 x 20 m, a retail podium of 30 x 30 m and one of the tool's own context slabs.
  void SetUp() override {
    // The lambda edits the default project before the simulator serves it. Tests that need a
    // further change read the result back from fixture.json in folder_.
    start_sim([](Json& f) {
      // Slabs refer to a layer by its index, while the command line refers to it by name. Index 20
      // here and 21 below must therefore match the numbers given to slab() further down.
      f["layers"].push_back({{"index", 20},
                             {"guid", "5A1E0001-0000-4000-8000-000000000020"},
                             {"name", "A-MASS RES"},
                             {"isHidden", false},
                             {"isLocked", false},
                             {"isWireframe", false},
                             {"intersectionGroupNr", 1}});
      f["layers"].push_back({{"index", 21},
                             {"guid", "5A1E0001-0000-4000-8000-000000000021"},
                             {"name", "A-MASS RETAIL"},
                             {"isHidden", false},
                             {"isLocked", false},
                             {"isWireframe", false},
                             {"intersectionGroupNr", 1}});
      // Everything but the slabs is carried over, so the only slabs left in the project are the
      // ones added below and the counts do not depend on the default project.
      Json kept = Json::array();
      Json model;  // a slab of the default project, for the members a slab carries
      for (const auto& e : f["elements"]) {
        if (e["type"] != "Slab") kept.push_back(e);
        else if (model.is_null()) model = e;
      }
      // Copies the model slab and overwrites what tells one slab from another. The suffix is 10 +
      // n, so n from 1 to 4 gives 11 to 14; two digits are needed to fill the last group of the
      // guid to its twelve.
      const auto slab = [&](int n, const std::string& id, int floor, int layer, double side) {
        Json e = model;
        e["guid"] = "5A1E0009-0000-4000-8000-0000000001" + std::to_string(10 + n);
        e["globalId"] = "2QuembraYield00000000" + std::to_string(n);
        e["elementId"] = id;
        e["floor"] = floor;
        e["layer"] = layer;
        // The outline and the bounding box are both set from side and have to agree. The box is
        // 0.3 m high, the same as the thickness in square().
        e["details"] = square(side);
        e["geometry"]["box"] = {0.0, 0.0, -0.3, side, side, 0.0};
        kept.push_back(e);
      };
      // The two floors give 2 x 400 = 800 m² on A-MASS RES and the podium 900 m² on A-MASS RETAIL.
      // The fourth slab must never reach a total, which is why the tests expect 3 slabs to be read
      // and not 4.
      slab(1, "L1", 1, 20, 20);
      slab(2, "L2", 2, 20, 20);
      slab(3, "GF", 0, 21, 30);
      slab(4, "SA NEIGHBOUR 3 STOREY (OSM)", 0, 7, 12);
      f["elements"] = kept;
    });
  }
  // Puts the subcommand first and the port last, so callers pass only the options under test. The
  // port is read at each call, so a run after a second start_sim reaches the new simulator. The
  // arguments are taken by value, which leaves the caller's list as it was.
  Finished run(std::vector<std::string> arguments, const EnvChanges& env = {}) {
    arguments.insert(arguments.begin(), "yield");
    arguments.push_back("--port");
    arguments.push_back(std::to_string(sim_->port()));
    return run_orvant(arguments, env);
  }
  static const std::vector<std::string> MASSING;
};

// Keep --no-sheet as the last entry: the tests that want the sheet drawn drop it with pop_back(),
// and an option added after it would be removed in its place.
const std::vector<std::string> Yield::MASSING{"--residential-layer", "A-MASS RES", "--non-residential-layer",
                                              "A-MASS RETAIL", "--no-sheet"};

// Each piece found after the one before.
void expect_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  // The search resumes after the end of the last match, so pieces cannot overlap and a piece
  // listed twice must occur twice.
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    // A fatal assertion leaves only this helper. The calling test carries on with its next line.
    ASSERT_NE(found, std::string::npos) << "missing, in order: " << piece << "\n" << text;
    at = found + piece.size();
  }
}

// Names a layer for each use, so the 800 m² and the 900 m² are reported apart with their own use,
// and the context slab is mentioned but not counted. The workbook must exist on disk as well as
// being announced.
TEST_F(Yield, CountsTheMassingByLayerAndWritesTheWorkbook) {
  std::vector<std::string> args = MASSING;
  const std::filesystem::path xlsx = folder_ / "yield.xlsx";
  args.insert(args.end(), {"--site-area", "800", "--target-fsr", "1.5", "--xlsx", xlsx.string()});
  const Finished done = run(args);
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(done.out, {"read 3 slabs", "  A-MASS RES: 2 slabs, 800.00 m\u00b2, residential",
                             "  A-MASS RETAIL: 1 slab, 900.00 m\u00b2, non-residential",
                             "  1 of Quembra's own context slabs left out", "GBA : 3 slabs, measured to their edges",
                             "wrote " + xlsx.string()});
  EXPECT_TRUE(std::filesystem::exists(xlsx));
}

// Without layer options the retail podium falls under residential too, and the output has to say
// that this was assumed.
TEST_F(Yield, WithNoLayerNamedEverySlabShowingIsResidential) {
  const Finished done = run({"--no-sheet"});
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  // The comma and space before the last word matter: ", residential" does not match a line ending
  // in ", non-residential", so the podium's changed use is really checked.
  expect_in_order(done.out, {"read 3 slabs, on the layers showing", "  A-MASS RES: 2 slabs", "residential",
                             "  A-MASS RETAIL: 1 slab, 900.00 m\u00b2, residential",
                             "  No layer named for either use: every slab showing is counted as residential."});
}

// Bad values must end with code 2 and a message naming what is wrong, before any command is sent
// to Archicad. In the first case the leading numbers of the two units add up to 40 + 50 = 90, and
// the message has to mention 100. The words nan and inf are read as numbers by the standard
// parsers, so they need a refusal of their own.
TEST_F(Yield, RefusalsBeforeArchicadIsAsked) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--unit", "1 Bedroom=40,55", "--unit", "2 Bedroom=50,75"}, "100"},
      {{"--gfa-residential", "1.5"}, "GBA to GFA (residential)"},
      {{"--site-area", "nan"}, "--site-area"},
      {{"--target-fsr", "inf"}, "--target-fsr"},
  };
  for (const auto& c : cases) {
    // The layer options are valid in each case, which leaves the added option as the only reason
    // to refuse.
    std::vector<std::string> args = MASSING;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished done = run(args);
    EXPECT_EQ(done.code, 2) << done.out << done.err;
    EXPECT_NE(done.err.find(c.says), std::string::npos) << done.err;
  }
  // Checked once after the loop, the simulator's log covers all four runs.
  EXPECT_TRUE(entries().empty()) << entries().dump();
}

TEST_F(Yield, NothingCountedEndsWithOneAndNoSheetLeavesTheLayoutBookUntouched) {
  // Nothing counted ends with 1, unlike the 2 of a refused option. The layer that matched no slab
  // is named on standard output and the advice goes to standard error.
  const Finished none = run({"--residential-layer", "A-Nothing", "--no-sheet"});
  EXPECT_EQ(none.code, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("  A-Nothing: named, and no slab stands on it"), std::string::npos) << none.out;
  EXPECT_NE(none.err.find("No slab was counted. Name the layers the massing slabs are on, or show them."),
            std::string::npos);

  // The whole layout book is kept before the run and compared as one value afterwards, so any
  // change to its tree shows.
  const Json book = project()["navigator"]["LayoutBook"];
  const Finished table = run(MASSING);
  EXPECT_EQ(table.code, 0) << table.err;
  EXPECT_EQ(table.out.find("drawing the area calculation sheet"), std::string::npos);
  EXPECT_EQ(project()["navigator"]["LayoutBook"], book);
  // The log catches what the comparison above cannot: a layout that was made and then deleted
  // again would leave the book equal.
  const Json log = entries();
  for (const auto& entry : log)
    EXPECT_TRUE(entry["command"] != "CreateLayout" && entry["command"] != "DeleteNavigatorItems") << entry["command"];
}

// The missing master is met only once the sheet is begun, so the table is already on standard
// output when the run ends with 2.
TEST_F(Yield, WithoutTheMasterTheSheetFailsInRedAfterTheTable) {
  Json fixture = Json::parse(std::ifstream(folder_ / "fixture.json"));
  drop_a1_no_scale(fixture);
  // This second start replaces the simulator from SetUp. The lambda assigns the whole edited
  // project over the default one, so the massing slabs are kept.
  start_sim([&](Json& f) { f = fixture; });
  std::vector<std::string> args = MASSING;
  args.pop_back();  // --no-sheet
  const Finished sheet = run(args);
  EXPECT_EQ(sheet.code, 2);
  expect_in_order(sheet.out, {"GBA : 3 slabs", "drawing the area calculation sheet..."});
  EXPECT_NE(sheet.err.find("A1 no scale"), std::string::npos) << sheet.err;
}

// The office's project: its A1 master and the massing axonometric. The sheet is
// drawn before any save, while its new layout states no page of its own.
class YieldSheet : public Yield {
 protected:
  // The base SetUp has to run first, since it produces the fixture.json that is read here. The
  // project is then extended and served by a second start, and office_ keeps a copy from which a
  // test can start again.
  void SetUp() override {
    Yield::SetUp();
    office_ = Json::parse(std::ifstream(folder_ / "fixture.json"));
    Json& fixture = office_;
    add_a1_no_scale(fixture);
    for (auto& folder : fixture["navigator"]["PublicViewMap"]["children"])
      if (folder["name"] == "Office views")
        folder["children"].push_back({{"guid", VIEW},
                                      {"name", "Massing Axo"},
                                      {"type", "AxonometryItem"},
                                      {"prefix", ""},
                                      {"children", Json::array()}});
    // The zoom box is 60 x 60 m, which at 1:200 is 300 x 300 mm on paper.
    fixture["viewSettings"][VIEW] = {{"drawingScale", 200},
                                     {"zoom", {{"xMin", -20.0}, {"yMin", -20.0}, {"xMax", 40.0}, {"yMax", 40.0}}}};
    start_sim([&](Json& f) { f = fixture; });
  }
  // The tree item and its view settings are joined by this guid, so both have to use it.
  static constexpr const char* VIEW = "5A1E0008-0000-4000-8000-000000000098";
  Json office_;

  // The elements of the one layout of that name.
  std::vector<Json> on_layout(const std::string& name, int& layouts) {
    // The number of layouts with the name is handed back in layouts. With several, the elements of
    // the last one are returned, so callers check the count before relying on the list.
    const Json state = project();
    std::string guid;
    layouts = 0;
    for (const auto& db : state["databases"])
      if (db.value("name", "") == name && db["windowType"] == "Layout") guid = db["guid"], ++layouts;
    std::vector<Json> out;
    for (const auto& e : state["elements"])
      if (e.value("database", "") == guid) out.push_back(e);
    return out;
  }
};

// No site area or FSR is given, so both have to come from the address. The view is asked for as
// "massing  axo", which must still find 'Massing Axo' despite the case and the doubled space.
TEST_F(YieldSheet, TheSheetIsDrawnWithTheViewFramedBesideTheTable) {
  site_fixture::Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  EnvChanges env;
  for (const auto& [name, value] : fixture.environment()) env[name] = value;
  std::vector<std::string> args = MASSING;
  args.pop_back();  // --no-sheet
  const std::filesystem::path xlsx = folder_ / "yield.xlsx";
  args.insert(args.end(), {"--address", ADDRESS, "--view", "massing  axo", "--xlsx", xlsx.string()});
  const Finished done = run(args, env);
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(
      done.out,
      {"  site area ", " m² (the cadastral lots)", "  FSR control ", ":1", "read 3 slabs", "  A-MASS RES: 2 slabs",
       "  A-MASS RETAIL: 1 slab", "  1 of Quembra's own context slabs left out", "Total GBA", "wrote " + xlsx.string(),
       "drawing the area calculation sheet...", " texts and ", " lines on the layout",
       "  layout '18 | Area Calculation' on 'A1 no scale': ", " lines, with the view 'Massing Axo' beside the table"});
  EXPECT_TRUE(drawn_well(project()));

  // Reads the layout back from the project and not from the output. Positions are in metres on an
  // A1 of 0.841 x 0.594: the title and the top of the view stand at 0.594 - 0.025 = 0.569, and the
  // view ends at 0.716, which is 125 mm short of the right edge.
  const auto read_back = [&] {
    int layouts = 0;
    const std::vector<Json> elements = on_layout("18 | Area Calculation", layouts);
    EXPECT_EQ(layouts, 1);
    int swatch_lines = 0;
    bool titled = false, framed = false;
    for (const auto& e : elements) {
      const Json& r = e["request"];
      // Swatch lines are recognised by their pen weight alone, so another polyline of 0.35 mm on
      // this layout would upset the count of 40.
      if (e["type"] == "PolyLine" && r.value("penWeightMm", 0.0) == 0.35) ++swatch_lines;
      if (e["type"] == "Text" && r.value("text", "") == "AREA CALCULATION") {
        titled = true;
        ASSERT_TRUE(r.contains("coordinate"));
        EXPECT_NEAR(r["coordinate"]["x"].get<double>(), 0.025, 1e-9);
        EXPECT_NEAR(r["coordinate"]["y"].get<double>(), 0.569, 1e-9);
      }
      if (e["type"] == "Drawing") {
        ASSERT_TRUE(e["frame"].contains("clip")) << "the view was never arranged";
        framed = true;
        const Json& clip = e["frame"]["clip"];
        EXPECT_NEAR(clip["xMin"].get<double>(), 0.19, 1e-9);
        EXPECT_NEAR(clip["yMin"].get<double>(), 0.025, 1e-9);
        EXPECT_NEAR(clip["xMax"].get<double>(), 0.716, 1e-9);
        EXPECT_NEAR(clip["yMax"].get<double>(), 0.569, 1e-9);
      }
    }
    EXPECT_EQ(swatch_lines, 40) << "two swatches of 20 lines";
    EXPECT_TRUE(titled);
    EXPECT_TRUE(framed);
  };
  // The same checks run after each of the two runs. A second run that added to the old layout
  // would double the 40 swatch lines, and one that left the old layout standing would give two of
  // the name.
  read_back();
  // A second run leaves one layout of the name.
  const Finished again = run(args, env);
  ASSERT_EQ(again.code, 0) << again.err;
  read_back();
}

// The sheet stands inside its master's margins, whatever they are; an A1 is
// assumed, and said, only when the master states no page either.
TEST_F(YieldSheet, TheSheetIsFramedOnItsMastersPageAndAssumesA1OnlyWhenItStatesNone) {
  std::vector<std::string> args = MASSING;
  args.pop_back();  // --no-sheet
  args.insert(args.end(), {"--site-area", "800", "--target-fsr", "1.5", "--view", "Massing Axo"});
  const std::string assumed = "\n    the sheet size could not be read; an A1 is assumed.";
  // Each pass edits a fresh copy of office_ and starts its own simulator, so the pages set in one
  // pass cannot reach the other.
  for (const bool readable : {true, false}) {
    Json fixture = office_;
    master_pages(fixture, readable ? std::optional(WIDE_MARGINS) : std::nullopt);
    start_sim([&](Json& f) { f = fixture; });
    const Finished done = run(args);
    ASSERT_EQ(done.code, 0) << done.out << done.err;
    EXPECT_NE(done.out.find(" lines, with the view 'Massing Axo' beside the table"), std::string::npos) << done.out;
    // The comparison covers both passes: the note must be absent when the master states its page
    // and present when it does not.
    EXPECT_EQ(done.out.find(assumed) == std::string::npos, readable) << done.out;
    if (readable) {
      EXPECT_TRUE(drawn_well(project()));
    }
  }
}

// An unknown view is not an error. The run ends with 0, and the output says that the table stands
// alone.
TEST_F(YieldSheet, AViewNamedNowhereLeavesTheTableAlone) {
  std::vector<std::string> args = MASSING;
  args.pop_back();
  args.insert(args.end(), {"--view", "No Such View"});
  const Finished done = run(args);
  ASSERT_EQ(done.code, 0) << done.err;
  expect_in_order(done.out, {"  layout '18 | Area Calculation' on 'A1 no scale': ",
                             "\n    no view called 'No Such View' in the View Map; the sheet has the table alone."});
  EXPECT_EQ(done.out.find("beside the table"), std::string::npos);
}

TEST_F(Yield, TheAddressGivesWhatIsMissing) {
  site_fixture::Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  EnvChanges env;
  for (const auto& [name, value] : fixture.environment()) env[name] = value;
  std::vector<std::string> args = MASSING;
  args.insert(args.end(), {"--address", ADDRESS});
  const Finished done = run(args, env);
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(done.out, {"reading the site and its controls at " + ADDRESS + "...", "  site area ",
                             " m\u00b2 (the cadastral lots)", "read 3 slabs"});

  // Both given: nothing is read there.
  args.insert(args.end(), {"--site-area", "800", "--target-fsr", "2"});
  // The address is still among the arguments, so an unchanged request count shows that it was not
  // looked up because both values were given, not because it was absent.
  const std::size_t asked = fixture.requests().size();
  const Finished both = run(args, env);
  EXPECT_EQ(both.code, 0);
  EXPECT_EQ(both.out.find("reading the site"), std::string::npos);
  EXPECT_EQ(fixture.requests().size(), asked);

  // An address that cannot be found costs only the FSR; the run still ends with 0.
  const Finished unknown = run({"--no-sheet", "--address", "99 Nowhere Road, Sampleville NSW 2000"}, env);
  EXPECT_EQ(unknown.code, 0) << unknown.err;
  EXPECT_NE(unknown.out.find("the FSR is left out."), std::string::npos) << unknown.out;
}

}  // namespace
}  // namespace quembra::testing
