#include "render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/solar.hpp"
#include "render_support.hpp"

namespace quembra::archicad_sim {
namespace {

using PlainJson = nlohmann::json;
using render::Bounds;
using render::number;
using render::Point;

constexpr double LINE_MM = 0.18;  // a line or contour drawn without a weight of its own
constexpr double MARGIN_MM = 10.0;
// A patterned fill's lines, and a dashed line's dashes and gaps, in millimetres of paper.
constexpr double PATTERN_STEP_MM = 1.5, PATTERN_LINE_MM = 0.35;
constexpr double DASH_MM = 2.0, GAP_MM = 1.0;
// Lettering of the title block and of the Drawings' titles, and where it stands, in millimetres of paper.
constexpr double TITLE_TEXT_MM = 2.5, TITLE_INSET_MM = 5.0;
constexpr double DRAWING_TITLE_DROP_MM = 2.0;
constexpr double LARGEST_PICTURE_MM = 3000.0;

std::vector<Point> ring_of(const PlainJson& list) {
  std::vector<Point> out;
  if (!list.is_array()) return out;
  for (const auto& p : list)
    if (p.is_object()) out.push_back({number(p, "x"), number(p, "y")});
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

std::string hex(const PlainJson& colour) {
  auto byte = [&](const char* key) {
    return static_cast<int>(std::lround(std::clamp(number(colour, key, 0.5), 0.0, 1.0) * 255));
  };
  return fmt::format("#{:02x}{:02x}{:02x}", byte("red"), byte("green"), byte("blue"));
}

long long whole(const PlainJson& j, std::initializer_list<const char*> keys, long long fallback) {
  for (const char* key : keys)
    if (j.is_object() && j.contains(key) && j[key].is_number()) return j[key].get<long long>();
  return fallback;
}

// The project's attributes a drawing needs: pens, fill types and line types by index.
struct Attributes {
  std::map<long long, std::string> pens, fills, lines;
  std::map<std::string, long long> fill_guids;
  long long tool_fill = -1;  // the Fill tool's own fill, for a fill that names none

  explicit Attributes(const PlainJson& project) {
    for (const auto& table : project.value("penTables", PlainJson::array())) {
      if (!table.value("isActiveForModel", false)) continue;
      for (const auto& pen : table.value("pens", PlainJson::array()))
        pens[pen.value("index", 0LL)] = hex(pen.value("color", PlainJson::object()));
    }
    for (const auto& f : project.value("fills", PlainJson::array())) {
      fills[f.value("index", 0LL)] = f.value("name", "");
      fill_guids[f.value("guid", "")] = f.value("index", 0LL);
    }
    for (const auto& l : project.value("lineTypes", PlainJson::array()))
      lines[l.value("index", 0LL)] = l.value("name", "");
    // Without a default set, the tool stands on the first fill type of the project's list.
    tool_fill = whole(project, {"fillToolDefault"}, fills.empty() ? -1 : fills.begin()->first);
  }
  std::string pen(long long index) const {
    const auto it = pens.find(index);
    return it == pens.end() ? std::string("#808080") : it->second;
  }
  std::string fill_name(long long index) const {
    const auto it = fills.find(index);
    return it == fills.end() ? std::string() : it->second;
  }
  // The fill type a request asks for: by index (the add-on), by attribute id (Tapir), else the tool's.
  long long fill_of(const PlainJson& r) const {
    if (r.is_object() && r.contains("fillIndex")) return whole(r, {"fillIndex"}, -1);
    const PlainJson& id = render::member(r, "fillId");
    if (id.is_object() && id.contains("guid") && id["guid"].is_string()) {
      const auto it = fill_guids.find(id["guid"].get<std::string>());
      return it == fill_guids.end() ? -1 : it->second;
    }
    return tool_fill;
  }
  // How a fill type covers its area: all in its foreground, only its background,
  // half its foreground (a "%" wash), or a pattern of foreground lines.
  enum class Cover { solid, empty, wash, pattern };
  Cover cover(const PlainJson& r) const {
    const std::string type = fill_name(fill_of(r));
    if (type.find("Empty") != std::string::npos) return Cover::empty;
    if (type.find('%') != std::string::npos) return Cover::wash;
    if (type.empty() || type.find("Solid") != std::string::npos) return Cover::solid;
    return Cover::pattern;
  }
  std::string background(const PlainJson& r) const {
    return r.contains("backgroundColour") ? hex(r["backgroundColour"])
           : r.contains("backgroundPen") || r.contains("fillBackgroundPenIndex")
               ? pen(whole(r, {"backgroundPen", "fillBackgroundPenIndex"}, 0))
               : std::string("none");
  }
  std::string foreground(const PlainJson& r) const {
    return r.contains("foregroundColour") ? hex(r["foregroundColour"]) : pen(whole(r, {"fillPen", "fillPenIndex"}, 0));
  }
  // A fill's colour, in its own colours where the request gives them, else in its
  // pens' ("none" for an empty fill without a background), and whether it is a "%" wash.
  std::pair<std::string, bool> paint(const PlainJson& r) const {
    const Cover c = cover(r);
    return {c == Cover::empty ? background(r) : foreground(r), c == Cover::wash};
  }
  bool dashed(long long index) const {
    const auto it = lines.find(index);
    return it != lines.end() && it->second.find("Dash") != std::string::npos;
  }
};

// Draws elements in the units they were made in, y turned down. `unit` is the
// drawing's units per millimetre of paper: strokes and texts keep their paper size.
struct Canvas {
  Canvas(const Attributes& a, std::set<long long> h, double u, Bounds* b = nullptr)
      : attributes(a), hidden(std::move(h)), unit(u), bounds(b) {}
  const Attributes& attributes;
  std::set<long long> hidden;
  double unit;
  Bounds* bounds;
  std::string out;
  int patterns = 0;
  std::string tag;  // set apart the pattern ids of each Drawing's canvas on one page

  std::string points(const std::vector<Point>& ring) {
    std::string s;
    for (const auto& p : ring) {
      if (bounds) bounds->add(p);
      s += fmt::format("{}{:.6g},{:.6g}", s.empty() ? "" : " ", p.x, -p.y);
    }
    return s;
  }
  std::string path(const std::vector<std::vector<Point>>& rings) {
    std::string d;
    for (const auto& ring : rings) {
      if (ring.size() < 3) continue;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        if (bounds) bounds->add(ring[i]);
        d += fmt::format("{}{:.6g},{:.6g} ", i == 0 ? "M" : "L", ring[i].x, -ring[i].y);
      }
      d += "Z ";
    }
    return d;
  }

  // A dashed line as its dashes, each a segment of its own: librsvg draws a dash
  // pattern of a few thousandths of a unit as a solid line.
  std::string dashes(const std::vector<Point>& line, bool closed) {
    const double dash = DASH_MM * unit, gap = GAP_MM * unit;
    std::string d;
    double along = 0;  // how far into the pattern's period the next point falls
    const std::size_t n = closed ? line.size() : line.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const Point a = line[i], b = line[(i + 1) % line.size()];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      if (bounds) bounds->add(a), bounds->add(b);
      for (double t = 0; t < length && length > 0;) {
        const bool on = along < dash;
        const double step = std::min(length - t, on ? dash - along : dash + gap - along);
        if (on) {
          const double t0 = t / length, t1 = (t + step) / length;
          d += fmt::format("M{:.6g},{:.6g} L{:.6g},{:.6g} ", a.x + (b.x - a.x) * t0, -(a.y + (b.y - a.y) * t0),
                           a.x + (b.x - a.x) * t1, -(a.y + (b.y - a.y) * t1));
        }
        t += step, along += step;
        if (along >= dash + gap - 1e-12) along = 0;
      }
    }
    return d;
  }

  void zone(const PlainJson& e) {
    const auto ring = ring_of(e.value("details", PlainJson::object()).value("polygonOutline", PlainJson::array()));
    if (ring.size() >= 3)
      out += fmt::format(
          "<polygon class=\"zone\" points=\"{}\" fill=\"none\" stroke=\"#000000\" stroke-width=\"{:.6g}\"/>\n",
          points(ring), 0.25 * unit);
  }

  void wall(const PlainJson& e) {
    const PlainJson d = e.value("details", PlainJson::object());
    if (!d.contains("begCoordinate") || !d.contains("endCoordinate")) return;
    const Point a{number(d["begCoordinate"], "x"), number(d["begCoordinate"], "y")};
    const Point b{number(d["endCoordinate"], "x"), number(d["endCoordinate"], "y")};
    const double length = std::hypot(b.x - a.x, b.y - a.y), t = number(d, "begThickness", 0.3);
    if (length <= 0) return;
    const double nx = -(b.y - a.y) / length * t / 2, ny = (b.x - a.x) / length * t / 2;
    out += fmt::format(
        "<polygon class=\"wall\" points=\"{}\" fill=\"#9a9a9a\" stroke=\"#333333\" stroke-width=\"{:.6g}\"/>\n",
        points({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}), 0.13 * unit);
  }

  // A fill in its own colours where the request gives them, else in its pens';
  // a patterned fill as its lines over its background, a dashed contour dashed.
  void hatch(const PlainJson& r) {
    std::vector<std::vector<Point>> rings;
    if (r.contains("contours"))
      for (const auto& c : r["contours"]) rings.push_back(ring_of(c.value("points", PlainJson::array())));
    else rings.push_back(ring_of(r.value("coordinates", PlainJson::array())));
    if (rings.empty() || rings[0].size() < 3) return;
    auto [colour, wash] = attributes.paint(r);
    if (attributes.cover(r) == Attributes::Cover::pattern) {
      const std::string id = fmt::format("{}pattern{}", tag, patterns++);
      const double step = PATTERN_STEP_MM * unit;
      const std::string back = attributes.background(r);
      out += fmt::format(
          "<pattern id=\"{}\" patternUnits=\"userSpaceOnUse\" width=\"{:.6g}\" height=\"{:.6g}\" "
          "patternTransform=\"rotate(45)\">{}<rect x=\"{:.6g}\" width=\"{:.6g}\" height=\"{:.6g}\" fill=\"{}\"/>"
          "</pattern>\n",
          id, step, step,
          back == "none" ? std::string()
                         : fmt::format("<rect width=\"{:.6g}\" height=\"{:.6g}\" fill=\"{}\"/>", step, step, back),
          (step - PATTERN_LINE_MM * unit) / 2, PATTERN_LINE_MM * unit, step, colour);
      colour = "url(#" + id + ")";
    }
    const long long contour = whole(r, {"contourPen", "contourPenIndex"}, 0);
    const std::string stroke = contour > 0 ? attributes.pen(contour) : std::string("none");
    const double weight = number(r, "penWeight", LINE_MM) * unit;
    const bool dashed = contour > 0 && attributes.dashed(whole(r, {"lineTypeIndex", "contourLineTypeIndex"}, -1));
    out += fmt::format(
        "<path class=\"hatch\" d=\"{}\" fill=\"{}\"{} fill-rule=\"evenodd\" stroke=\"{}\" stroke-width=\"{:.6g}\"/>\n",
        path(rings), colour, wash ? " fill-opacity=\"0.5\"" : "", dashed ? "none" : stroke, weight);
    if (dashed) {
      std::string d;
      for (const auto& ring : rings)
        if (ring.size() >= 3) d += dashes(ring, true);
      out += fmt::format("<path class=\"contour\" d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{:.6g}\"/>\n", d,
                         stroke, weight);
    }
  }

  void polyline(const PlainJson& r) {
    const auto line = ring_of(r.value("coordinates", PlainJson::array()));
    if (line.size() < 2) return;
    const double weight = number(r, "penWeightMm", LINE_MM) * unit;
    const std::string pen = attributes.pen(whole(r, {"linePenIndex", "penIndex", "pen"}, 1));
    if (attributes.dashed(whole(r, {"lineTypeIndex"}, -1))) {
      out += fmt::format("<path class=\"polyline\" d=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{:.6g}\"/>\n",
                         dashes(line, false), pen, weight);
      return;
    }
    out += fmt::format(
        "<polyline class=\"polyline\" points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"{:.6g}\"/>\n",
        points(line), pen, weight);
  }

  // Lettering in a monospaced face, whose advance is the 0.6 of a height the
  // sheets measure texts by; each line on its own, the box placed by its anchor.
  void text(const PlainJson& e) {
    const PlainJson r = e.value("request", PlainJson::object());
    const PlainJson at = r.value("coordinate", r.value("position", PlainJson::object()));
    const Point p{number(at, "x"), number(at, "y")};
    const double h = text_height_mm(e) * unit, angle = number(r, "angle");
    const auto lines = text_lines(r.value("text", ""));
    const double box_h = h + TEXT_LINE_PITCH * h * static_cast<double>(lines.size() - 1);
    const auto [fx, fy] = text_anchor(r);
    if (bounds) {
      // The whole box, so a picture fitted to its content holds the lettering.
      std::size_t longest = 0;
      for (const auto& line : lines) longest = std::max(longest, line.size());
      const double w = static_cast<double>(longest) * 0.6 * h, c = std::cos(angle), sn = std::sin(angle);
      for (const auto& [u, v] : {std::pair{-fx * w, -fy * box_h},
                                 {(1 - fx) * w, -fy * box_h},
                                 {(1 - fx) * w, (1 - fy) * box_h},
                                 {-fx * w, (1 - fy) * box_h}})
        bounds->add({p.x + u * c - v * sn, p.y + u * sn + v * c});
    }
    const char* anchor = fx < 0.25 ? "start" : fx > 0.75 ? "end" : "middle";
    // Drawn ten units high inside a scaled group: librsvg loses lettering set in tiny user units.
    const double s = h / 10;
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Baselines in the text's own frame, the coordinate at its origin, y up; a fifth of a height above each line's
      // foot.
      const double baseline = (1.0 - fy) * box_h - h * 0.8 - TEXT_LINE_PITCH * h * static_cast<double>(i);
      body += fmt::format("<tspan x=\"0\" y=\"{:.6g}\">{}</tspan>", -baseline / s, escaped(lines[i]));
    }
    out += fmt::format(
        "<text class=\"text\" transform=\"translate({:.6g},{:.6g}) rotate({:.6g}) scale({:.6g})\" "
        "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"10\" text-anchor=\"{}\" fill=\"{}\" "
        "xml:space=\"preserve\" data-height=\"{:.6g}\">{}</text>\n",
        p.x, -p.y, -angle * 180.0 / std::acos(-1.0), s, anchor, attributes.pen(whole(r, {"penIndex", "pen"}, 1)), h,
        body);
  }

  // A picture as its bounds and its name.
  void picture(const PlainJson& e) {
    const PlainJson r = e.value("request", PlainJson::object());
    const PlainJson box = r.value("box", PlainJson::object());
    const double x0 = number(box, "xMin"), y0 = number(box, "yMin"), x1 = number(box, "xMax"), y1 = number(box, "yMax");
    const double a = number(r, "angle"), c = std::cos(a), s = std::sin(a);
    std::vector<Point> ring;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {x1 - x0, 0.0}, {x1 - x0, y1 - y0}, {0.0, y1 - y0}})
      ring.push_back({x0 + u * c - v * s, y0 + u * s + v * c});
    const double h = std::min(3.0 * unit, (y1 - y0) / 3);
    out += fmt::format(
        "<polygon class=\"picture\" points=\"{}\" fill=\"#e8eef4\" stroke=\"#5a7a9a\" stroke-width=\"{:.6g}\"/>\n"
        "<text class=\"picture-name\" transform=\"translate({:.6g},{:.6g}) scale({:.6g})\" font-family=\"DejaVu Sans "
        "Mono, monospace\" font-size=\"10\" fill=\"#5a7a9a\">{}</text>\n",
        points(ring), 0.25 * unit, x0 + h / 2, -(y1 - 1.5 * h), h / 10, escaped(e.value("name", r.value("name", ""))));
  }

  void element(const PlainJson& e) {
    if (hidden.count(e.value("layer", 0LL))) return;
    const std::string type = e.value("type", "");
    const PlainJson r = e.value("request", PlainJson::object());
    if (type == "Zone") zone(e);
    else if (type == "Wall") wall(e);
    else if (type == "Hatch") hatch(r);
    else if (type == "PolyLine") polyline(r);
    else if (type == "Text") text(e);
    else if (type == "Picture" || (type == "Drawing" && r.contains("box"))) picture(e);
  }
};

// Shadows drawn without a fill pen of their own.
constexpr const char* SHADOW_GREY = "#606060";

// The sun of a 3D Document whose sun shadows are on, where the sun is up: its date is
// read on the clock of the project's zone (the longitude's whole hours, an hour more
// in summer time) and the sun stood over the project's location, north where the
// location puts it. Its fill in the pen and fill type the document asks for.
std::optional<render::SunShadows> document_sun(const PlainJson& project, const PlainJson& document,
                                               const Attributes& attributes) {
  const PlainJson& sun = render::member(document, "sun");
  const PlainJson& location = render::member(project, "location");
  const PlainJson& on = render::member(document, "sunShadows");
  if (!on.is_boolean() || !on.get<bool>() || !sun.is_object() || !location.is_object()) return std::nullopt;
  namespace chrono = std::chrono;
  const double longitude = number(location, "longitude"), latitude = number(location, "latitude");
  const long long zone_minutes = std::llround(longitude / 15.0) * 60 +
                                 (render::member(sun, "summerTime").is_boolean() && sun["summerTime"].get<bool>() ? 60
                                                                                                                  : 0);
  const chrono::year_month_day date{chrono::year{static_cast<int>(whole(sun, {"year"}, 0))},
                                    chrono::month{static_cast<unsigned>(whole(sun, {"month"}, 0))},
                                    chrono::day{static_cast<unsigned>(whole(sun, {"day"}, 0))}};
  if (!date.ok()) return std::nullopt;
  const auto utc = chrono::sys_days(date) + chrono::hours(whole(sun, {"hour"}, 0)) +
                   chrono::minutes(whole(sun, {"minute"}, 0) - zone_minutes) +
                   chrono::seconds(whole(sun, {"second"}, 0));
  double elevation = 0, azimuth = 0;
  try {
    const core::Instant instant(chrono::time_point_cast<chrono::microseconds>(utc), core::resolve_timezone("UTC"));
    const core::SolarPosition position = core::solar_position(std::span(&instant, 1), latitude, longitude);
    elevation = position.elevation_deg()[0], azimuth = position.azimuth_deg()[0];
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!(elevation > 0)) return std::nullopt;
  // North's direction anticlockwise from +X; the azimuth runs clockwise from it.
  const double deg = std::numbers::pi / 180, el = elevation * deg;
  const double towards = number(location, "north", std::numbers::pi / 2) - azimuth * deg;
  render::SunShadows out{{std::cos(el) * std::cos(towards), std::cos(el) * std::sin(towards), std::sin(el)},
                         SHADOW_GREY};
  const PlainJson& fill = render::member(document, "shadowFill");
  if (fill.contains("fillPen") || fill.contains("fillIndex")) {
    const auto [colour, wash] = attributes.paint(fill);
    out.fill = fill.contains("fillPen") || colour == "none" ? colour : SHADOW_GREY;
    out.opacity = wash ? 0.5 : 1.0;
  }
  const PlainJson& contours = render::member(document, "shadowContours");
  if (contours.is_boolean() && contours.get<bool>()) out.stroke = attributes.pen(whole(fill, {"fillPen"}, 1));
  return out;
}

// A storey's model elements (those of no sheet) or a worksheet's, in the order made.
void draw_source(const PlainJson& project, const PlainJson* worksheet, long long storey, Canvas& canvas) {
  for (const auto& e : project.value("elements", PlainJson::array())) {
    if (worksheet ? e.value("database", "") != worksheet->value("guid", "")
                  : e.contains("database") || e.value("floor", 0LL) != storey)
      continue;
    canvas.element(e);
  }
}

// At the drawing's own scale, a millimetre of paper a millimetre on screen, up to a picture 3 m across.
std::string model_svg(const std::string& title, Canvas& canvas, const Bounds& b0) {
  Bounds b = b0;
  if (b.empty()) b = Bounds{0, 0, 1, 1};
  const double margin = MARGIN_MM * canvas.unit, w = b.right - b.left + 2 * margin, h = b.top - b.bottom + 2 * margin;
  const double shrink = std::min(1.0, LARGEST_PICTURE_MM / (std::max(w, h) / canvas.unit));
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.3f}mm\" height=\"{:.3f}mm\" viewBox=\"{:.6g} {:.6g} "
      "{:.6g} {:.6g}\">\n  <title>{}</title>\n<rect x=\"{:.6g}\" y=\"{:.6g}\" width=\"{:.6g}\" height=\"{:.6g}\" "
      "fill=\"#ffffff\"/>\n{}</svg>\n",
      w / canvas.unit * shrink, h / canvas.unit * shrink, b.left - margin, -b.top - margin, w, h, escaped(title),
      b.left - margin, -b.top - margin, w, h, canvas.out);
}

// The scale a worksheet is drawn at: that of a view of it, else 1:100.
double worksheet_scale(const PlainJson& project, const std::string& guid) {
  for (const auto& [view, settings] : render::member(project, "viewSettings").items()) {
    const PlainJson* node = navigator_node(project, view);
    if (node && node->value("database", "") == guid) return number(settings, "drawingScale", OWN_SCALE);
  }
  for (const auto& e : render::member(project, "elements")) {
    if (!e.contains("frame")) continue;
    const PlainJson* node = navigator_node(project, e["frame"].value("view", ""));
    if (node && node->value("database", "") == guid) return number(e["frame"], "drawingScale", OWN_SCALE);
  }
  return OWN_SCALE;
}

// A source drawn in model metres, y down, through the frame's map and clipped by it.
std::string in_frame(const PlainJson& frame, int serial, const std::string& body) {
  const auto [a, b, c, d, tx, ty] = render::frame_matrix(frame);
  return fmt::format(
      "<g clip-path=\"url(#frame{})\"><g "
      "transform=\"matrix({:.9g},{:.9g},{:.9g},{:.9g},{:.9g},{:.9g})\">\n{}</g></g>\n",
      serial, a, b, c, d, tx, ty, body);
}

// A Drawing on a layout: its source through the frame, at its scale and magnification, turned with it.
std::string placed_drawing(const PlainJson& project, const Attributes& attributes, const PlainJson& e, int serial) {
  const PlainJson& frame = e["frame"];
  const auto corners = render::frame_corners(frame);
  std::string clip;
  for (const auto& c : corners) clip += fmt::format("{:.6g},{:.6g} ", c.x, -c.y);
  std::string out = fmt::format("<clipPath id=\"frame{}\"><polygon points=\"{}\"/></clipPath>\n", serial, clip);
  const std::string outline = fmt::format(
      "<polygon class=\"frame\" points=\"{}\" fill=\"none\" stroke=\"#2060c0\" stroke-width=\"0.0003\"/>\n", clip);
  const std::string view = frame.value("view", "");
  const PlainJson* node = view.empty() ? nullptr : navigator_node(project, view);
  const PlainJson* source = node ? database_of(project, node->value("database", "")) : nullptr;
  const PlainJson settings = project.value("viewSettings", PlainJson::object()).value(view, PlainJson::object());
  const double scale = number(frame, "drawingScale", 100.0);
  Canvas canvas{attributes, hidden_layers(project, settings.value("layerCombination", "")), scale / 1000.0};
  canvas.tag = fmt::format("d{}-", serial);
  const bool document = source && source->value("windowType", "") == "DocumentFrom3D";
  const double altitude = document ? number(*source, "viewAltitude", 30.0) : 0.0;
  if (document) {
    // Under the view's combination, the shadows' far reaches cut by the frame.
    const auto sun = document_sun(project, *source, attributes);
    const auto faces = render::axonometric_faces(project, number(*source, "viewAzimuth", 225.0), altitude,
                                                 sun ? &*sun : nullptr, &canvas.hidden);
    // Archicad prints a 3D Document at its Drawing's scale as it prints a plan: the
    // projection of the project origin is the model origin, whatever the eye.
    out += in_frame(frame, serial, faces.body);
  } else if (source) {
    const bool sheet = source->value("windowType", "") == "Worksheet";
    draw_source(project, sheet ? source : nullptr, source->value("storey", 0LL), canvas);
    out += in_frame(frame, serial, canvas.out);
  }
  return out + outline;
}

// A text on the page in metres of paper, as Archicad's autotexts stand.
PlainJson page_text(double x, double y, const std::string& words, double height_mm) {
  return {{"type", "Text"},
          {"request",
           {{"coordinate", {{"x", x}, {"y", y}}},
            {"text", words},
            {"anchor", "LeftBottom"},
            {"paperHeightMm", height_mm}}}};
}

struct Page {
  double w, h, right, top, bottom;
};

// The master's title block: the project's name, and the layout's name and number
// as its autotexts fill them, at the foot of the strip right of the margins.
void title_block(const PlainJson& project, const PlainJson& db, const Page& page, Canvas& canvas) {
  const double x = page.w - page.right - TITLE_BLOCK_ROOM_MM / 1000 + TITLE_INSET_MM / 1000;
  double y = page.bottom + TITLE_INSET_MM / 1000;
  const std::string number = db.value("number", "");
  std::vector<std::pair<std::string, double>> lines;
  if (!number.empty()) lines.emplace_back(number, TITLE_TEXT_MM);
  lines.emplace_back(db.value("name", ""), TITLE_TEXT_MM);
  const std::string name = render::member(project, "project").is_object()
                               ? project["project"].value("name", std::string())
                               : std::string();
  if (!name.empty()) lines.emplace_back(name, TITLE_TEXT_MM);
  for (const auto& [words, height] : lines) {
    canvas.element(page_text(x, y, words, height));
    y += height * TEXT_LINE_PITCH / 1000;
  }
}

// Under the title's text, a line as long as the frame is wide, up to this much.
constexpr double DRAWING_TITLE_LINE_MM = 60.0;

void drawing_title(const PlainJson& e, Canvas& canvas) {
  const PlainJson text = drawing_title_text(e);
  const PlainJson& at = text["request"]["coordinate"];
  Bounds b;
  for (const auto& c : render::frame_corners(e["frame"])) b.add(c);
  const double x = number(at, "x"), y = number(at, "y") + TITLE_TEXT_MM / 1000 + 0.001;
  canvas.out += fmt::format(
      "<line class=\"drawing-title\" x1=\"{:.6g}\" y1=\"{:.6g}\" x2=\"{:.6g}\" y2=\"{:.6g}\" stroke=\"#000000\" "
      "stroke-width=\"0.00025\"/>\n",
      x, -y, x + std::min(b.right - b.left, DRAWING_TITLE_LINE_MM / 1000), -y);
  canvas.element(text);
}

std::string layout_svg(const PlainJson& project, const PlainJson& db) {
  const PlainJson s = db.value("layoutSettings", PlainJson::object());
  const double w = number(s, "horizontalSize", 841.0) / 1000, h = number(s, "verticalSize", 594.0) / 1000;
  const double left = number(s, "leftMargin") / 1000, right = number(s, "rightMargin") / 1000;
  const double top = number(s, "topMargin") / 1000, bottom = number(s, "bottomMargin") / 1000;
  const double block = TITLE_BLOCK_ROOM_MM / 1000;
  const Attributes attributes(project);
  std::string out = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.6g}mm\" height=\"{:.6g}mm\" viewBox=\"0 {:.6g} {:.6g} "
      "{:.6g}\">\n  <title>{}</title>\n"
      "<rect class=\"page\" x=\"0\" y=\"{:.6g}\" width=\"{:.6g}\" height=\"{:.6g}\" fill=\"#ffffff\"/>\n"
      "<rect class=\"margins\" x=\"{:.6g}\" y=\"{:.6g}\" width=\"{:.6g}\" height=\"{:.6g}\" fill=\"none\" "
      "stroke=\"#b0b0b0\" stroke-width=\"0.0003\" stroke-dasharray=\"0.004 0.002\"/>\n"
      "<rect class=\"title-block\" x=\"{:.6g}\" y=\"{:.6g}\" width=\"{:.6g}\" height=\"{:.6g}\" fill=\"#f2f2f2\" "
      "stroke=\"#b0b0b0\" stroke-width=\"0.0003\"/>\n",
      w * 1000, h * 1000, -h, w, h, escaped(db.value("name", "")), -h, w, h, left, -(h - top), w - left - right,
      h - top - bottom, w - right - block, -(h - top), block, h - top - bottom);
  Canvas canvas{attributes, hidden_layers(project, db.value("layerCombination", "")), 0.001};
  // Under the layout's own elements, its master's, and the master's title block.
  const std::string master = db.value("master", "");
  if (!master.empty())
    for (const auto& e : render::member(project, "elements"))
      if (e.value("database", "") == master) canvas.element(e);
  if (db.value("windowType", "") == "Layout") title_block(project, db, {w, h, right, top, bottom}, canvas);
  int serial = 0;
  for (const auto& e : project.value("elements", PlainJson::array())) {
    if (e.value("database", "") != db.value("guid", "")) continue;
    if (e.value("type", "") == "Drawing" && e.contains("frame") &&
        !e.value("request", PlainJson::object()).contains("box")) {
      if (canvas.hidden.count(e.value("layer", 0LL))) continue;
      canvas.out += placed_drawing(project, attributes, e, serial++);
      drawing_title(e, canvas);
    } else {
      canvas.element(e);
    }
  }
  return out + canvas.out + "</svg>\n";
}

}  // namespace

// As the Drawing tool's default title stands: the Drawing's name and the scale it
// prints at, just under the frame's lower-left corner.
PlainJson drawing_title_text(const PlainJson& drawing) {
  const PlainJson& frame = render::member(drawing, "frame");
  Bounds b;
  for (const auto& c : render::frame_corners(frame)) b.add(c);
  const double ratio = number(frame, "shownRatio", 1.0);
  const double scale = ratio > 0 ? number(frame, "drawingScale", 100.0) / ratio : 0;
  const PlainJson& details = render::member(drawing, "details");
  const std::string name = details.is_object() && details.contains("customName") && details["customName"].is_string()
                               ? details["customName"].get<std::string>()
                               : std::string();
  return page_text(b.left, b.bottom - (DRAWING_TITLE_DROP_MM + TITLE_TEXT_MM) / 1000,
                   (name.empty() ? std::string() : name + "  ") + fmt::format("1:{:.0f}", scale), TITLE_TEXT_MM);
}

std::array<double, 4> document_extent(const PlainJson& project, const PlainJson& document,
                                      std::string_view combination) {
  const Attributes attributes(project);
  const auto sun = document_sun(project, document, attributes);
  const std::set<long long> hidden = hidden_layers(project, combination);
  const auto faces = render::axonometric_faces(project, number(document, "viewAzimuth", 225.0),
                                               number(document, "viewAltitude", 30.0), sun ? &*sun : nullptr, &hidden);
  // The faces are drawn y down.
  return {faces.drawn.left, -faces.drawn.top, faces.drawn.right, -faces.drawn.bottom};
}

std::string fill_colour(const PlainJson& project, const PlainJson& request) {
  return Attributes(project).paint(request).first;
}

// The layers hidden under a combination (by GUID or name), else as the project's layers stand.
std::set<long long> hidden_layers(const PlainJson& project, std::string_view combination) {
  std::map<std::string, long long> index_of;
  std::set<long long> out;
  for (const auto& layer : project.value("layers", PlainJson::array())) {
    index_of[layer.value("guid", "")] = layer.value("index", 0LL);
    if (layer.value("isHidden", false)) out.insert(layer.value("index", 0LL));
  }
  if (combination.empty()) return out;
  for (const auto& c : project.value("layerCombinations", PlainJson::array())) {
    if (c.value("guid", "") != combination && c.value("name", "") != combination) continue;
    out.clear();
    for (const auto& [guid, state] : render::member(c, "layers").items())
      if (state.value("isHidden", false) && index_of.count(guid)) out.insert(index_of[guid]);
  }
  return out;
}

const PlainJson* database_of(const PlainJson& project, std::string_view id) {
  const PlainJson& all = render::member(project, "databases");
  for (const auto& db : all)
    if (db.value("guid", "") == id) return &db;
  for (const auto& db : all)
    if (db.value("name", "") == id) return &db;
  return nullptr;
}

const PlainJson* navigator_node(const PlainJson& project, const std::string& guid) {
  const PlainJson* found = nullptr;
  std::function<void(const PlainJson&)> look = [&](const PlainJson& n) {
    if (found || !n.is_object()) return;
    if (n.value("guid", "") == guid) found = &n;
    for (const auto& c : render::member(n, "children")) look(c);
  };
  for (const auto& [name, tree] : render::member(project, "navigator").items()) look(tree);
  return found;
}

std::array<double, 2> text_anchor(const PlainJson& request) {
  const std::string anchor = request.value("anchor", "");
  auto part = [](std::string_view word) {
    if (word == "Left" || word == "Bottom") return 0.0;
    if (word == "Right" || word == "Top") return 1.0;
    return 0.5;
  };
  for (const char* h : {"Left", "Middle", "Right", "Center"})
    if (anchor.starts_with(h)) return {part(h), part(std::string_view(anchor).substr(std::string_view(h).size()))};
  // No anchor: the coordinate is on the first line's baseline, which stands a
  // fifth of a height above that line's foot.
  const std::string j = request.value("justification", "Left");
  const double lines = static_cast<double>(text_lines(request.value("text", "")).size());
  return {j == "Right" ? 1.0 : j == "Center" ? 0.5 : 0.0, 1.0 - 0.8 / (1.0 + TEXT_LINE_PITCH * (lines - 1.0))};
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else if (c != '\r') out.back() += c;
  }
  return out;
}

double text_height_mm(const PlainJson& e) {
  const PlainJson r = e.value("request", PlainJson::object());
  for (const PlainJson* j : {&r, &e})
    if (number(*j, "paperHeightMm") > 0) return number(*j, "paperHeightMm");
  return number(r, "height") > 0 ? number(r, "height") : 2.5;
}

std::string render_storey(const PlainJson& project, long long storey, const std::optional<std::string>& layer) {
  const Attributes attributes(project);
  Bounds bounds;
  Canvas canvas{attributes, hidden_layers(project, ""), OWN_SCALE / 1000.0, &bounds};
  std::optional<long long> only;
  if (layer) {
    only = -1;
    for (const auto& l : project.value("layers", PlainJson::array()))
      if (l.value("name", "") == *layer) only = l.value("index", 0LL);
  }
  for (const auto& e : project.value("elements", PlainJson::array())) {
    if (e.contains("database") || e.value("floor", 0LL) != storey) continue;
    if (only && e.value("type", "") != "Zone" && e.value("layer", 0LL) != *only) continue;
    if (only && e.value("type", "") == "Wall") continue;
    canvas.element(e);
  }
  return model_svg(fmt::format("storey {}", storey), canvas, bounds);
}

std::optional<std::string> render_database(const PlainJson& project, std::string_view id) {
  const PlainJson* db = database_of(project, id);
  if (!db) return std::nullopt;
  const std::string type = db->value("windowType", "");
  if (type == "FloorPlan") return render_storey(project, db->value("storey", 0LL));
  if (type == "Layout" || type == "MasterLayout") return layout_svg(project, *db);
  if (type == "DocumentFrom3D") {
    const auto sun = document_sun(project, *db, Attributes(project));
    return render::axonometric_svg(render::axonometric_faces(project, number(*db, "viewAzimuth", 225.0),
                                                             number(*db, "viewAltitude", 30.0), sun ? &*sun : nullptr));
  }
  if (type == "3DModel") return render_axonometric(project);
  if (type != "Worksheet") return std::nullopt;
  const Attributes attributes(project);
  Bounds bounds;
  Canvas canvas{attributes, hidden_layers(project, ""), worksheet_scale(project, db->value("guid", "")) / 1000.0,
                &bounds};
  draw_source(project, db, 0, canvas);
  return model_svg(db->value("name", "worksheet"), canvas, bounds);
}

}  // namespace quembra::archicad_sim
