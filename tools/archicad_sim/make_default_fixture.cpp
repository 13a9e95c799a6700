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
#include <iterator>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "example_building.hpp"

namespace {

using nlohmann::ordered_json;
using quembra::example::Box;

// Builds a repeatable guid: kind is added to the first group in hexadecimal and serial fills the
// last in decimal. guid(5, 2) gives 5A1E0005-0000-4000-8000-000000000002. Different kinds cannot
// clash, but within one kind the serials must be kept apart by hand. The 36 characters and the
// terminator fit the buffer.
std::string guid(int kind, int serial) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-%012d", 0x5A1E0000 + kind, serial);
  return buffer;
}

ordered_json point(double x, double y) { return {{"x", x}, {"y", y}}; }

// 255 pens: the sunlight band colours at 91 to 97, a spread of hues elsewhere.
ordered_json office_pens() {
  // Row i - 91 belongs to pen i, so the seven rows and the range 91 to 97 must change together.
  // Pen 93 takes row 2, {77, 182, 172}, which becomes about 0.302, 0.714, 0.675.
  const int bands[7][3] = {{8, 48, 107},   {43, 122, 191}, {77, 182, 172}, {230, 238, 156},
                           {255, 213, 79}, {255, 183, 77}, {244, 81, 30}};
  ordered_json pens = ordered_json::array();
  for (int i = 1; i <= 255; ++i) {
    double rgb[3];
    if (i >= 91 && i <= 97) {
      for (int c = 0; c < 3; ++c) rgb[c] = bands[i - 91][c] / 255.0;
    } else {
      // Derives hue, saturation and value from the pen number. Steps of 47 degrees do not repeat a
      // hue within 255 pens, h stays below 6, s runs from 0.3 to 0.9 and v from 0.35 to 0.95. For
      // pen 10, 470 wraps to 110 degrees, so h is 1.83, s is 0.3 and v is 0.75.
      const double h = std::fmod(i * 47.0, 360.0) / 60.0, s = 0.3 + (i % 5) * 0.15, v = 0.35 + (i % 4) * 0.2;
      // The usual HSV to RGB terms: c is the spread between strongest and weakest channel, x the
      // middle channel and m the amount added to all three. Pen 10 has c 0.225, x 0.0375 and m
      // 0.525.
      const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
      const int sector = static_cast<int>(h);
      // One row per sixth of the colour circle, picked by the whole part of h. Pen 10 falls in row
      // 1, {x, c, 0}, which gives 0.5625, 0.75, 0.525.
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

// Walks the box's four plan corners from (x0, y0) by way of (x1, y0). A closed outline repeats the
// first point and has five; zones ask for that form, slabs for the open one with four.
ordered_json outline(const Box& b, bool closed) {
  ordered_json out = ordered_json::array({point(b.x0, b.y0), point(b.x1, b.y0), point(b.x1, b.y1), point(b.x0, b.y1)});
  if (closed) out.push_back(point(b.x0, b.y0));
  return out;
}

ordered_json id_of(const std::string& g) { return {{"guid", g}}; }

// The type is fixed to Length, so value must be a length.
ordered_json gdl(const char* name, const char* display, int index, double value) {
  return {{"name", name},      {"displayName", display},        {"index", index}, {"type", "Length"}, {"value", value},
          {"isLocked", false}, {"flags", ordered_json::array()}};
}

// Drives the storeys, their floor plans and their project map items together. It can go up to 9: a
// tenth floor plan would get guid(7, 10), which the 3D window already has.
constexpr int STOREYS = 3;

// Layer 1 is Archicad's own; the trailing blank of "Notes " is kept on purpose.
constexpr const char* LAYER_NAMES[] = {"Archicad Layer", "A-Walls",    "A-Slabs", "A-Zones",
                                       "A-Windows",      "A-Openings", "Context", "Notes "};
// Taken from the array so that a new name is counted by itself. A layer's index is its position
// plus one, so inserting a name in the middle renumbers those after it.
constexpr int LAYERS = static_cast<int>(std::size(LAYER_NAMES));

// Classification items the elements carry.
const std::string APARTMENT_ITEM = guid(5, 2), WALL_ITEM = guid(5, 3), SLAB_ITEM = guid(5, 4), WINDOW_ITEM = guid(5, 5);

// Storeys count from 0 but their names from 1, so storey 0 is "Level 1".
std::string level_name(int storey) { return "Level " + std::to_string(storey + 1); }

// The open project and the add-on answering for it.
void add_project(ordered_json& f) {
  f["project"] = {{"name", "Harbour Apartments"},
                  {"path", "/projects/Harbour Apartments.pln"},
                  {"isUntitled", false},
                  {"isTeamwork", false}};
  // A braced list of plain strings becomes a JSON array, which is what the fixture check wants for
  // namespaces. A list of pairs that each start with a string becomes an object.
  f["addOn"] = {{"version", "1.5.8"}, {"namespaces", {"QuembraTapir", "Quembra"}}};
}

// The example's site as Archicad's location.
void add_location(ordered_json& f) {
  // The site is taken with its default values, so the location follows whatever SiteSpec declares.
  const quembra::example::SiteSpec site;
  // Archicad's north angle: project +Y at bearing b is a north of b + 90 degrees.
  const double pi = std::acos(-1.0);
  // North is written in radians. A bearing of 0 gives 90 degrees, or about 1.571, and a bearing of
  // 10 gives 100 degrees, or about 1.745. The sum is not reduced to a single turn.
  f["location"] = {{"latitude", site.latitude_deg},
                   {"longitude", site.longitude_deg},
                   {"altitude", site.elevation_m},
                   {"north", (site.true_north_bearing_deg + 90.0) * pi / 180.0}};
}

void add_storeys(ordered_json& f) {
  f["stories"] = ordered_json::array();
  for (int s = 0; s < STOREYS; ++s) {
    // The index starts at 0 and is what elements and floor plans refer to; floorId starts at 1.
    // The level is the storey's height above storey 0.
    f["stories"].push_back({{"index", s},
                            {"floorId", s + 1},
                            {"dispOnSections", true},
                            {"level", s * quembra::example::STOREY_HEIGHT_M},
                            {"name", level_name(s)}});
  }
}

// The layers and their combinations; returns each layer's index by name.
std::map<std::string, int> add_layers(ordered_json& f) {
  std::map<std::string, int> layer_index;
  f["layers"] = ordered_json::array();
  for (int i = 0; i < LAYERS; ++i) {
    // Elements look their layer up in this map by name, so the number stored here must equal the
    // index written for the layer.
    layer_index[LAYER_NAMES[i]] = i + 1;
    f["layers"].push_back({{"index", i + 1},
                           {"guid", guid(1, i + 1)},
                           {"name", LAYER_NAMES[i]},
                           {"isHidden", false},
                           {"isLocked", false},
                           {"isWireframe", false},
                           {"intersectionGroupNr", 1}});
  }
  // Both objects are keyed by layer guid, so the loop has to build the same guid(1, i + 1) as the
  // layers above.
  ordered_json all_on = ordered_json::object(), presentation = ordered_json::object();
  for (int i = 0; i < LAYERS; ++i) {
    all_on[guid(1, i + 1)] = {{"isHidden", false}, {"isLocked", false}};
    // Hides just the Context layer. The name is made a std::string because comparing two char
    // pointers would compare addresses, not text.
    presentation[guid(1, i + 1)] = {{"isHidden", std::string(LAYER_NAMES[i]) == "Context"}, {"isLocked", false}};
  }
  // The third is the one the shadow plans and sun views stand on by default.
  f["layerCombinations"] = {{{"index", 1}, {"guid", guid(2, 1)}, {"name", "All visible"}, {"layers", all_on}},
                            {{"index", 2}, {"guid", guid(2, 2)}, {"name", "Presentation"}, {"layers", presentation}},
                            {{"index", 4}, {"guid", guid(2, 4)}, {"name", "04 | Shadow Diagrams"}, {"layers", all_on}}};
  return layer_index;
}

// Zone categories, fills, line types and the pen table.
void add_attributes(ordered_json& f) {
  // zone_details writes guid(3, 1) as the category of each zone, so the two must stay the same.
  f["zoneCategories"] = {{{"index", 1}, {"guid", guid(3, 1)}, {"name", "Apartment"}}};
  // Fills share guid kind 2 with the layer combinations and line types. Serials from 11 here and
  // from 21 below keep the three lists apart.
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
}

// The name serves as the item's id too. Leaves are given an empty array, so each item has a
// children member.
ordered_json class_item(const std::string& id, const char* name, ordered_json children) {
  return {{"guid", id}, {"id", name}, {"name", name}, {"children", std::move(children)}};
}

// The classification system, the property group and its one property.
void add_classification(ordered_json& f) {
  const ordered_json none = ordered_json::array();
  // Two grouping items hold the leaves that elements carry. The leaves must use the shared item
  // constants, since kind_of writes the same ones into the elements and the fixture check looks
  // them up.
  f["classificationSystems"] = {{{"guid", guid(5, 1)},
                                 {"name", "ARCHICAD Classification"},
                                 {"version", "v 2.0"},
                                 {"items",
                                  {class_item(guid(5, 6), "Spaces", {class_item(APARTMENT_ITEM, "Apartment", none)}),
                                   class_item(guid(5, 7), "Elements",
                                              {class_item(WALL_ITEM, "Wall", none), class_item(SLAB_ITEM, "Slab", none),
                                               class_item(WINDOW_ITEM, "Window", none)})}}}};
  f["propertyGroups"] = {{{"guid", guid(6, 1)}, {"name", "General Parameters"}, {"type", "StaticBuiltIn"}}};
  // The group must repeat the guid of the property group above. The empty availability list names
  // no classification item and passes the fixture check.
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
}

// Shared by the three master layouts and the one layout, which therefore agree in size and
// margins.
ordered_json a1_margins() {
  return {{"horizontalSize", 841.0}, {"verticalSize", 594.0}, {"leftMargin", 10.0},
          {"topMargin", 10.0},       {"rightMargin", 10.0},   {"bottomMargin", 10.0}};
}

// Databases: a floor plan per storey, the 3D window, a worksheet, masters and a layout.
void add_databases(ordered_json& f) {
  f["databases"] = ordered_json::array();
  for (int s = 0; s < STOREYS; ++s) {
    // Serial s + 1 is the link to the rest: the project map opens storey s through the same guid,
    // and the window shows guid(7, 1), the lowest storey's plan.
    f["databases"].push_back(
        {{"guid", guid(7, s + 1)}, {"windowType", "FloorPlan"}, {"name", level_name(s)}, {"storey", s}});
  }
  f["databases"].push_back({{"guid", guid(7, 10)}, {"windowType", "3DModel"}, {"name", "Generic Axonometry"}});
  f["databases"].push_back(
      {{"guid", guid(7, 20)}, {"windowType", "Worksheet"}, {"name", "Site notes"}, {"opened", true}});
  f["databases"].push_back(
      {{"guid", guid(7, 32)}, {"windowType", "MasterLayout"}, {"name", "A1 1:100"}, {"layoutSettings", a1_margins()}});
  f["databases"].push_back(
      {{"guid", guid(7, 30)}, {"windowType", "MasterLayout"}, {"name", "A1 1:200"}, {"layoutSettings", a1_margins()}});
  // The office's A1 master the site and area sheets ask for by default.
  f["databases"].push_back({{"guid", guid(7, 99)},
                            {"windowType", "MasterLayout"},
                            {"name", "A1 no scale"},
                            {"layoutSettings", a1_margins()}});
  // Ties the layout to the "A1 1:200" master, guid(7, 30), and to the "Presentation" combination,
  // guid(2, 2). Changing either serial where it is defined means changing it here.
  f["databases"].push_back({{"guid", guid(7, 31)},
                            {"windowType", "Layout"},
                            {"name", "A-101 Plans"},
                            {"saved", true},
                            {"master", guid(7, 30)},
                            {"layerCombination", guid(2, 2)},
                            {"layoutSettings", a1_margins()}});
}

// Gives each node an empty children array at once, so callers can push into it without creating it
// first.
ordered_json node(const std::string& id, const std::string& name, const std::string& type, const std::string& prefix) {
  return {{"guid", id}, {"name", name}, {"type", type}, {"prefix", prefix}, {"children", ordered_json::array()}};
}

// A navigator item that opens `database`.
ordered_json opening(ordered_json item, const std::string& database) {
  // Works on its own copy of the item and returns it, which lets a node be made, linked and pushed
  // in one expression. The guid must be one that add_databases writes, or the fixture check
  // refuses the navigator.
  item["database"] = database;
  return item;
}

// The project map: the storeys, the worksheet and the axonometry.
ordered_json project_map() {
  ordered_json map = node(guid(8, 1), "Harbour Apartments", "ProjectMapRootItem", "");
  ordered_json stories = node(guid(8, 2), "Stories", "FolderItem", "");
  for (int s = 0; s < STOREYS; ++s)
    stories["children"].push_back(
        opening(node(guid(8, 10 + s), level_name(s), "StoryItem", std::to_string(s)), guid(7, s + 1)));
  // push_back copies the folder here, so its items must be in place already; anything added to
  // stories later would not reach the map.
  map["children"].push_back(stories);
  ordered_json worksheets = node(guid(8, 3), "Worksheets", "FolderItem", "");
  worksheets["children"].push_back(
      opening(node(guid(8, 20), "Site notes", "WorksheetDrawingItem", "W-01"), guid(7, 20)));
  map["children"].push_back(worksheets);
  map["children"].push_back(opening(node(guid(8, 4), "Generic Axonometry", "AxonometryItem", ""), guid(7, 10)));
  return map;
}

// The view map: one saved plan view.
ordered_json view_map() {
  ordered_json map = node(guid(8, 40), "View Map", "ViewMapRootItem", "");
  ordered_json views = node(guid(8, 41), "Office views", "FolderItem", "");
  // guid(8, 42) is named in two other places: the drawing on the layout shows this view, and
  // viewSettings holds its settings under that key.
  views["children"].push_back(opening(node(guid(8, 42), "Level 1 plan", "StoryItem", "0"), guid(7, 1)));
  map["children"].push_back(views);
  return map;
}

// The layout book: the masters, two empty subsets and a layout with one drawing.
ordered_json layout_book() {
  ordered_json book = node(guid(8, 60), "Layout Book", "LayoutBookRootItem", "");
  ordered_json masters = node(guid(8, 61), "Masters", "FolderItem", "");
  // The 1:100 master comes first, so only a choice by scale lands on the 1:200 one.
  masters["children"].push_back(opening(node(guid(8, 66), "A1 1:100", "MasterLayoutItem", ""), guid(7, 32)));
  masters["children"].push_back(opening(node(guid(8, 62), "A1 1:200", "MasterLayoutItem", ""), guid(7, 30)));
  masters["children"].push_back(opening(node(guid(8, 99), "A1 no scale", "MasterLayoutItem", ""), guid(7, 99)));
  book["children"].push_back(masters);
  // The two subsets stay without children, so a lookup in either finds no layout.
  book["children"].push_back(node(guid(8, 67), "ADG DIAGRAMS", "SubsetItem", "B"));
  book["children"].push_back(node(guid(8, 68), "SHADOW DIAGRAMS", "SubsetItem", "C"));
  ordered_json subset = node(guid(8, 63), "Plans", "SubsetItem", "A");
  ordered_json layout = opening(node(guid(8, 64), "A-101 Plans", "LayoutItem", "A-101"), guid(7, 31));
  ordered_json drawing = node(guid(8, 65), "Level 1 plan", "DrawingItem", "");
  drawing["view"] = guid(8, 42);
  // Built from the inside out, as each push_back takes a copy: the drawing goes into the layout,
  // the layout into the subset and the subset into the book.
  layout["children"].push_back(drawing);
  subset["children"].push_back(layout);
  book["children"].push_back(subset);
  return book;
}

// The navigator's three maps and the saved view's settings.
void add_navigator(ordered_json& f) {
  f["navigator"] = {{"ProjectMap", project_map()}, {"PublicViewMap", view_map()}, {"LayoutBook", layout_book()}};
  // Keyed by the guid of the saved view. The combination is given by name here, while the layout's
  // database gives it by guid, so renaming "All visible" must be done in both places.
  f["viewSettings"] = {{guid(8, 42),
                        {{"layerCombination", "All visible"},
                         {"drawingScale", 200},
                         {"zoom", {{"xMin", -5.0}, {"yMin", -5.0}, {"xMax", 29.0}, {"yMax", 17.0}}}}}};
}

// The stamp stands at the middle of the box in plan. zCoordinate is the absolute bottom of the
// box, so no storey level is needed, unlike for walls and slabs.
ordered_json zone_details(const quembra::example::WrittenProduct& p) {
  const Box& b = p.box;
  return {{"name", p.long_name},
          {"numberStr", p.name},
          {"categoryAttributeId", id_of(guid(3, 1))},
          {"stampPosition", point((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2)},
          {"isManual", false},
          {"polygonOutline", outline(b, true)},
          {"holes", ordered_json::array()},
          {"zCoordinate", b.z0}};
}

// A straight wall along the longer side of its box.
ordered_json wall_details(const Box& b, double level) {
  // A square box counts as running along x. For a box 6 long in x and 0.2 deep in y from the
  // origin, the thickness is 0.2 and the wall runs from (0, 0.1) to (6, 0.1).
  const bool along_x = b.x1 - b.x0 >= b.y1 - b.y0;
  const double thickness = along_x ? b.y1 - b.y0 : b.x1 - b.x0;
  // The end points lie on the middle line of the box. Heights are split into the storey level and
  // a bottom offset from it, which together give the box's z0.
  return {{"geometryType", "Straight"},
          {"begCoordinate", along_x ? point(b.x0, (b.y0 + b.y1) / 2) : point((b.x0 + b.x1) / 2, b.y0)},
          {"endCoordinate", along_x ? point(b.x1, (b.y0 + b.y1) / 2) : point((b.x0 + b.x1) / 2, b.y1)},
          {"zCoordinate", level},
          {"height", b.z1 - b.z0},
          {"bottomOffset", b.z0 - level},
          {"offset", 0.0},
          {"begThickness", thickness},
          {"endThickness", thickness}};
}

// A slab is placed by its top: level is the distance from the storey level up to z1. On a storey
// at 3.0, a box from 2.8 to 3.0 gives thickness 0.2 and level 0.
ordered_json slab_details(const Box& b, double level) {
  return {{"thickness", b.z1 - b.z0},
          {"level", b.z1 - level},
          {"offsetFromTop", 0.0},
          {"zCoordinate", level},
          {"polygonOutline", outline(b, false)},
          {"holes", ordered_json::array()}};
}

ordered_json window_details(const Box& b, double level) {
  // The longer plan side is the width, whichever way the wall runs, as the shorter one is the
  // depth through it. The sill is measured from the storey level, not from zero.
  return {{"libPart", {{"name", "Window 26"}, {"parentUnID", id_of(guid(10, 1))}, {"ownUnID", id_of(guid(10, 2))}}},
          {"width", std::max(b.x1 - b.x0, b.y1 - b.y0)},
          {"height", b.z1 - b.z0},
          {"sillHeight", b.z0 - level},
          {"centerOffset", 0.0},
          {"reflected", false},
          {"refSide", true},
          {"oSide", true}};
}

// The origin is the corner with the lowest coordinates and the dimensions run from there, so no
// storey level enters.
ordered_json object_details(const Box& b) {
  return {
      {"libPart", {{"name", "Massing Block 26"}, {"parentUnID", id_of(guid(10, 3))}, {"ownUnID", id_of(guid(10, 4))}}},
      {"origin", {{"x", b.x0}, {"y", b.y0}, {"z", b.z0}}},
      {"dimensions", {{"x", b.x1 - b.x0}, {"y", b.y1 - b.y0}, {"z", b.z1 - b.z0}}},
      {"angle", 0.0}};
}

struct ElementKind {
  std::string type, item;  // Archicad's type and its classification item, if any
  ordered_json details;
};

// The Archicad element a product of the example becomes.
ElementKind kind_of(const quembra::example::WrittenProduct& p, double level) {
  // The order of the tests does not matter, since each compares the same class name. A product of
  // another class becomes an unclassified Object, so a new class is written without an error.
  if (p.ifc_class == "IfcSpace") return {"Zone", APARTMENT_ITEM, zone_details(p)};
  if (p.ifc_class == "IfcWall") return {"Wall", WALL_ITEM, wall_details(p.box, level)};
  if (p.ifc_class == "IfcSlab") return {"Slab", SLAB_ITEM, slab_details(p.box, level)};
  if (p.ifc_class == "IfcWindow") return {"Window", WINDOW_ITEM, window_details(p.box, level)};
  return {"Object", "", object_details(p.box)};
}

ordered_json element_of(const quembra::example::WrittenProduct& p, const std::string& g,
                        const std::map<std::string, int>& layer_index) {
  const Box& b = p.box;
  // A product with a negative storey is placed on storey 0, because floor has to name a storey of
  // the fixture.
  const int floor = p.storey < 0 ? 0 : p.storey;
  const ElementKind kind = kind_of(p, floor * quembra::example::STOREY_HEIGHT_M);
  ordered_json e;
  e["guid"] = g;
  e["type"] = kind.type;
  e["ifcClass"] = p.ifc_class;
  e["globalId"] = p.global_id;
  e["elementId"] = p.name;
  e["floor"] = floor;
  // at() throws when the product's layer is missing from LAYER_NAMES. Nothing here catches that,
  // so the program ends before the output file is opened.
  e["layer"] = layer_index.at(p.layer);
  e["details"] = kind.details;
  // An empty item becomes an empty list; an empty string inside the list would be refused as
  // naming no classification item.
  e["classifications"] = kind.item.empty() ? ordered_json::array() : ordered_json::array({kind.item});
  e["gdlParameters"] = kind.type == "Object" || kind.type == "Window"
                           ? ordered_json::array({gdl("A", "Width", 1, b.x1 - b.x0), gdl("B", "Depth", 2, b.y1 - b.y0)})
                           : ordered_json::array();
  e["locked"] = false;
  e["hotlinked"] = false;
  e["renovationStatus"] = kind.type == "Object" ? "Existing" : "New";
  // The order is both low corners first, then the high ones. host_windows relies on it when it
  // pairs entry a with entry a + 3.
  e["geometry"] = {{"box", {b.x0, b.y0, b.z0, b.x1, b.y1, b.z1}}};
  return e;
}

// Each window sits in the wall its box meets on its storey, which the exports cut for it.
void host_windows(ordered_json& elements) {
  // Needs the whole list, since a window may come before its wall. A window that meets no wall is
  // left without a host member.
  for (auto& window : elements) {
    if (window["type"] != "Window") continue;
    const auto& w = window["geometry"]["box"];
    for (const auto& wall : elements) {
      if (wall["type"] != "Wall" || wall["floor"] != window["floor"]) continue;
      const auto& b = wall["geometry"]["box"];
      // Boxes meet when they overlap on all three axes. The comparisons are strict, so touching
      // faces do not count: a window from x 2 to 3 meets a wall from 0 to 6, but not one that ends
      // at 2.
      bool meets = true;
      for (int a = 0; a < 3; ++a)
        meets = meets && w[a].get<double>() < b[a + 3].get<double>() && b[a].get<double>() < w[a + 3].get<double>();
      if (meets) {
        // Adding a member can move the window's other members in memory, as ordered_json keeps
        // them in a vector, and w refers to one of them. The break ends the use of w and makes the
        // first matching wall the host.
        window["host"] = wall["guid"];
        break;
      }
    }
  }
}

// Elements from the example's products; GlobalIds as written into examples/apartments.ifc.
void add_elements(ordered_json& f, const std::map<std::string, int>& layer_index) {
  quembra::example::IfcWriter writer;
  quembra::example::build_example(writer);
  f["elements"] = ordered_json::array();
  int serial = 0;
  // Serials start at 1 and follow the order of the products, so adding a product in the middle
  // changes the guids of those after it. Hosts are matched afterwards, once the list is complete.
  for (const auto& p : writer.products()) f["elements"].push_back(element_of(p, guid(9, ++serial), layer_index));
  host_windows(f["elements"]);
}

// What Archicad shows and holds selected as the project opens.
void add_window(ordered_json& f) {
  f["hotlinks"] = ordered_json::array();
  // Both must name databases written by add_databases. The selection below is empty, so it depends
  // on no element guid.
  f["window"] = {{"visible", guid(7, 1)}, {"current", guid(7, 1)}};
  f["drawingToolAngle"] = 10.0;  // degrees: placed Drawings stand turned by it
  f["selection"] = ordered_json::array();
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when the file could not be written and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_default_fixture OUTPUT.json\n";
    return 2;
  }
  ordered_json f;
  add_project(f);
  add_location(f);
  add_storeys(f);
  // Must come before add_elements, which needs the map of layer indexes. The other steps pass
  // references through fixed guids, so their order just sets the order of members in the output.
  const std::map<std::string, int> layer_index = add_layers(f);
  add_attributes(f);
  add_classification(f);
  add_databases(f);
  add_navigator(f);
  add_elements(f, layer_index);
  add_window(f);

  // The file is opened after the whole fixture is built, so an exception while building leaves an
  // existing file untouched. Binary mode keeps line ends the same on each platform.
  std::ofstream out(argv[1], std::ios::binary);
  out << f.dump(2) << "\n";
  // A stream that failed to open stays failed through the write, so one test covers both cases.
  if (!out) {
    std::cerr << "could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
