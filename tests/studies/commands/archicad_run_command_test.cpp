// archicad-run as a user runs it: the built orvant against an archicad-sim
// process on a free port, its exports in the stand-in's sandbox, the project
// read back after.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "archicad_run_fixture.hpp"
#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// The names of the View Map's views, its folders left out: the office's own
// and every run's.
std::multiset<std::string> view_names(const Json& project) {
  // A multiset, so that a view left behind under the same name as a new one shows up as a second
  // entry instead of vanishing into the first.
  std::multiset<std::string> out;
  // Held in a std::function because the lambda has to call itself by name.
  std::function<void(const Json&)> walk = [&](const Json& n) {
    for (const auto& c : n.value("children", Json::array())) {
      // A folder's own name is passed over, but the walk still goes down into it, so views at any
      // depth are found.
      if (c.value("type", "") != "FolderItem") out.insert(c.value("name", ""));
      walk(c);
    }
  };
  walk(project["navigator"]["PublicViewMap"]);
  return out;
}

// Living-room hours by GlobalId, as the per-apartment CSV has them.
std::map<std::string, std::string> csv_hours(const fs::path& path) {
  // Comment rows are skipped wherever they stand, and the first row that is not one is taken as
  // the header. Hours stay text, so they can be compared with the written property letter for
  // letter, without rounding.
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  std::string row;
  bool header = true;
  while (std::getline(in, row)) {
    if (row.starts_with("#")) continue;
    if (header) {
      header = false;
      continue;
    }
    // Cells are cut at each comma with no regard for quotes, so the first four columns must hold
    // no comma of their own.
    std::vector<std::string> cells;
    std::stringstream split(row);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    // A row with fewer than four cells has no hours and is dropped; the callers' check on the
    // number of entries then shows it.
    if (cells.size() > 3) out[cells[0]] = cells[3];
  }
  return out;
}

// The apartment lines of a report: those that end in PASS or fail.
std::string apartment_lines(const std::string& text) {
  // Only the apartment rows are kept, in their order, because the text around them differs between
  // two commands that report the same results.
  std::string out;
  std::stringstream in(text);
  for (std::string row; std::getline(in, row);)
    if (row.ends_with("| PASS") || row.ends_with("| fail")) out += row + "\n";
  return out;
}

// One full run with all outputs on, followed by checks of the project from several sides: zone
// properties, layers, fills, drawings, statistics texts and the files left on disk.
TEST_F(ArchicadRun, WritesDrawsLaysOutAndSumsUpTheDefaultProject) {
  start();
  init_properties();
  const fs::path csv = folder_ / "out.csv";
  const Finished done = run({"--write", "--draw", "--sheet", "--csv", csv.string()});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // The scratch path is cut after "orvant-" and picked up again at the file name, so the part
  // between the two is not tied down.
  const std::string scratch = "  exporting IFC to " + sim_->sandbox().string() + "/orvant-";
  expect_in_order(done.out,
                  {"orvant 0.0.1  --  PROTOTYPE -- NOT VALIDATED FOR SUBMISSION\n", "Archicad JSON API reachable",
                   scratch, "/archicad-export.ifc ...\n",
                   "  georeferencing cross-check passed: the live project and its export place the site alike\n",
                   "  A101 ", "  wrote " + csv.string() + "\n", "wrote 99 property values across 12 zones",
                   "  views go in '14 | Solar Analysis fix 01'\n", "    0 hrs    rgb(8, 48, 107) -> pen 91   exact\n",
                   "drew 12 apartment fills and a 7 item legend on layer index ", "  drawn on storey index 0, 1, 2",
                   "  band to pen: 0 hrs=91, 0-1 hrs=92, 1-2 hrs=93, 2-3 hrs=94, 3-4 hrs=95, 4-5 hrs=96, 5+ hrs=97\n",
                   "  Check the colours against the project's pen table.",
                   "placed 3 drawings at 1:200 on layout '14 | Solar Analysis', on master 'A1 1:200'",
                   "  straightened 3, tiled 3\n",
                   "  statistics sheet '14 | Orvant Summary': 15 lines on master 'A1 1:200'\n",
                   "  filed 1 sheet(s) under 'ADG DIAGRAMS'\n", "This tool is for design-stage iteration only."});
  // Warnings go to stderr, so a run in which everything landed has to leave it empty.
  EXPECT_EQ(done.err, "");

  // One snapshot of the project serves all checks below, so they describe the same moment.
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  // The Zones carry what the CSV says, read back as any Tapir client reads them.
  std::string living_guid;
  for (const auto& p : now["properties"])
    if (p["name"] == "Living Room Sunlight (h)") living_guid = p["guid"];
  // Keyed by GlobalId, which is how the zones are matched below; twelve entries also mean that no
  // two rows shared an ID.
  const auto hours = csv_hours(csv);
  ASSERT_EQ(hours.size(), 12u);
  Json zones = Json::array();
  std::vector<std::string> expected;
  for (const auto& e : now["elements"]) {
    // Zones without a row in the CSV are left out. The element and its expected hours are pushed
    // in the same pass, so index i means the same zone in both lists, and the answer is compared
    // by that index.
    if (e["type"] != "Zone" || !hours.count(e.value("globalId", ""))) continue;
    zones.push_back({{"elementId", {{"guid", e["guid"]}}}});
    expected.push_back(hours.at(e["globalId"]));
  }
  ASSERT_EQ(zones.size(), 12u);
  // The post gives status and body; the values lie inside the add-on's own response, which is
  // wrapped in the result of the outer API command.
  const Json read = Json::parse(
      sim_->post(add_on_request("QuembraTapir", "GetPropertyValuesOfElements",
                                {{"elements", zones}, {"properties", {{{"propertyId", {{"guid", living_guid}}}}}}})
                     .dump())
          .second)["result"]["addOnCommandResponse"]["propertyValuesForElements"];
  ASSERT_EQ(read.size(), 12u) << read.dump();
  for (std::size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(read[i]["propertyValues"][0]["propertyValue"]["value"], expected[i]) << read[i].dump();
  // Twelve apartment fills in their bands' pens on the results layer, and only that layer is new.
  std::map<std::string, bool> layers = hidden_by_name(now);
  // Compared with the fixture on disk as a whole map. This also proves that a layer whose
  // visibility was changed for the export is back as it was, not only that the results layer was
  // added.
  std::map<std::string, bool> before = hidden_by_name(Json::parse(std::ifstream(archicad_sim::default_fixture_path())));
  before[RESULTS_LAYER] = false;
  EXPECT_EQ(layers, before);
  // Elements refer to their layer by index, not by name. If the results layer is missing the index
  // stays at -1, and the count of 12 below is what fails.
  long long results_index = -1;
  for (const auto& l : now["layers"])
    if (l["name"] == RESULTS_LAYER) results_index = l["index"];
  int fills = 0;
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Hatch" || e["layer"] != results_index) continue;
    const std::string id = e.value("elementId", "");
    // Hatches without an element ID are not counted, so that the 12 stands for apartments and is
    // not raised by other fills on the layer.
    if (id.empty()) continue;
    ++fills;
    // Seven bands take seven pens in a row, 91 for 0 hrs up to 97 for 5+ hrs, as the printed band
    // table says.
    const int pen = e["request"]["fillPenIndex"];
    EXPECT_TRUE(pen >= 91 && pen <= 97) << id;
  }
  EXPECT_EQ(fills, 12);
  // Three upright Drawings of one size on the page.
  const Json* sheet = layout_named(now["navigator"]["LayoutBook"], "14 | Solar Analysis");
  ASSERT_NE(sheet, nullptr);
  // A layout's contents are found through its database: the navigator item names the database, and
  // the elements are then filtered by it and by type.
  const auto drawings = in_database(now, (*sheet)["database"], "Drawing");
  ASSERT_EQ(drawings.size(), 3u);
  for (const auto& d : drawings) {
    const Json& f = d["frame"];
    // The remainder is the distance to the nearest quarter turn, so 0, 90 and 270 all give 0,
    // while 80 gives -10 and fails.
    EXPECT_NEAR(std::remainder(f["angle"].get<double>(), 90.0), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(f["w"].get<double>() * f["ratio"].get<double>(),
                     drawings[0]["frame"]["w"].get<double>() * drawings[0]["frame"]["ratio"].get<double>());
    // The centre less and plus half the width gives the left and right edges, which have to lie
    // within the 0.841 m long side of an A1.
    EXPECT_GT(f["cx"].get<double>() - f["w"].get<double>() / 2, 0.0);
    EXPECT_LT(f["cx"].get<double>() + f["w"].get<double>() / 2, 0.841);
  }
  // The statistics at their places and heights, the verdict on the Result line.
  const Json* summary = layout_named(now["navigator"]["LayoutBook"], SUMMARY);
  ASSERT_NE(summary, nullptr);
  const auto texts = in_database(now, (*summary)["database"], "Text");
  // The title and the 15 lines that the run reported. Gaps between the groups take up room but
  // make no text.
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0]["request"]["text"], "Solar access -- summary");
  // The title just under the A1's 10 mm top margin (on its baseline, its capitals 0.8 of its
  // 3.9 mm above it), the first line two steps under it.
  const double title_y = texts[0]["request"]["coordinate"]["y"].get<double>();
  // In numbers: the capitals reach 0.8 * 0.0039 = 0.00312 above the baseline and must stay under
  // 0.584, so the baseline lies between 0.5801 and 0.58088.
  EXPECT_LT(title_y + 0.8 * 0.0039, 0.594 - 0.010 + 1e-9);
  EXPECT_GT(title_y, 0.594 - 0.010 - 0.0039 - 1e-9);
  EXPECT_NEAR(texts[0]["request"]["paperHeightMm"].get<double>(), 3.9, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["coordinate"]["x"].get<double>(), 0.03, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["coordinate"]["y"].get<double>(), title_y - 2 * 0.011, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["paperHeightMm"].get<double>(), 2.6, 1e-9);
  std::string result_line;
  for (const auto& t : texts)
    if (t["request"]["text"].get<std::string>().starts_with("Result ")) result_line = t["request"]["text"];
  EXPECT_EQ(result_line, "Result                            DOES NOT COMPLY");
  EXPECT_EQ(scratch_left(), std::vector<fs::path>{});
  // Each blank and the bar of a layout's name become an underscore in the render's file name, so "
  // | " turns into three of them.
  for (const char* render : {"renders/14___Solar_Analysis.svg", "renders/14___Orvant_Summary.svg"})
    EXPECT_TRUE(fs::exists(sim_->sandbox() / render)) << render;
}

TEST_F(ArchicadRun, ReportsTheApartmentsAsRunDoesOnTheExport) {
  start();
  // Kept inside the sandbox, where the sim can write its export, and under a name of its own so
  // that it outlives the run and can be read by the second command.
  const fs::path kept = sim_->sandbox() / "kept.ifc";
  const Finished done = run({"--no-stats", "--export", "ifc", "--ifc-out", kept.string()});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  ASSERT_TRUE(fs::exists(kept));
  const Finished file = run_orvant({"run", kept.string(), "-z", "Australia/Sydney"});
  ASSERT_EQ(file.code, 0) << file.out << file.err;
  EXPECT_EQ(apartment_lines(done.out), apartment_lines(file.out));
  // Two empty texts would be equal as well, so the comparison above counts only when there are
  // lines to compare.
  EXPECT_EQ(apartment_lines(done.out).size() > 0, true);
}

TEST_F(ArchicadRun, ARerunReplacesItsSheetsOrRewritesTheSummaryInPlace) {
  start();
  init_properties();
  // The first run leaves views, layouts and layers for the second to find; without it there would
  // be nothing to replace.
  ASSERT_EQ(run({"--write", "--draw", "--sheet"}).code, 0);
  const Finished again = run({"--draw", "--sheet"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  // The two layouts and the storeys' three views: a clone is named as the run's own.
  expect_in_order(again.out, {"  views go in '14 | Solar Analysis fix 02'\n",
                              "  removed 5 views and layouts from the previous run\n", "  straightened 3, tiled 3\n"});
  // Three views from two runs: the first run's set is gone, and the office's own plan is still
  // there.
  EXPECT_EQ(view_names(project()),
            (std::multiset<std::string>{"Level 1 plan", "14 | Solar Analysis Level 1", "14 | Solar Analysis Level 2",
                                        "14 | Solar Analysis Level 3"}));

  // Both counts are taken after the earlier runs, so that the bare run is judged by what it adds
  // to them. It neither writes nor draws, so it has no need to match zones, and it finds its
  // summary layout already made.
  const int matched = sent("GetElementsByIFCIds"), made = sent("CreateLayout");
  const Json before = project();
  const Finished bare = run({});
  ASSERT_EQ(bare.code, 0) << bare.out << bare.err;
  EXPECT_TRUE(holds(bare.out, "  statistics sheet '14 | Orvant Summary': 15 lines on master 'A1 1:200'\n")) << bare.out;
  EXPECT_EQ(sent("GetElementsByIFCIds"), matched);
  EXPECT_EQ(sent("CreateLayout"), made);
  const Json now = project();
  const Json* summary = layout_named(now["navigator"]["LayoutBook"], SUMMARY);
  ASSERT_NE(summary, nullptr);
  // Still 16 and not 32: the old texts were taken away before the new ones were placed.
  EXPECT_EQ(in_database(now, (*summary)["database"], "Text").size(), 16u);
  // The same database GUID is looked up in both snapshots, which works because the layout was
  // kept. A new GUID on the title shows that the texts were made again and not merely left
  // standing.
  EXPECT_EQ(in_database(now, (*summary)["database"], "Text")[0]["guid"] !=
                in_database(before, (*summary)["database"], "Text")[0]["guid"],
            true);
}

// An office view and layout under the run's prefix, outside the run's folders.
void office_under_the_prefix(Json& f) {
  // The layout item in the navigator and the entry in the database list are tied by this one GUID,
  // so both have to use it.
  const std::string database = database_guid(140);
  // Placed in the first child of the view map, next to what the office has there, and not in a
  // folder that a run made.
  f["navigator"]["PublicViewMap"]["children"][0]["children"].push_back({{"guid", item_guid(140)},
                                                                        {"name", "14 | Landscape plan"},
                                                                        {"type", "StoryItem"},
                                                                        {"prefix", "0"},
                                                                        {"database", database_guid(1)},
                                                                        {"children", Json::array()}});
  f["navigator"]["LayoutBook"]["children"].push_back({{"guid", item_guid(141)},
                                                      {"name", "14 | Landscape plan"},
                                                      {"type", "LayoutItem"},
                                                      {"prefix", "L-1"},
                                                      {"database", database},
                                                      {"children", Json::array()}});
  // On the office's A-101 page.
  Json page = Json::object();
  for (const auto& db : f["databases"])
    if (db.value("guid", "") == database_guid(31)) page = db.value("layoutSettings", Json::object());
  // The page settings were copied out beforehand, since adding to the array may move the entries
  // that were searched.
  f["databases"].push_back({{"guid", database},
                            {"windowType", "Layout"},
                            {"name", "14 | Landscape plan"},
                            {"saved", true},
                            {"layoutSettings", page}});
}

// Only items of type LayoutItem are listed; everything else in the book is walked through but not
// named. As with the views, the multiset keeps doubles visible.
std::multiset<std::string> run_book_layouts(const Json& project) {
  std::multiset<std::string> out;
  std::function<void(const Json&)> walk = [&](const Json& n) {
    for (const auto& c : n.value("children", Json::array())) {
      if (c.value("type", "") == "LayoutItem") out.insert(c.value("name", ""));
      walk(c);
    }
  };
  walk(project["navigator"]["LayoutBook"]);
  return out;
}

// A rerun takes its own sheets only: massing's communal sheets and the office's
// view and layout under the same prefix stay, whichever command runs again.
TEST_F(ArchicadRun, ARerunKeepsAnotherStudysSheetsAndTheOfficesUnderThePrefix) {
  start(office_under_the_prefix);
  init_properties();
  // The full command line is spelled out, port included, because this is another command than the
  // one run() stands for.
  const std::vector<std::string> massing = {
      "massing",      "-z",      "Australia/Sydney", "--port", std::to_string(sim_->port()),
      "--zone-layer", "A-Zones", "--zone-sheet"};
  const Finished communal = run_orvant(massing, env());
  ASSERT_EQ(communal.code, 0) << communal.out << communal.err;
  const Json before = project();
  // Taken after massing and before the first archicad-run, so the names hold the office's items
  // and massing's but none of the sheets that are about to be replaced.
  const std::multiset<std::string> views_before = view_names(before), layouts_before = run_book_layouts(before);
  // Without a communal sheet in place the checks below would pass while proving nothing about it.
  ASSERT_EQ(layouts_before.count("14 | Orvant Communal"), 1u) << communal.out;

  // Run twice: the first run only adds its sheets, and the second is the one that has something to
  // remove.
  ASSERT_EQ(run({"--draw", "--sheet"}).code, 0);
  const Finished again = run({"--draw", "--sheet"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  // Five is the run's own three views and two layouts. A higher number would mean that it had also
  // taken sheets which merely share the prefix.
  EXPECT_TRUE(holds(again.out, "  removed 5 views and layouts from the previous run\n")) << again.out;
  const Json now = project();
  const std::multiset<std::string> views = view_names(now), layouts = run_book_layouts(now);
  // Views may gain a namesake, so their count may only not fall. Layouts must be there exactly
  // once, neither lost nor doubled.
  for (const std::string& name : views_before) EXPECT_GE(views.count(name), views_before.count(name)) << name;
  for (const std::string& name : layouts_before) EXPECT_EQ(layouts.count(name), 1u) << name;
  EXPECT_EQ(layouts.count("14 | Solar Analysis"), 1u);

  // And massing again keeps archicad-run's.
  const Finished communal_again = run_orvant(massing, env());
  ASSERT_EQ(communal_again.code, 0) << communal_again.out << communal_again.err;
  const Json last = project();
  // The names are those read after the second archicad-run, so they cover its two sheets, the
  // communal sheet and the office's layouts together.
  for (const std::string& name : layouts) EXPECT_EQ(run_book_layouts(last).count(name), 1u) << name;
  EXPECT_EQ(view_names(last).count("14 | Landscape plan"), 1u);
}

TEST_F(ArchicadRun, TheBandSheetShowsItsOwnStudyAndLegendNotTheGroundDrawnAfter) {
  start();
  // With these words one run draws two studies: the bands first and the open ground at noon after
  // them, each on a layer of its own.
  const Finished done = run({"--draw", "--sheet", "--plan-instant", "12:00", "--plan-ground", "0", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  const std::string results = "14 | Solar Analysis.Results", ground = results + " Ground";
  std::map<std::string, std::string> layer_guid;
  // A layer combination lists its layers by GUID, while the test knows them by name; this map
  // joins the two.
  for (const auto& l : now["layers"]) layer_guid[l["name"]] = l["guid"];
  // Checked before the lookups below, because asking the map for a missing name would quietly add
  // it with an empty GUID.
  ASSERT_TRUE(layer_guid.contains(ground)) << done.out;
  // The project's own plan still shows both studies.
  for (const auto& l : now["layers"]) {
    if (l["name"] != results && l["name"] != ground) continue;
    EXPECT_FALSE(l.value("isHidden", false)) << l["name"];
  }
  const Json* sheet = layout_named(now["navigator"]["LayoutBook"], "14 | Solar Analysis");
  ASSERT_NE(sheet, nullptr);
  const std::vector<Json> drawings = in_database(now, (*sheet)["database"], "Drawing");
  ASSERT_EQ(drawings.size(), 3u);
  for (const Json& drawing : drawings) {
    // A drawing names its view, the view's settings name a layer combination, and the combination
    // says which layers are hidden. That chain decides what the sheet shows, whatever the
    // project's current layer state is.
    const Json& settings = now["viewSettings"][drawing["frame"]["view"].get<std::string>()];
    const std::string name = settings.value("layerCombination", "");
    const Json* combination = nullptr;
    // The loop variable has to be a reference: the pointer kept from it must point into the
    // snapshot, not at a copy that ends with the loop.
    for (const auto& c : now["layerCombinations"])
      if (c["name"] == name) combination = &c;
    ASSERT_NE(combination, nullptr) << "a view with no combination shows every layer: " << settings.dump();
    const Json& layers = (*combination)["layers"];
    // The default is the wrong answer in both lines, true for the results and false for the
    // ground, so a layer that is missing its flag fails the test instead of slipping through.
    EXPECT_FALSE(layers[layer_guid[results]].value("isHidden", true)) << name;
    EXPECT_TRUE(layers[layer_guid[ground]].value("isHidden", false)) << name;
  }
  // As drawn: the band diagram's legend on the sheet, the ground's nowhere on it.
  const auto [status, svg] = sim_->get("/__sim/render?database=" + (*sheet)["database"].get<std::string>());
  ASSERT_EQ(status, 200) << svg;
  // The angle brackets around the words pin the whole content of a text element, so a longer text
  // that merely contains them does not count.
  EXPECT_TRUE(holds(svg, ">Solar access nsw_adg@1.0<")) << svg;
  EXPECT_TRUE(holds(svg, ">5+ hrs<")) << svg;
  EXPECT_FALSE(holds(svg, "open ground")) << svg;
}

// The office last set the Fill tool to an empty fill: the band sheet, its legend
// and the floor study's table still show every band in its colour.
TEST_F(ArchicadRun, TheSheetsKeepTheirBandColoursWhenTheFillToolStandsOnAnEmptyFill) {
  // The change is made to the project before the run sees it, as a setting the office left behind.
  start([](Json& f) { f["fillToolDefault"] = 1; });  // "Empty Fill"
  const Finished done = run({"--draw", "--sheet", "--plan-bands", "--on-plan", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // The solid fill is still among the attributes here; only the tool's default is different, so
  // the note about a missing one must not appear.
  EXPECT_FALSE(holds(done.out, "no fill attribute named 'Solid Fill'")) << done.out;
  const Json now = project();
  EXPECT_TRUE(drawn_well(now, {.legend_pens = true}));
  // Each sheet's legend holds every band, so each colour shows.
  for (const char* name : {"14 | Solar Analysis", "14 | Orvant Bands"}) {
    const Json* sheet = layout_named(now["navigator"]["LayoutBook"], name);
    ASSERT_NE(sheet, nullptr) << name;
    const auto [status, svg] = sim_->get("/__sim/render?database=" + (*sheet)["database"].get<std::string>());
    ASSERT_EQ(status, 200) << svg;
    // Colours are gathered from the rendered sheet, not from the requests, so a fill that was sent
    // with the right pen but drawn empty would be noticed.
    const std::set<std::string> shown = hatch_colours(svg);
    for (const std::string& band : BAND_COLOURS) EXPECT_TRUE(shown.contains(band)) << name << " " << band;
  }
}

// Without a solid fill the fills take the Fill tool's pattern: said once in a
// run that draws the bands, the floor study and its tables.
TEST_F(ArchicadRun, AProjectWithoutASolidFillIsToldSoOnce) {
  start([](Json& f) {
    // The list is rebuilt without its middle entry, which leaves no solid fill to be found by
    // name.
    f["fills"] = Json::array({f["fills"][0], f["fills"][2]});  // "Empty Fill" and "50 %"
  });
  const Finished done = run({"--draw", "--sheet", "--plan-bands", "--on-plan", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const std::string note = "  no fill attribute named 'Solid Fill'; fills take the Fill tool's current pattern.\n";
  const auto first = done.out.find(note);
  ASSERT_NE(first, std::string::npos) << done.out;
  // Searching on from one past the first hit must find nothing, which together with the check
  // above means exactly once.
  EXPECT_EQ(done.out.find(note, first + 1), std::string::npos) << done.out;
}

// The winter run comes first and uses the names without a date; the summer run adds "21 Dec" to
// its views, layouts, layer and CSV, so the two days never share a name.
TEST_F(ArchicadRun, ASummerRunNamesItsOwnWorkAndLeavesTheWinterSheets) {
  start();
  ASSERT_EQ(run({"--draw", "--sheet"}).code, 0);
  const fs::path csv = folder_ / "results.csv";
  const Finished summer = run({"--date", "summer", "--draw", "--sheet", "--csv", csv.string()});
  ASSERT_EQ(summer.code, 0) << summer.out << summer.err;
  EXPECT_TRUE(holds(summer.out, "  statistics sheet '14 | Orvant Summary 21 Dec': 15 lines")) << summer.out;
  // Nothing bears the summer names yet, so a line about removal would mean that the winter sheets
  // had been taken.
  EXPECT_FALSE(holds(summer.out, "  removed ")) << summer.out;
  EXPECT_FALSE(holds(summer.err, "could not be removed")) << summer.err;
  EXPECT_TRUE(holds(summer.out, "  views go in '14 | Solar Analysis 21 Dec fix 01'\n")) << summer.out;
  // The date goes before the extension: results.csv is written as "results 21 Dec.csv".
  EXPECT_TRUE(fs::exists(folder_ / "results 21 Dec.csv"));
  const Json now = project();
  for (const char* name :
       {"14 | Solar Analysis", "14 | Orvant Summary", "14 | Solar Analysis 21 Dec", "14 | Orvant Summary 21 Dec"})
    EXPECT_NE(layout_named(now["navigator"]["LayoutBook"], name), nullptr) << name;
  EXPECT_EQ(hidden_by_name(now).count("14 | Solar Analysis 21 Dec.Results"), 1u);
  // Each day's views stand beside the other's, and a rerun of one day replaces its own.
  const Finished winter = run({"--draw", "--sheet"});
  ASSERT_EQ(winter.code, 0) << winter.out << winter.err;
  // Five again and not ten: three views and two layouts of the winter day, with the summer set
  // left alone.
  EXPECT_TRUE(holds(winter.out, "  removed 5 views and layouts from the previous run\n")) << winter.out;
  EXPECT_EQ(winter.err, "");
  std::multiset<std::string> both{"Level 1 plan"};  // the office's own
  for (const char* level : {"Level 1", "Level 2", "Level 3"}) {
    both.insert(std::string("14 | Solar Analysis ") + level);
    both.insert(std::string("14 | Solar Analysis ") + level + " 21 Dec");
  }
  // Seven views in all: the office's one and three storeys for each of the two days. The multiset
  // would show any that were left double.
  EXPECT_EQ(view_names(project()), both);
}

TEST_F(ArchicadRun, ARunThatLandsInPartEndsWithCodeThree) {
  // Each case loses one part of the work and still carries on with the rest. Code 3 tells this
  // apart from a refusal, which ends with 2 before the project is changed. Writing without
  // properties shows the difference: with --draw there is still something to do, while --write
  // alone is refused.
  const struct {
    const char* name;
    std::vector<std::string> words;
    bool properties;
    std::function<void(Json&)> change;
    std::string says;
  } cases[] = {
      {"zones on a locked layer",
       {"--write"},
       true,
       [](Json& f) {
         for (auto& l : f["layers"])
           if (l["name"] == "A-Zones") l["isLocked"] = true;
       },
       "  The project now holds a partial set of results. Schedules built on them will be missing rows.\n"},
      {"no properties",
       {"--write", "--draw"},
       false,
       nullptr,
       "  Continuing to the drawing, which needs no properties.\n"},
      {"a zone without outline",
       {"--draw"},
       false,
       [](Json& f) {
         // One of the twelve zones loses its outline, so eleven fills are drawn and the run goes
         // on without the twelfth.
         for (auto& e : f["elements"])
           if (e.value("elementId", "") == "A101") e["details"]["polygonOutline"] = Json::array();
       },
       "drew 11 apartment fills"},
      {"no masters",
       {},
       false,
       [](Json& f) {
         // Taken by reference, so that emptying the Masters folder changes the project and not a
         // copy of it.
         Json& book = f["navigator"]["LayoutBook"]["children"];
         for (auto& n : book)
           if (n["name"] == "Masters") n["children"] = Json::array();
       },
       "  statistics sheet: The project has no master layouts, and CreateLayout cannot make a Layout without one."},
  };
  for (const auto& c : cases) {
    start(c.change);
    sim_->expect_findings();  // a Zone without an outline is off Tapir's schema on purpose
    if (c.properties) init_properties();
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 3) << c.name << "\n" << done.out << done.err;
    // Both streams are joined because some of these messages are part of the report and others are
    // warnings.
    EXPECT_TRUE(holds(done.out + done.err, c.says)) << c.name << "\n" << done.out << done.err;
    // The closing note is the last thing printed, so ending with it shows that the run reached its
    // end despite the part that failed.
    EXPECT_TRUE(done.out.ends_with("See docs/validation.md.\n")) << c.name << "\n" << done.out;
  }
}

TEST_F(ArchicadRun, ARefusedSaveOfAReusedSummaryIsSaidAndNotPartial) {
  start();
  // The first run makes the summary while saving still works. The fault is set only afterwards, so
  // it meets a layout that is being reused.
  ASSERT_EQ(run({}).code, 0);
  faults(R"({"saveRefused": true})");
  const Finished done = run({});
  // The texts are on the sheet and only the save was turned down, so this is a warning on stderr
  // and the code stays 0.
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(holds(done.err, "  the statistics sheet is written, but Archicad would not save: ")) << done.err;
}

TEST_F(ArchicadRun, RefusalsEndWithCodeTwo) {
  // The cases cover settings that are wrong in themselves as well as project states that the run
  // will not work on. File names are compared as they will be written: --plan-bands turns o.csv
  // into o-areas.csv, which is then the file given for --json.
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::function<void(Json&)> change;
    std::string says;
  } cases[] = {
      {"write without properties", {"--write"}, nullptr, "Solar Analysis"},
      {"a location 0.02 deg off",
       {"--draw"},
       [](Json& f) {
         // The export's location starts as a copy of the live one, so the latitude is the only
         // value in which the two differ.
         f["exportedLocation"] = f["location"];
         f["exportedLocation"]["latitude"] = f["location"]["latitude"].get<double>() + 0.02;
       },
       "latitude"},
      {"a hidden zone layer as shown",
       {"--apartment-zone-layer", "A-Zones", "--layers-as-shown"},
       [](Json& f) {
         // The run may not show the layer itself, because --layers-as-shown tells it to take the
         // layers as they stand.
         for (auto& l : f["layers"])
           if (l["name"] == "A-Zones") l["isHidden"] = true;
       },
       "  1 of the zone layers this run needs are hidden in Archicad right now: 'A-Zones'\n"},
      {"a sheet mode", {"--sheets", "halfs"}, nullptr, "Sheets are one, two or each. 'halfs' is none of those."},
      {"an empty prefix", {"--layer-prefix", " "}, nullptr, "--layer-prefix"},
      {"the export kept over the CSV",
       {"--ifc-out", "same.ifc", "--csv", "same.ifc"},
       nullptr,
       "'same.ifc' is also the file of --ifc-out; one would overwrite the other."},
      {"a pen that names no band", {"--draw", "--pen", "6 hrs=3"}, nullptr, "--pen '6 hrs=3' does not name a band."},
      {"the areas table over the JSON",
       {"--plan-bands", "--csv", "o.csv", "--json", "o-areas.csv"},
       nullptr,
       "Invalid value for '--csv': 'o.csv' (written as 'o-areas.csv') is also the file of --json "
       "'o-areas.csv'; one would overwrite the other."},
  };
  for (const auto& c : cases) {
    start(c.change);
    const Json before = project();
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 2) << c.name << "\n" << done.out << done.err;
    EXPECT_TRUE(holds(done.err, c.says)) << c.name << "\n" << done.err;
    // A refusal may come after layers were already switched for the export, so their state is
    // compared with the snapshot taken before the run.
    EXPECT_EQ(hidden_by_name(project()), hidden_by_name(before)) << c.name;
    EXPECT_EQ(scratch_left(), std::vector<fs::path>{}) << c.name;
  }
  // The translator advice comes with the hidden layers, and the mismatch can be overridden.
  start([](Json& f) {
    f["exportedLocation"] = f["location"];
    f["exportedLocation"]["latitude"] = f["location"]["latitude"].get<double>() + 0.02;
  });
  // The same 0.02 degrees that were refused above; the flag turns the refusal into a printed
  // warning, and the drawing is made in full.
  const Finished anyway = run({"--draw", "--allow-georeference-mismatch"});
  EXPECT_EQ(anyway.code, 0) << anyway.out << anyway.err;
  expect_in_order(anyway.out,
                  {"  CONTINUING ANYWAY because --allow-georeference-mismatch was given.", "drew 12 apartment fills"});
}

// The export is checked where the add-on writes it (".quembra" for the given
// extension) and the IFC fallback where it writes that: neither may land on the
// ruleset or another output. Nothing is written, the project is as it was.
TEST_F(ArchicadRun, TheExportIsCheckedAtThePathItIsWrittenTo) {
  // Started once for all cases, unlike in the test above: no case may change anything, so the next
  // one finds the same project.
  start();
  const fs::path ruleset = folder_ / "rq.quembra";
  const std::string rules = "name: rq\n";
  // The unnamed stream is closed at the end of the statement, so the ruleset is complete on disk
  // before a run reads it.
  std::ofstream(ruleset) << rules;
  const auto file_text = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Neither name has an extension. The native export adds one, and only then does "rq" become the
  // ruleset's own path; comparing the names as typed would miss it.
  const std::string rq = (folder_ / "rq").string(), x = (folder_ / "x").string();
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string says;
  } cases[] = {
      {"the native export over the ruleset",
       {"--ruleset", ruleset.string(), "--ifc-out", rq},
       "Invalid value for '--ifc-out': '" + rq + "' (written as '" + rq + ".quembra') is the ruleset file '" +
           ruleset.string() + "' of this run; writing there would destroy it."},
      {"the native export and the CSV at one file",
       {"--ifc-out", x, "--csv", x + ".quembra"},
       "Invalid value for '--csv': '" + x + ".quembra' is also the file of --ifc-out '" + x + "' (written as '" + x +
           ".quembra'); one would overwrite the other."},
      {"the IFC fallback over the ruleset",
       {"--ruleset", ruleset.string(), "--ifc-out", ruleset.string(), "--export", "auto"},
       "Invalid value for '--ifc-out': '" + ruleset.string() + "' is the ruleset file"},
  };
  for (const auto& c : cases) {
    const Json before = project();
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 2) << c.name << "\n" << done.out << done.err;
    EXPECT_TRUE(holds(done.err, c.says)) << c.name << "\n" << done.err;
    // The message alone is not enough: the ruleset must still hold its text, and the other target
    // must not have been created.
    EXPECT_EQ(file_text(ruleset), rules) << c.name;
    EXPECT_FALSE(fs::exists(x + ".quembra")) << c.name;
    EXPECT_EQ(project(), before) << c.name;
  }
  // Summed over all the cases, since they share one sim: the clash is found before any export is
  // asked for.
  EXPECT_EQ(sent("ExportModel") + sent("IFCFileOperation"), 0);
  // A name both routes write to is one file, not two outputs at one place.
  const fs::path kept = sim_->sandbox() / "kept.quembra";
  // Here the name already ends in the native extension, so nothing is added to it and it is
  // checked as one output.
  const Finished once = run({"--ifc-out", kept.string(), "--no-stats"});
  EXPECT_EQ(once.code, 0) << once.out << once.err;
  EXPECT_TRUE(fs::exists(kept));
}

// The office's own sheet is never the band diagram's: its Drawings stay turned and where they were.
TEST_F(ArchicadRun, AnOfficeLayoutIsRefusedAsTheBandSheetBeforeConnecting) {
  start();
  const std::string office = database_guid(31);  // "A-101 Plans"
  // A Drawing is put on the office's layout by hand, because the test needs something there that a
  // wrong run would straighten or move.
  const Json place = {{"command", "API.ExecuteAddOnCommand"},
                      {"parameters",
                       {{"addOnCommandId", {{"commandNamespace", "QuembraTapir"}, {"commandName", "CreateDrawings"}}},
                        {"addOnCommandParameters",
                         {{"drawingsData", Json::array({{{"navigatorItemId", {{"guid", item_guid(42)}}},
                                                         {"layoutDatabaseId", {{"guid", office}}},
                                                         {"name", "Office plan"},
                                                         {"position", {{"x", 300.0}, {"y", 200.0}}}}})}}}}}};
  ASSERT_EQ(sim_->post(place.dump()).first, 200);
  // Reads the project anew on each call, so the same lambda gives the state before and after a
  // run.
  const auto frames = [&] {
    std::vector<std::vector<double>> out;
    for (const auto& d : in_database(project(), office, "Drawing"))
      out.push_back(
          {d["frame"]["angle"].get<double>(), d["frame"]["cx"].get<double>(), d["frame"]["cy"].get<double>()});
    return out;
  };
  const auto before = frames();
  // The angle of 10 degrees matters: a Drawing that was already straight could not show whether it
  // had been straightened.
  ASSERT_EQ(before, (std::vector<std::vector<double>>{{10.0, 300.0, 200.0}}));
  // The log length before the run. That it is unchanged afterwards shows that the name was refused
  // without a single request to Archicad.
  const int asked = static_cast<int>(entries().size());

  const Finished done = run({"--draw", "--sheet", "--sheet-name", "A-101 Plans"});
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_TRUE(holds(done.err,
                    "--sheet-name 'A-101 Plans' is not one of this tool's layouts. The band diagram's sheet "
                    "straightens and re-tiles every Drawing on its layout, so it only lays out on a layout whose name "
                    "begins with '14 |'. Leave --sheet-name out to lay out on '14 | Solar Analysis', or name one that "
                    "begins with '14 |'."))
      << done.err;
  EXPECT_EQ(frames(), before);
  EXPECT_EQ(static_cast<int>(entries().size()), asked);
  // A name of the tool's own, blanks and case aside, is the sheet.
  const Finished own = run({"--draw", "--sheet", "--no-stats", "--sheet-name", "14 |  band SHEET"});
  EXPECT_EQ(own.code, 0) << own.out << own.err;
  EXPECT_TRUE(holds(own.out, "on layout '14 |  band SHEET'")) << own.out;
  // This run did straighten and tile, but on its own layout, so the office's Drawing still has its
  // angle and place.
  EXPECT_EQ(frames(), before);
}

// Answers that lie or cannot be read: the run is refused, the layers are as
// they were and no Zone is written.
TEST_F(ArchicadRun, AnAnswerThatLiesOrCannotBeReadLeavesTheProjectAsItWas) {
  // Two layers start out hidden so that the export has layer states to change, which gives it
  // something to put back when it fails.
  start([](Json& f) {
    for (auto& layer : f["layers"])
      if (layer["name"] == "Context" || layer["name"] == "A-Openings") layer["isHidden"] = true;
  });
  init_properties();
  const auto zones = [&] {
    Json out = Json::array();
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == "Zone") out.push_back(e);
    return out;
  };
  // Both snapshots are taken after the properties were set up, since that step belongs to the
  // preparation and not to what is tested.
  const Json layers_before = project()["layers"];
  const Json zones_before = zones();
  // Three ways to be misled: an answer of 200000 levels against a limit of 512, an error in one
  // row of an answer that otherwise succeeded, and a success reported for a write that did
  // nothing. The last is only found by reading the layers back.
  const struct {
    const char* name;
    std::string fault;
    std::string said;
  } cases[] = {
      {"a deep ExportModel answer", R"({"deepAnswer": {"command": "ExportModel", "levels": 200000}})",
       "Archicad returned an answer nested deeper than 512 levels; nothing of it was used."},
      {"an error row in GetLayers", R"({"itemErrors": {"command": "GetLayers", "items": [6]}})",
       "GetLayers answered an error instead of the state of ['Context']"},
      {"a layer write that does nothing", R"({"noop": ["CreateLayers"]})",
       "The export's layer state did not take: Archicad answered success, but ['A-Openings', 'Context'] read back "
       "unchanged."},
  };
  for (const auto& c : cases) {
    // Cleared first, so that each case runs with its own fault and nothing else.
    faults(R"({"clear": true})");
    faults(c.fault);
    const Finished done = run({"--write"});
    EXPECT_EQ(done.code, 2) << c.name << done.out << done.err;
    EXPECT_TRUE(holds(done.out + done.err, c.said)) << c.name << done.out << done.err;
    // Cleared again before the project is read, so that the comparison is made with no fault in
    // force. The sim is not restarted, so a change left by one case would also show in the next.
    faults(R"({"clear": true})");
    EXPECT_EQ(project()["layers"], layers_before) << c.name;
    EXPECT_EQ(zones(), zones_before) << c.name;
  }
}

TEST_F(ArchicadRun, AStopDuringTheExportPutsTheLayersBackAndLeavesNoScratch) {
  start();
  // The export is held for 60 seconds, which leaves time to ask for the stop while the run is
  // waiting in the middle of it.
  faults(R"({"delay": {"seconds": 60, "command": "ExportModel"}})");
  const fs::path stop = folder_ / "stop";
  // Started as a held child because run() would only come back after the end. The scratch folder
  // is placed in the sandbox, and the child is told which file to watch for; that file does not
  // exist yet.
  HeldChild child(line({"--hide-layer", "Context"}),
                  {{"TMPDIR", sim_->sandbox().string()}, {"ORVANT_STOP_FILE", stop.string()}});
  // Waits until the export has been asked for. A stop before that could come before the layer was
  // hidden and would not show that it is put back.
  ASSERT_TRUE(eventually([&] { return sent("ExportModel") > 0; }));
  std::ofstream(stop) << "stop";
  const Finished done = child.finish();
  // Code 1 marks a run that was stopped, apart from the 2 of a refusal and the 3 of a partial
  // result.
  EXPECT_EQ(done.code, 1) << done.out << done.err;
  EXPECT_EQ(hidden_by_name(project())["Context"], false);
  EXPECT_EQ(scratch_left(), std::vector<fs::path>{});
}

}  // namespace
}  // namespace quembra::testing

namespace quembra::testing {
namespace {

// Adds a reader for the worksheet to the fixture. It looks the database up by name in a fresh copy
// of the project on each call, so a test can call it again after a rerun.
class SeriesRun : public ArchicadRun {
 protected:
  std::vector<Json> in_worksheet(const std::string& type) const {
    const Json now = project();
    std::string db;
    for (const auto& d : now["databases"])
      if (d["name"] == "14 | Sun series") db = d["guid"];
    return in_database(now, db, type);
  }
};

TEST_F(SeriesRun, DrawsTheDayIntoTheWorksheetAndARerunLeavesOneSet) {
  start(series_worksheet);
  const Finished done = run({"--series-worksheet", "14 | Sun series"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // The 39 tiles fit three storeys at 13 instants, 09:00 to 15:00 by half hours with both ends
  // counted.
  expect_in_order(done.out,
                  {"drew 39 tiles (21 Jun 09:00 to 21 Jun 15:00) into worksheet '14 | Sun series': ",
                   " fills, 16 captions, on layer index ", "  lit floor area runs ",
                   "  the worksheet is regenerated in full on every run",
                   "  Archicad is left showing the worksheet, and on this version it cannot be switched back",
                   "  OPEN A FLOOR PLAN BEFORE THE NEXT RUN.", "  statistics sheet '14 | Orvant Summary': 15 lines"});
  const auto hatches = in_worksheet("Hatch");
  ASSERT_FALSE(hatches.empty());
  int sun = 0;
  for (const auto& h : hatches) {
    // A worksheet has no storeys, so a fill sent to it must not carry a floor index under either
    // spelling.
    EXPECT_FALSE(h["request"].contains("floorInd") || h["request"].contains("floorIndex"));
    const std::string id = h.value("elementId", "");
    if (id.empty()) continue;
    ++sun;
    // The ID names the study, the instant and the storey, which keeps each fill traceable to its
    // tile; fills without an ID are passed over.
    EXPECT_TRUE(id.starts_with("SOLAR ANALYSIS / SOLAR / 21 Jun ")) << id;
  }
  EXPECT_GT(sun, 0);
  bool first = false;
  for (const auto& h : hatches)
    first = first || h.value("elementId", "") == "SOLAR ANALYSIS / SOLAR / 21 Jun 09:00 / Level 1";
  EXPECT_TRUE(first);
  EXPECT_TRUE(fs::exists(sim_->sandbox() / "renders" / "worksheet-14___Sun_series.svg"));

  // Fills and texts together are what the first run left. The rerun has to report clearing that
  // number and end up with the same number again; if it only added, the sum would double.
  const std::size_t drawn = hatches.size() + in_worksheet("Text").size();
  const Finished again = run({"--series-worksheet", "14 | Sun series", "--no-stats"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_TRUE(holds(again.out, "  cleared " + std::to_string(drawn) + " elements the previous run left there\n"))
      << again.out;
  EXPECT_EQ(in_worksheet("Hatch").size() + in_worksheet("Text").size(), drawn);
  // The worksheet is still in front: the next IFC export is empty and refused.
  EXPECT_EQ(run({"--export", "ifc"}).code, 2);
}

// The worksheet is one part of the run. When it cannot be drawn the code is 3, and the summary has
// to be made all the same.
TEST_F(SeriesRun, AWorksheetThatCannotBeDrawnMakesTheRunPartialAndTheSummaryIsStillMade) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::function<void(Json&)> change;
    std::string says;
  } cases[] = {
      {"not in the project",
       {"--series-worksheet", "14 | Nowhere"},
       series_worksheet,
       "No worksheet is called '14 | Nowhere'. The project has:\n    14 | Sun series\n"},
      {"never opened",
       {"--series-worksheet", "14 | Sun series"},
       [](Json& f) {
         // The worksheet is added first and only then marked as never opened, so it is found by
         // name and the failure comes from its state.
         series_worksheet(f);
         for (auto& d : f["databases"])
           if (d["name"] == "14 | Sun series") d["opened"] = false;
       },
       "Worksheet"},
  };
  for (const auto& c : cases) {
    start(c.change);
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 3) << c.name << "\n" << done.out << done.err;
    EXPECT_TRUE(holds(done.err, c.says)) << c.name << "\n" << done.err;
    EXPECT_TRUE(holds(done.out, "  statistics sheet '14 | Orvant Summary': 15 lines")) << c.name;
  }
}

TEST_F(SeriesRun, EveryInstantWithAStepOfNoneAndNoWarningWhereThePlanComesBack) {
  start(series_worksheet);
  // With this fault the window really changes, so the run can bring the floor plan back, and the
  // advice to open one by hand would be wrong.
  faults(R"({"changeWindowMovesWindow": true})");
  // The name differs from the project's in case and blanks and still finds the worksheet; the
  // report uses the project's spelling.
  const Finished done = run({"--series-worksheet", "14 | sun   SERIES", "--series-every", "0", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // A step of 0 thins nothing out: 111 tiles fit three storeys at 37 instants, ten minutes apart,
  // where the default drew 39.
  EXPECT_TRUE(holds(done.out, "drew 111 tiles (21 Jun 09:00 to 21 Jun 15:00) into worksheet '14 | Sun series'"))
      << done.out;
  EXPECT_FALSE(holds(done.out, "OPEN A FLOOR PLAN")) << done.out;
}

TEST_F(SeriesRun, AnOfficeWorksheetIsRefusedBeforeAnyWork) {
  start([](Json& f) {
    // An existing worksheet is renamed, so the name given below does exist in the project and is
    // refused for its missing prefix, not because it cannot be found.
    for (auto& d : f["databases"])
      if (d["name"] == "Site notes") d["name"] = "Site Plan";
  });
  const Json before = project();
  const Finished done = run({"--series-worksheet", "Site Plan"});
  EXPECT_EQ(done.code, 2);
  EXPECT_TRUE(
      holds(done.err,
            "--series-worksheet 'Site Plan' is not one of this tool's worksheets. The series empties its worksheet "
            "before drawing, so it only draws into one whose name begins with '14 |'. Make one such as '14 | Sun "
            "series' in Archicad, open it once, and pass that name."))
      << done.err;
  // The refusal has to come before the series would empty its worksheet, so no element may be
  // missing or new.
  EXPECT_EQ(project()["elements"], before["elements"]);
  // Neither the project's details nor an export by either route was asked for, so the name is
  // judged ahead of the long part of the run.
  EXPECT_EQ(sent("GetProjectInfo") + sent("IFCFileOperation") + sent("ExportModel"), 0);
}

}  // namespace
}  // namespace quembra::testing
