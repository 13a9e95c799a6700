// Exports: the IFC translator takes what the visible window shows, the add-on's
// model export takes the 3D model as last rebuilt, and both write only inside
// the sandbox.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <system_error>

#include "example_building.hpp"
#include "ifc_writer.hpp"
#include "io/result_file.hpp"
#include "native_writer.hpp"
#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace fs = std::filesystem;

namespace {

double bearing_of_north(double north_radians) {
  const double degrees = north_radians * 180.0 / std::acos(-1.0) - 90.0;
  return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
}

example::Box box_of(const Json& e) {
  const Json& b = e["geometry"]["box"];
  return {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(),
          b[3].get<double>(), b[4].get<double>(), b[5].get<double>()};
}

// A window's opening through its host wall: the window's own extent along the
// wall and in height, and through the wall's thickness 5 cm past each face.
constexpr double OPENING_OVERRUN_M = 0.05;
example::Box opening_of(const example::Box& window, const example::Box& wall) {
  example::Box hole = window;
  if (wall.x1 - wall.x0 >= wall.y1 - wall.y0)
    hole.y0 = wall.y0 - OPENING_OVERRUN_M, hole.y1 = wall.y1 + OPENING_OVERRUN_M;
  else hole.x0 = wall.x0 - OPENING_OVERRUN_M, hole.x1 = wall.x1 + OPENING_OVERRUN_M;
  return hole;
}

// The solid less the holes, as boxes: each hole splits what it meets into at
// most six boxes around it (left, right, front, back, below, above).
std::vector<example::Box> cut(const example::Box& solid, const std::vector<example::Box>& holes) {
  std::vector<example::Box> pieces{solid};
  for (const example::Box& h : holes) {
    std::vector<example::Box> next;
    for (example::Box b : pieces) {
      if (h.x0 >= b.x1 || h.x1 <= b.x0 || h.y0 >= b.y1 || h.y1 <= b.y0 || h.z0 >= b.z1 || h.z1 <= b.z0) {
        next.push_back(b);
        continue;
      }
      if (h.x0 > b.x0) next.push_back({b.x0, b.y0, b.z0, h.x0, b.y1, b.z1}), b.x0 = h.x0;
      if (h.x1 < b.x1) next.push_back({h.x1, b.y0, b.z0, b.x1, b.y1, b.z1}), b.x1 = h.x1;
      if (h.y0 > b.y0) next.push_back({b.x0, b.y0, b.z0, b.x1, h.y0, b.z1}), b.y0 = h.y0;
      if (h.y1 < b.y1) next.push_back({b.x0, h.y1, b.z0, b.x1, b.y1, b.z1}), b.y1 = h.y1;
      if (h.z0 > b.z0) next.push_back({b.x0, b.y0, b.z0, b.x1, b.y1, h.z0});
      if (h.z1 < b.z1) next.push_back({b.x0, b.y0, h.z1, b.x1, b.y1, b.z1});
    }
    pieces = std::move(next);
  }
  return pieces;
}

// Archicad writes its element parameters into every product; they are most of an export's bytes.
const char* const GENERAL_PARAMETERS[] = {
    "Home Story",         "Top Link Story",    "Relation to Zones",  "Structural Function",
    "Position",           "Renovation Filter", "Show On Renovation", "Fill Orientation",
    "Cut Fill Pen",       "Cut Line Type",     "Uncut Line Type",    "Overhead Line Type",
    "Cover Fill Type",    "Building Material", "Surface Override",   "Show Projection",
    "Floor Plan Display", "Cut Surfaces",      "Outlines",           "Model Attributes"};

}  // namespace

std::optional<fs::path> Project::inside_sandbox(const std::string& text) const {
  if (text.empty()) return std::nullopt;
  fs::path path = fs::path(text).is_absolute() ? fs::path(text) : sandbox_ / text;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  const fs::path root = fs::weakly_canonical(sandbox_, ec);
  if (ec) return std::nullopt;
  auto r = root.begin();
  auto p = resolved.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == resolved.end() || *p != *r) return std::nullopt;
  if (p == resolved.end()) return std::nullopt;  // the sandbox itself is no file
  return resolved;
}

// Written whole beside the destination and renamed into place.
void Project::write_export(const fs::path& path, const std::string& bytes) {
  try {
    io::write_result_file(path, bytes);
  } catch (const io::WriteFailure& e) {
    throw CommandRefusal{COMMAND_FAILED, "Could not write " + path.string() + ": " + e.reason() + "."};
  }
  note_file(path);
}

void Project::note_file(const fs::path& path) {
  std::error_code ec;
  files_.push_back({{"path", path.string()}, {"bytes", static_cast<long long>(fs::file_size(path, ec))}});
}

// Model elements on visible layers; `stale` reads visibility as it was when the 3D model was last rebuilt.
std::vector<const Json*> Project::exported_elements(bool stale, bool selection_only) {
  std::vector<const Json*> out;
  const Json& selection = f_["selection"];
  for (const auto& e : f_["elements"]) {
    if (!element_database(e).empty() || !e.contains("geometry")) continue;
    const Json* layer = layer_by_index(e["layer"].get<long long>());
    const std::string guid = (*layer)["guid"].get<std::string>();
    const bool hidden = stale ? rebuilt_.value(guid, false) : (*layer)["isHidden"].get<bool>();
    if (hidden) continue;
    if (selection_only && !selection.empty() &&
        std::find(selection.begin(), selection.end(), e["guid"]) == selection.end())
      continue;
    out.push_back(&e);
  }
  return out;
}

Json Project::ifc_file_operation(const Json& p) {
  if (p["method"] != "save") return failed(BAD_PARAMETERS, "Only the save method is available here.");
  if (noop_.count("IFCFileOperation")) return ok();
  const auto path = inside_sandbox(p["ifcFilePath"].get<std::string>());
  if (!path)
    return failed(COMMAND_FAILED, "The path " + p["ifcFilePath"].get<std::string>() + " is outside the export folder.");
  const std::string window = visible_database()["windowType"].get<std::string>();
  const Json& location = f_.contains("exportedLocation") ? f_["exportedLocation"] : f_["location"];
  example::SiteSpec site;
  site.project_name = f_["project"].value("name", "Untitled");
  site.building_name = site.project_name;
  site.originating_system = "archicad-sim";
  site.latitude_deg = location.value("latitude", 0.0);
  site.longitude_deg = location.value("longitude", 0.0);
  site.elevation_m = location.value("altitude", 0.0);
  site.true_north_bearing_deg = bearing_of_north(location.value("north", std::acos(-1.0) / 2));
  site.id_stem = "3ArchicadSimExp";
  example::IfcWriter writer(site);
  for (const auto& s : f_["stories"]) writer.storey(s["name"].get<std::string>(), s["level"].get<double>());
  // The translator exports the model only from a floor plan or the 3D window.
  if (window == "FloorPlan" || window == "3DModel") {
    std::map<std::string, int> walls;  // guid to entity, for the windows that void them
    for (const Json* e : exported_elements(false, true)) {
      const std::string cls = e->value("ifcClass", "");
      const std::string gid = e->value("globalId", "");
      const std::string layer = (*layer_by_index((*e)["layer"].get<long long>()))["name"].get<std::string>();
      const int floor = (*e)["floor"].get<int>();
      const example::Box b = box_of(*e);
      const Json& d = (*e)["details"];
      int entity;
      if (cls == "IfcSpace") entity = writer.space(floor, d.value("numberStr", ""), d.value("name", ""), b, layer, gid);
      else if (cls == "IfcWall")
        walls[(*e)["guid"]] = entity = writer.wall(floor, e->value("elementId", ""), b, layer, gid);
      else if (cls == "IfcSlab") entity = writer.slab(floor, e->value("elementId", ""), b, "FLOOR", layer, gid);
      else if (cls == "IfcWindow" && walls.contains(e->value("host", "")))
        entity = writer.window(floor, e->value("elementId", ""), walls[e->value("host", "")],
                               opening_of(b, box_of(*element(e->value("host", "")))), b, layer, gid);
      else if (cls == "IfcWindow") entity = writer.lone_window(floor, e->value("elementId", ""), b, layer, gid);
      else entity = writer.proxy(e->value("elementId", ""), b, layer, gid);
      example::Properties props = {{"Element ID", e->value("elementId", "")},
                                   {"Layer", layer},
                                   {"Renovation Status", e->value("renovationStatus", "New")}};
      for (const char* name : GENERAL_PARAMETERS) props.emplace_back(name, "Default");
      for (const auto& g : e->value("gdlParameters", Json::array()))
        props.emplace_back(g.value("name", ""), g["value"].dump());
      writer.property_set(entity, "ArchiCADProperties", props);
      writer.property_set(entity, "AC_Pset_Identification", props);
    }
  }
  write_export(*path, writer.finish(path->filename().string()));
  return ok();
}

Json Project::export_model(const Json& p) {
  const auto path = inside_sandbox(p["path"].get<std::string>());
  if (!path)
    return failed(COMMAND_FAILED, "The path " + p["path"].get<std::string>() + " is outside the export folder.");
  // Archicad skips the rebuild while a sheet is in front, so the export keeps the model of before.
  const bool stale = is_sheet(visible_database()["windowType"].get<std::string>());
  if (!stale)
    for (const auto& layer : f_["layers"]) rebuilt_[layer["guid"].get<std::string>()] = layer["isHidden"];
  const Json& location = f_.contains("exportedLocation") ? f_["exportedLocation"] : f_["location"];
  testing::NativeHeaderSpec header;
  header.latitude_deg = location.value("latitude", 0.0);
  header.longitude_deg = location.value("longitude", 0.0);
  header.true_north_bearing_deg = bearing_of_north(location.value("north", std::acos(-1.0) / 2));
  // An export off the project's frame: every point turned about +Z and moved,
  // and its north turned alike, so the model still faces the same sun.
  double turn = 0.0, shift_x = 0.0, shift_y = 0.0;
  if (f_.contains("export_frame")) {
    const Json& frame = f_["export_frame"];
    turn = frame.value("turn", 0.0);
    if (frame.contains("shift") && frame["shift"].is_array() && frame["shift"].size() == 2)
      shift_x = frame["shift"][0].get<double>(), shift_y = frame["shift"][1].get<double>();
    header.true_north_bearing_deg = std::fmod(header.true_north_bearing_deg + turn + 360.0, 360.0);
  }
  const double c = std::cos(turn * std::acos(-1.0) / 180.0), s = std::sin(turn * std::acos(-1.0) / 180.0);
  header.site_elevation_m = location.value("altitude", 0.0);
  // A wall is written with its windows' openings cut out of it, whether or not the windows show.
  std::map<std::string, std::vector<example::Box>> openings;
  for (const auto& w : f_["elements"])
    if (w.value("ifcClass", "") == "IfcWindow" && w.contains("geometry"))
      if (const Json* wall = element(w.value("host", "")))
        openings[w["host"]].push_back(opening_of(box_of(w), box_of(*wall)));
  std::vector<testing::NativeElementSpec> elements;
  for (const Json* e : exported_elements(stale, false)) {
    const auto holes = openings.find((*e)["guid"].get<std::string>());
    testing::NativeElementSpec spec;
    for (const example::Box& b : holes == openings.end() ? std::vector{box_of(*e)} : cut(box_of(*e), holes->second)) {
      const float x[2] = {static_cast<float>(b.x0), static_cast<float>(b.x1)};
      const float y[2] = {static_cast<float>(b.y0), static_cast<float>(b.y1)};
      const float z[2] = {static_cast<float>(b.z0), static_cast<float>(b.z1)};
      auto corner = [&](int i) {
        const double px = x[i & 1], py = y[(i >> 1) & 1];
        return std::array<float, 3>{static_cast<float>(c * px - s * py + shift_x),
                                    static_cast<float>(s * px + c * py + shift_y), z[(i >> 2) & 1]};
      };
      static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                       {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
      for (const auto& face : faces) {
        std::array<float, 9> t{};
        for (int n = 0; n < 3; ++n) {
          const auto v = corner(face[n]);
          for (int a = 0; a < 3; ++a) t[static_cast<std::size_t>(3 * n + a)] = v[static_cast<std::size_t>(a)];
        }
        spec.triangles.push_back(t);
      }
    }
    // Archicad writes an element's IFC GlobalId: the one it was imported with,
    // else its own GUID in the 22-character IFC form, never the plain GUID.
    spec.guid = e->value("globalId", compressed((*e)["guid"].get<std::string>()));
    spec.layer = (*layer_by_index((*e)["layer"].get<long long>()))["name"].get<std::string>();
    spec.kind = e->value("ifcClass", "IfcBuildingElementProxy");
    const Json& d = (*e)["details"];
    spec.name = spec.kind == "IfcSpace" ? d.value("numberStr", "") : e->value("elementId", "");
    spec.long_name = spec.kind == "IfcSpace" ? d.value("name", "") : "";
    for (const auto& storey : f_["stories"])
      if (storey["index"] == (*e)["floor"]) spec.storey = storey["name"].get<std::string>();
    elements.push_back(spec);
  }
  write_export(*path, testing::native_model_bytes(header, elements));
  return ok();
}

}  // namespace quembra::archicad_sim
