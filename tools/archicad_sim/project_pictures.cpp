// Pictures the add-on places: each item carries its whole file as Base64 and
// becomes a Picture (PlaceFigures) or a Drawing (PlaceDrawings) element.
#include "io/base64.hpp"
#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// A picture placed as a Drawing reads back as one: its box as the frame, its
// name as the custom name.
void as_drawing(Json& e, const Json& item) {
  const Json box = item.value("box", Json{{"xMin", 0.0}, {"yMin", 0.0}, {"xMax", 1.0}, {"yMax", 1.0}});
  const double x0 = box.value("xMin", 0.0), y0 = box.value("yMin", 0.0), x1 = box.value("xMax", 1.0),
               y1 = box.value("yMax", 1.0);
  // The position is the centre of the box, not a corner: xMin 2 and xMax 6 give cx 4 and w 4.
  const Json pos = {{"x", (x0 + x1) / 2.0}, {"y", (y0 + y1) / 2.0}};
  // The zoom box has the frame's own width and height but starts at 0, 0, so the whole picture
  // shows at ratio 1.
  e["frame"] = {{"cx", pos["x"]},
                {"cy", pos["y"]},
                {"w", x1 - x0},
                {"h", y1 - y0},
                {"angle", item.value("angle", 0.0)},
                {"ratio", 1.0},
                {"shownRatio", 1.0},
                {"drawingScale", 1.0},
                {"zoom", {{"xMin", 0.0}, {"yMin", 0.0}, {"xMax", x1 - x0}, {"yMax", y1 - y0}}},
                {"view", ""}};
  e["details"] = {{"pos", pos},
                  {"angle", 0.0},
                  {"drawingScale", 1.0},
                  {"modelOffset", {{"x", 0.0}, {"y", 0.0}}},
                  {"navigatorItemId", {{"guid", "00000000-0000-0000-0000-000000000000"}}},
                  {"nameType", "CustomName"},
                  {"customName", item.value("name", "")},
                  {"numberingType", "ByLayout"},
                  {"isInNumbering", false},
                  {"titleLibraryPartIndex", -1}};
}

}  // namespace

// Works in two passes. All pictures are decoded before the first is stored, so one that fails to
// decode, or decodes to no bytes, refuses the request with no element made.
Json Project::place_pictures(const Json& p, const char* list, const char* type) {
  const Json& items = list_in(p, list);
  check_create_cap(items.size());
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto bytes = io::base64_decode(items[i].value("data", ""));
    if (!bytes || bytes->empty())
      throw CommandRefusal{BAD_PARAMETERS, "Picture " + std::to_string(i) + " carries no Base64 picture data."};
    sizes.push_back(bytes->size());
  }
  Json ids = Json::array();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The stored element drops the Base64 text and keeps the decoded size in "bytes", taken from
    // sizes at the same index.
    Json kept = items[i];
    kept.erase("data");
    kept["bytes"] = sizes[i];
    const Json ref = store_element(type, kept, items[i].value("layerIndex", 1LL));
    // store_element returns a reference, so the element is fetched again by its guid to add the
    // name and, for "Drawing", the frame and details.
    if (Json* e = element(guid_in(ref, "elementId"))) {
      (*e)["name"] = items[i].value("name", "");
      if (std::string(type) == "Drawing") as_drawing(*e, items[i]);
    }
    ids.push_back({{"guid", guid_in(ref, "elementId")}});
  }
  return {{"elements", ids}};
}

}  // namespace quembra::archicad_sim
