// Slabs and meshes: the outlines Archicad refuses, one refusal costing the
// whole request, levels kept relative to the home storey.
#include <gtest/gtest.h>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

// Sends slab and mesh requests to a simulated Archicad by two routes, the Quembra add-on's
// commands and Tapir's, and compares the replies and the project state read back afterwards. The
// small builders above the tests turn coordinate pairs into the JSON that both routes take as an
// outline, and wrap an outline in a full add-on slab. A request expected to fail goes through a
// call that hands back the whole reply, since the error sits under result and
// addOnCommandResponse. Elements are found again in the state by the guid their creation returned.
Json points(std::initializer_list<std::pair<double, double>> xy) {
  Json out = Json::array();
  for (const auto& [x, y] : xy) out.push_back({{"x", x}, {"y", y}});
  return out;
}

const Json SQUARE = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

// The first contour is the outline and those after it are holes, so hole 0 is contour 1. The
// level, thickness and storey here are the numbers the level test counts on.
Json addon_slab(const Json& outline, Json holes = Json::array()) {
  Json contours = Json::array({{{"points", outline}}});
  for (const auto& h : holes) contours.push_back({{"points", h}});
  return {{"contours", contours},
          {"level", 1.0},
          {"thickness", 6.2},
          {"referencePlane", "bottom"},
          {"layerIndex", 7},
          {"floorIndex", 1},
          {"elementId", "SA NEIGHBOUR 2 STOREY (OSM)"}};
}

std::size_t slabs_in(const Json& state) {
  std::size_t n = 0;
  for (const auto& e : state["project"]["elements"]) n += e["type"] == "Slab";
  return n;
}

TEST_F(SimTest, ARefusedOutlineRefusesTheWholeRequestOnBothRoutes) {
  // Each outline is built to break one rule, and the reason names the edge or node counting from
  // 0. Edge 1 of the first case runs from (10, 0) to (10.0005, 0.0005), about 0.7 mm. Node 2 of
  // the needle is the tip of a spike 3 m long and 1 mm wide at its base. The self-crossing has its
  // first and third edges meeting at (5, 5).
  struct Case {
    const char* what;
    Json outline;
    Json holes;
    const char* reason;
  } cases[] = {
      {"an edge under 1 mm", points({{0, 0}, {10, 0}, {10.0005, 0.0005}, {10, 10}, {0, 10}}), Json::array(),
       "edge 1 is shorter than 1 mm"},
      {"a needle", points({{0, 0}, {5, 0}, {5, -3}, {5.001, 0}, {10, 0}, {10, 10}, {0, 10}}), Json::array(),
       "node 2 is a needle"},
      {"three collinear nodes", points({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}), Json::array(),
       "node 1 is collinear with its neighbours"},
      {"a self-crossing", points({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), Json::array(), "its outline crosses itself"},
      {"two points", points({{0, 0}, {10, 0}}), Json::array(), "it has fewer than 3 points"},
      {"a hole outside", SQUARE, Json::array({points({{20, 20}, {21, 20}, {21, 21}})}),
       "hole 0 lies outside its outline"},
  };
  const std::size_t before = slabs_in(state());
  for (const Case& c : cases) {
    // The sound square goes first and the bad outline second, so the message has to say Slab 1.
    // The Tapir request below reverses the order, with the bad slab at index 0.
    const Json refused = send(
        add_on_request("Quembra", "CreateSlabs", {{"slabs", {addon_slab(SQUARE), addon_slab(c.outline, c.holes)}}}));
    EXPECT_EQ(refused["result"]["addOnCommandResponse"]["error"]["message"],
              std::string("Slab 1 could not be created: ") + c.reason + ".")
        << c.what;
    Json tapir_holes = Json::array();
    for (const auto& h : c.holes) tapir_holes.push_back({{"polygonOutline", h}});
    Json bad = {{"level", 0.0}, {"thickness", 3.0}, {"polygonCoordinates", c.outline}};
    if (!tapir_holes.empty()) bad["holes"] = tapir_holes;
    if (c.outline.size() < 3) continue;  // below Tapir's schema
    const Json answer = response("CreateSlabs",
                                 {{"slabsData", {bad, {{"level", 0.0}, {"polygonCoordinates", SQUARE}}}}});
    EXPECT_EQ(answer["elements"][0]["error"]["message"], std::string("Failed to create slab: ") + c.reason + ".")
        << c.what;
    // The square at index 1 has nothing wrong with it, yet it must carry an error too, because the
    // refusal covers the request and not the one slab.
    EXPECT_TRUE(answer["elements"][1].contains("error")) << c.what;
  }
  // Six add-on requests and five Tapir ones each carried a good square, so a simulator that kept
  // the good slabs would show 11 more here.
  EXPECT_EQ(slabs_in(state()), before);
}

TEST_F(SimTest, SlabLevelsAreRelativeToTheirStoreyAndTapirFindsTheStoreyFromTheLevel) {
  const Json stories = response("GetStories")["stories"];
  const double second = stories[1]["level"].get<double>();
  const Json made = quembra("CreateSlabs", {{"slabs", {addon_slab(SQUARE)}}});
  ASSERT_EQ(made["elements"].size(), 1u);
  // Tapir without a floor: an absolute level just above the second storey lands on it.
  const Json tapir_made = response("CreateSlabs", {{"slabsData",
                                                    {{{"level", second + 0.5},
                                                      {"thickness", 3.0},
                                                      {"referencePlaneLocation", "Bottom"},
                                                      {"polygonCoordinates", SQUARE}}}}});
  const Json project = state()["project"];
  // Returns a copy of the element with that guid, or a null value when the project has none.
  const auto find = [&](const std::string& guid) {
    for (const auto& e : project["elements"])
      if (e["guid"] == guid) return e;
    return Json();
  };
  const Json addon = find(made["elements"][0]["guid"].get<std::string>());
  EXPECT_EQ(addon["floor"], 1);
  EXPECT_EQ(addon["layer"], 7);
  EXPECT_EQ(addon["elementId"], "SA NEIGHBOUR 2 STOREY (OSM)");
  EXPECT_DOUBLE_EQ(addon["details"]["level"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(addon["absolute"]["bottom"].get<double>(), second + 1.0);
  // The reference plane is the bottom, so the thickness is added above the level: 1.0 + 6.2 = 7.2
  // m over the storey.
  EXPECT_DOUBLE_EQ(addon["absolute"]["top"].get<double>(), second + 7.2);
  // Tapir nests the guid under elementId, where the add-on's reply has it directly on the element.
  const Json tapir = find(tapir_made["elements"][0]["elementId"]["guid"].get<std::string>());
  EXPECT_EQ(tapir["floor"], 1);
  EXPECT_EQ(tapir["layer"], 1);
  EXPECT_NEAR(tapir["details"]["level"].get<double>(), 0.5, 1e-9);
  EXPECT_NEAR(tapir["absolute"]["bottom"].get<double>(), second + 0.5, 1e-9);
}

TEST_F(SimTest, MeshesRecordTheirAbsoluteHeightsAndSkirt) {
  const Json outline = {
      {{"x", 0}, {"y", 0}, {"z", 1.0}}, {{"x", 10}, {"y", 0}, {"z", 2.0}}, {{"x", 10}, {"y", 10}, {"z", 3.0}}};
  const Json made = quembra(
      "CreateMesh",
      {{"outline", outline},
       {"levelLines", Json::array({Json::array({{{"x", 1}, {"y", 1}, {"z", 0.5}}, {{"x", 2}, {"y", 1}, {"z", 0.5}}})})},
       {"skirt", "solid"},
       {"skirtLevel", 2.5},
       {"layerIndex", 7},
       {"floorIndex", 1},
       {"elementId", "SA TERRAIN"}});
  const std::string guid = made["guid"].get<std::string>();
  const double base = response("GetStories")["stories"][1]["level"].get<double>();
  const Json now = state();
  for (const auto& e : now["project"]["elements"]) {
    if (e["guid"] != guid) continue;
    EXPECT_EQ(e["type"], "Mesh");
    EXPECT_DOUBLE_EQ(e["absolute"]["outline"][2]["z"].get<double>(), base + 3.0);
    EXPECT_DOUBLE_EQ(e["absolute"]["levelLines"][0][0]["z"].get<double>(), base + 0.5);
    // The skirt level is measured down from the storey and not from the lowest corner: with that
    // corner at 1.0 the bottom is still base - 2.5, not base - 1.5.
    EXPECT_DOUBLE_EQ(e["absolute"]["bottom"].get<double>(), base - 2.5);
  }
}

TEST_F(SimTest, NoSlabOrMeshWhileAWorksheetOrLayoutIsCurrent) {
  for (const std::string& db : {WORKSHEET, LAYOUT}) {
    // Both requests below are well formed, so the database in front is what gets them refused,
    // whichever route they take.
    act({{"act", "front"}, {"database", db}});
    const Json refused = send(add_on_request("Quembra", "CreateSlabs", {{"slabs", {addon_slab(SQUARE)}}}));
    EXPECT_TRUE(refused["result"]["addOnCommandResponse"].contains("error")) << db;
    const Json corners = Json::array(
        {{{"x", 0}, {"y", 0}, {"z", 0}}, {{"x", 1}, {"y", 0}, {"z", 0}}, {{"x", 1}, {"y", 1}, {"z", 0}}});
    const Json mesh = Json::array({{{"polygonCoordinates", corners}}});
    const Json meshes = tapir("CreateMeshes", {{"meshesData", mesh}});
    EXPECT_TRUE(meshes["result"]["addOnCommandResponse"].contains("error")) << db;
  }
}

TEST_F(SimTest, TheNthRequestOfACommandCanBeRefused) {
  // The count starts at 1 and the fault fires once: the first request passes, the second is
  // refused and the third passes again.
  faults({{"refuse", {{"command", "CreateSlabs"}, {"nth", 2}}}});
  EXPECT_FALSE(quembra("CreateSlabs", {{"slabs", {addon_slab(SQUARE)}}}).contains("error"));
  EXPECT_TRUE(send(add_on_request("Quembra", "CreateSlabs",
                                  {{"slabs", {addon_slab(SQUARE)}}}))["result"]["addOnCommandResponse"]
                  .contains("error"));
  EXPECT_FALSE(quembra("CreateSlabs", {{"slabs", {addon_slab(SQUARE)}}}).contains("error"));
}

}  // namespace
}  // namespace quembra::testing
