// Element commands: reads follow the current database, creation lands there
// unless the layer is hidden or locked, and edits respect locks and hotlinks.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "project.hpp"
#include "project_support.hpp"
#include "render.hpp"

namespace quembra::archicad_sim {

namespace {

Json element_ref(const std::string& guid) { return {{"elementId", guid_ref(guid)}}; }

// A compressed IFC GlobalId as the 8-4-4-4-12 upper-case GUID it stands for, or empty text.
std::string expanded(const std::string& id) {
  // A character's position in this string is its 6-bit value, so the order must not change.
  static const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  if (id.size() != 22) return "";
  std::array<unsigned char, 16> bytes{};
  unsigned long long hi = 0, lo = 0;  // 128 bits: first char carries 2 bits, then 21 of 6
  for (std::size_t i = 0; i < 22; ++i) {
    const auto at = alphabet.find(id[i]);
    // The first character may only be 0 to 3, since 2 + 21 * 6 = 128 bits leaves it just two; a
    // larger one would overflow the GUID.
    if (at == std::string::npos || (i == 0 && at > 3)) return "";
    // Shifts the pair left as one 128-bit number: the top six bits of lo must move into hi before
    // lo itself is shifted, or they would be lost.
    hi = (hi << 6) | (lo >> 58);
    lo = (lo << 6) | at;
  }
  // The highest byte comes first, hi filling bytes 0 to 7 and lo bytes 8 to 15.
  for (int i = 0; i < 8; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(hi >> (56 - 8 * i));
    bytes[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(lo >> (56 - 8 * i));
  }
  std::string out;
  char buffer[4];
  for (std::size_t i = 0; i < 16; ++i) {
    // A hyphen goes in ahead of bytes 4, 6, 8 and 10; at two digits a byte this gives groups of 8,
    // 4, 4, 4 and 12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
    out += buffer;
  }
  return out;
}

// The cast keeps toupper defined for bytes above 127, which may be negative as plain char.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What a created element reads back as: the requested geometry where the type is one the reads use.
Json created_details(const std::string& type, const Json& item) {
  if (type == "Slab") {
    // A hole arrives as polygonCoordinates but reads back as polygonOutline, the key its slab's
    // own outline has.
    Json holes = Json::array();
    for (const auto& h : list_in(item, "holes"))
      holes.push_back({{"polygonOutline", list_in(h, "polygonCoordinates")}});
    return {{"thickness", item.value("thickness", 0.3)},
            {"level", item.value("level", 0.0)},
            {"offsetFromTop", 0.0},
            {"zCoordinate", item.value("zCoordinate", 0.0)},
            {"polygonOutline", list_in(item, "polygonCoordinates")},
            {"holes", holes}};
  }
  // Both end points and the height have no default, so a request must carry them. One thickness
  // serves both ends, and zCoordinate is answered as bottomOffset as well.
  if (type == "Wall") {
    Json wall = {{"geometryType", "Straight"},
                 {"begCoordinate", item["begCoordinate"]},
                 {"endCoordinate", item["endCoordinate"]},
                 {"zCoordinate", item.value("zCoordinate", 0.0)},
                 {"height", item["height"]},
                 {"bottomOffset", item.value("zCoordinate", 0.0)},
                 {"offset", item.value("offset", 0.0)},
                 {"begThickness", item.value("thickness", 0.3)},
                 {"endThickness", item.value("thickness", 0.3)},
                 {"structureType", item.value("structureType", "Basic")},
                 {"referenceLineLocation", item.value("referenceLineLocation", "Outside")}};
    if (item.contains("buildingMaterialId")) wall["buildingMaterialId"] = item["buildingMaterialId"];
    return wall;
  }
  if (type == "PolyLine") return {{"coordinates", list_in(item, "coordinates")}, {"zCoordinate", 0.0}};
  // The element is still stored; only its details answer an error. Hatches and texts come this
  // way, and their geometry is read from the kept request instead.
  return {{"error", "Not yet supported element type: " + type}};
}

// A ring Archicad will not fill: fewer than three distinct corners, or thinner
// (twice the area over the perimeter) than a millimetre.
bool sliver(const Json& coordinates) {
  // A point seen before is dropped wherever it recurs, so a ring closed by repeating its first
  // corner is measured like an open one.
  std::vector<std::pair<double, double>> corners;
  for (const auto& c : coordinates) {
    const std::pair<double, double> at{c.value("x", 0.0), c.value("y", 0.0)};
    if (std::find(corners.begin(), corners.end(), at) == corners.end()) corners.push_back(at);
  }
  // Also guards the division below: three distinct corners always have a perimeter above zero.
  if (corners.size() < 3) return true;
  double twice_area = 0, perimeter = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto& [x0, y0] = corners[i];
    const auto& [x1, y1] = corners[(i + 1) % corners.size()];
    twice_area += x0 * y1 - x1 * y0;
    perimeter += std::hypot(x1 - x0, y1 - y0);
  }
  // A strip of 10 m by 1 mm gives 0.02 / 20.002, just under 0.001, and is a sliver; at 2 mm wide
  // it gives 0.04 / 20.004, about 0.002, and passes. The absolute value makes the ring's direction
  // irrelevant.
  return std::abs(twice_area) / perimeter < 0.001;
}

// Two consecutive corners on one point, the closing pair included: the add-on
// closes rings itself.
bool zero_edge(const Json& coordinates) {
  // The modulo pairs the last corner with the first, and the size test stops a lone corner from
  // being compared with itself. Coordinates are compared exactly, so points a hair apart pass.
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    const Json& a = coordinates[i];
    const Json& b = coordinates[(i + 1) % coordinates.size()];
    if (coordinates.size() > 1 && a.value("x", 0.0) == b.value("x", 0.0) && a.value("y", 0.0) == b.value("y", 0.0))
      return true;
  }
  return false;
}

// Casts a ray towards larger x and flips at each edge it crosses: an odd number of crossings means
// inside. For (1, 1) in a square from 0 to 4 only the edge at x = 4 counts, so the answer is true.
bool inside(double x, double y, const Json& ring) {
  bool in = false;
  // j trails i by one, starting at the last corner so that the closing edge is tested. For an
  // empty ring it wraps round, but the loop never runs.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].value("x", 0.0), yi = ring[i].value("y", 0.0);
    const double xj = ring[j].value("x", 0.0), yj = ring[j].value("y", 0.0);
    // The first test admits only edges whose ends lie on different sides of y, which also keeps yj
    // - yi from being zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Every corner of the hole within the outer ring.
bool inside(const Json& hole, const Json& outer) {
  if (outer.empty()) return false;
  for (const Json& c : hole)
    if (!inside(c.value("x", 0.0), c.value("y", 0.0), outer)) return false;
  return true;
}

}  // namespace

// Each path answers an id, whether or not an element was kept. A caller that must know the
// difference has to look in the project, as addon_fills does by comparing the element count.
Json Project::store_element(const std::string& type, const Json& item, long long layer) {
  const std::string guid = new_guid();
  // A tool's own layer takes what it makes whatever its state.
  const bool by_tool = type.ends_with("-tool");
  if (layer_blocks(layer) && !by_tool) return {{"elementId", guid_ref(guid)}};
  // Holds for tools as well: they may ignore a layer's state, but the layer has to exist.
  if (!layer_by_index(layer)) return {{"elementId", guid_ref(guid)}};
  const Json& db = current_database();
  // A storey named in a database without storeys destroys the element: answered as made, nothing kept.
  if (db.value("windowType", "") == "Worksheet" && (item.contains("floorInd") || item.contains("floorIndex")))
    return {{"elementId", guid_ref(guid)}};
  // The current database's storey is the default. A numeric floorIndex replaces it, and floorInd,
  // read second, wins when both are sent.
  long long floor = db.value("storey", 0LL);
  for (const char* key : {"floorIndex", "floorInd"})
    if (item.contains(key) && item[key].is_number()) floor = item[key].get<long long>();
  // Drops the five characters of the suffix, so "Text-tool" is stored as "Text" and is found under
  // that type.
  const std::string kind = by_tool ? type.substr(0, type.size() - 5) : type;
  // The request is kept whole because later work reads from it: bounding_boxes_2d for points and
  // lettering, map_placed for what lands on a sheet.
  Json e = {{"guid", guid},    {"type", kind},
            {"elementId", ""}, {"floor", floor},
            {"layer", layer},  {"details", created_details(kind, item)},
            {"request", item}, {"classifications", Json::array()},
            {"locked", false}, {"hotlinked", false}};
  // An element placed in the model carries no "database" field; elsewhere the field says which
  // database it belongs to, and map_placed selects by it.
  if (!holds_model(db)) e["database"] = db["guid"];
  f_["elements"].push_back(e);
  return {{"elementId", guid_ref(guid)}};
}

// A cap that is missing, zero or negative sets no limit. The sign is tested before the cast, as a
// negative number would turn into a huge unsigned one. Callers run this before making anything.
void Project::check_create_cap(std::size_t count) {
  const long long cap = f_.value("createCap", 0LL);
  if (cap > 0 && count > static_cast<std::size_t>(cap))
    throw CommandRefusal{COMMAND_FAILED, "Too many elements in one request: " + std::to_string(count) + "."};
}

// The add-on's fills are all or nothing, and take a layer: a sliver, a ring with
// a zero-length edge or a hole reaching outside its outer ring refuses the whole
// request. Under the item-errors fault the named items answer errors instead and
// the others are made.
Json Project::addon_fills(const Json& p) {
  const Json& fills = list_in(p, "fills");
  check_create_cap(fills.size());
  // All fills are checked here before the second loop makes the first one, which is what lets a
  // refusal leave the project unchanged.
  for (std::size_t i = 0; i < fills.size(); ++i) {
    const Json& contours = list_in(fills[i], "contours");
    // Contour 0 is the outer ring and the rest are holes. The empty test must come first, as it
    // guards the access to contour 0.
    if (contours.empty() || sliver(list_in(contours[0], "points")))
      throw CommandRefusal{COMMAND_FAILED, "Failed to create fill " + std::to_string(i) + "."};
    // Needed beside sliver, which drops repeated corners and so cannot notice an edge of no
    // length.
    for (std::size_t r = 0; r < contours.size(); ++r)
      if (zero_edge(list_in(contours[r], "points")))
        throw CommandRefusal{COMMAND_FAILED, "Fill " + std::to_string(i) + " has a zero-length edge in contour " +
                                                 std::to_string(r) + "."};
    for (std::size_t r = 1; r < contours.size(); ++r)
      if (!inside(list_in(contours[r], "points"), list_in(contours[0], "points")))
        throw CommandRefusal{COMMAND_FAILED, "Fill " + std::to_string(i) + " has hole " + std::to_string(r) +
                                                 " outside its outer contour."};
  }
  Json ids = Json::array();
  for (std::size_t i = 0; i < fills.size(); ++i) {
    // Counted by position in the request. The checks above have already covered this item too, so
    // a bad ring under a listed index still refuses everything.
    if (item_errors_.count(i)) {
      ids.push_back(error_item(COMMAND_FAILED, "Failed to create fill " + std::to_string(i) + "."));
      continue;
    }
    const Json& fill = fills[i];
    Json hatch = fill;
    // Gives the hatch its outer ring under the key that bounding_boxes_2d reads, while the
    // contours stay in the stored request.
    hatch["coordinates"] = list_in(fill["contours"][0], "points");
    // store_element answers an id even when it keeps nothing, so the element count is the evidence
    // that something was made.
    const std::size_t before = f_["elements"].size();
    const Json made = store_element("Hatch", hatch, fill.value("layerIndex", 1LL));
    // No element is found when the layer took nothing, hence the null test before the requested
    // element id is written.
    if (Json* e = element(guid_in(made, "elementId")); e && fill.contains("elementId"))
      (*e)["elementId"] = fill["elementId"];
    // What it did not make is answered with neither id; `fillAnswer` "guid" answers a bare guid.
    if (f_["elements"].size() == before) ids.push_back(Json::object());
    else if (f_.value("fillAnswer", "") == "guid") ids.push_back({{"guid", made["elementId"]["guid"]}});
    else ids.push_back(made);
  }
  return {{"elements", ids}};
}

Json Project::addon_texts(const Json& p) {
  const Json& texts = list_in(p, "texts");
  check_create_cap(texts.size());
  Json ids = Json::array();
  for (const auto& text : texts) {
    Json item = text;
    // This height is copied unchanged as millimetres on paper, whereas create_elements converts
    // heights given for a sheet.
    if (item.contains("height")) item["paperHeightMm"] = item["height"];
    // Stored as plain "Text", not as the tool's, so a hidden or locked layer keeps it out although
    // an id is answered.
    ids.push_back(store_element("Text", item, text.value("layerIndex", f_.value("textToolLayer", 1LL))));
  }
  return {{"elements", ids}};
}

Json Project::elements_by_type(const Json& p) {
  const std::string type = p["elementType"].get<std::string>();
  bool by_layer = false;
  // Only IsVisibleByLayer has an effect; other filters in the list leave the result as it is.
  for (const auto& filter : list_in(p, "filters")) by_layer = by_layer || filter == "IsVisibleByLayer";
  Json out = Json::array();
  for (const auto& e : f_["elements"]) {
    // Limited to the elements of the current database, so the same request can answer differently
    // after a switch.
    if (e["type"] != type || !element_here(e)) continue;
    if (by_layer && layer_state(*layer_by_index(e["layer"].get<long long>())).value("isHidden", false)) continue;
    out.push_back(element_ref(e["guid"].get<std::string>()));
  }
  return {{"elements", out}};
}

// Runs the row function on each stored element and answers in request order, one row per item even
// where the element is missing. The function gets the element itself, so its writes are kept. The
// flag picks the shape of the error: an execution result or a plain error item.
Json Project::per_element(const Json& items, bool execution_results,
                          const std::function<Json(Json&, const Json&)>& row) {
  Json rows = Json::array();
  for (const auto& item : items) {
    Json* e = element(guid_in(item, "elementId"));
    if (e) rows.push_back(row(*e, item));
    else if (execution_results) rows.push_back(failed(BAD_ID, "The element does not exist."));
    else rows.push_back(error_item(BAD_ID, "The element does not exist."));
  }
  return rows;
}

Json Project::details_of_elements(const Json& p) {
  return {{"detailsOfElements", per_element(list_in(p, "elements"), false, [this](Json& e, const Json&) {
             // A placed Drawing's row is computed from its frame; other elements answer their
             // details as stored.
             if (e["type"] == "Drawing" && e.contains("frame")) return drawing_row(e);
             return Json{{"type", e["type"]},        {"id", e.value("elementId", "")},       {"floorIndex", e["floor"]},
                         {"layerIndex", e["layer"]}, {"drawIndex", e.value("drawIndex", 1)}, {"details", e["details"]}};
           })}};
}

Json Project::set_details_of_elements(const Json& p) {
  return {{"executionResults", per_element(list_in(p, "elementsWithDetails"), true, [this](Json& e, const Json& item) {
             // Rights are tested first, so a protected element fails even when the command is set
             // to do nothing.
             if (e.value("locked", false) || e.value("hotlinked", false) || layer_blocks(e["layer"].get<long long>())) {
               return failed(NO_ACCESS_RIGHT, "No access right to the element.");
             }
             const Json& d = item["details"];
             // Answers success without a change, so a caller finds out only by reading the details
             // back.
             if (noop_.count("SetDetailsOfElements")) return ok();
             if (e["type"] == "Drawing" && e.contains("frame") && d.contains("typeSpecificDetails")) {
               // Catching the refusal here limits it to this element; left alone it would end the
               // command for the remaining items. The failed element also skips the floor, layer
               // and order changes below.
               try {
                 set_drawing_details(e, d["typeSpecificDetails"]);
               } catch (const CommandRefusal& refusal) {
                 return failed(refusal.code, refusal.message);
               }
             }
             // Each field is optional, and one that was not sent keeps its value.
             if (d.contains("floorIndex")) e["floor"] = d["floorIndex"];
             if (d.contains("layerIndex")) e["layer"] = d["layerIndex"];
             if (d.contains("drawIndex")) e["drawIndex"] = d["drawIndex"];
             return ok();
           })}};
}

// Creation answers an id for every request; on a hidden or locked layer the id
// names nothing, as Archicad creates nothing there.
Json Project::create_elements(const Json& p, const std::string& list, const std::string& type) {
  Json ids = Json::array();
  const Json& items = list_in(p, list.c_str());
  check_create_cap(items.size());
  // On a sheet a text height arrives in metres and is stored in millimetres, so 0.0025 becomes
  // 2.5; in other databases it is taken as millimetres already.
  const bool layouts_in_metres = is_sheet(current_database().value("windowType", ""));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& item = items[i];
    if (item_errors_.count(i)) {
      ids.push_back(error_item(COMMAND_FAILED, "Failed to create " + type + " " + std::to_string(i) + "."));
      continue;
    }
    // A sliver fails alone and the other hatches are still made, unlike in addon_fills, where one
    // refuses the whole request.
    if (type == "Hatch" && sliver(list_in(item, "coordinates"))) {
      ids.push_back(error_item(COMMAND_FAILED, "Failed to create hatch."));
      continue;
    }
    if (type == "Text") {
      // Tapir's texts take no layer: they land on the Text tool's, whatever its state.
      Json text = item;
      if (item.contains("height"))
        text["paperHeightMm"] = item["height"].get<double>() * (layouts_in_metres ? 1000.0 : 1.0);
      ids.push_back(store_element("Text-tool", text, f_.value("textToolLayer", 1LL)));
      continue;
    }
    // A request without a layer goes to layer 1, which must be open for the element to be kept.
    ids.push_back(store_element(type, item, item.contains("layerIndex") ? item["layerIndex"].get<long long>() : 1));
  }
  return {{"elements", ids}};
}

Json Project::delete_elements(const Json& p) {
  if (noop_.count("DeleteElements")) return ok();
  for (const auto& item : list_in(p, "elements")) {
    const std::string guid = guid_in(item, "elementId");
    Json* e = element(guid);
    // Missing, locked and blocked elements are passed over without a word; the command answers
    // success whatever it removed.
    if (!e || e->value("locked", false) || layer_blocks((*e)["layer"].get<long long>())) continue;
    Json& all = f_["elements"];
    // The comparison uses the copied guid, not the pointer e, because erasing shifts the elements
    // behind it.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i]["guid"] == guid) all.erase(i);
  }
  return ok();
}

// Moves and turns on hidden or locked layers answer success and do nothing.
Json Project::move_elements(const Json& p) {
  return {
      {"executionResults", per_element(list_in(p, "elementsWithMoveVectors"), true, [this](Json& e, const Json& item) {
         // A Drawing goes to move_drawing, which tests for itself whether it is held; other
         // elements are tested here. One without geometry is left as it is and still answers
         // success.
         if (e["type"] == "Drawing" && e.contains("frame")) {
           move_drawing(e, item["moveVector"]);
         } else if (!layer_blocks(e["layer"].get<long long>()) && e.contains("geometry")) {
           Json& box = e["geometry"]["box"];
           const Json& v = item["moveVector"];
           const double d[3] = {v.value("x", 0.0), v.value("y", 0.0), v.value("z", 0.0)};
           // The box holds x, y, z of the low corner and then of the high one, so i % 3 picks the
           // matching component: index 4 is the upper y and gets d[1].
           for (std::size_t i = 0; i < 6; ++i) box[i] = box[i].get<double>() + d[i % 3];
         }
         return ok();
       })}};
}

Json Project::rotate_elements(const Json& p) {
  return {
      {"executionResults", per_element(list_in(p, "elementsWithRotations"), true, [this](Json& e, const Json& item) {
         // A Drawing's frame is really turned, while for other elements the rotation is only noted
         // and their box stays the same.
         if (e["type"] == "Drawing" && e.contains("frame")) turn_drawing(e, item["rotation"]);
         else if (!layer_blocks(e["layer"].get<long long>())) e["rotation"] = item["rotation"];
         return ok();
       })}};
}

Json Project::selection(const Json&) {
  Json out = Json::array();
  for (const auto& g : f_["selection"]) out.push_back(element_ref(g.get<std::string>()));
  return {{"elements", out}};
}

Json Project::change_selection(const Json& p) {
  // Additions are handled before removals, so an element named in both lists ends up not selected.
  Json added = Json::array(), removed = Json::array();
  Json& sel = f_["selection"];
  for (const auto& item : list_in(p, "addElementsToSelection")) {
    const std::string g = guid_in(item, "elementId");
    if (!element(g)) {
      added.push_back(failed(BAD_ID, "The element does not exist."));
      continue;
    }
    // Adding an element twice is no error: it is kept once and answers success both times.
    if (std::find(sel.begin(), sel.end(), Json(g)) == sel.end()) sel.push_back(g);
    added.push_back(ok());
  }
  for (const auto& item : list_in(p, "removeElementsFromSelection")) {
    const std::string g = guid_in(item, "elementId");
    // When the selection is sticky nothing is taken out, yet the answer is still success, as it is
    // for an element that was never selected.
    if (!sticky_selection_) {
      for (std::size_t i = 0; i < sel.size(); ++i)
        if (sel[i] == g) sel.erase(i);
    }
    removed.push_back(ok());
  }
  return {{"executionResultsOfAddToSelection", added}, {"executionResultsOfRemoveFromSelection", removed}};
}

Json Project::bounding_boxes(const Json& p) {
  const double scatter = box_scatter_;
  // Counts only elements that have a body, because the error return comes before the increment.
  std::size_t turn = 0;
  Json boxes = per_element(list_in(p, "elements"), false, [&](Json& e, const Json&) {
    if (!e.contains("geometry")) return error_item(BAD_ID, "The element has no 3D body.");
    // Successive boxes are pushed along +x, +y, -x and -y in turn, on top of the common offset.
    // With no offset and a scatter of 0.5, the first box moves 0.5 in x and the second 0.5 in y;
    // heights are never shifted.
    static const double quarter[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double* way = quarter[turn++ % 4];
    const double dx = box_offset_[0] + scatter * way[0], dy = box_offset_[1] + scatter * way[1];
    const Json& b = e["geometry"]["box"];
    return Json{{"boundingBox3D",
                 {{"xMin", b[0].get<double>() + dx},
                  {"yMin", b[1].get<double>() + dy},
                  {"zMin", b[2]},
                  {"xMax", b[3].get<double>() + dx},
                  {"yMax", b[4].get<double>() + dy},
                  {"zMax", b[5]}}}};
  });
  return {{"boundingBoxes3D", boxes}};
}

// Archicad's own 2D box on the floor plan: a text by its lettering at the
// plan's scale (characters x 0.6 x height, 1.5 heights a line, about its anchor
// and turned), a body by its 3D box seen from above, a hatch or line by its points.
Json Project::bounding_boxes_2d(const Json& p) {
  Json boxes = Json::array();
  for (const auto& item : list_in(p, "elements")) {
    const Json* e = element(guid_in(item, "elementId"));
    if (!e) {
      boxes.push_back(error_item(BAD_ID, "The element does not exist."));
      continue;
    }
    // The box starts inside out, so the first point sets all four sides, and a box still inside
    // out at the end shows that no point was found.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto add = [&](double x, double y) {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    const Json request = e->value("request", Json::object());
    if ((*e)["type"] == "Text") {
      const Json at = request.value("coordinate", request.value("position", Json::object()));
      // From millimetres on paper to metres in the model: the height times the plan's scale,
      // divided by 1000.
      const double h = text_height_mm(*e) * OWN_SCALE / 1000.0;
      const auto lines = text_lines(request.value("text", ""));
      std::size_t longest = 0;
      for (const auto& line : lines) longest = std::max(longest, line.size());
      // The longest line decides the width: 10 characters at a height of 0.5 m take 10 * 0.6 * 0.5
      // = 3 m.
      const double w = static_cast<double>(longest) * 0.6 * h;
      // The first line takes one height and only the further ones add a pitch, so a single line is
      // exactly h tall.
      const double box_h = h + TEXT_LINE_PITCH * h * static_cast<double>(lines.size() - 1);
      const auto [fx, fy] = text_anchor(request);
      const double angle = request.value("angle", 0.0), c = std::cos(angle), s = std::sin(angle);
      const double px = at.value("x", 0.0), py = at.value("y", 0.0);
      // The fractions say how much of the box lies left of and below the anchor: an fx of 0.5
      // centres it. All four corners are turned about the anchor, since any of them can become the
      // outermost.
      for (const auto& [u, v] : {std::pair{-fx * w, -fy * box_h},
                                 {(1 - fx) * w, -fy * box_h},
                                 {(1 - fx) * w, (1 - fy) * box_h},
                                 {-fx * w, (1 - fy) * box_h}})
        add(px + u * c - v * s, py + u * s + v * c);
    } else if (e->contains("geometry")) {
      // Entries 0, 1 and 3, 4 are the x and y of the two corners; 2 and 5 are heights and play no
      // part in plan.
      const Json& b = (*e)["geometry"]["box"];
      add(b[0].get<double>(), b[1].get<double>());
      add(b[3].get<double>(), b[4].get<double>());
    } else {
      const Json details = e->value("details", Json::object());
      // The request's points come first, and those in the details serve elements whose request has
      // none.
      for (const auto& pt : request.value("coordinates", details.value("coordinates", Json::array())))
        if (pt.is_object()) add(pt.value("x", 0.0), pt.value("y", 0.0));
    }
    if (!(x0 <= x1 && y0 <= y1)) {
      boxes.push_back(error_item(BAD_ID, "The element has no 2D extent."));
      continue;
    }
    boxes.push_back({{"boundingBox2D", {{"xMin", x0}, {"yMin", y0}, {"xMax", x1}, {"yMax", y1}}}});
  }
  return {{"boundingBoxes2D", boxes}};
}

// The project's favourites of one element type, by name.
Json Project::favorites_by_type(const Json& p) {
  Json names = Json::array();
  const std::string type = p.value("elementType", "");
  // An element type without favourites answers an empty list, not an error.
  if (f_.contains("favorites") && f_["favorites"].contains(type))
    for (const auto& name : f_["favorites"][type]) names.push_back(name);
  return {{"favorites", names}};
}

// Archicad 26 matches an IFC id as given or in its plain GUID form, and an element's own GUID in both.
Json Project::elements_by_ifc_ids(const Json& p) {
  Json rows = Json::array();
  for (const auto& id : list_in(p, "ifcIds")) {
    const std::string asked = id.get<std::string>();
    // Each asked id gets a row, with an empty list when nothing matches, and one id may match
    // several elements.
    Json found = Json::array();
    for (const auto& e : f_["elements"]) {
      const std::string own = e.value("globalId", "");
      const std::string guid = e["guid"].get<std::string>();
      // The element's own GUID in either form, as Archicad writes it into an export.
      const bool by_guid = upper(asked) == upper(guid) || upper(expanded(asked)) == upper(guid);
      // The empty test matters: without it, an element that has no IFC id would match an empty
      // question. An asked text that is not a compressed id expands to empty text, which cannot
      // equal a guid.
      if (by_guid || (!own.empty() && (own == asked || upper(expanded(own)) == upper(asked))))
        found.push_back(element_ref(guid));
    }
    rows.push_back({{"ifcId", asked}, {"elements", found}});
  }
  return {{"elementsByIFCIds", rows}};
}

Json Project::ifc_ids_of_elements(const Json& p) {
  return {{"elementIFCIds", per_element(list_in(p, "elements"), false, [](Json& e, const Json&) {
             // An element without an IFC id fails in its own row; otherwise the same id is
             // answered in both fields.
             if (e.value("globalId", "").empty()) return error_item(BAD_ID, "The element has no IFC id.");
             return Json{{"elementId", guid_ref(e["guid"].get<std::string>())},
                         {"ifcId", e["globalId"]},
                         {"externalIFCId", e["globalId"]}};
           })}};
}

Json Project::gdl_parameters(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "elements")) {
    const Json* e = element(guid_in(item, "elementId"));
    // A missing element answers an empty parameter list here, not an error, so the rows still line
    // up with the request.
    rows.push_back({{"parameters", e && e->contains("gdlParameters") ? (*e)["gdlParameters"] : Json::array()}});
  }
  return {{"gdlParametersOfElements", rows}};
}

// Answered unwrapped, as Archicad 26 does: one entry per system asked.
Json Project::classifications_of_elements(const Json& p) {
  return {{"elementClassifications", per_element(list_in(p, "elements"), false, [this, &p](Json& element, const Json&) {
             const Json* e = &element;
             Json ids = Json::array();
             for (const auto& system_ref : list_in(p, "classificationSystemIds")) {
               const std::string system = guid_in(system_ref, "classificationSystemId");
               // The entry starts without an item and stays so when the element is not classified
               // in this system, or the system is unknown.
               Json entry = {{"classificationSystemId", guid_ref(system)}};
               for (const auto& s : f_["classificationSystems"]) {
                 if (s["guid"] != system) continue;
                 // Searches the system's tree at any depth, so an item nested under others is
                 // recognised as belonging to it.
                 std::function<bool(const Json&, const std::string&)> holds = [&](const Json& items,
                                                                                  const std::string& g) {
                   for (const auto& i : items)
                     if (i["guid"] == g || holds(i.value("children", Json::array()), g)) return true;
                   return false;
                 };
                 // Goes through all of the element's classifications; should several belong to
                 // this system, the last one is answered.
                 for (const auto& g : (*e)["classifications"])
                   if (holds(s["items"], g.get<std::string>()))
                     entry["classificationItemId"] = guid_ref(g.get<std::string>());
               }
               ids.push_back(entry);
             }
             return Json{{"classificationIds", ids}};
           })}};
}

Json Project::create_groups(const Json& p) {
  Json ids = Json::array();
  for (const auto& group : list_in(p, "elementGroups")) {
    const std::string g = new_guid();
    // The members are stored as sent, without checking that they exist, and the elements
    // themselves are not marked as grouped.
    f_["groups"].push_back({{"guid", g}, {"elements", group["elements"]}});
    ids.push_back({{"groupId", guid_ref(g)}});
  }
  return {{"groupGuids", ids}};
}

}  // namespace quembra::archicad_sim
