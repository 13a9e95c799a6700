// A study's layer and the elements drawn on it, against the stand-in: what
// Archicad answers as success is read back, and refusals are named.
#include <gtest/gtest.h>

#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "archicad/databases.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using studies::PaperUnit;

// Tests finding, making, showing and clearing a study's layer, and drawing fills, polylines and
// texts on it. Most tests act on a simulated project through connection() and then read both
// sides: the elements and layers the project holds, and the requests that were sent. The
// DrawingScripted tests replay fixed answers instead, for replies that do not fit together; their
// answers must stand in the order the code asks for them. Fixture changes go in through load()
// before the calls under test, and faults() takes add-on commands away to force the other route.
Json square(double x, double y, double side, int layer) {
  return {{"coordinates", Json::array({{{"x", x}, {"y", y}},
                                       {{"x", x + side}, {"y", y}},
                                       {{"x", x + side}, {"y", y + side}},
                                       {{"x", x}, {"y", y + side}}})},
          {"layerIndex", layer},
          {"fillPenIndex", 91}};
}

class Drawing : public SimProject {
 protected:
  // Gives a JSON null when no layer has the name, so a check that one of its settings is true
  // fails instead of passing.
  Json layer_named(const std::string& name) {
    const Json now = project();
    for (const auto& l : now["layers"])
      if (l["name"] == name) return l;
    return nullptr;
  }
  // Elements of the type on the layer, as the project holds them.
  int on_layer(const std::string& type, int layer) {
    int n = 0;
    const Json now = project();
    for (const auto& e : now["elements"]) n += e["type"] == type && e["layer"] == layer;
    return n;
  }
  // Also sets the wireframe flag and intersection group 4, so that a rewrite which drops a layer's
  // other settings shows up. It starts from the default fixture, so changes loaded earlier are not
  // kept.
  void set_layer(const std::string& name, bool hidden, bool locked) {
    Json fixture = default_fixture();
    for (auto& l : fixture["layers"])
      if (l["name"] == name)
        l["isHidden"] = hidden, l["isLocked"] = locked, l["isWireframe"] = true, l["intersectionGroupNr"] = 4;
    load(fixture);
  }
};

// "a-walls" finds "A-Walls" and creates nothing, while names that differ only by one blank or two
// are separate layers and cost one CreateLayers each.
TEST_F(Drawing, LayersFoldCaseButKeepBlanks) {
  const auto found = studies::ensure_layer(connection(), "a-walls");
  EXPECT_EQ(found.name(), "A-Walls");
  EXPECT_EQ(sent("CreateLayers"), 0);
  const auto made = studies::ensure_layer(connection(), "A-Walls  2");
  const auto other = studies::ensure_layer(connection(), "A-Walls 2");
  EXPECT_NE(made.index(), other.index());
  EXPECT_EQ(sent("CreateLayers"), 2);
  EXPECT_FALSE(studies::find_layer(connection(), "Notes"));  // the project's layer is "Notes "
}

TEST_F(Drawing, AHiddenLockedLayerIsRewrittenShownKeepingItsOtherSettings) {
  set_layer("Context", true, true);
  // "Nope" is not in the project and "A-Walls" is visible, so neither is reported; a missing layer
  // is not an error here.
  EXPECT_EQ(studies::hidden_layers(connection(), {"Nope", "Context", "A-Walls"}), std::vector<std::string>{"Context"});
  const auto layer = studies::ensure_layer(connection(), "Context");
  EXPECT_FALSE(layer.invisible());
  const Json written = last_request("CreateLayers");
  // Showing the layer means writing it over the existing one, so its wireframe flag and
  // intersection group have to be sent along with it.
  EXPECT_EQ(written["overwriteExisting"], true);
  EXPECT_EQ(written["layerDataArray"][0]["isWireframe"], true);
  EXPECT_EQ(written["layerDataArray"][0]["intersectionGroupNr"], 4);
  EXPECT_TRUE(studies::hidden_layers(connection(), {"Context"}).empty());
}

TEST_F(Drawing, ClearingTakesOnlyFillsTextsAndLinesOfItsOwnLayer) {
  studies::create_elements(connection(), "CreateHatches", "hatchesData",
                           Json::array({square(0, 0, 1, 8), square(0, 0, 1, 2)}));
  studies::create_elements(connection(), "CreatePolylines", "polylinesData",
                           Json::array({{{"coordinates", square(0, 0, 1, 8)["coordinates"]}, {"layerIndex", 8}}}));
  const int zones_before = on_layer("Zone", 4);
  // Without a zone on layer 4 to begin with, the last two checks would hold even if clearing did
  // delete zones.
  ASSERT_GT(zones_before, 0);
  // The two are the hatch and the polyline put on layer 8; the hatch on layer 2 stays.
  EXPECT_EQ(studies::clear_layer(connection(), 8), 2);
  EXPECT_EQ(on_layer("Hatch", 8) + on_layer("PolyLine", 8), 0);
  EXPECT_EQ(on_layer("Hatch", 2), 1);
  EXPECT_EQ(studies::clear_layer(connection(), 4), 0);
  EXPECT_EQ(on_layer("Zone", 4), zones_before);
}

// Details are matched to elements by position. With two hatches and one set of details there is no
// telling which hatch is on layer 3, so clearing must throw.
TEST(DrawingScripted, ClearingStopsBeforeAnyDeleteOnAnUnpairedDetailsList) {
  const Json two = {{"elements", Json::array({{{"elementId", {{"guid", "H1"}}}}, {{"elementId", {{"guid", "H2"}}}}})}};
  auto transport = std::make_shared<Scripted>(
      std::deque<Json>{answered(two), answered({{"detailsOfElements", Json::array({{{"layerIndex", 3}}})}})});
  archicad::ArchicadConnection connection(transport);
  EXPECT_EQ(message_of<archicad::ArchicadError>([&] { studies::clear_layer(connection, 3); }),
            "GetDetailsOfElements returned a list of a different length to the Hatch list, so the previous run's "
            "elements cannot be identified safely and will not be deleted.");
  // The two requests are the hatch list and its details; a delete would have been a third.
  EXPECT_EQ(transport->sent.size(), 2u);
}

TEST_F(Drawing, OneSliverInFiveHundredIsNamedWithItsShapeAndNothingAnswered) {
  Json hatches = Json::array();
  for (int i = 0; i < 500; ++i) hatches.push_back(square(i * 2.0, 0, 1, 1));
  // A strip 4 m long and 0.4 mm wide. The message rounds its height to 0.000 m, so the finer
  // figures are what explain the refusal: 4 x 0.0004 = 0.0016 m2, and that area over the 4 m
  // length gives the thickness of 0.0004 m.
  hatches[317]["coordinates"] = Json::array(
      {{{"x", 10}, {"y", 5}}, {{"x", 14}, {"y", 5}}, {{"x", 14}, {"y", 5.0004}}, {{"x", 10}, {"y", 5.0004}}});
  EXPECT_EQ(message_of<archicad::ArchicadError>(
                [&] { studies::create_elements(connection(), "CreateHatches", "hatchesData", hatches); }),
            "CreateHatches failed for 1 of 500 elements:\n"
            "  [317] Failed to create hatch. -- 4 vertices, 4.000 x 0.000 m, area 0.0016 m2, thickness 0.0004 m, "
            "shortest edge 0.0004 m, first vertex (10.000, 5.000)");
  // One refusal among 500 raises an error for the whole call, and the batch is not sent a second
  // time.
  EXPECT_EQ(sent("CreateHatches"), 1);
}

// The corners lack a coordinate each, yet are counted without an error, and no size is given for
// only two. A text request has no contour, so there is nothing to describe.
TEST(RefusedShape, CountsFewCornersAndSkipsRequestsWithoutAContour) {
  EXPECT_EQ(studies::refused_shape({{"coordinates", Json::array({{{"x", 1}}, {{"y", 2}}})}}), "2 vertices");
  EXPECT_FALSE(studies::refused_shape({{"text", "x"}}));
}

TEST_F(Drawing, BatchesOfFiveHundredUnderACap) {
  Json fixture = default_fixture();
  fixture["createCap"] = 500;
  load(fixture);
  Json hatches = Json::array();
  for (int i = 0; i < 1100; ++i) hatches.push_back(square(i * 2.0, 0, 1, 1));
  // The answers of the three batches are joined into one list, with one entry for each hatch asked
  // for.
  EXPECT_EQ(studies::create_batched(connection(), "CreateHatches", "hatchesData", hatches).size(), 1100u);
  std::vector<std::size_t> sizes;
  for (const auto& entry : sim_->log())
    if (entry["command"] == "CreateHatches")
      sizes.push_back(entry["request"]["parameters"]["addOnCommandParameters"]["hatchesData"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 100}));
  EXPECT_EQ(on_layer("Hatch", 1), 1100);
  // Over the cap in one request is refused whole.
  EXPECT_THROW(studies::create_elements(connection(), "CreateHatches", "hatchesData", hatches),
               archicad::ArchicadError);
}

TEST_F(Drawing, FillsWithoutOutlineGoThroughTheAddOn) {
  const Json made = studies::create_fills(connection(), Json::array({square(0, 0, 1, 8), square(3, 0, 1, 8)}), false);
  EXPECT_EQ(made.size(), 2u);
  const Json sent_fill = last_request("CreateFills")["fills"][0];
  // Contour pen 0 is how the add-on's request says no outline; the fill keeps pen 91 from
  // fillPenIndex under the add-on's own key.
  EXPECT_EQ(sent_fill["contourPen"], 0);
  EXPECT_EQ(sent_fill["fillPen"], 91);
  EXPECT_EQ(on_layer("Hatch", 8), 2);
  // With the add-on command gone, an unoutlined fill must fail with advice and not be drawn with
  // an outline by the other route.
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateFills"}}})}});
  EXPECT_EQ(
      message_of<archicad::ArchicadError>(
          [&] { studies::create_fills(connection(), Json::array({square(0, 0, 1, 8)}), false, true); }),
      "The installed Quembra add-on has no CreateFills, and Tapir's CreateHatches cannot draw a fill without a "
      "contour -- it has a contour pen and no switch. Install the current add-on build, or run with --zone-outline.");
}

TEST_F(Drawing, TextsStandAtOnePaperHeightOnALayoutByEitherRoute) {
  archicad::activate(connection(), LAYOUT, "Layout");
  const Json texts = Json::array({{{"coordinate", {{"x", 0.1}, {"y", 0.2}, {"z", 0}}},
                                   {"text", "Legend"},
                                   {"height", 3.9},
                                   {"anchor", "bottomLeft"}}});
  EXPECT_EQ(studies::place_texts(connection(), texts, 8), 1);
  // Only the Quembra CreateTexts is taken away, so the second call has to go through Tapir's
  // command of the same name and still give 3.9 mm on paper.
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateTexts"}}})}});
  EXPECT_EQ(studies::place_texts(connection(), texts, 8), 1);
  EXPECT_FALSE(last_request("CreateTexts").dump().find("anchor") != std::string::npos &&
               last_request("CreateTexts").contains("textsData"));
  std::vector<double> heights;
  const Json now = project();
  for (const auto& e : now["elements"])
    if (e["type"] == "Text") heights.push_back(e["request"]["paperHeightMm"].get<double>());
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_DOUBLE_EQ(heights[0], 3.9);
  EXPECT_NEAR(heights[1], 3.9, 1e-9);
}

TEST_F(Drawing, TapirTextsLeaveAHiddenTextToolLayerWhichIsHiddenAgainAfter) {
  Json fixture = default_fixture();
  // New texts made through Tapir land on the text tool's layer, here 7 and hidden, and not on the
  // layer asked for.
  fixture["textToolLayer"] = 7;
  for (auto& l : fixture["layers"])
    if (l["index"] == 7) l["isHidden"] = true;
  load(fixture);
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateTexts"}}})}});
  const Json texts = Json::array({{{"coordinate", {{"x", 0}, {"y", 0}, {"z", 0}}}, {"text", "a"}},
                                  {{"coordinate", {{"x", 1}, {"y", 0}, {"z", 0}}}, {"text", "b"}}});
  const auto made = studies::create_texts(connection(), texts, 8);
  // False tells the caller that the texts are not yet on layer 8, so move_to_layer has to follow.
  EXPECT_FALSE(made.on_layer);
  EXPECT_EQ(studies::move_to_layer(connection(), made.elements, 8), 2);
  EXPECT_EQ(on_layer("Text", 8), 2);
  // Whatever was shown to move the texts must be hidden again once they have left.
  EXPECT_EQ(layer_named("Context")["isHidden"], true);
}

TEST(DrawingScripted, AMoveDoesNotCountAnElementThatIsGone) {
  const Json elements = Json::array({{{"elementId", {{"guid", "T1"}}}}, {{"elementId", {{"guid", "T2"}}}}});
  // T1 is already on layer 8 and T2 is on layer 2, so only T2 needs moving.
  const Json before = {{"detailsOfElements", Json::array({{{"layerIndex", 8}}, {{"layerIndex", 2}}})}};
  const Json after = {
      {"detailsOfElements", Json::array({{{"layerIndex", 8}}, {{"error", {{"code", 1}, {"message", "gone"}}}}})}};
  // The replies follow the order of the calls: details before, two attribute reads, the change
  // itself, then details again. The count comes from that last reading, where T1 is on layer 8 and
  // T2 gives an error, hence 1.
  auto transport = std::make_shared<Scripted>(std::deque<Json>{
      answered(before), answered({{"attributes", Json::array()}}), answered({{"attributes", Json::array()}}),
      answered({{"executionResults", Json::array()}}), answered(after)});
  archicad::ArchicadConnection connection(transport);
  EXPECT_EQ(studies::move_to_layer(connection, elements, 8), 1);
}

}  // namespace
}  // namespace quembra::testing
