#include "render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace quembra::archicad_sim {
namespace {

using Json = nlohmann::json;

struct Point {
  double x, y;
};

double number(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
}

std::vector<Point> ring_of(const Json& list) {
  std::vector<Point> out;
  if (!list.is_array()) return out;
  for (const auto& p : list) out.push_back({number(p, "x"), number(p, "y")});
  return out;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Pen index to "#rrggbb" from the pen table active for the model.
std::map<long long, std::string> pen_colours(const Json& project) {
  std::map<long long, std::string> out;
  for (const auto& table : project.value("penTables", Json::array())) {
    if (!table.value("isActiveForModel", false)) continue;
    for (const auto& pen : table.value("pens", Json::array())) {
      const Json colour = pen.value("color", Json::object());
      auto byte = [&](const char* key) {
        return static_cast<int>(std::lround(std::clamp(number(colour, key), 0.0, 1.0) * 255));
      };
      out[pen.value("index", 0LL)] = fmt::format("#{:02x}{:02x}{:02x}", byte("red"), byte("green"), byte("blue"));
    }
  }
  return out;
}

std::set<long long> hidden_layers(const Json& project) {
  std::set<long long> out;
  for (const auto& layer : project.value("layers", Json::array()))
    if (layer.value("isHidden", false)) out.insert(layer.value("index", 0LL));
  return out;
}

}  // namespace

std::string render_storey(const Json& project, long long storey, const std::optional<std::string>& layer) {
  const auto pens = pen_colours(project);
  const auto hidden = hidden_layers(project);
  std::optional<long long> only;
  if (layer) {
    only = -1;
    for (const auto& l : project.value("layers", Json::array()))
      if (l.value("name", "") == *layer) only = l.value("index", 0LL);
  }
  auto pen = [&](long long index) {
    const auto it = pens.find(index);
    return it == pens.end() ? std::string("#808080") : it->second;
  };

  std::string body;
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  auto grow = [&](const Point& p) {
    lo_x = std::min(lo_x, p.x), lo_y = std::min(lo_y, p.y), hi_x = std::max(hi_x, p.x), hi_y = std::max(hi_y, p.y);
  };
  auto points = [&](const std::vector<Point>& ring) {
    std::string out;
    for (const auto& p : ring) {
      grow(p);
      out += fmt::format("{}{:.3f},{:.3f}", out.empty() ? "" : " ", p.x, -p.y);
    }
    return out;
  };

  for (const auto& e : project.value("elements", Json::array())) {
    // Model elements only: those of a worksheet or layout carry their database.
    if (e.contains("database") || e.value("floor", 0LL) != storey) continue;
    if (hidden.count(e.value("layer", 0LL))) continue;
    const std::string type = e.value("type", "");
    if (only && type != "Zone" && e.value("layer", 0LL) != *only) continue;
    const Json request = e.value("request", Json::object());
    if (type == "Zone") {
      const auto ring = ring_of(e["details"].value("polygonOutline", Json::array()));
      if (ring.size() >= 3)
        body += fmt::format(
            "  <polygon class=\"zone\" points=\"{}\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.05\"/>\n",
            points(ring));
    } else if (type == "Hatch") {
      const auto ring = ring_of(request.value("coordinates", Json::array()));
      const long long fill_pen = request.value("fillPenIndex", request.value("fillPen", 0LL));
      if (ring.size() >= 3)
        body += fmt::format("  <polygon class=\"hatch\" points=\"{}\" fill=\"{}\" stroke=\"none\"/>\n", points(ring),
                            pen(fill_pen));
    } else if (type == "PolyLine") {
      const auto line = ring_of(request.value("coordinates", Json::array()));
      if (line.size() >= 2)
        body += fmt::format(
            "  <polyline class=\"polyline\" points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"0.08\"/>\n",
            points(line), pen(request.value("linePenIndex", 1LL)));
    } else if (type == "Text") {
      const Json at = request.value("coordinate", request.value("position", Json::object()));
      const Point p{number(at, "x"), number(at, "y")};
      grow(p);
      // Model texts stand at their paper height; drawn at 1:100 that is a tenth of a metre per millimetre.
      const double height_m = number(e, "paperHeightMm") > 0 ? number(e, "paperHeightMm") / 10.0
                                                             : std::max(number(request, "height"), 0.1);
      body += fmt::format(
          "  <text class=\"text\" x=\"{:.3f}\" y=\"{:.3f}\" font-size=\"{:.3f}\" fill=\"{}\">{}</text>\n", p.x, -p.y,
          height_m, pen(request.value("pen", request.value("penIndex", 1LL))), escaped(request.value("text", "")));
    }
  }
  if (lo_x > hi_x) lo_x = lo_y = 0, hi_x = hi_y = 1;
  const double margin = 1.0;
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"{:.3f} {:.3f} {:.3f} {:.3f}\">\n"
      "  <title>storey {}</title>\n{}</svg>\n",
      lo_x - margin, -hi_y - margin, hi_x - lo_x + 2 * margin, hi_y - lo_y + 2 * margin, storey, body);
}

}  // namespace quembra::archicad_sim
