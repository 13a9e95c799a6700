// massing as a user runs it: the built orvant on the example model, and against
// an archicad-sim process whose project frame is turned and moved from the
// export's, the project read back after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "workbook_readers.hpp"
#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = QUEMBRA_SOURCE_DIR;
const std::string EXAMPLE = (SOURCE / "examples" / "apartments.ifc").string();
// The name the runs build on when neither --date nor --model-layer is given. The run with --date
// summer expects a different one, with the day set before ".Facade".
const std::string SKIN_LAYER = "14 | Solar Analysis.Facade";
// The turn in degrees and the shift in metres that separate the project frame from the export's.
// to_project and to_export both read them, so they stay inverses of each other when a value here
// changes.
const double TURN_DEG = 12.0, SHIFT_X = 250.0, SHIFT_Y = -80.0;

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" in "aaa" is found at 0 and at 1 and gives 2. An empty piece matches at each position and
// gives the text's length plus one.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Project coordinates from the export's: turned, then moved.
std::pair<double, double> to_project(double x, double y) {
  // acos(-1) is pi, so 12 degrees becomes about 0.2094 radians. The export point (10, 0) turns to
  // about (9.781, 2.079) and then moves to (259.781, -77.921).
  const double a = TURN_DEG * std::acos(-1.0) / 180.0;
  return {std::cos(a) * x - std::sin(a) * y + SHIFT_X, std::sin(a) * x + std::cos(a) * y + SHIFT_Y};
}
// The inverse of to_project, used to bring wall ends read from the project back to where the
// export's boxes can be compared with them.
std::pair<double, double> to_export(double x, double y) {
  const double a = -TURN_DEG * std::acos(-1.0) / 180.0;
  // The shift has to come off before the turn is undone, the reverse of the order in to_project.
  // (259.781, -77.921) goes back to (9.781, 2.079) and then to (10, 0); turning first would rotate
  // the shift as well and miss the point.
  x -= SHIFT_X, y -= SHIFT_Y;
  return {std::cos(a) * x - std::sin(a) * y, std::sin(a) * x + std::cos(a) * y};
}

// The project's Zones drawn where a frame 12 degrees round and (250, -80) m off
// puts them; the export still writes the boxes where they were.
void moved_frame(Json& fixture) {
  // Rewrites the Zone outlines in place and leaves geometry.box as it was. That difference between
  // the two is the turn and shift a run has to recover, and the untouched boxes are what
  // proud_of_a_face measures against.
  for (auto& e : fixture["elements"]) {
    if (e["type"] != "Zone") continue;
    for (auto& corner : e["details"]["polygonOutline"]) {
      const auto [x, y] = to_project(corner["x"].get<double>(), corner["y"].get<double>());
      corner["x"] = x, corner["y"] = y;
    }
  }
}

// Collects names from the whole layout book at whatever depth the folders nest. Duplicates are
// kept on purpose: the rerun tests count a name and expect exactly 1, which a set could not show.
std::vector<std::string> layout_names(const Json& project) {
  std::vector<std::string> names;
  // A lambda cannot call itself by name, so the walk is held in a std::function and captured by
  // reference. A node without children falls back to an empty array, which ends the recursion
  // there.
  std::function<void(const Json&)> walk = [&](const Json& node) {
    if (node.value("type", "") == "LayoutItem") names.push_back(node["name"].get<std::string>());
    for (const auto& child : node.value("children", Json::array())) walk(child);
  };
  walk(project["navigator"]["LayoutBook"]);
  return names;
}

// Gives the first layer with exactly this name, or -1 when there is none. Tests look the index up
// again from a fresh project read, since a run may have created the layer in between.
int layer_index(const Json& project, const std::string& name) {
  for (const auto& layer : project["layers"])
    if (layer["name"] == name) return layer["index"].get<int>();
  return -1;
}

// Returns copies, so the result stays valid after the project JSON is gone, as when project() is
// passed in directly as a temporary.
std::vector<Json> walls_on(const Json& project, int layer) {
  std::vector<Json> out;
  for (const auto& e : project["elements"])
    if (e["type"] == "Wall" && e["layer"] == layer) out.push_back(e);
  return out;
}

// Identifies walls by guid whatever layer they are on. Comparing two of these sets catches a wall
// left behind as well as an office wall wrongly deleted, which equal counts could hide.
std::set<std::string> wall_guids(const Json& project) {
  std::set<std::string> out;
  for (const auto& e : project["elements"])
    if (e["type"] == "Wall") out.insert(e["guid"].get<std::string>());
  return out;
}

// Whether the line from a to b runs `gap` metres out from one side of an
// element box of the export, along that side.
bool proud_of_a_face(const Json& fixture, std::pair<double, double> a, std::pair<double, double> b, double gap) {
  // A hundredth of a millimetre, which absorbs the rounding of a trip through to_project and back
  // while still telling a 0.05 m gap from no gap.
  const auto near = [](double u, double v) { return std::abs(u - v) < 1e-5; };
  // Cells run up to one grid step past a face's ends.
  const auto within = [](double u, double lo, double hi) { return u > lo - 0.5 && u < hi + 0.5; };
  for (const auto& e : fixture["elements"]) {
    // Zones carry boxes too, but a wall standing off a Zone's edge must not pass for one standing
    // off the building.
    if (!e.contains("geometry") || e["type"] == "Zone") continue;
    // The box is laid out as x0, y0, z0, x1, y1, z1, so the far corner's plan coordinates are at 3
    // and 4. The heights at 2 and 5 play no part in this check.
    const Json& box = e["geometry"]["box"];
    const double x0 = box[0], y0 = box[1], x1 = box[3], y1 = box[4];
    // The gap points outwards on both sides: for faces at x = 0 and x = 10 with a gap of 0.05, the
    // line has to lie at x = -0.05 or x = 10.05. Both ends must be near it, so a line across the
    // face fails.
    for (const auto& [x, out] : {std::pair{x0, -gap}, std::pair{x1, gap}})
      if (near(a.first, x + out) && near(b.first, x + out) && within(a.second, y0, y1) && within(b.second, y0, y1))
        return true;
    // The same test for the two faces that run along x, with the roles of the coordinates swapped.
    for (const auto& [y, out] : {std::pair{y0, -gap}, std::pair{y1, gap}})
      if (near(a.second, y + out) && near(b.second, y + out) && within(a.first, x0, x1) && within(b.first, x0, x1))
        return true;
  }
  return false;
}

// Runs from the export alone, with no port and no simulator, so it covers the printed tables and
// the band files without any drawing.
TEST(MassingFile, PrintsTheTablesAndWritesTheBandFilesUnderTheirOwnNames) {
  const fs::path folder = scratch_folder();
  const Finished run = run_orvant({"massing", EXAMPLE, "-z", "Australia/Sydney", "--date", "summer", "--csv",
                                   (folder / "b.csv").string(), "--json", (folder / "b.json").string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // The 37 positions are the ten-minute steps from 09:00 to 15:00 with both ends counted: 6 hours
  // of 6 steps, plus 1.
  expect_in_order(run.out, {"  37 sun positions on 2024-12-21, threshold 120 min from nsw_adg@1.0", "  FACADE  (",
                            "         0hr ", "  GROUND  (", "       >5hrs ", "    >2hrs ",
                            "  wrote " + (folder / "b.csv").string(), "  wrote " + (folder / "b.json").string(),
                            "This tool is for design-stage iteration only."});
  EXPECT_TRUE(fs::exists(folder / "b.csv"));
  EXPECT_TRUE(fs::exists(folder / "b.json"));
  // The last copy of the notice has to be the first one after "wrote". A second notice printed
  // further down would move the rfind result past the find result and fail here.
  EXPECT_EQ(run.out.rfind("This tool is for design-stage"),
            run.out.find("This tool is for design-stage", run.out.find("wrote")));
  // Reached only when no ASSERT has returned early, so a run that exits with the wrong code leaves
  // its folder behind to look at.
  fs::remove_all(folder);
}

// Naming Zones switches the run to a different surface: the facade and ground tables give way to
// one for the Zones, while --csv still writes its file.
TEST(MassingFile, ZonesReplaceTheSiteFiguresAndTheirWorkbookCarriesTheDay) {
  const fs::path folder = scratch_folder();
  const Finished run = run_orvant({"massing", EXAMPLE, "-z", "Australia/Sydney", "--zone-layer", "A-Zones",
                                   "--zone-hours", "2", "--date", "summer", "--zone-table",
                                   (folder / "z.xlsx").string(), "--csv", (folder / "b.csv").string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("  FACADE"), std::string::npos);
  expect_in_order(run.out, {"  facade and open ground not computed: this run names Zones", "  ZONE  (",
                            "COS schedule(s) to " + (folder / "z 21 Dec.xlsx").string()});
  // With --date the day goes into the workbook's name before the extension, so z.xlsx is written
  // as "z 21 Dec.xlsx". Without --date the name is kept as given, which the three-storey test
  // relies on.
  EXPECT_TRUE(fs::exists(folder / "z 21 Dec.xlsx"));
  EXPECT_TRUE(fs::exists(folder / "b.csv"));
  // The whole workbook is flattened to one string, so the heading is found wherever it sits and
  // the test does not depend on a cell address.
  const std::string cells = report::testing::read_workbook(folder / "z 21 Dec.xlsx").dump();
  EXPECT_NE(cells.find("COS solar analysis, 21 December 2024, 09:00 to 15:00"), std::string::npos);
  fs::remove_all(folder);
}

// One command line that must be turned down, with a piece of the message it must give.
struct Refused {
  // Appended after the common arguments. The first entry also labels the case in failure messages,
  // so this must not be empty.
  std::vector<std::string> extra;
  // Matched as a substring of stdout and stderr joined, so a case can give just the telling part
  // of a long message and need not say which stream carries it.
  std::string said;
};

// A bad value has to end with exit code 2 and a message naming the option. Code 1 is what other
// tests here expect when a run starts properly and then fails against the project.
TEST(MassingFile, RefusesBadValuesBeforeAnyWork) {
  const Refused cases[] = {
      {{"--facade-grid", "0"}, "--facade-grid is 0; it has to be a number above 0."},
      {{"--model-grid", "nan"}, "--model-grid"},
      {{"--model-scale", "-200"}, "--model-scale is -200"},
      {{"--ground-margin", "-1"}, "--ground-margin is -1; it has to be 0 or more."},
      {{"--zone-max-residual", "-0.5"}, "--zone-max-residual"},
      {{"--date", "02-29", "--year", "2023"}, "is no day of 2023"},
      {{"--layer-prefix", ""}, "--layer-prefix"},
      {{"--model-layer", "A-WALL"},
       "--model-layer 'A-WALL' is not one of this tool's layers. The skin first deletes the walls on its layer, so it "
       "only builds on a layer whose name begins with '14 |'. Leave --model-layer out to build on '14 | Solar "
       "Analysis.Facade'."},
      {{"--zone-table", "z.xlsx"}, "  --zone-table needs --zone-layer or --zone-name: there is no zone surface"},
  };
  for (const Refused& c : cases) {
    std::vector<std::string> arguments = {"massing", EXAMPLE, "-z", "Australia/Sydney"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const Finished run = run_orvant(arguments);
    EXPECT_EQ(run.code, 2) << c.extra.front();
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << c.extra.front() << "\n" << run.out << run.err;
    // For the cases other than --zone-table no facade table may have been printed. The
    // --zone-table case compares the position with itself, so it accepts a run that printed its
    // facade figures before saying that there is no zone surface.
    EXPECT_EQ(run.out.find("  FACADE"),
              c.extra.front() == "--zone-table" ? run.out.find("  FACADE") : std::string::npos);
  }
  // Stands outside the table because the loop passes -z each time, and this case is about leaving
  // it out.
  const Finished no_zone = run_orvant({"massing", EXAMPLE});
  EXPECT_EQ(no_zone.code, 2);
  EXPECT_NE(no_zone.err.find("--timezone is required, e.g. --timezone Australia/Sydney."), std::string::npos);
}

// The same bad value is harmless when no sheet is dealt and refused with code 2 when Zones and a
// zone sheet are asked for. The missing ZONE table shows that the second run stopped before
// printing its figures.
TEST(MassingFile, ASheetModeIsReadOnlyWhereItDealsLayouts) {
  const Finished ignored = run_orvant({"massing", EXAMPLE, "-z", "Australia/Sydney", "--sheets", "many"});
  EXPECT_EQ(ignored.code, 0) << ignored.err;
  const Finished read = run_orvant({"massing", EXAMPLE, "-z", "Australia/Sydney", "--zone-layer", "A-Zones", "--sheets",
                                    "many", "--zone-sheet", "--zone-hourly"});
  EXPECT_EQ(read.code, 2);
  EXPECT_NE(read.err.find("Sheets are one, two or each. 'many' is none of those."), std::string::npos) << read.err;
  EXPECT_EQ(read.out.find("  ZONE"), std::string::npos);
}

// Starts a simulator on a fixture that change() has edited, then runs the command against its
// port. Subclasses override change() to set up their own project and reuse run(), sent() and the
// turned frame.
class MassingSkin : public SimCommand {
 protected:
  void SetUp() override {
    // The lambda runs from SetUp, when the object is fully built, so the virtual call reaches the
    // subclass's change(). Starting the simulator from a constructor would get the base version
    // instead.
    start_sim([this](Json& f) { change(f); });
  }
  // Subclasses call this first and add to the result. fixture_ is copied at this point, so it
  // holds the moved Zones and the export's boxes but none of what a subclass adds afterwards.
  virtual void change(Json& f) {
    moved_frame(f);
    fixture_ = f;
  }
  // The extra arguments follow the common ones, and the child's TMPDIR is set to the simulator's
  // sandbox.
  Finished run(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"massing", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port())};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_orvant(arguments, {{"TMPDIR", sim_->sandbox().string()}});
  }
  // Counts over the simulator's log as it accumulates, not per run. Tests with two runs therefore
  // expect the sum of both, and an unchanged number after a refused run shows that it sent nothing
  // new.
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
  Json fixture_;
};

TEST_F(MassingSkin, StandsBandedWallsJustProudOfTheFacesInTheProjectFrame) {
  const Finished first = run({"--model-bands"});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  // A residual of zero to the millimetre, although the Zones were turned by 12 degrees and moved
  // by 250 m, shows that the fit found the frame and did not assume that the two coincide.
  EXPECT_NE(first.out.find("  fitted the export onto the project: 0.000 m residual"), std::string::npos) << first.out;
  const Json now = project();
  const int layer = layer_index(now, SKIN_LAYER);
  ASSERT_GT(layer, 0);
  const auto walls = walls_on(now, layer);
  ASSERT_FALSE(walls.empty());
  EXPECT_NE(first.out.find("  " + std::to_string(walls.size()) + " elements on layer " + std::to_string(layer) +
                           " (0 from the previous run removed)"),
            std::string::npos)
      << first.out;

  // Walls refer to their building material by guid, while the bands are recognised by name, so the
  // material names are keyed by guid and the surfaces by name.
  std::map<std::string, std::string> material_names;
  std::map<std::string, Json> surfaces;
  for (const auto& s : now["surfaces"]) surfaces[s["name"]] = s["data"];
  for (const auto& m : now["buildingMaterials"]) material_names[m["guid"]] = m["name"];
  int upright = 0;
  for (const auto& wall : walls) {
    const Json& d = wall["details"];
    // at() throws on an unknown guid, so a wall that points at a material missing from the project
    // fails the test here.
    const std::string material = material_names.at(d["buildingMaterialId"]["guid"].get<std::string>());
    EXPECT_TRUE(material.starts_with("14 | ")) << material;
    if (d["height"].get<double>() <= 0.04 + 1e-9) continue;  // a flat one lies over a deck
    ++upright;
    // The walls are read in project coordinates and the boxes in fixture_ are in the export's, so
    // both ends go back through to_export before they are compared.
    const auto begin = to_export(d["begCoordinate"]["x"].get<double>(), d["begCoordinate"]["y"].get<double>());
    const auto end = to_export(d["endCoordinate"]["x"].get<double>(), d["endCoordinate"]["y"].get<double>());
    EXPECT_TRUE(proud_of_a_face(fixture_, begin, end, 0.05)) << d.dump();
  }
  // Without this the loop above could skip each wall as a flat one and pass without having checked
  // a single face.
  EXPECT_GT(upright, 0);
  const Json top = surfaces.at("14 | 5+ hrs")["surfaceColor"];
  // Surface colours are fractions of one: 244 of 255 is about 0.957 and 30 of 255 about 0.118.
  EXPECT_NEAR(top["red"].get<double>(), 244 / 255.0, 1e-9);
  EXPECT_NEAR(top["blue"].get<double>(), 30 / 255.0, 1e-9);
  EXPECT_TRUE(surfaces.contains("14 | 0 hrs"));
  const auto [status, svg] = sim_->get("/__sim/render?view=axonometric");
  EXPECT_EQ(status, 200);
  EXPECT_NE(svg.find("fill=\"#08306b\""), std::string::npos);  // the 0 hrs band's colour
  for (const auto& entry : entries()) EXPECT_TRUE(entry["findings"].empty()) << entry.dump();

  // An identical second run must delete as many walls as it builds and reuse the surfaces and
  // materials of the first. Unchanged counts of all three show that nothing piles up from run to
  // run.
  const Finished again = run({"--model-bands"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("(" + std::to_string(walls.size()) + " from the previous run removed)"), std::string::npos);
  const Json after = project();
  EXPECT_EQ(walls_on(after, layer).size(), walls.size());
  EXPECT_EQ(after["surfaces"].size(), now["surfaces"].size());
  EXPECT_EQ(after["buildingMaterials"].size(), now["buildingMaterials"].size());
}

// An office wall that sits on the skin layer is not the run's to delete.
class MassingOfficeWall : public MassingSkin {
  // Adds the skin layer before the run gets to make it and puts one existing wall on it, so the
  // clean-up meets a wall on its own layer that no run created.
  void change(Json& f) override {
    MassingSkin::change(f);
    f["layers"].push_back({{"index", 9},
                           {"guid", layer_guid(9)},
                           {"name", SKIN_LAYER},
                           {"isHidden", false},
                           {"isLocked", false},
                           {"isWireframe", false},
                           {"intersectionGroupNr", 1}});
    for (auto& e : f["elements"])
      if (e["type"] == "Wall") {
        // Only the first wall is moved, and the break leaves the others where they are. Its guid
        // is kept so the test can find this very wall after two runs.
        e["layer"] = 9;
        office_ = e["guid"].get<std::string>();
        break;
      }
  }

 protected:
  std::string office_;
};

TEST_F(MassingOfficeWall, OutlivesTheCleanUpAndAForeignLayerIsRefused) {
  // Taken before the first run, so the refused run at the end can be shown to have left this
  // layer's walls alone.
  const std::size_t before = walls_on(project(), 2).size();
  ASSERT_EQ(run({"--model-bands"}).code, 0);
  const Finished again = run({"--model-bands"});
  ASSERT_EQ(again.code, 0) << again.err;
  const Json now = project();
  const auto skin = walls_on(now, 9);
  EXPECT_TRUE(std::any_of(skin.begin(), skin.end(), [&](const Json& w) { return w["guid"] == office_; }));
  // The layer holds the run's walls plus the one office wall, so the number removed is one less
  // than the number found there.
  EXPECT_NE(again.out.find("(" + std::to_string(skin.size() - 1) + " from the previous run removed)"),
            std::string::npos)
      << again.out;
  // Walls go 250 to a request.
  EXPECT_EQ(sent("CreateWalls"), 2 * static_cast<int>((skin.size() - 1 + 249) / 250));

  const Finished refused = run({"--model-layer", "A-Walls", "--model-bands"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(walls_on(project(), 2).size(), before);
  // Still the total of the first two runs, so the refused one stopped before it sent a single
  // CreateWalls.
  EXPECT_EQ(sent("CreateWalls"), 2 * static_cast<int>((skin.size() - 1 + 249) / 250));
}

// The name is looked up in the project before anything is built, so a wrong one costs an error and
// leaves no walls to clean up.
TEST_F(MassingSkin, AMissingFavouriteStopsTheSkinBeforeAnyWall) {
  const Finished run_ = run({"--model-bands", "--model-favorite", "Nope"});
  EXPECT_EQ(run_.code, 1);
  EXPECT_NE(run_.err.find("No Wall favorite named 'Nope'."), std::string::npos) << run_.err;
  EXPECT_EQ(sent("CreateWalls"), 0);
  EXPECT_EQ(run_.out.find("This tool is for design-stage iteration only.", run_.out.find("favorite")),
            std::string::npos);
}

TEST_F(MassingSkin, WallsThatWillNotMoveAreDeletedByTheirOwnIds) {
  // SetDetailsOfElements becomes a no-op, so the new walls stay on the layer they were created on.
  // The run has to notice that the move did not happen and take the walls out itself.
  sim_->post(R"({"noop": ["SetDetailsOfElements"]})", "/__sim/faults");
  const std::size_t office = walls_on(project(), 2).size();
  const Finished run_ = run({"--model-bands"});
  EXPECT_EQ(run_.code, 1);
  EXPECT_NE(run_.err.find("new elements would not move to layer"), std::string::npos) << run_.err;
  // Advice to delete by layer would be dangerous here, because the walls that did not move share a
  // layer with others.
  EXPECT_EQ(run_.err.find("delete them by layer"), std::string::npos);
  const Json now = project();
  std::size_t walls = 0;
  // Counts walls on whatever layer, since a leftover wall would not be on the skin layer in this
  // case.
  for (const auto& e : now["elements"]) walls += e["type"] == "Wall";
  EXPECT_EQ(walls, office);
}

// --date puts "21 Dec" into the layer, the view and the layout names, so a run for one day stands
// apart from one without a date. An unknown 3D Document is reported, and the live view is still
// drawn with exit code 0.
TEST_F(MassingSkin, ADaySetsTheLayerNameAndTheViewsGoOnTheirLayout) {
  const fs::path csv = folder_ / "b.csv";
  const Finished run_ = run(
      {"--date", "summer", "--model-bands", "--model-views", "--model-document", "Nope", "--csv", csv.string()});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  EXPECT_GT(layer_index(now, "14 | Solar Analysis 21 Dec.Facade"), 0);
  EXPECT_TRUE(fs::exists(csv));
  EXPECT_NE(run_.out.find("  no 3D Document named 'Nope'. The project has 0: "), std::string::npos) << run_.out;
  EXPECT_NE(run_.out.find("    14 | Solar Model 3D 21 Dec  <- AxonometryItem"), std::string::npos) << run_.out;
  EXPECT_NE(run_.out.find("'14 | Solar Model 21 Dec'"), std::string::npos) << run_.out;
}

// Gives the project one Wall favourite, "Skin", and splits the walls sent into those that name a
// favourite and those that do not.
class MassingFavourite : public MassingSkin {
  void change(Json& f) override {
    MassingSkin::change(f);
    f["favorites"] = {{"Wall", {"Skin"}}};
  }

 protected:
  // Of every CreateWalls sent, how many walls named a favourite and how many did not.
  std::pair<int, int> favourite_walls() const {
    int named = 0, plain = 0;
    // Goes through the whole log, so after a second run the figures cover both. The test compares
    // them with the first run's to see what the second one added.
    for (const auto& entry : entries()) {
      if (entry["command"] != "CreateWalls") continue;
      for (const auto& wall : entry["request"]["parameters"]["addOnCommandParameters"]["wallsData"])
        (wall.contains("favoriteName") ? named : plain) += 1;
    }
    return {named, plain};
  }
};

TEST_F(MassingFavourite, RidesOnEveryWallFromTapir158AndSetsTheToolBefore) {
  ASSERT_EQ(run({"--model-bands", "--model-favorite", "Skin"}).code, 0);
  const auto [named, plain] = favourite_walls();
  EXPECT_GT(named, 0);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(sent("ApplyFavoritesToElementDefaults"), 0);

  // From here the simulator reports version 1.5.7. The command then has to leave the favourite's
  // name off the walls and apply the favourite to the Wall tool's defaults before creating them.
  sim_->post(R"({"version": "1.5.7"})", "/__sim/faults");
  sim_->get("/__sim/log");
  const int before = named;
  ASSERT_EQ(run({"--model-bands", "--model-favorite", "Skin"}).code, 0);
  const auto [named_after, plain_after] = favourite_walls();
  // The log accumulates, so an unchanged number of named walls means that the second run sent
  // none. Its walls show up as the plain ones, which were 0 before.
  EXPECT_EQ(named_after, before);
  EXPECT_GT(plain_after, 0);
  EXPECT_EQ(sent("ApplyFavoritesToElementDefaults"), 1);
  EXPECT_EQ(project()["wallDefaults"]["favorite"], "Skin");
}

// The favourite is still in the fixture, so the run gets past its check of the name and fails only
// when the walls are created. The reason given for the walls then has to reach the user.
TEST_F(MassingFavourite, ThatVanishesFailsTheWallsAndSaysWhy) {
  sim_->post(R"({"favoriteMissing": true})", "/__sim/faults");
  const Finished run_ = run({"--model-bands", "--model-favorite", "Skin"});
  EXPECT_EQ(run_.code, 1);
  EXPECT_NE(run_.err.find("CreateWalls failed for "), std::string::npos) << run_.err;
  EXPECT_NE(run_.err.find("\n  There is no favorite named Skin."), std::string::npos) << run_.err;
}

// The project holds one 3D Document, "Massing Study".
class MassingDocument : public MassingSkin {
  // The database and the navigator item are tied together by the same guid, so a change to one has
  // to be made to the other as well.
  void change(Json& f) override {
    MassingSkin::change(f);
    const std::string db = fixture_guid(7, 90);
    f["databases"].push_back({{"guid", db}, {"windowType", "DocumentFrom3D"}, {"name", "Massing Study"}});
    f["navigator"]["ProjectMap"]["children"].push_back({{"guid", item_guid(190)},
                                                        {"name", "Massing Study"},
                                                        {"type", "DocumentFrom3DItem"},
                                                        {"prefix", "D1"},
                                                        {"database", db},
                                                        {"children", Json::array()}});
  }
};

TEST_F(MassingDocument, GetsAViewBesideTheLiveOneOnTheSolarModelLayout) {
  // The name is given in lower case although the project has "Massing Study", so the lookup has to
  // ignore case. The two drawings are the live 3D view and this document.
  const Finished run_ = run({"--model-views", "--model-document", "massing study"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  expect_in_order(run_.out,
                  {"  views go in the 14 | Solar Model folder (", "    14 | Solar Model 3D  <- AxonometryItem",
                   "    14 | Solar Model Document  <- DocumentFrom3DItem 'Massing Study'",
                   "placed 2 drawings at 1:200 on layout '14 | Solar Model'"});
  EXPECT_TRUE(drawn_well(project()));
  // An unknown document is again no error, and the message lists what the project does have. This
  // second run also sets up the check below that the layout is replaced and not added twice.
  const Finished unknown = run({"--model-views", "--model-document", "Nope"});
  ASSERT_EQ(unknown.code, 0) << unknown.err;
  EXPECT_NE(unknown.out.find("  no 3D Document named 'Nope'. The project has 1: Massing Study"), std::string::npos)
      << unknown.out;
  const auto layouts = layout_names(project());
  EXPECT_EQ(std::count(layouts.begin(), layouts.end(), "14 | Solar Model"), 1);
}

class MassingHiddenWallLayer : public MassingSkin {
  void change(Json& f) override {
    MassingSkin::change(f);
    // New walls land on the Wall tool's layer and are moved from there, so with that layer hidden
    // the run has to show it first and hide it again afterwards.
    f["wallToolLayer"] = 8;  // "Notes ", hidden
    for (auto& layer : f["layers"])
      if (layer["index"] == 8) layer["isHidden"] = true;
  }
};

TEST_F(MassingHiddenWallLayer, IsShownForTheMoveAndHiddenAgain) {
  const Finished run_ = run({"--model-bands"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  EXPECT_NE(run_.out.find("    unhidden and restored: Notes"), std::string::npos) << run_.out;
  const Json now = project();
  for (const auto& layer : now["layers"])
    if (layer["index"] == 8) {
      // Read from the project itself, not from the message, so a run that claims to have restored
      // the layer but did not would fail.
      EXPECT_TRUE(layer["isHidden"].get<bool>());
    }
  EXPECT_GT(walls_on(now, layer_index(now, SKIN_LAYER)).size(), 0u);
}

// A fault once walls exist takes every one of them out again, found by their
// band materials, also off the hidden Wall tool layer.
TEST_F(MassingHiddenWallLayer, AFaultAfterTheWallsExistLeavesNoneLooseAndARerunIsClean) {
  const auto office_walls = [&] { return wall_guids(project()); };
  // Taken before the first fault. Each case must bring the project back to exactly this set, which
  // also lets the cases follow one another in a single simulator.
  const std::set<std::string> office = office_walls();
  const struct {
    const char* name;
    const char* fault;
    const char* says;
  } cases[] = {
      {"busy during the move", R"({"busy": {"command": "SetDetailsOfElements"}})", "Archicad is busy"},
      {"a batch in part", R"({"itemErrors": {"command": "CreateWalls", "items": [3]}})",
       "CreateWalls failed for 1 of "},
  };
  for (const auto& c : cases) {
    sim_->post(c.fault, "/__sim/faults");
    const Finished failed = run({"--model-bands"});
    // Cleared once the run has ended, clean-up included, and before the expectations, so the fault
    // does not carry over into the next case or the final run.
    sim_->post(R"({"clear": true})", "/__sim/faults");
    EXPECT_EQ(failed.code, 1) << c.name << "\n" << failed.out << failed.err;
    EXPECT_NE(failed.err.find(c.says), std::string::npos) << c.name << "\n" << failed.err;
    EXPECT_NE(failed.err.find("walls this run made have been found in the project by their band materials and "
                              "deleted again, so nothing of this run is left loose in the model."),
              std::string::npos)
        << c.name << "\n"
        << failed.err;
    EXPECT_EQ(office_walls(), office) << c.name;
  }
  const Finished again = run({"--model-bands"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  // Nothing left to remove is the proof that the failed runs cleaned up after themselves and did
  // not leave the work to this one.
  EXPECT_NE(again.out.find("(0 from the previous run removed)"), std::string::npos) << again.out;
  const Json after = project();
  const int skin = layer_index(after, SKIN_LAYER);
  std::size_t loose = 0;
  for (const auto& e : after["elements"])
    loose += e["type"] == "Wall" && e["layer"] != skin && !office.count(e["guid"].get<std::string>());
  EXPECT_EQ(loose, 0u) << again.out;
  EXPECT_GT(walls_on(after, skin).size(), 0u);
}

// Walls whose answer never came back: the create answered after --timeout, or
// a stop while it was in flight. The walls were made all the same; the run and
// its rerun find them in the project, never from the answer.
TEST_F(MassingHiddenWallLayer, WallsWhoseAnswerWasLostAreFoundAgainAndNoneStayStranded) {
  const auto walls = [&] { return wall_guids(project()); };
  const std::set<std::string> office = walls();
  // Counts walls that are neither on the skin layer nor among the office's own, which is what a
  // lost answer would leave behind. It reads the project anew at each call.
  const auto stranded = [&] {
    const Json now = project();
    const int skin = layer_index(now, SKIN_LAYER);
    std::size_t n = 0;
    for (const auto& e : now["elements"])
      n += e["type"] == "Wall" && e["layer"] != skin && !office.count(e["guid"].get<std::string>());
    return n;
  };
  const std::string port = std::to_string(sim_->port());
  // Every other request of the run has the whole wait, so a loaded machine
  // times out only the create, held back far longer.
  const std::vector<std::string> timed = {"massing",   "-z", "Australia/Sydney", "--port", port,
                                          "--timeout", "20", "--model-bands"};

  // Answered too late: the run's own clean-up finds them.
  sim_->post(R"({"delay": {"command": "CreateWalls", "seconds": 600}})", "/__sim/faults");
  const Finished late = run_orvant(timed, {{"TMPDIR", sim_->sandbox().string()}});
  sim_->post(R"({"clear": true})", "/__sim/faults");
  EXPECT_EQ(late.code, 1) << late.out << late.err;
  EXPECT_NE(late.err.find("found in the project by their band materials and deleted again"), std::string::npos)
      << late.err;
  EXPECT_EQ(walls(), office);

  // Stopped while the create is in flight.
  sim_->post(R"({"delay": {"command": "CreateWalls", "seconds": 900}})", "/__sim/faults");
  const fs::path stop = folder_ / "stop";
  // Written by the thread and read after the join, so it needs no lock.
  Finished stopped;
  // run_orvant returns only when the command has ended, so it goes on a thread of its own while
  // this one writes the stop file.
  std::thread child([&] {
    stopped = run_orvant({"massing", "-z", "Australia/Sydney", "--port", port, "--model-bands"},
                         {{"TMPDIR", sim_->sandbox().string()}, {"ORVANT_STOP_FILE", stop.string()}});
  });
  const bool reached = eventually(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sent("CreateWalls") > 0;
      },
      std::chrono::minutes(5));
  // Written whether or not the create was seen, because the child needs it to end early and let
  // the join return. The ASSERT on reached waits until after the join: returning with the thread
  // still joinable would terminate the test program.
  std::ofstream(stop) << "stop";
  child.join();
  sim_->post(R"({"clear": true})", "/__sim/faults");
  ASSERT_TRUE(reached) << stopped.out << stopped.err;
  EXPECT_EQ(stopped.code, 1) << stopped.out << stopped.err;
  EXPECT_EQ(walls(), office) << stopped.err;

  // Answered too late and the run's delete swallowed: the rerun takes them.
  sim_->post(R"({"delay": {"command": "CreateWalls", "seconds": 600}, "noop": ["DeleteElements"]})", "/__sim/faults");
  const Finished swallowed = run_orvant(timed, {{"TMPDIR", sim_->sandbox().string()}});
  sim_->post(R"({"clear": true})", "/__sim/faults");
  EXPECT_EQ(swallowed.code, 1);
  EXPECT_NE(swallowed.err.find("the next run of the skin deletes them wherever they are"), std::string::npos)
      << swallowed.err;
  const std::size_t loose = stranded();
  EXPECT_GT(loose, 0u);

  const Finished again = run({"--model-bands"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  // The rerun has to remove exactly as many walls as were counted loose, though the failed run
  // never learned their ids from an answer.
  EXPECT_NE(again.out.find("(" + std::to_string(loose) + " from the previous run removed)"), std::string::npos)
      << again.out;
  EXPECT_EQ(stranded(), 0u);
  const Json after = project();
  EXPECT_GT(walls_on(after, layer_index(after, SKIN_LAYER)).size(), 0u);
  // Checks the office's walls one by one, since the rerun's delete by material must not reach
  // them.
  for (const std::string& guid : office) EXPECT_EQ(walls().count(guid), 1u) << guid;
}

}  // namespace
}  // namespace quembra::testing

namespace quembra::testing {
namespace {

const std::string COMMUNAL = "06 | Zone.Communal";

// Three terraces clear of the building, one a storey, on a layer of their own,
// and the office's "20%" fill.
void communal_terraces(Json& f) {
  f["layers"].push_back({{"index", 9},
                         {"guid", layer_guid(9)},
                         {"name", COMMUNAL},
                         {"isHidden", false},
                         {"isLocked", false},
                         {"isWireframe", false},
                         {"intersectionGroupNr", 1}});
  // Replaces the whole list, so "20%" is the only fill in the project unless a subclass adds more.
  // The runs print its name with a space, as '20 %'.
  f["fills"] = Json::array({{{"index", 3}, {"guid", fixture_guid(2, 3)}, {"name", "20%"}}});
  Json zone;
  // There is no break, so the last Zone becomes the template. It is copied, which keeps it valid
  // while new elements are appended below, and it supplies the fields that are not overwritten.
  for (const auto& e : f["elements"])
    if (e["type"] == "Zone") zone = e;
  // Lower left corners in metres. With sides of 6 m the squares lie 2 m apart, so they neither
  // touch nor overlap in plan.
  const double boxes[3][2] = {{30, 0}, {30, 8}, {38, 0}};
  for (int i = 0; i < 3; ++i) {
    Json z = zone;
    // For i = 2 this gives x from 38 to 44, y from 0 to 6 and a floor at 6 m. Each terrace is 36
    // m2, and the three together make the 108.000 m2 that the CSV test expects.
    const double x0 = boxes[i][0], y0 = boxes[i][1], x1 = x0 + 6, y1 = y0 + 6, level = 3.0 * i;
    z["guid"] = element_guid(600 + i);
    // 22 characters with the digit, the length of an IFC GlobalId. The digit keeps the three
    // apart.
    z["globalId"] = "3CommunalTerrace00000" + std::to_string(i);
    z["elementId"] = "T" + std::to_string(i);
    z["floor"] = i;
    z["layer"] = 9;
    z["details"]["name"] = "Terrace";
    z["details"]["numberStr"] = "T" + std::to_string(i);
    // The outline is closed by repeating its first corner, so a square has five points.
    z["details"]["polygonOutline"] = Json::array({{{"x", x0}, {"y", y0}},
                                                  {{"x", x1}, {"y", y0}},
                                                  {{"x", x1}, {"y", y1}},
                                                  {{"x", x0}, {"y", y1}},
                                                  {{"x", x0}, {"y", y0}}});
    z["details"]["stampPosition"] = {{"x", x0 + 3}, {"y", y0 + 3}};
    z["details"]["zCoordinate"] = level;
    // Has to agree with the outline and the level above, because the export's geometry comes from
    // the box and the drawn Zone from the outline. For i = 2 the top is at 8.7 m.
    z["geometry"]["box"] = {x0, y0, level, x1, y1, level + 2.7};
    f["elements"].push_back(z);
  }
}

// Opened in binary so that line endings arrive unchanged: the CSV test counts carriage returns. A
// file that cannot be opened gives an empty string, which then fails the comparison of the head.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window type of the project's current database.
std::string current_window(const Json& project) {
  // The project names its current window by database guid only, so the type is looked up in the
  // database list. No match gives an empty string, which is never equal to "FloorPlan".
  for (const auto& d : project["databases"])
    if (d["guid"] == project["window"]["current"]) return d["windowType"];
  return "";
}

// The counterpart of MassingSkin for communal Zones: the frame is left where the export has it,
// and run() names the terraces' layer. A subclass that overrides change() has to call
// communal_terraces itself.
class MassingZones : public SimCommand {
 protected:
  void SetUp() override {
    start_sim([this](Json& f) { change(f); });
  }
  virtual void change(Json& f) { communal_terraces(f); }
  Finished run(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {
        "massing", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port()), "--zone-layer", COMMUNAL};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_orvant(arguments, {{"TMPDIR", sim_->sandbox().string()}});
  }
};

TEST_F(MassingZones, DrawsPlansSheetsAndFilesOverThreeStoreys) {
  const fs::path csv = folder_ / "z.csv", book = folder_ / "z.xlsx";
  const Finished run_ = run({"--zone-hours", "2", "--zone-hourly", "--zone-sheet", "--zone-stats", "--zone-csv",
                             csv.string(), "--zone-table", book.string(), "--sheets", "two"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  expect_in_order(run_.out, {"  the measured Zones sit on 3 different storeys; each is drawn on its own",
                             "  patches drawn with the '20 %' fill, no contour", "  wrote " + csv.string(),
                             "receives at least 2 hours", "  09:00 ", "  15:00 ",
                             "  areas sheet '14 | Communal Areas': 20 lines on master "});
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  const auto layouts = layout_names(now);
  // With two sheets to a storey the seven hourly plans split into 09:00 to 12:00 and 13:00 to
  // 15:00. The first sheet of the lowest storey and the last of the highest stand for the rest.
  for (const std::string name :
       {"14 | Orvant Communal", "14 | Orvant Communal 2h", "14 | Orvant Level 1 Communal 09:00-Communal 12:00",
        "14 | Orvant Level 3 Communal 13:00-Communal 15:00", "14 | Communal Areas"})
    EXPECT_NE(std::find(layouts.begin(), layouts.end(), name), layouts.end()) << name;
  // Gathers the storeys that received patches. One terrace sits on each of 0, 1 and 2, so a plan
  // drawn on the wrong storey would change the set.
  std::set<long long> floors;
  int banded = 0;
  for (const auto& e : now["elements"]) {
    const std::string id = e.value("elementId", "");
    if (!id.starts_with("SOLAR ANALYSIS / SOLAR / ")) continue;
    banded += id == "SOLAR ANALYSIS / SOLAR / 0hr" || id.ends_with("hrs") || id.ends_with("hr");
    floors.insert(e["floor"].get<long long>());
  }
  EXPECT_GT(banded, 0);
  EXPECT_EQ(floors, (std::set<long long>{0, 1, 2}));

  // The figures the table printed, in the file's own form.
  const std::string text = read_all(csv);
  // The comment lines end in a bare newline and the table rows in carriage return and newline. The
  // row count below depends on that difference.
  const std::string head =
      "# Quembra 0.0.1 -- communal open space\n"
      "# assessed 2024-06-21, 09:00 to 15:00, 10 min step, 37 instants\n"
      "# plane 1 m above the Zone floor, grid 1 m\n"
      "# zones ['06 | Zone.Communal'] (all on the layer)\n"
      "# PROTOTYPE -- NOT VALIDATED FOR SUBMISSION\n"
      "# No compliance verdict: the ruleset is ADG 4A-1, which is about apartments.\n"
      "kind,label,area_m2,share\r\n"
      "band,0hr,";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Rows of the table: 1 heading, 7 bands, 2 for the threshold, 7 hours from 09:00 to 15:00 and 1
  // total, which is 18.
  EXPECT_EQ(count(text, "\r\n"), 1u + 7 + 2 + 7 + 1);
  expect_in_order(text, {"band,>5hrs,", "threshold,2 hrs or more,", "threshold,under 2 hrs,", "hour,09:00,",
                         "hour,15:00,", "total,communal open space,108.000,1.00000\r\n"});
  const std::string cells = report::testing::read_workbook(book).dump();
  for (const std::string piece :
       {"COS solar analysis, 21 June 2024, 09:00 to 15:00", "Sunlit area of each communal open space Zone at each hour",
        "Quembra 0.0.1, grid 1 m, 1 m above the Zone floor. PROTOTYPE"})
    EXPECT_NE(cells.find(piece), std::string::npos) << piece;
  for (const auto& entry : entries()) EXPECT_TRUE(entry["findings"].empty()) << entry["command"];

  // A rerun replaces its own layouts by name, and leaves a floor plan current,
  // so the next native export is not refused as stale.
  ASSERT_EQ(run({"--zone-stats", "--zone-sheet"}).code, 0);
  const Json rerun = project();
  EXPECT_EQ(current_window(rerun), "FloorPlan");
  const auto again = layout_names(rerun);
  EXPECT_EQ(std::count(again.begin(), again.end(), "14 | Orvant Communal"), 1);
  EXPECT_EQ(std::count(again.begin(), again.end(), "14 | Communal Areas"), 1);
}

TEST_F(MassingZones, AnUnsavedAreasSheetIsNamedAndAStopThereHandsTheFloorPlanBack) {
  // A refused save leaves the new layout unopenable until the project is saved.
  sim_->post(R"({"saveRefused": true})", "/__sim/faults");
  EXPECT_EQ(run({"--zone-stats", "--no-zone-bands"}).code, 1);
  sim_->post(R"({"clear": true})", "/__sim/faults");
  // The fault is gone, but the layout made by the run before is still unsaved, so this run fails
  // as well and has to tell the user to save the project.
  const Finished jammed = run({"--zone-stats", "--no-zone-bands"});
  EXPECT_EQ(jammed.code, 1) << jammed.out << jammed.err;
  EXPECT_NE(jammed.err.find("  areas sheet: the layout '14 | Communal Areas' was made by an earlier run, and "
                            "Archicad would not make it current: it answered "),
            std::string::npos)
      << jammed.err;
  EXPECT_NE(jammed.err.find(". The project has not been saved since the layout was made: save the project in Archicad "
                            "(File > Save) and run again.\n"),
            std::string::npos)
      << jammed.err;

  // Saved, then stopped while the sheet's texts are written.
  sim_->post(R"({"act": "save"})", "/__sim/act");
  // Holds back the answer to CreateTexts, so the stop arrives while the layout is being written
  // and not the floor plan.
  sim_->post(R"({"delay": {"seconds": 900, "command": "CreateTexts"}})", "/__sim/faults");
  const fs::path stop = folder_ / "stop";
  Finished stopped;
  std::thread child([&] {
    stopped = run_orvant({"massing", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port()), "--zone-layer",
                          COMMUNAL, "--zone-stats", "--no-zone-bands"},
                         {{"TMPDIR", sim_->sandbox().string()}, {"ORVANT_STOP_FILE", stop.string()}});
  });
  const auto texts_sent = [&] {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == "CreateTexts";
    return n;
  };
  // A few reads a second: each read of the log holds up the run's own requests.
  const bool reached = eventually(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return texts_sent() > 0;
      },
      std::chrono::minutes(5));
  // Comes before the join and before the check of reached, so the child is told to stop even when
  // the wait ran out and the thread is joined on each path.
  std::ofstream(stop) << "stop";
  child.join();
  ASSERT_TRUE(reached) << stopped.out << stopped.err;
  EXPECT_EQ(stopped.code, 1) << stopped.out << stopped.err;
  EXPECT_NE(stopped.err.find("aborted: stopped by the stop file"), std::string::npos) << stopped.err;
  // A stop in the middle of the sheet must still put the floor plan back as the current window, so
  // the user is not left on a half-written layout.
  EXPECT_EQ(current_window(project()), "FloorPlan");
}

// A master as wide as an A3 and as short as an A4, so the areas sheet runs out of lines.
class MassingShortPage : public MassingZones {
  void change(Json& f) override {
    communal_terraces(f);
    // The same guid goes into the navigator item and the database entry, which is how the master's
    // name leads to its page size.
    const std::string database = "7A5E0000-0000-4000-8000-0000000000AA";
    for (auto& folder : f["navigator"]["LayoutBook"]["children"])
      if (folder["name"] == "Masters")
        folder["children"].push_back({{"guid", "7A5E0000-0000-4000-8000-0000000000AB"},
                                      {"name", "Short wide"},
                                      {"type", "MasterLayoutItem"},
                                      {"prefix", ""},
                                      {"database", database},
                                      {"children", Json::array()}});
    // Sizes in millimetres. The 10 mm margins leave 190 of the 210 mm height for lines, too few
    // for the sheet's twenty or more.
    f["databases"].push_back({{"guid", database},
                              {"windowType", "MasterLayout"},
                              {"name", "Short wide"},
                              {"layoutSettings",
                               {{"horizontalSize", 420.0},
                                {"verticalSize", 210.0},
                                {"leftMargin", 10.0},
                                {"topMargin", 10.0},
                                {"rightMargin", 10.0},
                                {"bottomMargin", 10.0}}}});
  }
};

// Every text's box (characters x 0.6 x height by the height, about its
// left-middle anchor) of the "14 | Communal Areas" layout.
struct TextBox {
  // In metres on the page with y pointing up, so y1 is the top of the text.
  double x0, y0, x1, y1;
  std::string text;
};
// Finds the layout's database by name and then takes the texts that belong to it, so texts on
// other layouts do not disturb the columns.
std::vector<TextBox> areas_texts(const Json& now) {
  std::string layout;
  for (const auto& db : now["databases"])
    if (db.value("name", "") == "14 | Communal Areas") layout = db["guid"];
  std::vector<TextBox> boxes;
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Text" || e.value("database", "") != layout) continue;
    const Json& r = e["request"];
    const std::string text = r["text"];
    // The request gives the height in millimetres and the coordinates in metres. Ten characters at
    // 3 mm come out 10 x 0.6 x 0.003 = 0.018 m wide and reach 0.0015 m above and below the anchor.
    const double h = r["height"].get<double>() / 1000.0;
    const double x = r["coordinate"]["x"].get<double>(), y = r["coordinate"]["y"].get<double>();
    boxes.push_back({x, y - h / 2, x + static_cast<double>(text.size()) * 0.6 * h, y + h / 2, text});
  }
  return boxes;
}

TEST_F(MassingZones, TheAreasSheetStartsUnderThePagesTopMargin) {
  const Finished run_ = run({"--zone-hours", "24", "--zone-stats", "--no-zone-bands"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  const std::vector<TextBox> boxes = areas_texts(now);
  ASSERT_GE(boxes.size(), 20u);
  // The title's top within a line or two of the A1's 584 mm top margin, not halfway down.
  double highest = 0.0;
  std::set<double> columns;
  // Gathers the highest top edge and the distinct left edges in one pass. Lines of one column
  // share exactly the same left edge, so the size of the set is the number of columns.
  for (const TextBox& b : boxes) highest = std::max(highest, b.y1), columns.insert(b.x0);
  // An A1 on its side is 594 mm high, and 10 mm of margin leaves 584. The lower bound lets the
  // title start at most 15 mm below that.
  EXPECT_LE(highest, 0.584 + 1e-9);
  EXPECT_GE(highest, 0.584 - 0.015);
  EXPECT_EQ(columns.size(), 1u);
}

TEST_F(MassingShortPage, TheAreasSheetContinuesInASecondColumnRatherThanPassTheBottomMargin) {
  const Finished run_ = run({"--zone-hours", "24", "--zone-stats", "--no-zone-bands", "--master-layout", "Short wide"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  const std::vector<TextBox> boxes = areas_texts(now);
  ASSERT_GE(boxes.size(), 20u);
  std::set<double> columns;
  for (const TextBox& b : boxes) columns.insert(b.x0);
  EXPECT_EQ(columns.size(), 2u);
  // The line that starts with "Quembra " is used to show where the overflow went. It has to be
  // more than 30 mm from the left edge of the page, well past the 10 mm margin.
  const auto last = std::find_if(boxes.begin(), boxes.end(),
                                 [](const TextBox& b) { return b.text.starts_with("Quembra "); });
  ASSERT_NE(last, boxes.end());
  EXPECT_GT(last->x0, 0.03);
}

// The office's Fill tool last set to an empty fill, in a project with a solid one.
class MassingEmptyFillTool : public MassingZones {
  void change(Json& f) override {
    communal_terraces(f);
    f["fills"].push_back({{"index", 1}, {"guid", fixture_guid(2, 1)}, {"name", "Empty Fill"}});
    f["fills"].push_back({{"index", 2}, {"guid", fixture_guid(2, 2)}, {"name", "Solid Fill"}});
    // Index 1 is the empty fill added above. A legend swatch that took its fill from the tool
    // would show no colour, while the patches use "20%".
    f["fillToolDefault"] = 1;
  }
};

// Each communal legend's swatch in its patches' own "20%" fill, so it keys
// them whatever the Fill tool stands on.
TEST_F(MassingEmptyFillTool, TheCommunalLegendsShowTheirPatchesColours) {
  const Finished run_ = run({"--zone-hours", "2", "--zone-hourly", "--zone-sheet", "--sheets", "two"});
  ASSERT_EQ(run_.code, 0) << run_.out << run_.err;
  EXPECT_NE(run_.out.find("  patches drawn with the '20 %' fill, no contour"), std::string::npos) << run_.out;
  EXPECT_TRUE(drawn_well(project(), {.legend_pens = true}));
}

// The plans are placed by the median shift of every pair, so it takes Zones
// drawn 0, 3 and 6 m out in turn to put the typical pair 3 m off.
class MassingMovedZone : public MassingZones {
  void change(Json& f) override {
    communal_terraces(f);
    int n = 0;
    for (auto& e : f["elements"]) {
      if (e["type"] != "Zone") continue;
      // Gives 0, 3 and 6 m in turn, and the three terraces, being consecutive, take one of each.
      // The median of 0, 3 and 6 is 3, whereas moving a single Zone would leave the median at 0.
      const double out = 3.0 * (n++ % 3);
      // Moves the whole outline along x and leaves the box alone, so the shape is unchanged and
      // just the project's position disagrees with the export's.
      for (auto& corner : e["details"]["polygonOutline"]) corner["x"] = corner["x"].get<double>() + out;
    }
  }
};

TEST_F(MassingMovedZone, IsRefusedOnceAndEveryLaterPlanSaysSo) {
  const fs::path csv = folder_ / "b.csv";
  const Finished run_ = run({"--zone-hourly", "--zone-sheet", "--csv", csv.string()});
  EXPECT_EQ(run_.code, 1) << run_.out << run_.err;
  // The band plan and the seven hourly ones make eight. The first gives the full explanation, and
  // the seven after it answer with this one line.
  EXPECT_EQ(count(run_.err, "  the same disagreement refused this drawing too"), 7u) << run_.err;
  EXPECT_EQ(count(run_.out + run_.err, "The export and the project disagree"), 1u) << run_.err;
  EXPECT_EQ(count(run_.err, "  nothing was drawn, so there are no sheets to make\n"), 1u) << run_.err;
  for (const std::string& name : layout_names(project())) EXPECT_FALSE(name.starts_with("14 | Orvant")) << name;
  // The band file was asked for, but a run whose drawings were refused must not leave one behind.
  EXPECT_FALSE(fs::exists(csv));
}

}  // namespace
}  // namespace quembra::testing
