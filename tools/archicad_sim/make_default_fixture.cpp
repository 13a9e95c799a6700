// Writes the stand-in's default project: the example building of examples/ as
// an Archicad project, with Zones, walls, slabs and windows whose GlobalIds are
// those of examples/apartments.ifc, storeys, layers, combinations, a
// classification, navigator maps and a floor plan in front.
//
// Usage: make_default_fixture OUTPUT.json
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "example_building.hpp"

namespace {

using nlohmann::ordered_json;
using quembra::example::Box;

std::string guid(int kind, int serial) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-%012d", 0x5A1E0000 + kind, serial);
  return buffer;
}

ordered_json point(double x, double y) { return {{"x", x}, {"y", y}}; }

// 255 pens: the sunlight band colours at 91 to 97, a spread of hues elsewhere.
ordered_json office_pens() {
  const int bands[7][3] = {{8, 48, 107},   {43, 122, 191}, {77, 182, 172}, {230, 238, 156},
                           {255, 213, 79}, {255, 183, 77}, {244, 81, 30}};
  ordered_json pens = ordered_json::array();
  for (int i = 1; i <= 255; ++i) {
    double rgb[3];
    if (i >= 91 && i <= 97) {
      for (int c = 0; c < 3; ++c) rgb[c] = bands[i - 91][c] / 255.0;
    } else {
      const double h = std::fmod(i * 47.0, 360.0) / 60.0, s = 0.3 + (i % 5) * 0.15, v = 0.35 + (i % 4) * 0.2;
      const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
      const int sector = static_cast<int>(h);
      const double parts[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
      for (int k = 0; k < 3; ++k) rgb[k] = parts[sector][k] + m;
    }
    pens.push_back({{"index", i},
                    {"color", {{"red", rgb[0]}, {"green", rgb[1]}, {"blue", rgb[2]}}},
                    {"width", 0.1},
                    {"description", "Pen " + std::to_string(i)}});
  }
  return pens;
}

ordered_json outline(const Box& b, bool closed) {
  ordered_json out = ordered_json::array({point(b.x0, b.y0), point(b.x1, b.y0), point(b.x1, b.y1), point(b.x0, b.y1)});
  if (closed) out.push_back(point(b.x0, b.y0));
  return out;
}

ordered_json id_of(const std::string& g) { return {{"guid", g}}; }

ordered_json gdl(const char* name, const char* display, int index, double value) {
  return {{"name", name},      {"displayName", display},        {"index", index}, {"type", "Length"}, {"value", value},
          {"isLocked", false}, {"flags", ordered_json::array()}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_default_fixture OUTPUT.json\n";
    return 2;
  }
  quembra::example::IfcWriter writer;
  quembra::example::build_example(writer);
  const quembra::example::SiteSpec site;

  ordered_json f;
  f["project"] = {{"name", "Harbour Apartments"},
                  {"path", "/projects/Harbour Apartments.pln"},
                  {"isUntitled", false},
                  {"isTeamwork", false}};
  f["addOn"] = {{"version", "1.5.8"}, {"namespaces", {"QuembraTapir", "Quembra"}}};
  // Archicad's north angle: project +Y at bearing b is a north of b + 90 degrees.
  const double pi = std::acos(-1.0);
  f["location"] = {{"latitude", site.latitude_deg},
                   {"longitude", site.longitude_deg},
                   {"altitude", site.elevation_m},
                   {"north", (site.true_north_bearing_deg + 90.0) * pi / 180.0}};

  const int storeys = 3;
  f["stories"] = ordered_json::array();
  for (int s = 0; s < storeys; ++s) {
    f["stories"].push_back({{"index", s},
                            {"floorId", s + 1},
                            {"dispOnSections", true},
                            {"level", s * quembra::example::STOREY_HEIGHT_M},
                            {"name", "Level " + std::to_string(s + 1)}});
  }

  // Layer 1 is Archicad's own; the trailing blank of "Notes " is kept on purpose.
  const char* layer_names[] = {"Archicad Layer", "A-Walls",    "A-Slabs", "A-Zones",
                               "A-Windows",      "A-Openings", "Context", "Notes "};
  std::map<std::string, int> layer_index;
  f["layers"] = ordered_json::array();
  for (int i = 0; i < 8; ++i) {
    layer_index[layer_names[i]] = i + 1;
    f["layers"].push_back({{"index", i + 1},
                           {"guid", guid(1, i + 1)},
                           {"name", layer_names[i]},
                           {"isHidden", false},
                           {"isLocked", false},
                           {"isWireframe", false},
                           {"intersectionGroupNr", 1}});
  }
  ordered_json all_on = ordered_json::object(), presentation = ordered_json::object();
  for (int i = 0; i < 8; ++i) {
    all_on[guid(1, i + 1)] = {{"isHidden", false}, {"isLocked", false}};
    presentation[guid(1, i + 1)] = {{"isHidden", std::string(layer_names[i]) == "Context"}, {"isLocked", false}};
  }
  // The third is the one the shadow plans and sun views stand on by default.
  f["layerCombinations"] = {{{"index", 1}, {"guid", guid(2, 1)}, {"name", "All visible"}, {"layers", all_on}},
                            {{"index", 2}, {"guid", guid(2, 2)}, {"name", "Presentation"}, {"layers", presentation}},
                            {{"index", 4}, {"guid", guid(2, 4)}, {"name", "04 | Shadow Diagrams"}, {"layers", all_on}}};
  f["zoneCategories"] = {{{"index", 1}, {"guid", guid(3, 1)}, {"name", "Apartment"}}};
  f["fills"] = {{{"index", 1}, {"guid", guid(2, 11)}, {"name", "Empty Fill"}},
                {{"index", 2}, {"guid", guid(2, 12)}, {"name", "Solid Fill"}},
                {{"index", 3}, {"guid", guid(2, 13)}, {"name", "50 %"}}};
  // The office last set the Fill tool to solid: a fill naming no type takes it.
  f["fillToolDefault"] = 2;
  f["lineTypes"] = {{{"index", 1}, {"guid", guid(2, 21)}, {"name", "Solid Line"}},
                    {{"index", 2}, {"guid", guid(2, 22)}, {"name", "Dashed"}}};
  f["penTables"] = {{{"index", 1},
                     {"guid", guid(4, 1)},
                     {"name", "Office standard"},
                     {"isActiveForModel", true},
                     {"isActiveForLayout", true},
                     {"pens", office_pens()}}};

  const std::string apartment = guid(5, 2), wall_item = guid(5, 3), slab_item = guid(5, 4), window_item = guid(5, 5);
  f["classificationSystems"] = {
      {{"guid", guid(5, 1)},
       {"name", "ARCHICAD Classification"},
       {"version", "v 2.0"},
       {"items",
        {{{"guid", guid(5, 6)},
          {"id", "Spaces"},
          {"name", "Spaces"},
          {"children",
           {{{"guid", apartment}, {"id", "Apartment"}, {"name", "Apartment"}, {"children", ordered_json::array()}}}}},
         {{"guid", guid(5, 7)},
          {"id", "Elements"},
          {"name", "Elements"},
          {"children",
           {{{"guid", wall_item}, {"id", "Wall"}, {"name", "Wall"}, {"children", ordered_json::array()}},
            {{"guid", slab_item}, {"id", "Slab"}, {"name", "Slab"}, {"children", ordered_json::array()}},
            {{"guid", window_item}, {"id", "Window"}, {"name", "Window"}, {"children", ordered_json::array()}}}}}}}}};
  f["propertyGroups"] = {{{"guid", guid(6, 1)}, {"name", "General Parameters"}, {"type", "StaticBuiltIn"}}};
  f["properties"] = {{{"guid", guid(6, 2)},
                      {"group", guid(6, 1)},
                      {"name", "Element ID"},
                      {"type", "StaticBuiltIn"},
                      {"valueType", "String"},
                      {"collectionType", "Single"},
                      {"measureType", "Default"},
                      {"isEditable", true},
                      {"defaultValue", ""},
                      {"availability", ordered_json::array()}}};

  // Databases: a floor plan per storey, the 3D window, a worksheet, a master and a layout.
  f["databases"] = ordered_json::array();
  for (int s = 0; s < storeys; ++s) {
    f["databases"].push_back({{"guid", guid(7, s + 1)},
                              {"windowType", "FloorPlan"},
                              {"name", "Level " + std::to_string(s + 1)},
                              {"storey", s}});
  }
  f["databases"].push_back({{"guid", guid(7, 10)}, {"windowType", "3DModel"}, {"name", "Generic Axonometry"}});
  f["databases"].push_back(
      {{"guid", guid(7, 20)}, {"windowType", "Worksheet"}, {"name", "Site notes"}, {"opened", true}});
  const ordered_json a1_margins = {{"horizontalSize", 841.0}, {"verticalSize", 594.0}, {"leftMargin", 10.0},
                                   {"topMargin", 10.0},       {"rightMargin", 10.0},   {"bottomMargin", 10.0}};
  f["databases"].push_back(
      {{"guid", guid(7, 32)}, {"windowType", "MasterLayout"}, {"name", "A1 1:100"}, {"layoutSettings", a1_margins}});
  f["databases"].push_back({{"guid", guid(7, 30)},
                            {"windowType", "MasterLayout"},
                            {"name", "A1 1:200"},
                            {"layoutSettings",
                             {{"horizontalSize", 841.0},
                              {"verticalSize", 594.0},
                              {"leftMargin", 10.0},
                              {"topMargin", 10.0},
                              {"rightMargin", 10.0},
                              {"bottomMargin", 10.0}}}});
  // The office's A1 master the site and area sheets ask for by default.
  f["databases"].push_back(
      {{"guid", guid(7, 99)}, {"windowType", "MasterLayout"}, {"name", "A1 no scale"}, {"layoutSettings", a1_margins}});
  f["databases"].push_back({{"guid", guid(7, 31)},
                            {"windowType", "Layout"},
                            {"name", "A-101 Plans"},
                            {"saved", true},
                            {"master", guid(7, 30)},
                            {"layerCombination", guid(2, 2)},
                            {"layoutSettings",
                             {{"horizontalSize", 841.0},
                              {"verticalSize", 594.0},
                              {"leftMargin", 10.0},
                              {"topMargin", 10.0},
                              {"rightMargin", 10.0},
                              {"bottomMargin", 10.0}}}});

  auto node = [](const std::string& id, const std::string& name, const std::string& type, const std::string& prefix) {
    return ordered_json{
        {"guid", id}, {"name", name}, {"type", type}, {"prefix", prefix}, {"children", ordered_json::array()}};
  };
  ordered_json project_map = node(guid(8, 1), "Harbour Apartments", "ProjectMapRootItem", "");
  ordered_json stories = node(guid(8, 2), "Stories", "FolderItem", "");
  for (int s = 0; s < storeys; ++s) {
    ordered_json item = node(guid(8, 10 + s), "Level " + std::to_string(s + 1), "StoryItem", std::to_string(s));
    item["database"] = guid(7, s + 1);
    stories["children"].push_back(item);
  }
  project_map["children"].push_back(stories);
  ordered_json worksheets = node(guid(8, 3), "Worksheets", "FolderItem", "");
  ordered_json notes = node(guid(8, 20), "Site notes", "WorksheetDrawingItem", "W-01");
  notes["database"] = guid(7, 20);
  worksheets["children"].push_back(notes);
  project_map["children"].push_back(worksheets);
  ordered_json axo = node(guid(8, 4), "Generic Axonometry", "AxonometryItem", "");
  axo["database"] = guid(7, 10);
  project_map["children"].push_back(axo);

  ordered_json view_map = node(guid(8, 40), "View Map", "ViewMapRootItem", "");
  ordered_json views = node(guid(8, 41), "Office views", "FolderItem", "");
  ordered_json plan_view = node(guid(8, 42), "Level 1 plan", "StoryItem", "0");
  plan_view["database"] = guid(7, 1);
  views["children"].push_back(plan_view);
  view_map["children"].push_back(views);

  ordered_json book = node(guid(8, 60), "Layout Book", "LayoutBookRootItem", "");
  ordered_json masters = node(guid(8, 61), "Masters", "FolderItem", "");
  // The 1:100 master comes first, so only a choice by scale lands on the 1:200 one.
  ordered_json master_100 = node(guid(8, 66), "A1 1:100", "MasterLayoutItem", "");
  master_100["database"] = guid(7, 32);
  masters["children"].push_back(master_100);
  ordered_json master = node(guid(8, 62), "A1 1:200", "MasterLayoutItem", "");
  master["database"] = guid(7, 30);
  masters["children"].push_back(master);
  ordered_json no_scale = node(guid(8, 99), "A1 no scale", "MasterLayoutItem", "");
  no_scale["database"] = guid(7, 99);
  masters["children"].push_back(no_scale);
  book["children"].push_back(masters);
  book["children"].push_back(node(guid(8, 67), "ADG DIAGRAMS", "SubsetItem", "B"));
  book["children"].push_back(node(guid(8, 68), "SHADOW DIAGRAMS", "SubsetItem", "C"));
  ordered_json subset = node(guid(8, 63), "Plans", "SubsetItem", "A");
  ordered_json layout = node(guid(8, 64), "A-101 Plans", "LayoutItem", "A-101");
  layout["database"] = guid(7, 31);
  ordered_json drawing = node(guid(8, 65), "Level 1 plan", "DrawingItem", "");
  drawing["view"] = guid(8, 42);
  layout["children"].push_back(drawing);
  subset["children"].push_back(layout);
  book["children"].push_back(subset);
  f["navigator"] = {{"ProjectMap", project_map}, {"PublicViewMap", view_map}, {"LayoutBook", book}};
  f["viewSettings"] = {{guid(8, 42),
                        {{"layerCombination", "All visible"},
                         {"drawingScale", 200},
                         {"zoom", {{"xMin", -5.0}, {"yMin", -5.0}, {"xMax", 29.0}, {"yMax", 17.0}}}}}};

  // Elements from the example's products; GlobalIds as written into examples/apartments.ifc.
  f["elements"] = ordered_json::array();
  int serial = 0;
  std::map<int, std::string> guid_of_entity;
  for (const auto& p : writer.products()) {
    ordered_json e;
    const std::string g = guid(9, ++serial);
    guid_of_entity[p.entity] = g;
    const Box& b = p.box;
    const int floor = p.storey < 0 ? 0 : p.storey;
    const double level = floor * quembra::example::STOREY_HEIGHT_M;
    ordered_json details;
    std::string type, item;
    if (p.ifc_class == "IfcSpace") {
      type = "Zone";
      item = apartment;
      details = {{"name", p.long_name},
                 {"numberStr", p.name},
                 {"categoryAttributeId", id_of(guid(3, 1))},
                 {"stampPosition", point((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2)},
                 {"isManual", false},
                 {"polygonOutline", outline(b, true)},
                 {"holes", ordered_json::array()},
                 {"zCoordinate", b.z0}};
    } else if (p.ifc_class == "IfcWall") {
      type = "Wall";
      item = wall_item;
      const bool along_x = b.x1 - b.x0 >= b.y1 - b.y0;
      const double thickness = along_x ? b.y1 - b.y0 : b.x1 - b.x0;
      details = {{"geometryType", "Straight"},
                 {"begCoordinate", along_x ? point(b.x0, (b.y0 + b.y1) / 2) : point((b.x0 + b.x1) / 2, b.y0)},
                 {"endCoordinate", along_x ? point(b.x1, (b.y0 + b.y1) / 2) : point((b.x0 + b.x1) / 2, b.y1)},
                 {"zCoordinate", level},
                 {"height", b.z1 - b.z0},
                 {"bottomOffset", b.z0 - level},
                 {"offset", 0.0},
                 {"begThickness", thickness},
                 {"endThickness", thickness}};
    } else if (p.ifc_class == "IfcSlab") {
      type = "Slab";
      item = slab_item;
      details = {{"thickness", b.z1 - b.z0},
                 {"level", b.z1 - level},
                 {"offsetFromTop", 0.0},
                 {"zCoordinate", level},
                 {"polygonOutline", outline(b, false)},
                 {"holes", ordered_json::array()}};
    } else if (p.ifc_class == "IfcWindow") {
      type = "Window";
      item = window_item;
      details = {
          {"libPart", {{"name", "Window 26"}, {"parentUnID", id_of(guid(10, 1))}, {"ownUnID", id_of(guid(10, 2))}}},
          {"width", std::max(b.x1 - b.x0, b.y1 - b.y0)},
          {"height", b.z1 - b.z0},
          {"sillHeight", b.z0 - level},
          {"centerOffset", 0.0},
          {"reflected", false},
          {"refSide", true},
          {"oSide", true}};
    } else {
      type = "Object";
      details = {{"libPart",
                  {{"name", "Massing Block 26"}, {"parentUnID", id_of(guid(10, 3))}, {"ownUnID", id_of(guid(10, 4))}}},
                 {"origin", {{"x", b.x0}, {"y", b.y0}, {"z", b.z0}}},
                 {"dimensions", {{"x", b.x1 - b.x0}, {"y", b.y1 - b.y0}, {"z", b.z1 - b.z0}}},
                 {"angle", 0.0}};
    }
    e["guid"] = g;
    e["type"] = type;
    e["ifcClass"] = p.ifc_class;
    e["globalId"] = p.global_id;
    e["elementId"] = p.ifc_class == "IfcSpace" ? p.name : p.name;
    e["floor"] = floor;
    e["layer"] = layer_index.at(p.layer);
    e["details"] = details;
    e["classifications"] = item.empty() ? ordered_json::array() : ordered_json::array({item});
    e["gdlParameters"] = type == "Object" || type == "Window" ? ordered_json::array({gdl("A", "Width", 1, b.x1 - b.x0),
                                                                                     gdl("B", "Depth", 2, b.y1 - b.y0)})
                                                              : ordered_json::array();
    e["locked"] = false;
    e["hotlinked"] = false;
    e["renovationStatus"] = type == "Object" ? "Existing" : "New";
    e["geometry"] = {{"box", {b.x0, b.y0, b.z0, b.x1, b.y1, b.z1}}};
    f["elements"].push_back(e);
  }
  // Each window sits in the wall its box meets on its storey, which the exports cut for it.
  for (auto& window : f["elements"]) {
    if (window["type"] != "Window") continue;
    const auto& w = window["geometry"]["box"];
    for (const auto& wall : f["elements"]) {
      if (wall["type"] != "Wall" || wall["floor"] != window["floor"]) continue;
      const auto& b = wall["geometry"]["box"];
      bool meets = true;
      for (int a = 0; a < 3; ++a)
        meets = meets && w[a].get<double>() < b[a + 3].get<double>() && b[a].get<double>() < w[a + 3].get<double>();
      if (meets) {
        window["host"] = wall["guid"];
        break;
      }
    }
  }
  f["hotlinks"] = ordered_json::array();
  f["window"] = {{"visible", guid(7, 1)}, {"current", guid(7, 1)}};
  f["drawingToolAngle"] = 10.0;  // degrees: placed Drawings stand turned by it
  f["selection"] = ordered_json::array();

  std::ofstream out(argv[1], std::ios::binary);
  out << f.dump(2) << "\n";
  if (!out) {
    std::cerr << "could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
