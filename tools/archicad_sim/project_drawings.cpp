// Drawings on layouts: placed from a View, they stand at the View's zoom box
// over its scale, turned to the Drawing tool's default angle. Their frame is
// answered on the sheet; `angle` answers only what was last written to it; a
// new magnification shows in the bounds once the project is saved; and a layout
// made since the last save answers error rows for its Drawings.
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>

#include "project.hpp"
#include "project_support.hpp"
#include "render.hpp"
#include "render_support.hpp"

namespace quembra::archicad_sim {

namespace {

// Radians in one degree: dividing by it turns radians into degrees, the unit in which a frame's
// angle is kept.
constexpr double DEG = std::numbers::pi / 180.0;
constexpr double DEFAULT_ZOOM_M = 40.0;    // a View never zoomed shows this much
constexpr double DOCUMENT_CLEAR_MM = 2.0;  // between a 3D Document's content and its Drawing's frame, on paper

// Works byte by byte, so "Plan A/1" becomes "Plan_A_1" and different names can end up alike;
// render_layouts numbers those apart. The cast is needed because isalnum is undefined for negative
// char values.
std::string file_safe(const std::string& name) {
  std::string out;
  for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out.empty() ? "layout" : out;
}

}  // namespace

Json Project::create_drawings(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "drawingsData")) {
    const std::string view = guid_in(item, "navigatorItemId");
    const std::string layout = guid_in(item, "layoutDatabaseId");
    Json* layout_node = nullptr;
    // Walks the whole Layout Book at any depth and keeps a pointer into the tree, so that the new
    // Drawing's item can be hung under its layout further down.
    std::function<void(Json&)> look = [&](Json& n) {
      if (n.value("database", "") == layout && n.value("type", "") == "LayoutItem") layout_node = &n;
      if (n.contains("children"))
        for (auto& c : n["children"]) look(c);
    };
    look(f_["navigator"]["LayoutBook"]);
    // A bad item gets an error row and the loop goes on, so the answer keeps one row for each
    // requested Drawing, in the same order.
    if (!layout_node || !node(view)) {
      out.push_back(error_item(BAD_ID, "There is no such view or layout."));
      continue;
    }
    const Json settings = f_["viewSettings"].value(view, Json::object());
    const double scale = settings.value("drawingScale", 200.0);
    // Model metres. With nothing set, 40 m at a scale of 200 gives a frame 40 / 200 = 0.2 m wide
    // on the sheet.
    Json zoom = settings.value("zoom",
                               Json{{"xMin", 0.0}, {"yMin", 0.0}, {"xMax", DEFAULT_ZOOM_M}, {"yMax", DEFAULT_ZOOM_M}});
    // A 3D Document's Drawing takes in the whole Document, a little clear of its frame.
    const Json* viewed = database(node(view)->value("database", ""));
    if (!settings.contains("zoom") && viewed && (*viewed)["windowType"] == "DocumentFrom3D") {
      const auto [x0, y0, x1, y1] = document_extent(f_, *viewed, settings.value("layerCombination", ""));
      // The clearance is wanted on paper but added in the model: 2 mm at a scale of 200 is 0.002 *
      // 200 = 0.4 m on each side.
      const double pad = DOCUMENT_CLEAR_MM / 1000.0 * scale;
      zoom = {{"xMin", x0 - pad}, {"yMin", y0 - pad}, {"xMax", x1 + pad}, {"yMax", y1 + pad}};
    }
    // In degrees. An angle set for the tool wins; otherwise the project's north, kept in radians,
    // is converted, and without a location the Drawing stands upright.
    const double tool_angle = f_.contains("drawingToolAngle")
                                  ? f_["drawingToolAngle"].get<double>()
                                  : (f_["location"].is_object() ? f_["location"].value("north", 0.0) / DEG : 0.0);
    const std::string guid = new_guid();
    const Json pos = item.value("position", Json{{"x", 0.0}, {"y", 0.0}});
    const std::string name = item.value("name", "");
    const double ratio = item.value("scale", 1.0);
    // The frame holds the working geometry and details holds what reads answer, so the frame
    // starts at the tool's angle while details says 0. Width and height are stored before
    // magnification, and ratio and shownRatio start equal; set_drawing_details later changes only
    // the first.
    f_["elements"].push_back({{"guid", guid},
                              {"type", "Drawing"},
                              {"elementId", ""},
                              {"floor", 0},
                              {"layer", 1},
                              {"database", layout},
                              {"classifications", Json::array()},
                              {"locked", false},
                              {"hotlinked", false},
                              {"frame",
                               {{"cx", pos["x"]},
                                {"cy", pos["y"]},
                                {"w", (zoom["xMax"].get<double>() - zoom["xMin"].get<double>()) / scale},
                                {"h", (zoom["yMax"].get<double>() - zoom["yMin"].get<double>()) / scale},
                                {"angle", tool_angle},
                                {"ratio", ratio},
                                {"shownRatio", ratio},
                                {"zoom", zoom},
                                {"drawingScale", scale},
                                {"view", view}}},
                              {"details",
                               {{"pos", pos},
                                {"angle", 0.0},
                                {"drawingScale", scale},
                                {"modelOffset", {{"x", 0.0}, {"y", 0.0}}},
                                {"navigatorItemId", guid_ref(view)},
                                {"nameType", "CustomName"},
                                {"customName", name},
                                {"numberingType", "ByLayout"},
                                {"isInNumbering", true},
                                {"titleLibraryPartIndex", -1}}}});
    (*layout_node)["children"].push_back({{"guid", new_guid()},
                                          {"name", name},
                                          {"type", "DrawingItem"},
                                          {"prefix", ""},
                                          {"view", view},
                                          {"children", Json::array()}});
    out.push_back({{"elementId", guid_ref(guid)}});
  }
  return {{"elements", out}};
}

// The add-on's list of a layout's Drawings by name.
Json Project::addon_drawings(const Json& p) {
  const std::string layout = guid_in(p, "layoutDatabaseId");
  const Json* db = database(layout);
  // An id that names a worksheet or another kind of database is refused just like an unknown one.
  if (!db || (*db)["windowType"] != "Layout") throw CommandRefusal{BAD_ID, "There is no layout " + layout + "."};
  Json out = Json::array();
  for (const auto& e : f_["elements"])
    if (e["type"] == "Drawing" && e.value("database", "") == layout)
      out.push_back({{"name", e["details"].value("customName", "")}, {"guid", e["guid"]}});
  return {{"drawings", out}};
}

// The add-on's arrangement: each Drawing upright, its View's project origin at
// (x, y) on the sheet, its frame the clip given (else the View's whole box).
Json Project::arrange_drawings(const Json& p) {
  Json failures = Json::array();
  int arranged = 0;
  for (const auto& entry : list_in(p, "drawings")) {
    const std::string guid = entry.value("guid", "");
    Json* e = element(guid);
    // The frame is required because everything below is computed from it; a failure is reported by
    // guid and the other entries are still arranged.
    if (!e || (*e)["type"] != "Drawing" || !e->contains("frame")) {
      failures.push_back({{"guid", guid}, {"error", "There is no such drawing on the layout."}});
      continue;
    }
    // A held Drawing is passed over silently: it is counted neither as arranged nor as a failure.
    if (drawing_held(*e)) continue;
    Json& frame = (*e)["frame"];
    // Sheet metres for one model metre: a magnification of 1 at a scale of 200 gives 0.005. It
    // uses the magnification shown, so one written since the last save has no effect here yet.
    const double k = frame["shownRatio"].get<double>() / frame["drawingScale"].get<double>();
    const double x = entry["x"], y = entry["y"];
    const Json& zoom = frame["zoom"];
    // Maps the View's zoom box onto the sheet from the project origin: with x at 0.1 and k at
    // 0.005, a zoom edge at 10 m falls at 0.1 + 10 * 0.005 = 0.15.
    Json clip = entry.value("frame", Json{{"xMin", x + zoom["xMin"].get<double>() * k},
                                          {"yMin", y + zoom["yMin"].get<double>() * k},
                                          {"xMax", x + zoom["xMax"].get<double>() * k},
                                          {"yMax", y + zoom["yMax"].get<double>() * k}});
    frame["angle"] = 0.0;
    frame["origin"] = {{"x", x}, {"y", y}};
    frame["cx"] = (clip["xMin"].get<double>() + clip["xMax"].get<double>()) / 2.0;
    frame["cy"] = (clip["yMin"].get<double>() + clip["yMax"].get<double>()) / 2.0;
    // The clip is measured on the sheet with magnification included, so it is divided out again to
    // match how create_drawings stores the size.
    frame["w"] = (clip["xMax"].get<double>() - clip["xMin"].get<double>()) / frame["shownRatio"].get<double>();
    frame["h"] = (clip["yMax"].get<double>() - clip["yMin"].get<double>()) / frame["shownRatio"].get<double>();
    (*e)["details"]["pos"] = {{"x", frame["cx"]}, {"y", frame["cy"]}};
    frame["clip"] = clip;
    // Comes last because it reads the origin and the clip just written.
    map_placed(*e);
    ++arranged;
  }
  return {{"success", true}, {"arranged", arranged}, {"failures", failures}};
}

Json Project::drawing_row(const Json& e) {
  // A layout with no "saved" field counts as saved; only an explicit false turns the row into an
  // error.
  const Json* layout = database(e.value("database", ""));
  if (layout && !layout->value("saved", true))
    return error_item(BAD_DATABASE, "The layout cannot be read until the project is saved.");
  const Json& frame = e["frame"];
  const auto corners = render::frame_corners(frame);
  // The bounds start at the first corner and only widen, so a turned frame gets the upright box
  // around all its corners.
  double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  Json clip = Json::array();
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    clip.push_back({{"x", c.x}, {"y", c.y}});
  }
  // Works on a copy: the values added below are derived at each read and are not stored in the
  // element.
  Json details = e["details"];
  // Answers the magnification last written, which can run ahead of the bounds until
  // regenerate_drawings copies it into shownRatio.
  details["ratio"] = frame["ratio"];
  details["isCutWithFrame"] = true;
  details["bounds"] = {{"xMin", x0}, {"yMin", y0}, {"xMax", x1}, {"yMax", y1}};
  details["clipPolygon"] = clip;
  return Json{{"type", e["type"]},        {"id", e.value("elementId", "")},       {"floorIndex", e["floor"]},
              {"layerIndex", e["layer"]}, {"drawIndex", e.value("drawIndex", 1)}, {"details", details}};
}

// A locked layout, a locked element or a blocked layer each suffice. The editing methods below
// then return without an error, so the caller still reports success.
bool Project::drawing_held(const Json& e) {
  return locked_layout_ || e.value("locked", false) || layer_blocks(e["layer"].get<long long>());
}

void Project::turn_drawing(Json& e, const Json& rotation) {
  if (drawing_held(e)) return;
  Json& frame = e["frame"];
  const double ox = rotation["origin"]["x"], oy = rotation["origin"]["y"];
  // The turn is the angle from the begin point to the end point as seen from the origin: from (1,
  // 0) to (0, 1) about (0, 0) it is a quarter turn, which takes a frame centred at (2, 0) to (0,
  // 2) and adds 90 to its angle.
  const double turn = std::atan2(rotation["endPoint"]["y"].get<double>() - oy,
                                 rotation["endPoint"]["x"].get<double>() - ox) -
                      std::atan2(rotation["beginPoint"]["y"].get<double>() - oy,
                                 rotation["beginPoint"]["x"].get<double>() - ox);
  // Both offsets are taken before the centre is overwritten, as each new coordinate needs the old
  // x and the old y.
  const double dx = frame["cx"].get<double>() - ox, dy = frame["cy"].get<double>() - oy;
  frame["cx"] = ox + dx * std::cos(turn) - dy * std::sin(turn);
  frame["cy"] = oy + dx * std::sin(turn) + dy * std::cos(turn);
  frame["angle"] = frame["angle"].get<double>() + turn / DEG;
  // The reported position follows the centre, but the reported angle is left alone, since it
  // answers only what was written to it.
  e["details"]["pos"] = {{"x", frame["cx"]}, {"y", frame["cy"]}};
}

void Project::move_drawing(Json& e, const Json& vector) {
  if (drawing_held(e)) return;
  Json& frame = e["frame"];
  // A component missing from the vector counts as zero, so a move along one axis may send just
  // that one.
  frame["cx"] = frame["cx"].get<double>() + vector.value("x", 0.0);
  frame["cy"] = frame["cy"].get<double>() + vector.value("y", 0.0);
  e["details"]["pos"] = {{"x", frame["cx"]}, {"y", frame["cy"]}};
}

void Project::set_drawing_details(Json& e, const Json& specific) {
  if (drawing_held(e)) return;
  // Thrown before the first write, so a refused request leaves position and angle untouched too;
  // set_details_of_elements catches it and turns it into that item's failure.
  if (specific.contains("ratio") && ratio_refused_)
    throw CommandRefusal{COMMAND_FAILED, "The drawing's magnification cannot be changed."};
  if (specific.contains("ratio")) e["frame"]["ratio"] = specific["ratio"];
  // Goes to the answered details only; the frame on the sheet does not turn.
  if (specific.contains("angle")) e["details"]["angle"] = specific["angle"];
  if (specific.contains("pos")) {
    e["frame"]["cx"] = specific["pos"].value("x", 0.0);
    e["frame"]["cy"] = specific["pos"].value("y", 0.0);
    e["details"]["pos"] = specific["pos"];
  }
}

// What a save regenerates: every Drawing's bounds follow its magnification.
void Project::regenerate_drawings() {
  // The stored width and height stay as they are, because magnification is kept apart from them.
  for (auto& e : f_["elements"])
    if (e["type"] == "Drawing" && e.contains("frame")) e["frame"]["shownRatio"] = e["frame"]["ratio"];
}

// Each layout and worksheet as SVG (with a PNG beside it when asked), a
// worksheet's name marked so a layout of the same name keeps its own file.
Json Project::render_layouts(bool png) {
  Json written = Json::array();
  const std::filesystem::path folder = sandbox_ / "renders";
  // With an error code this call does not throw, and a folder that already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Converted once, ahead of the loop, so that each rendering reads the same copy of the project.
  const nlohmann::json project = f_;
  std::set<std::string> taken;
  for (const auto& db : f_["databases"]) {
    const std::string type = db.value("windowType", "");
    if (type != "Layout" && type != "Worksheet") continue;
    const auto svg = render_database(project, db["guid"].get<std::string>());
    // A database that yields no drawing is skipped before it can take a file name.
    if (!svg) continue;
    std::string stem = (type == "Worksheet" ? "worksheet-" : "") + file_safe(db.value("name", "layout"));
    // Layouts "A 1" and "A/1" both become "A_1"; the second is written as "A_1-2" and a third
    // would be "A_1-3".
    for (int n = 2; taken.count(stem); ++n)
      stem = (type == "Worksheet" ? "worksheet-" : "") + file_safe(db.value("name", "layout")) + "-" +
             std::to_string(n);
    taken.insert(stem);
    const std::filesystem::path file = folder / (stem + ".svg");
    // The unnamed stream closes at the end of the statement, so the SVG is written out before its
    // picture is made.
    std::ofstream(file) << *svg;
    written.push_back(file.string());
    if (png) {
      const std::filesystem::path picture = folder / (stem + ".png");
      std::ofstream(picture, std::ios::binary) << rasterised(*svg, folder);
      written.push_back(picture.string());
    }
  }
  return written;
}

// Records where each element of the viewed worksheet lands on the sheet and whether it leaves the
// clip. The result is a snapshot, taken when arrange_drawings runs.
void Project::map_placed(Json& e) {
  const Json& frame = e["frame"];
  const Json* view = node(frame.value("view", ""));
  const Json* source = view ? database(view->value("database", "")) : nullptr;
  // Without a worksheet behind the View or a clip to test against, an earlier result is removed so
  // that it cannot be mistaken for a current one.
  if (!source || (*source)["windowType"] != "Worksheet" || !frame.contains("clip")) {
    e.erase("placed");
    return;
  }
  const double k = frame["shownRatio"].get<double>() / frame["drawingScale"].get<double>();
  const double ox = frame["origin"]["x"].get<double>(), oy = frame["origin"]["y"].get<double>();
  const Json& clip = frame["clip"];
  // Lets a point lying on the clip's edge count as inside despite rounding in the mapping.
  const double tolerance = 1e-9;
  const auto outside = [&](double x, double y) {
    return x < clip["xMin"].get<double>() - tolerance || x > clip["xMax"].get<double>() + tolerance ||
           y < clip["yMin"].get<double>() - tolerance || y > clip["yMax"].get<double>() + tolerance;
  };
  Json rows = Json::array();
  long long out = 0;
  for (const auto& element : f_["elements"]) {
    if (element.value("database", "") != (*source)["guid"]) continue;
    const Json request = element.value("request", Json::object());
    std::vector<std::pair<double, double>> points;
    // Collects x, y pairs and drops anything of another shape, so each kind of request can be
    // passed through without a check of its own.
    const auto take = [&](const Json& list) {
      if (!list.is_array()) return;
      for (const auto& q : list)
        if (q.is_object() && q.contains("x") && q.contains("y"))
          points.emplace_back(q["x"].get<double>(), q["y"].get<double>());
    };
    take(request.value("coordinates", Json::array()));
    for (const auto& contour : request.value("contours", Json::array())) take(contour.value("points", Json::array()));
    if (request.contains("coordinate")) take(Json::array({request["coordinate"]}));
    // Two opposite corners are enough, because arranged Drawings are upright and the box stays
    // parallel to the clip.
    if (request.contains("box")) {
      const Json& b = request["box"];
      take(Json::array({{{"x", b["xMin"]}, {"y", b["yMin"]}}, {{"x", b["xMax"]}, {"y", b["yMax"]}}}));
    }
    if (points.empty()) continue;
    Json page = Json::array();
    bool beyond = false;
    // The same mapping as in arrange_drawings; one point beyond the clip marks the whole element
    // as outside.
    for (const auto& [x, y] : points) {
      const double px = ox + x * k, py = oy + y * k;
      beyond = beyond || outside(px, py);
      page.push_back({{"x", px}, {"y", py}});
    }
    // Adds one for an element that reaches beyond the clip and zero otherwise, so the total counts
    // elements, not points.
    out += beyond;
    Json row = {{"guid", element["guid"]},
                {"type", element["type"]},
                {"layer", element["layer"]},
                {"page", page},
                {"outside", beyond}};
    if (request.contains("text")) row["text"] = request["text"];
    rows.push_back(row);
  }
  e["placed"] = {{"elements", rows}, {"outside", out}};
}

}  // namespace quembra::archicad_sim
