// archicad-run's floor drawings as a user runs them: the built orvant against an
// archicad-sim process whose export is turned and moved off the project's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// The drawings go on layers named after this one plus a suffix, such as " 09:00" or " Bands".
const std::string LAYER = "14 | Solar Analysis.Results";

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs the command against a simulated project and reads the result back through project(). The
// helpers fetch the project anew at each call, so what they return reflects the latest run.
class FloorPlans : public SimCommand {
 protected:
  void start(const std::function<void(Json&)>& change = nullptr) { start_sim(change); }
  // Temporary files of the child go to the simulator's sandbox.
  EnvChanges env() const { return {{"TMPDIR", sim_->sandbox().string()}}; }
  Finished run(std::vector<std::string> arguments) const {
    // The fixed arguments go in front of the caller's. The vector is taken by value, so the
    // caller's list is unchanged and can be used for a rerun.
    arguments.insert(arguments.begin(), {"archicad-run", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port())});
    return run_orvant(arguments, env());
  }
  // Finds the layer's index by name, then picks the elements of that type which carry the index.
  // Both come from one snapshot, so they belong together. For an unknown name the index stays at
  // -1.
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
  // Filled for Zones only; the balcony boxes leave it at 0, so it must not be compared for them.
  long long floor = 0;
  // Tests a point against the box widened by the margin on each side, edges included. For a box
  // from 0 to 5 and a margin of 0.25, x = 5.2 is inside and 5.3 is not; a margin of 0 asks for
  // plain containment.
  bool near(double x, double y, double by) const {
    return x >= x0 - by && x <= x1 + by && y >= y0 - by && y <= y1 + by;
  }
};

// The flat's floor is its Zone and, for a flat with one, its balcony slab "Balcony {number}".
std::map<std::string, Box> balcony_boxes(const Json& project) {
  // Works in two passes: slabs are first collected by flat number, then handed to the Zones with
  // that number under their GlobalId. A flat without a balcony gets no entry, so callers check
  // before using at().
  std::map<std::string, Box> by_number, out;
  for (const auto& e : project["elements"]) {
    const std::string id = e.value("elementId", "");
    if (e["type"] != "Slab" || !id.starts_with("Balcony ")) continue;
    const Json& b = e["geometry"]["box"];
    // The prefix has eight characters, so "Balcony A101" gives A101. Entries 0 and 1 of the box
    // are the lower corner in plan, 3 and 4 the upper one.
    by_number[id.substr(8)] = {b[0].get<double>(), b[1].get<double>(), b[3].get<double>(), b[4].get<double>()};
  }
  for (const auto& e : project["elements"])
    if (e["type"] == "Zone" && by_number.contains(e["details"].value("numberStr", "")))
      out[e["globalId"].get<std::string>()] = by_number[e["details"]["numberStr"].get<std::string>()];
  return out;
}

// Takes the smallest and largest coordinates of each Zone's outline, so an outline that is not an
// upright rectangle gets a box larger than itself.
std::map<std::string, Box> zone_boxes(const Json& project) {
  std::map<std::string, Box> out;
  for (const auto& e : project["elements"]) {
    if (e["type"] != "Zone") continue;
    // The box starts inside out, so the first corner sets all four sides. A Zone without corners
    // keeps it that way, and near() is then false for the small margins used here.
    Box b{1e9, 1e9, -1e9, -1e9, e["floor"].get<long long>()};
    for (const auto& p : e["details"]["polygonOutline"]) {
      b.x0 = std::min(b.x0, p["x"].get<double>()), b.x1 = std::max(b.x1, p["x"].get<double>());
      b.y0 = std::min(b.y0, p["y"].get<double>()), b.y1 = std::max(b.y1, p["y"].get<double>());
    }
    out[e["globalId"].get<std::string>()] = b;
  }
  return out;
}

// Shoelace formula: the cross products of neighbouring corners add up to twice the area. A
// rectangle of 2 by 3 from the origin gives 0 + 6 + 6 + 0 = 12, so 6. The modulo closes the ring,
// a repeated last corner adds nothing, and the absolute value makes the direction irrelevant.
double ring_area(const Json& coordinates) {
  double twice = 0.0;
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    const Json& a = coordinates[i];
    const Json& b = coordinates[(i + 1) % coordinates.size()];
    twice += a["x"].get<double>() * b["y"].get<double>() - b["x"].get<double>() * a["y"].get<double>();
  }
  return std::abs(twice) / 2.0;
}

// Binary mode keeps the CRLF line ends that the checks below look for. A file that cannot be
// opened reads as an empty string, which then fails those checks.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FloorPlans, EveryDrawingOnItsOwnLayerFromOneRun) {
  // The export lies 250 m away and turned, so the drawings can only land on the Zones if the run
  // fits the export back onto the project's frame.
  start(off_frame);
  const std::vector<std::string> arguments = {
      "--allow-georeference-mismatch", "--plan-instant", "09:00", "--plan-instant", "12:00", "--plan-bands",
      "--plan-hours", "2", "--plan-ground", "0", "--on-plan", "--csv", (folder_ / "out" / "r.csv").string(),
      "--no-stats"};
  const Finished done = run(arguments);
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  const auto names = layer_names();
  for (const char* suffix : {" 09:00", " 12:00", " Bands", " 2h", " Ground"})
    EXPECT_TRUE(names.contains(LAYER + suffix)) << suffix;
  // The fit is a turn and a shift, the same kind of change that off_frame made, so nothing but
  // rounding should remain and the residual prints as 0 mm.
  EXPECT_TRUE(holds(done.out, "  patch fitted onto the project frame from 12 apartments, residual 0 mm")) << done.out;

  const Json now = project();
  const auto boxes = zone_boxes(now);
  const auto balconies = balcony_boxes(now);
  for (const std::string clock : {"09:00", "12:00"}) {
    const std::string id_stem = "SOLAR ANALYSIS / SOLAR / " + clock + " / ";
    std::map<std::string, std::pair<double, int>> drawn;  // apartment: area, rings
    for (const Json& hatch : on_layer(LAYER + " " + clock, "Hatch")) {
      const std::string id = hatch.value("elementId", "");
      // The element id ends in the flat's GlobalId, which ties a fill to its Zone without relying
      // on where it was drawn.
      ASSERT_TRUE(id.starts_with(id_stem)) << id;
      const std::string apartment = id.substr(id_stem.size());
      ASSERT_TRUE(boxes.contains(apartment)) << apartment;
      for (const Json& p : hatch["request"]["coordinates"])
        EXPECT_TRUE(boxes.at(apartment).near(p["x"].get<double>(), p["y"].get<double>(), 0.25) ||
                    (balconies.contains(apartment) &&
                     balconies.at(apartment).near(p["x"].get<double>(), p["y"].get<double>(), 0.25)))
            << apartment << " at " << p.dump();
      // A flat can have several separate patches of sun, one hatch per ring, so areas and ring
      // counts are summed. A flat's first hatch creates the entry at zero.
      drawn[apartment].first += ring_area(hatch["request"]["coordinates"]);
      drawn[apartment].second += 1;
    }
    // Each flat's label carries its lit area at this instant: the fills agree within a cell per ring.
    for (const Json& text : on_layer(LAYER + " " + clock, "Text")) {
      const std::string words = text["request"]["text"];
      const double x = text["request"]["coordinate"]["x"], y = text["request"]["coordinate"]["y"];
      std::string apartment;
      // A label is tied to its flat by position, and the floor must agree too, because flats on
      // different storeys can lie over each other in plan.
      for (const auto& [gid, b] : boxes)
        if (b.near(x, y, 0.0) && b.floor == text["floor"].get<long long>()) apartment = gid;
      double room = 0.0, open_space = 0.0;
      // The result 2 means that both numbers were read, the rooms' area and the open space's.
      ASSERT_EQ(std::sscanf(words.c_str(), "Sunlit floor %lf m\u00b2\nP.O.S. %lf m\u00b2", &room, &open_space), 2) << words;
      // A flat without any hatch gets area 0 and no rings here, so its label must then report next
      // to no sunlit area.
      const auto [area, rings] = drawn[apartment];
      // The allowance grows with the rings: three give 3 x 0.0625 + 0.01 = 0.1975 m2. The max
      // keeps one share for a flat with no ring, so it is still allowed 0.0725 m2.
      EXPECT_NEAR(area, room + open_space, 0.0625 * std::max(1, rings) + 0.01) << apartment << " at " << clock;
    }
  }
  std::set<std::string> grouped;
  for (const auto& g : now["groups"]) grouped.insert(g.dump());
  EXPECT_FALSE(now["groups"].empty());

  // The areas file lies beside the requested CSV, its name made from r.csv by adding -areas.
  const std::string areas = read_bytes(folder_ / "out" / "r-areas.csv");
  EXPECT_TRUE(areas.starts_with("surface,band,area_m2,share\r\ninside (rooms),0hr,")) << areas;
  EXPECT_TRUE(holds(areas, "\r\ninside (rooms),total,")) << areas;
  EXPECT_TRUE(areas.ends_with(",1.0\r\n")) << areas;
  std::size_t rows = 0;
  // Counts line ends, stepping past both characters of each, so the last row counts only because
  // the file ends in CRLF.
  for (std::size_t at = areas.find("\r\n"); at != std::string::npos; at = areas.find("\r\n", at + 2)) ++rows;
  // One header and two surfaces of eight rows each, their total rows included, make 17 lines.
  EXPECT_EQ(rows, 1u + 2u * 8u);

  // A rerun clears the last run's layers and draws the same again.
  const std::size_t hatches = on_layer(LAYER + " 09:00", "Hatch").size();
  const Finished again = run(arguments);
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_TRUE(holds(again.out, "labels for 2 instant(s), replacing ")) << again.out;
  // Fills left over from the first run would raise this count, so equality shows that they were
  // replaced and not added to.
  EXPECT_EQ(on_layer(LAYER + " 09:00", "Hatch").size(), hatches);
  const std::string svg = read_bytes(sim_->sandbox() / "renders" / "storey-0.svg");
  (void)svg;
}

}  // namespace
}  // namespace quembra::testing
