// archicad-run as a user runs it: the built orvant against an archicad-sim
// process on a free port, its exports in the stand-in's sandbox, the project
// read back after.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

const std::string RESULTS_LAYER = "14 | Solar Analysis.Results";
const std::string SUMMARY = "14 | Orvant Summary";

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class ArchicadRun : public SimCommand {
 protected:
  void start(const std::function<void(Json&)>& change = nullptr) { start_sim(change); }
  // The exports go to the system's temporary folder, which is the stand-in's sandbox here.
  EnvChanges env() const { return {{"TMPDIR", sim_->sandbox().string()}}; }
  std::vector<std::string> line(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"archicad-run", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port())});
    return arguments;
  }
  Finished run(const std::vector<std::string>& arguments) const { return run_orvant(line(arguments), env()); }
  void init_properties() const {
    const Finished done = run_orvant({"init-properties", "--port", std::to_string(sim_->port())});
    ASSERT_EQ(done.code, 0) << done.out << done.err;
  }
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
  void faults(const std::string& body) const { sim_->post(body, "/__sim/faults"); }
  std::vector<fs::path> scratch_left() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(sim_->sandbox()))
      if (entry.path().filename().string().starts_with("orvant-")) out.push_back(entry.path());
    return out;
  }
  static const Json* layout_named(const Json& node, const std::string& name) {
    if (node.value("name", "") == name && node.value("type", "") == "LayoutItem") return &node;
    if (!node.contains("children")) return nullptr;
    for (const auto& c : node["children"])
      if (const Json* hit = layout_named(c, name)) return hit;
    return nullptr;
  }
  static std::vector<Json> in_database(const Json& project, const std::string& db, const std::string& type) {
    std::vector<Json> out;
    for (const auto& e : project["elements"])
      if (e["type"] == type && e.value("database", "") == db) out.push_back(e);
    return out;
  }
  static std::map<std::string, bool> hidden_by_name(const Json& project) {
    std::map<std::string, bool> out;
    for (const auto& l : project["layers"]) out[l["name"].get<std::string>()] = l["isHidden"].get<bool>();
    return out;
  }
};

// Living-room hours by GlobalId, as the per-apartment CSV has them.
std::map<std::string, std::string> csv_hours(const fs::path& path) {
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
    std::vector<std::string> cells;
    std::stringstream split(row);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    if (cells.size() > 3) out[cells[0]] = cells[3];
  }
  return out;
}

// The apartment lines of a report: those that end in PASS or fail.
std::string apartment_lines(const std::string& text) {
  std::string out;
  std::stringstream in(text);
  for (std::string row; std::getline(in, row);)
    if (row.ends_with("| PASS") || row.ends_with("| fail")) out += row + "\n";
  return out;
}

TEST_F(ArchicadRun, WritesDrawsLaysOutAndSumsUpTheDefaultProject) {
  start();
  init_properties();
  const fs::path csv = folder_ / "out.csv";
  const Finished done = run({"--write", "--draw", "--sheet", "--csv", csv.string()});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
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
  EXPECT_EQ(done.err, "");

  const Json now = project();
  // The Zones carry what the CSV says.
  std::string living_guid;
  for (const auto& p : now["properties"])
    if (p["name"] == "Living Room Sunlight (h)") living_guid = p["guid"];
  const auto hours = csv_hours(csv);
  ASSERT_EQ(hours.size(), 12u);
  int checked = 0;
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Zone" || !hours.count(e.value("globalId", ""))) continue;
    EXPECT_EQ(e["properties"][living_guid], hours.at(e["globalId"])) << e["elementId"];
    ++checked;
  }
  EXPECT_EQ(checked, 12);
  // Twelve apartment fills in their bands' pens on the results layer, and only that layer is new.
  std::map<std::string, bool> layers = hidden_by_name(now);
  std::map<std::string, bool> before = hidden_by_name(Json::parse(std::ifstream(archicad_sim::default_fixture_path())));
  before[RESULTS_LAYER] = false;
  EXPECT_EQ(layers, before);
  long long results_index = -1;
  for (const auto& l : now["layers"])
    if (l["name"] == RESULTS_LAYER) results_index = l["index"];
  int fills = 0;
  for (const auto& e : now["elements"]) {
    if (e["type"] != "Hatch" || e["layer"] != results_index) continue;
    const std::string id = e.value("elementId", "");
    if (id.empty()) continue;
    ++fills;
    const int pen = e["request"]["fillPenIndex"];
    EXPECT_TRUE(pen >= 91 && pen <= 97) << id;
  }
  EXPECT_EQ(fills, 12);
  // Three upright Drawings of one size on the page.
  const Json* sheet = layout_named(now["navigator"]["LayoutBook"], "14 | Solar Analysis");
  ASSERT_NE(sheet, nullptr);
  const auto drawings = in_database(now, (*sheet)["database"], "Drawing");
  ASSERT_EQ(drawings.size(), 3u);
  for (const auto& d : drawings) {
    const Json& f = d["frame"];
    EXPECT_NEAR(std::remainder(f["angle"].get<double>(), 90.0), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(f["w"].get<double>() * f["ratio"].get<double>(),
                     drawings[0]["frame"]["w"].get<double>() * drawings[0]["frame"]["ratio"].get<double>());
    EXPECT_GT(f["cx"].get<double>() - f["w"].get<double>() / 2, 0.0);
    EXPECT_LT(f["cx"].get<double>() + f["w"].get<double>() / 2, 0.841);
  }
  // The statistics at their places and heights, the verdict on the Result line.
  const Json* summary = layout_named(now["navigator"]["LayoutBook"], SUMMARY);
  ASSERT_NE(summary, nullptr);
  const auto texts = in_database(now, (*summary)["database"], "Text");
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0]["request"]["text"], "Solar access -- summary");
  EXPECT_NEAR(texts[0]["request"]["coordinate"]["y"].get<double>(), 0.262, 1e-9);
  EXPECT_NEAR(texts[0]["request"]["paperHeightMm"].get<double>(), 3.9, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["coordinate"]["x"].get<double>(), 0.03, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["coordinate"]["y"].get<double>(), 0.24, 1e-9);
  EXPECT_NEAR(texts[1]["request"]["paperHeightMm"].get<double>(), 2.6, 1e-9);
  std::string result_line;
  for (const auto& t : texts)
    if (t["request"]["text"].get<std::string>().starts_with("Result ")) result_line = t["request"]["text"];
  EXPECT_EQ(result_line, "Result                            DOES NOT COMPLY");
  EXPECT_EQ(scratch_left(), std::vector<fs::path>{});
  for (const char* render : {"renders/14___Solar_Analysis.svg", "renders/14___Orvant_Summary.svg"})
    EXPECT_TRUE(fs::exists(sim_->sandbox() / render)) << render;
}

TEST_F(ArchicadRun, ReportsTheApartmentsAsRunDoesOnTheExport) {
  start();
  const fs::path kept = sim_->sandbox() / "kept.ifc";
  const Finished done = run({"--no-stats", "--export", "ifc", "--ifc-out", kept.string()});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  ASSERT_TRUE(fs::exists(kept));
  const Finished file = run_orvant({"run", kept.string(), "-z", "Australia/Sydney"});
  ASSERT_EQ(file.code, 0) << file.out << file.err;
  EXPECT_EQ(apartment_lines(done.out), apartment_lines(file.out));
  EXPECT_EQ(apartment_lines(done.out).size() > 0, true);
}

TEST_F(ArchicadRun, ARerunReplacesItsSheetsOrRewritesTheSummaryInPlace) {
  start();
  init_properties();
  ASSERT_EQ(run({"--write", "--draw", "--sheet"}).code, 0);
  const Finished again = run({"--draw", "--sheet"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  expect_in_order(again.out, {"  views go in '14 | Solar Analysis fix 02'\n",
                              "  removed 2 views and layouts from the previous run\n", "  straightened 3, tiled 3\n"});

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
  EXPECT_EQ(in_database(now, (*summary)["database"], "Text").size(), 16u);
  EXPECT_EQ(in_database(now, (*summary)["database"], "Text")[0]["guid"] !=
                in_database(before, (*summary)["database"], "Text")[0]["guid"],
            true);
}

TEST_F(ArchicadRun, ASummerRunNamesItsOwnWorkAndLeavesTheWinterSheets) {
  start();
  ASSERT_EQ(run({"--draw", "--sheet"}).code, 0);
  const fs::path csv = folder_ / "results.csv";
  const Finished summer = run({"--date", "summer", "--draw", "--sheet", "--csv", csv.string()});
  ASSERT_EQ(summer.code, 0) << summer.out << summer.err;
  EXPECT_TRUE(holds(summer.out, "  statistics sheet '14 | Orvant Summary 21 Dec': 15 lines")) << summer.out;
  EXPECT_FALSE(holds(summer.out, "  removed ")) << summer.out;
  EXPECT_TRUE(fs::exists(folder_ / "results 21 Dec.csv"));
  const Json now = project();
  for (const char* name :
       {"14 | Solar Analysis", "14 | Orvant Summary", "14 | Solar Analysis 21 Dec", "14 | Orvant Summary 21 Dec"})
    EXPECT_NE(layout_named(now["navigator"]["LayoutBook"], name), nullptr) << name;
  EXPECT_EQ(hidden_by_name(now).count("14 | Solar Analysis 21 Dec.Results"), 1u);
}

TEST_F(ArchicadRun, ARunThatLandsInPartEndsWithCodeThree) {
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
         for (auto& e : f["elements"])
           if (e.value("elementId", "") == "A101") e["details"]["polygonOutline"] = Json::array();
       },
       "drew 11 apartment fills"},
      {"no masters",
       {},
       false,
       [](Json& f) {
         Json& book = f["navigator"]["LayoutBook"]["children"];
         for (auto& n : book)
           if (n["name"] == "Masters") n["children"] = Json::array();
       },
       "  statistics sheet: The project has no master layouts, and CreateLayout cannot make a Layout without one."},
  };
  for (const auto& c : cases) {
    start(c.change);
    if (c.properties) init_properties();
    const Finished done = run(c.words);
    EXPECT_EQ(done.code, 3) << c.name << "\n" << done.out << done.err;
    EXPECT_TRUE(holds(done.out + done.err, c.says)) << c.name << "\n" << done.out << done.err;
    EXPECT_TRUE(done.out.ends_with("See docs/validation.md.\n")) << c.name << "\n" << done.out;
  }
}

TEST_F(ArchicadRun, ARefusedSaveOfAReusedSummaryIsSaidAndNotPartial) {
  start();
  ASSERT_EQ(run({}).code, 0);
  faults(R"({"saveRefused": true})");
  const Finished done = run({});
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(holds(done.err, "  the statistics sheet is written, but Archicad would not save: ")) << done.err;
}

TEST_F(ArchicadRun, RefusalsEndWithCodeTwo) {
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
         f["exportedLocation"] = f["location"];
         f["exportedLocation"]["latitude"] = f["location"]["latitude"].get<double>() + 0.02;
       },
       "latitude"},
      {"a hidden zone layer as shown",
       {"--apartment-zone-layer", "A-Zones", "--layers-as-shown"},
       [](Json& f) {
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
    EXPECT_EQ(hidden_by_name(project()), hidden_by_name(before)) << c.name;
    EXPECT_EQ(scratch_left(), std::vector<fs::path>{}) << c.name;
  }
  // The translator advice comes with the hidden layers, and the mismatch can be overridden.
  start([](Json& f) {
    f["exportedLocation"] = f["location"];
    f["exportedLocation"]["latitude"] = f["location"]["latitude"].get<double>() + 0.02;
  });
  const Finished anyway = run({"--draw", "--allow-georeference-mismatch"});
  EXPECT_EQ(anyway.code, 0) << anyway.out << anyway.err;
  expect_in_order(anyway.out,
                  {"  CONTINUING ANYWAY because --allow-georeference-mismatch was given.", "drew 12 apartment fills"});
}

// Answers that lie or cannot be read: the run is refused, the layers are as
// they were and no Zone is written.
TEST_F(ArchicadRun, AnAnswerThatLiesOrCannotBeReadLeavesTheProjectAsItWas) {
  start([](Json& f) {
    for (auto& layer : f["layers"])
      if (layer["name"] == "Context" || layer["name"] == "A-Openings") layer["isHidden"] = true;
  });
  init_properties();
  const auto zones = [&] {
    Json out = Json::array();
    for (const auto& e : project()["elements"])
      if (e["type"] == "Zone") out.push_back(e);
    return out;
  };
  const Json layers_before = project()["layers"];
  const Json zones_before = zones();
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
    faults(R"({"clear": true})");
    faults(c.fault);
    const Finished done = run({"--write"});
    EXPECT_EQ(done.code, 2) << c.name << done.out << done.err;
    EXPECT_TRUE(holds(done.out + done.err, c.said)) << c.name << done.out << done.err;
    faults(R"({"clear": true})");
    EXPECT_EQ(project()["layers"], layers_before) << c.name;
    EXPECT_EQ(zones(), zones_before) << c.name;
  }
}

TEST_F(ArchicadRun, AStopDuringTheExportPutsTheLayersBackAndLeavesNoScratch) {
  start();
  faults(R"({"delay": {"seconds": 60, "command": "ExportModel"}})");
  const fs::path stop = folder_ / "stop";
  HeldChild child(line({"--hide-layer", "Context"}),
                  {{"TMPDIR", sim_->sandbox().string()}, {"ORVANT_STOP_FILE", stop.string()}});
  ASSERT_TRUE(eventually([&] { return sent("ExportModel") > 0; }));
  std::ofstream(stop) << "stop";
  const Finished done = child.finish();
  EXPECT_EQ(done.code, 1) << done.out << done.err;
  EXPECT_EQ(hidden_by_name(project())["Context"], false);
  EXPECT_EQ(scratch_left(), std::vector<fs::path>{});
}

}  // namespace
}  // namespace quembra::testing

namespace quembra::testing {
namespace {

// The default project with its worksheet renamed as the series' own.
void series_worksheet(Json& f) {
  for (auto& d : f["databases"])
    if (d["name"] == "Site notes") d["name"] = "14 | Sun series";
  std::function<void(Json&)> rename = [&](Json& n) {
    if (n.value("name", "") == "Site notes") n["name"] = "14 | Sun series";
    if (n.contains("children"))
      for (auto& c : n["children"]) rename(c);
  };
  rename(f["navigator"]["ProjectMap"]);
}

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
    EXPECT_FALSE(h["request"].contains("floorInd") || h["request"].contains("floorIndex"));
    const std::string id = h.value("elementId", "");
    if (id.empty()) continue;
    ++sun;
    EXPECT_TRUE(id.starts_with("SOLAR ANALYSIS / SOLAR / 21 Jun ")) << id;
  }
  EXPECT_GT(sun, 0);
  bool first = false;
  for (const auto& h : hatches)
    first = first || h.value("elementId", "") == "SOLAR ANALYSIS / SOLAR / 21 Jun 09:00 / Level 1";
  EXPECT_TRUE(first);
  EXPECT_TRUE(fs::exists(sim_->sandbox() / "renders" / "14___Sun_series.svg"));

  const std::size_t drawn = hatches.size() + in_worksheet("Text").size();
  const Finished again = run({"--series-worksheet", "14 | Sun series", "--no-stats"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_TRUE(holds(again.out, "  cleared " + std::to_string(drawn) + " elements the previous run left there\n"))
      << again.out;
  EXPECT_EQ(in_worksheet("Hatch").size() + in_worksheet("Text").size(), drawn);
  // The worksheet is still in front: the next IFC export is empty and refused.
  EXPECT_EQ(run({"--export", "ifc"}).code, 2);
}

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
  faults(R"({"changeWindowMovesWindow": true})");
  const Finished done = run({"--series-worksheet", "14 | sun   SERIES", "--series-every", "0", "--no-stats"});
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(holds(done.out, "drew 111 tiles (21 Jun 09:00 to 21 Jun 15:00) into worksheet '14 | Sun series'"))
      << done.out;
  EXPECT_FALSE(holds(done.out, "OPEN A FLOOR PLAN")) << done.out;
}

TEST_F(SeriesRun, AnOfficeWorksheetIsRefusedBeforeAnyWork) {
  start([](Json& f) {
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
  EXPECT_EQ(project()["elements"], before["elements"]);
  EXPECT_EQ(sent("GetProjectInfo") + sent("IFCFileOperation") + sent("ExportModel"), 0);
}

}  // namespace
}  // namespace quembra::testing
