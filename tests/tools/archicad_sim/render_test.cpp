// The reviewer's SVG of a storey: what is drawn and what is left out.
#include <gtest/gtest.h>

#include "render.hpp"

namespace quembra::archicad_sim {
namespace {

using Json = nlohmann::json;

Json square(double at) {
  return Json::array(
      {{{"x", at}, {"y", 0}}, {{"x", at + 1}, {"y", 0}}, {{"x", at + 1}, {"y", 1}}, {{"x", at}, {"y", 1}}});
}

TEST(Render, DrawsTheStoreysVisibleModelElementsInTheirPens) {
  const Json project = {
      {"penTables",
       {{{"isActiveForModel", true},
         {"pens", {{{"index", 5}, {"color", {{"red", 1.0}, {"green", 0.5}, {"blue", 0.0}}}}}}}}},
      {"layers", {{{"index", 1}, {"isHidden", false}}, {{"index", 2}, {"isHidden", true}}}},
      {"elements",
       {{{"type", "Hatch"}, {"floor", 0}, {"layer", 1}, {"request", {{"coordinates", square(0)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"}, {"floor", 0}, {"layer", 2}, {"request", {{"coordinates", square(2)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"}, {"floor", 1}, {"layer", 1}, {"request", {{"coordinates", square(4)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"},
         {"floor", 0},
         {"layer", 1},
         {"database", "LAYOUT"},
         {"request", {{"coordinates", square(6)}}}},
        {{"type", "Zone"}, {"floor", 0}, {"layer", 1}, {"details", {{"polygonOutline", square(8)}}}},
        {{"type", "Text"},
         {"floor", 0},
         {"layer", 1},
         {"paperHeightMm", 2.5},
         {"request", {{"coordinate", {{"x", 1}, {"y", 2}}}, {"text", "A<B"}, {"pen", 5}}}}}}};
  const std::string svg = render_storey(project, 0);
  auto count = [&](const std::string& piece) {
    int n = 0;
    for (auto at = svg.find(piece); at != std::string::npos; at = svg.find(piece, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"hatch\""), 1) << "hidden layer, other storey and layout left out:\n" << svg;
  EXPECT_NE(svg.find("fill=\"#ff8000\""), std::string::npos) << svg;
  EXPECT_EQ(count("class=\"zone\""), 1);
  EXPECT_NE(svg.find("font-size=\"0.250\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">A&lt;B</text>"), std::string::npos) << svg;
}

}  // namespace
}  // namespace quembra::archicad_sim
