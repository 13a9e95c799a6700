/*
 * Runs the neighbourhood modelling from end to end against a project loaded from a fixture, then
 * reads the project back to see what stands in it. model_context turns a site bundle and a frame
 * into terrain, street blocks and neighbour slabs, and model_future adds taller slabs beside them.
 * Expected heights are worked out again here from context_ground, less the datum, so placement is
 * tested as well as counts. Both calls first remove what an earlier run left, and the fixture
 * holds lookalike elements that have to survive. Other tests take commands away, pass broken
 * footprints, or drive create_slabs directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "sheets/neighbourhood/context_model.hpp"
#include "sheets/neighbourhood/context_slabs.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "sheets/neighbourhood/future_context.hpp"
#include "sheets/placement/map_field.hpp"
#include "cli/naming.hpp"
#include "sim_project.hpp"
#include "site/plane/plane.hpp"
#include "support/context_fixtures.hpp"

namespace quembra::sheets {
namespace {

using archicad::Json;

class ContextModel : public testing::SimProject {
 protected:
  // The prefix is set through a free function and outlives a test, so it is put back to the
  // constant before the project is loaded; a value left by another test would carry over.
  void SetUp() override {
    cli::set_context_prefix(std::string{cli::CONTEXT_PREFIX});
    load(testing::context_project(default_fixture()));
  }
  // Plain text prefix, with no word boundary: "SA BLOCK" would also match "SA BLOCKWORK 2", so
  // callers add a trailing space where that matters. An element without an elementId counts as an
  // empty string.
  std::vector<Json> elements_with(const std::string& prefix) {
    std::vector<Json> out;
    // Held in a local so that the array being looped over stays alive to the end of the loop.
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e.value("elementId", "").starts_with(prefix)) out.push_back(e);
    return out;
  }
  // Gives -1 when no layer has the name, so a layer that was not made shows up as a mismatch in
  // the caller's comparison.
  int layer_index(const std::string& name) {
    const Json now = project();
    for (const auto& l : now["layers"])
      if (l["name"] == name) return l["index"].get<int>();
    return -1;
  }
  site::SiteBundle bundle_ = testing::sampleville_bundle();
  Frame frame_ = testing::sampleville_frame();
};

// Compared as a whole string, so a change to any count, layer name, line break or indent in
// describe() has to be made here too.
const char* const SAMPLEVILLE_REPORT =
    "  terrain: one mesh from 4 contours (CITY OF SYDNEY 2020 SURVEY) on '03 | Site Context.Terrain' -- 4 level "
    "lines, 12 vertices: every 1 m contour within 100 m of the site, true to 0.1 m; every contour beyond, the "
    "tolerance growing 0.5 cm a metre past 100 m.\n"
    "  blocks: 2 meshes 150 mm above the ground on '03 | Site Context.Roads'; the roads are the terrain between them\n"
    "  neighbours: 3 slabs on '03 | Site Context.Buildings', 1 with assumed storeys, 0 footprints on the site left "
    "out\n"
    "    placed against a datum of 21.50 m.\n"
    "    the 2 street blocks are one group.\n"
    "    the 3 neighbouring buildings are one group.";

TEST_F(ContextModel, StandsTheNeighbourhoodFromAWorksheetAgainstTheProjectDatum) {
  // The default covers a project that has no "groups" key yet; the test compares the growth in
  // groups, not the total.
  const int groups_before = static_cast<int>(project().value("groups", Json::array()).size());
  std::vector<std::string> said;
  // With nullopt for the datum the call finds it itself, 21.50 m in this project. Tests that pass
  // 0.0 get heights with nothing taken off.
  const ContextModelReport report = model_context(connection(), bundle_, frame_, {}, STOREY_M, std::nullopt,
                                                  [&](const std::string& s) { said.push_back(s); });
  EXPECT_EQ(report.describe(), SAMPLEVILLE_REPORT);
  EXPECT_EQ(said, (std::vector<std::string>{"  3 neighbours as slabs, 1 with assumed storeys"}));

  // The floor plan comes first: nothing is made while the worksheet is current.
  const std::vector<std::string> sent = commands();
  // An ASSERT, because the next lines index the first three commands and would read past the end
  // of a shorter list.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "GetCurrentDatabase");
  EXPECT_EQ(sent[1], "ChangeWindow");
  EXPECT_EQ(sent[2], "GetCurrentDatabase");

  const std::vector<Json> terrain = elements_with("SA TERRAIN");
  ASSERT_EQ(terrain.size(), 1u);
  EXPECT_EQ(terrain[0]["type"], "Mesh");
  EXPECT_EQ(terrain[0]["layer"], layer_index("03 | Site Context.Terrain"));
  const Json& absolute = terrain[0]["absolute"];
  std::size_t vertices = 0;
  // Starts at infinity so that the first z read replaces it. Both the outline and the level lines
  // are searched, since the lowest point may be in either.
  double lowest = std::numeric_limits<double>::infinity();
  for (const auto& p : absolute["outline"]) lowest = std::min(lowest, p["z"].get<double>());
  for (const auto& line : absolute["levelLines"]) {
    // Counts level line points only; the outline corners are left out of the comparison with
    // MESH_POINTS.
    vertices += line.size();
    for (const auto& p : line) lowest = std::min(lowest, p["z"].get<double>());
  }
  EXPECT_LE(vertices, site::MESH_POINTS);
  // The mesh body reaches 2 m below its lowest vertex: if that is at -3.0, the bottom is at -5.0.
  EXPECT_NEAR(absolute["bottom"].get<double>(), lowest - 2.0, 0.001);

  // Every height sent is relative to the storey at 0.2 m and the datum of 21.5 m.
  const ContextGround ground = context_ground(bundle_, frame_);
  // The outline has to list its first four points in the order map_rectangle gives the corners, as
  // they are compared index by index. Ground at 24.0 m gives a z of 2.5.
  const std::array<Point2, 4> corners = map_rectangle(bundle_.extent, frame_);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(absolute["outline"][i]["z"].get<double>(), ground.at(corners[i]) - 21.5, 0.001) << i;

  // The trailing space keeps "SA BLOCKWORK 2" out of the count.
  const std::vector<Json> blocks = elements_with("SA BLOCK ");
  ASSERT_EQ(blocks.size(), 2u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i]["elementId"], "SA BLOCK " + std::to_string(i + 1));
    EXPECT_EQ(blocks[i]["layer"], layer_index("03 | Site Context.Roads"));
    // A block follows the ground: each vertex is lifted 0.15 m from the height under its own x and
    // y. Ground at 24.0 m gives 24.0 + 0.15 - 21.5 = 2.65.
    for (const auto& p : blocks[i]["absolute"]["outline"])
      EXPECT_NEAR(p["z"].get<double>(), ground.at({p["x"].get<double>(), p["y"].get<double>()}) + 0.15 - 21.5, 0.001);
  }

  const std::vector<Json> neighbours = elements_with("SA NEIGHBOUR");
  ASSERT_EQ(neighbours.size(), 3u);
  // regex_match has to cover the whole identifier, so extra text after the closing bracket fails.
  // The word in brackets tells a storey count from the map data from an assumed one.
  const std::regex id("SA NEIGHBOUR [0-9]+ STOREY \\((OSM|ASSUMED)\\)");
  for (const Json& n : neighbours) {
    EXPECT_TRUE(std::regex_match(n["elementId"].get<std::string>(), id)) << n["elementId"];
    EXPECT_EQ(n["layer"], layer_index("03 | Site Context.Buildings"));
    // A slab is flat, unlike a block mesh, so one ground height is used for the whole building,
    // taken at the centroid of the outline. The outline is read back from the project for this.
    Ring outline;
    for (const auto& p : n["details"]["polygonOutline"])
      outline.push_back({p["x"].get<double>(), p["y"].get<double>()});
    EXPECT_NEAR(n["absolute"]["bottom"].get<double>(), ground.at(site::ring_centroid(outline)) + 0.15 - 21.5, 0.001);
  }
  // Two new groups, the street blocks and the neighbours. The terrain is a single mesh and gets
  // none.
  EXPECT_EQ(static_cast<int>(project()["groups"].size()) - groups_before, 2);
}

// Replacement is shown in two ways: the element total stays the same, and none of the first run's
// guids is left. The total alone would also hold if the second run had done nothing.
TEST_F(ContextModel, ARerunReplacesExactlyItsOwnElements) {
  model_context(connection(), bundle_, frame_);
  std::vector<std::string> first;
  for (const char* prefix : {"SA TERRAIN", "SA BLOCK ", "SA NEIGHBOUR"})
    for (const Json& e : elements_with(prefix)) first.push_back(e["guid"].get<std::string>());
  const std::size_t count = project()["elements"].size();

  // The 6 removed are 1 terrain, 2 blocks and 3 neighbours from the first run.
  const ContextModelReport again = model_context(connection(), bundle_, frame_);
  EXPECT_NE(
      std::find(again.notes().begin(), again.notes().end(), "6 slabs and meshes from the last run removed first."),
      again.notes().end());
  EXPECT_EQ(project()["elements"].size(), count);
  const Json now = project();
  for (const auto& e : now["elements"])
    EXPECT_EQ(std::find(first.begin(), first.end(), e["guid"].get<std::string>()), first.end()) << e["elementId"];
  // Neither of these belongs to model_context: the first merely begins like a block, the second is
  // left to model_future.
  EXPECT_EQ(elements_with("SA BLOCKWORK 2").size(), 1u);
  EXPECT_EQ(elements_with("SA FUTURE").size(), 1u);
}

TEST_F(ContextModel, WithoutTheAddOnsSlabsTheNeighboursGoByTapirAndTheFutureGetsANote) {
  // Takes away the add-on's command alone; Tapir's command of the same name still answers, which
  // is why the neighbours can be made.
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateSlabs"}}}}});
  const ContextModelReport report = model_context(connection(), bundle_, frame_);
  EXPECT_EQ(report.buildings(), 3);
  const std::vector<Json> neighbours = elements_with("SA NEIGHBOUR");
  ASSERT_EQ(neighbours.size(), 3u);
  for (const Json& n : neighbours) EXPECT_EQ(n["layer"], layer_index("03 | Site Context.Buildings"));
  EXPECT_EQ(sent("CreateSlabs"), 2);  // the add-on's refusal, then Tapir's
  // Tapir was told the datum storey, so its levels mean what the add-on's do.
  EXPECT_EQ(last_request("CreateSlabs")["slabsData"][0]["floorIndex"], 1);

  FutureOptions options;
  options.reach_m = 1000.0;
  site::SiteBundle raised = bundle_;
  // Both the height control and the zone are stretched over the whole neighbourhood, so a missing
  // slab can be put down to the missing command and not to a building failing a test.
  raised.height_of_building["features"][0]["properties"]["MAX_B_H"] = 62;
  raised.height_of_building["features"][0]["geometry"]["coordinates"] = {
      {{151.19, -33.90}, {151.22, -33.90}, {151.22, -33.88}, {151.19, -33.88}, {151.19, -33.90}}};
  raised.zoning["features"][0]["geometry"] = raised.height_of_building["features"][0]["geometry"];
  const FutureModelReport future = model_future(connection(), raised, frame_, options);
  // There is no Tapir fallback here as there is for the neighbours: the call returns normally with
  // no slabs, and its last note says why.
  EXPECT_EQ(future.slabs(), 0);
  EXPECT_EQ(future.notes().back(),
            "the add-on has no CreateSlabs; the future context needs a Quembra build that does, and was not modelled.");
  EXPECT_TRUE(elements_with("SA FUTURE ").empty());
}

TEST_F(ContextModel, TheFutureContextStandsBesideTheNeighboursAndReplacesOnlyItself) {
  model_context(connection(), bundle_, frame_);
  const std::size_t neighbours = elements_with("SA NEIGHBOUR").size();
  site::SiteBundle raised = bundle_;
  // A control over every footprint, so each building rises to 20 storeys.
  Json& hob = raised.height_of_building["features"][0];
  hob["properties"]["MAX_B_H"] = 62;
  hob["geometry"]["coordinates"] = {
      {{151.19, -33.90}, {151.22, -33.90}, {151.22, -33.88}, {151.19, -33.88}, {151.19, -33.90}}};
  raised.zoning["features"][0]["geometry"] = hob["geometry"];
  std::vector<std::string> said;
  FutureOptions options;
  // Wide enough that no building is left out for its distance from the site.
  options.reach_m = 1000.0;
  const FutureModelReport report = model_future(connection(), raised, frame_, options, std::nullopt,
                                                [&](const std::string& s) { said.push_back(s); });
  ASSERT_GT(report.slabs(), 0);
  // The one slab removed comes with the fixture, since model_context before it does not touch
  // future slabs.
  EXPECT_EQ(report.notes()[0], "1 slabs from the last run removed first.");
  EXPECT_EQ(report.layer(), "03 | Site Context.Future buildings");
  // Built from the report's own parts because the number of slabs depends on the bundle; the order
  // of the notes is still fixed.
  EXPECT_EQ(report.describe(),
            report.future().describe() + "\n  " + std::to_string(report.slabs()) +
                " slabs on '03 | Site Context.Future buildings'\n    1 slabs from the last run removed "
                "first.\n    placed against a datum of 21.50 m.\n    the " +
                std::to_string(report.slabs()) + " future buildings are one group.");
  EXPECT_EQ(elements_with("SA NEIGHBOUR").size(), neighbours);
  const std::vector<Json> future = elements_with("SA FUTURE ");
  ASSERT_EQ(static_cast<int>(future.size()), report.slabs());
  // Only height and zoning were changed in the raised bundle, so its ground is the same as the
  // neighbours'.
  const ContextGround ground = context_ground(raised, frame_);
  for (const Json& slab : future) {
    EXPECT_TRUE(slab["elementId"].get<std::string>().ends_with(" 20 STOREY 0-62 m")) << slab["elementId"];
    EXPECT_EQ(slab["layer"], layer_index("03 | Site Context.Future buildings"));
    Ring outline;
    for (const auto& p : slab["details"]["polygonOutline"])
      outline.push_back({p["x"].get<double>(), p["y"].get<double>()});
    // No kerb lift, and the same datum as the neighbours.
    EXPECT_NEAR(slab["absolute"]["bottom"].get<double>(), ground.at(site::ring_centroid(outline)) - 21.5, 0.001);
    // The datum drops out of the difference, which is why the tolerance can be so much tighter
    // than for the bottom.
    EXPECT_NEAR(slab["absolute"]["top"].get<double>() - slab["absolute"]["bottom"].get<double>(), 62.0, 1e-9);
  }
  EXPECT_EQ(said.back(), "  " + std::to_string(report.slabs()) + " future slabs, " +
                             std::to_string(report.future().envelopes().size()) + " envelopes");
  EXPECT_EQ(elements_with("SA BLOCKWORK 2").size(), 1u);
}

// The terrain and the blocks fare differently without the add-on's CreateMesh: the terrain is made
// through Tapir, while the blocks are given up with a note.
TEST_F(ContextModel, EveryBlockRefusedLeavesTheNeighboursOnBareGround) {
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateMesh"}}}}});
  const ContextModelReport report = model_context(connection(), bundle_, frame_, {}, STOREY_M, 0.0);
  EXPECT_TRUE(report.terrain());  // through Tapir, then moved and stamped
  const std::vector<Json> terrain = elements_with("SA TERRAIN");
  ASSERT_EQ(terrain.size(), 1u);
  EXPECT_EQ(terrain[0]["layer"], layer_index("03 | Site Context.Terrain"));
  EXPECT_EQ(report.blocks(), 0);
  ASSERT_GE(report.notes().size(), 1u);
  EXPECT_TRUE(report.notes()[0].starts_with("2 block meshes were refused, e.g. ")) << report.notes()[0];
  // The quoted refusal is cut to at most 120 characters, so a long message cannot flood the
  // report.
  EXPECT_LE(report.notes()[0].size(), std::string("2 block meshes were refused, e.g. ").size() + 120);
  const ContextGround ground = context_ground(bundle_, frame_);
  for (const Json& n : elements_with("SA NEIGHBOUR")) {
    Ring outline;
    for (const auto& p : n["details"]["polygonOutline"])
      outline.push_back({p["x"].get<double>(), p["y"].get<double>()});
    // With no blocks standing there is no kerb to match, so the 0.15 m lift goes, and a datum of
    // 0.0 takes nothing off. Ground at 24.0 m gives a bottom of 24.0.
    EXPECT_NEAR(n["absolute"]["bottom"].get<double>(), ground.at(site::ring_centroid(outline)), 0.001);
  }
}

TEST_F(ContextModel, DegenerateBundlesNeverRaise) {
  site::SiteBundle bare;
  bare.extent = bundle_.extent;
  bare.centre = bundle_.centre;
  // One footprint has three equal points and so no area; the other has two points, one of them not
  // a number.
  std::vector<site::Building> broken = {site::Building({{151.2, -33.89}, {151.2, -33.89}, {151.2, -33.89}}),
                                        site::Building({{151.2, -33.89}, {NAN, -33.89}})};
  bare.furniture = site::Furniture({}, {}, {}, {}, {}, broken, {}, {}, {});
  const ContextModelReport report = model_context(connection(), bare, frame_, {}, STOREY_M, 0.0);
  EXPECT_EQ(report.describe(),
            "  terrain: not made\n"
            "  blocks: 0 meshes 150 mm above the ground on '03 | Site Context.Roads'; the roads are the terrain "
            "between them\n"
            "  neighbours: 0 slabs on '03 | Site Context.Buildings', 0 with assumed storeys, 0 footprints on the site "
            "left out\n"
            "    no contours in the bundle; the terrain is not made.\n"
            "    1 footprints were too small or too broken to stand up after tidying.");
  // With nothing to build no create request goes out at all, not even an empty one.
  EXPECT_EQ(sent("CreateMesh"), 0);
  EXPECT_EQ(sent("CreateSlabs"), 0);
  EXPECT_EQ(model_future(connection(), bare, frame_).slabs(), 0);
}

// 200 footprints with a collinear node in the 138th: the add-on refuses the
// request whole, and the halves find it.
TEST_F(ContextModel, HalvingFindsTheOneBadFootprintInAFewRequests) {
  // model_context switches to the floor plan itself; this test calls create_slabs directly, so it
  // has to do that first.
  on_the_floor_plan(connection());
  std::vector<Slab> slabs;
  for (int i = 0; i < 200; ++i) {
    // Twenty to a row at 15 m spacing, with 10 m sides, so the footprints stand 5 m apart and none
    // overlap.
    const double x = (i % 20) * 15.0, y = (i / 20) * 15.0;
    Ring outline = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
    // Number 137 stands at x = 17 * 15 = 255, y = 6 * 15 = 90, and gets a node at (260, 90) on its
    // straight lower side. The outline goes into Slab as it is; slab_outline would have taken the
    // node out.
    if (i == 137) outline.insert(outline.begin() + 1, {x + 5, y});
    slabs.emplace_back(outline, std::vector<Ring>{}, 0.0, 6.2, "SA NEIGHBOUR 2 STOREY (ASSUMED)");
  }
  clear_log();
  const auto created = create_slabs(send_through_the_addon(connection(), 1, 1), slabs);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->made.size(), 200u);
  // The refused slab is made as its convex hull, which is the same square without the extra node,
  // so all 200 stand.
  EXPECT_EQ(created->simplified, 1);
  EXPECT_LE(sent("CreateSlabs"), 17);
  EXPECT_EQ(elements_with("SA NEIGHBOUR").size(), 200u);
}

}  // namespace
}  // namespace quembra::sheets
