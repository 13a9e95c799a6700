// The skin as a reviewer sees it in the 3D window: walls drawn back to front
// in a 30-degree axonometry, each face in the colour its material gives it.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "render.hpp"
#include "render_support.hpp"

namespace quembra::archicad_sim {
namespace {

using Json = nlohmann::json;

double number(const Json& j, const char* key, double fallback = 0.0) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

// Material GUID to "#rrggbb" through its cut surface's colour.
std::map<std::string, std::string> material_colours(const Json& project) {
  std::map<long long, std::string> surfaces;
  for (const auto& s : project.value("surfaces", Json::array())) {
    const Json colour = s.value("data", Json::object()).value("surfaceColor", Json::object());
    auto byte = [&](const char* key) {
      return static_cast<int>(std::lround(std::clamp(number(colour, key), 0.0, 1.0) * 255));
    };
    surfaces[s.value("index", 0LL)] = fmt::format("#{:02x}{:02x}{:02x}", byte("red"), byte("green"), byte("blue"));
  }
  std::map<std::string, std::string> out;
  for (const auto& m : project.value("buildingMaterials", Json::array())) {
    const auto index = static_cast<long long>(number(m.value("data", Json::object()), "cutSurfaceIndex", -1));
    if (const auto it = surfaces.find(index); it != surfaces.end()) out[m.value("guid", "")] = it->second;
  }
  return out;
}

struct Face {
  double depth;
  std::string points;
  std::string colour;
};

}  // namespace

render::Faces render::axonometric_faces(const Json& project) {
  std::set<long long> hidden;
  for (const auto& layer : project.value("layers", Json::array()))
    if (layer.value("isHidden", false)) hidden.insert(layer.value("index", 0LL));
  const auto colours = material_colours(project);
  const double c = std::cos(std::acos(-1.0) / 6), s = std::sin(std::acos(-1.0) / 6);
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  std::vector<Face> faces;
  for (const auto& e : project.value("elements", Json::array())) {
    if (e.value("type", "") != "Wall" || hidden.contains(e.value("layer", 0LL))) continue;
    const Json& d = e.value("details", Json::object());
    if (!d.contains("begCoordinate") || !d.contains("endCoordinate")) continue;
    const double x0 = number(d["begCoordinate"], "x"), y0 = number(d["begCoordinate"], "y");
    const double x1 = number(d["endCoordinate"], "x"), y1 = number(d["endCoordinate"], "y");
    const double z0 = number(d, "zCoordinate"), z1 = z0 + number(d, "height");
    const std::string material = d.value("buildingMaterialId", Json::object()).value("guid", "");
    const auto colour = colours.find(material);
    std::string points;
    for (const auto& [x, y, z] :
         {std::array{x0, y0, z0}, std::array{x1, y1, z0}, std::array{x1, y1, z1}, std::array{x0, y0, z1}}) {
      const double u = (x - y) * c, v = -((x + y) * s + z);
      lo_x = std::min(lo_x, u), hi_x = std::max(hi_x, u), lo_y = std::min(lo_y, v), hi_y = std::max(hi_y, v);
      points += fmt::format("{:.3f},{:.3f} ", u, v);
    }
    faces.push_back({x0 + y0 + x1 + y1 - z0, points, colour == colours.end() ? "#808080" : colour->second});
  }
  // Far faces first, so nearer ones paint over them.
  std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
  if (faces.empty()) lo_x = lo_y = 0, hi_x = hi_y = 1;
  Faces out;
  out.bounds.add({lo_x, lo_y});
  out.bounds.add({hi_x, hi_y});
  for (const Face& face : faces)
    out.body += fmt::format(
        "  <polygon class=\"wall\" points=\"{}\" fill=\"{}\" stroke=\"#202020\" "
        "stroke-width=\"0.02\"/>\n",
        face.points, face.colour);
  return out;
}

// In picture units, y down: a metre of the model is 10 mm on screen.
std::string render_axonometric(const Json& project) {
  const render::Faces faces = render::axonometric_faces(project);
  const auto& b = faces.bounds;
  const double w = b.right - b.left + 2, h = b.top - b.bottom + 2;
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.1f}mm\" height=\"{:.1f}mm\" viewBox=\"{:.3f} {:.3f} "
      "{:.3f} {:.3f}\">\n<rect x=\"{:.3f}\" y=\"{:.3f}\" width=\"{:.3f}\" height=\"{:.3f}\" "
      "fill=\"#ffffff\"/>\n{}</svg>\n",
      w * 10, h * 10, b.left - 1, b.bottom - 1, w, h, b.left - 1, b.bottom - 1, w, h, faces.body);
}

}  // namespace quembra::archicad_sim
