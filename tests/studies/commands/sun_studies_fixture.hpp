// The project the shadow-plan and sun-view runs are tried on: the default one
// with its +Y axis at true bearing 328.4, the study's layer combination, the
// glazing override, named view options and saved views carrying renovation
// filters (two of one, one of another).
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "studies/drawing/cell_sheets.hpp"
#include "archicad/layouts.hpp"
#include "sim_command.hpp"

namespace quembra::testing {

inline const std::string PLANNED_FILTER = "0F11AE00-0000-4000-8000-000000000001";
inline const std::string OTHER_FILTER = "0F11AE00-0000-4000-8000-000000000002";

inline void sun_study_project(Json& f) {
  f["location"]["north"] = (328.4 + 90.0) * std::acos(-1.0) / 180.0;
  Json layers = Json::object();
  for (const auto& l : f["layers"]) layers[l["guid"].get<std::string>()] = {{"isHidden", false}, {"isLocked", false}};
  Json combinations = Json::array();
  for (const auto& c : f["layerCombinations"])
    if (c["name"] != "04 | Shadow Diagrams") combinations.push_back(c);
  combinations.push_back(
      {{"index", 4}, {"guid", fixture_guid(2, 4)}, {"name", "04 | Shadow Diagrams"}, {"layers", layers}});
  f["layerCombinations"] = combinations;
  f["graphicOverrides"] = {"Sun Eye Views", "Office glazing"};
  f["modelViewOptions"] = {"DA General Arrangement"};
  f["d3Styles"] = {"OpenGL Shading with Contours with Shadows"};
  f["renovationFilters"] = {{{"guid", PLANNED_FILTER}, {"name", "04 Planned"}},
                            {{"guid", OTHER_FILTER}, {"name", "01 Existing"}}};
  Json& folder = f["navigator"]["PublicViewMap"]["children"][0]["children"];
  const char* filters[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    const std::string guid = item_guid(90 + i);
    folder.push_back({{"guid", guid},
                      {"name", std::string("Office view ") + filters[i]},
                      {"type", "StoryItem"},
                      {"prefix", "0"},
                      {"database", database_guid(1)},
                      {"children", Json::array()}});
    f["viewSettings"][guid] = {{"renovationFilterGuid", i == 1 ? OTHER_FILTER : PLANNED_FILTER}};
  }
}

// Every navigator item of a map whose name starts with `head`, as (name, node).
inline std::vector<Json> items_named(const Json& map, const std::string& head) {
  std::vector<Json> out;
  std::function<void(const Json&)> walk = [&](const Json& node) {
    if (node.value("name", "").starts_with(head)) out.push_back(node);
    for (const auto& child : node.value("children", Json::array())) walk(child);
  };
  walk(map);
  return out;
}

inline const Json* database_named(const Json& project, const std::string& name) {
  for (const auto& db : project["databases"])
    if (db.value("name", "") == name) return &db;
  return nullptr;
}

// The default project's masters: an A1 with 10 mm margins.
inline const archicad::LayoutSheet MASTER_PAGE{841.0, 594.0, 10.0, 10.0, 10.0, 10.0};

// Every ArrangeDrawings sent put each drawing's origin at the centre of its cell
// of `page` laid out for `cells` cells: the master's, since a layout made before
// the project is saved states no page of its own.
inline void expect_cells(const Json& log, int cells, const archicad::LayoutSheet& page = MASTER_PAGE) {
  const auto expected = studies::sheet_cells_for(page, cells);
  int arranged = 0;
  for (const auto& entry : log) {
    if (entry["command"] != "ArrangeDrawings") continue;
    const Json& drawings = entry["request"]["parameters"]["addOnCommandParameters"]["drawings"];
    for (std::size_t i = 0; i < drawings.size(); ++i, ++arranged) {
      EXPECT_NEAR(drawings[i]["frame"]["xMin"].get<double>(), expected[i].x_min, 1e-9);
      EXPECT_NEAR(drawings[i]["frame"]["yMax"].get<double>(), expected[i].y_max, 1e-9);
      EXPECT_NEAR(drawings[i]["x"].get<double>(), (expected[i].x_min + expected[i].x_max) / 2, 1e-9);
    }
  }
  EXPECT_GT(arranged, 0);
}

}  // namespace quembra::testing
