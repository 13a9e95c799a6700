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

using PlainJson = nlohmann::json;

double number(const PlainJson& j, const char* key, double fallback = 0.0) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

// Material GUID to "#rrggbb" through its cut surface's colour.
std::map<std::string, std::string> material_colours(const PlainJson& project) {
  std::map<long long, std::string> surfaces;
  for (const auto& s : project.value("surfaces", PlainJson::array())) {
    const PlainJson colour = s.value("data", PlainJson::object()).value("surfaceColor", PlainJson::object());
    auto byte = [&](const char* key) {
      return static_cast<int>(std::lround(std::clamp(number(colour, key), 0.0, 1.0) * 255));
    };
    surfaces[s.value("index", 0LL)] = fmt::format("#{:02x}{:02x}{:02x}", byte("red"), byte("green"), byte("blue"));
  }
  std::map<std::string, std::string> out;
  for (const auto& m : project.value("buildingMaterials", PlainJson::array())) {
    const auto index = static_cast<long long>(number(m.value("data", PlainJson::object()), "cutSurfaceIndex", -1));
    if (const auto it = surfaces.find(index); it != surfaces.end()) out[m.value("guid", "")] = it->second;
  }
  return out;
}

constexpr double PIECE_M = 1.0;
// A body broken into no more pieces than this along each side: a vast slab stays drawable.
constexpr int MOST_PIECES = 64;
// How much nearer the eye a window is sorted than the wall piece around it.
constexpr double GLASS_NEARER_M = 0.6;
// A body other than a wall whose material gives no colour.
constexpr const char* BODY_GREY = "#b4b4b4";

// "#rrggbb" mixed towards white (light > 0) or black (light < 0) by |light|.
std::string shaded(const std::string& colour, double light) {
  if (light == 0.0 || colour.size() != 7) return colour;
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const double c = std::stoi(colour.substr(1 + 2 * i, 2), nullptr, 16);
    const double to = light > 0 ? 255.0 : 0.0;
    out += fmt::format("{:02x}", static_cast<int>(std::lround(c + (to - c) * std::abs(light))));
  }
  return out;
}

using P3 = std::array<double, 3>;

// Types whose bodies are openings or rooms, not solids that stop the sun.
bool casts(const std::string& type) {
  static const std::set<std::string> open = {"Zone", "Window", "Door", "Skylight", "Opening"};
  return !open.contains(type);
}

// Openings filled with a frame and glass: seen in the model, though the sun passes them.
bool glazed(const std::string& type) { return type == "Window" || type == "Door" || type == "Skylight"; }

// Glass drawn without a material of its own.
constexpr const char* GLASS = "#8fb4cc";

struct Body {
  std::array<P3, 8> corners;  // the foot's four anticlockwise, then the top's
  bool wall;
  std::string material;  // GUID, or empty
  bool glass = false;
  const PlainJson* element = nullptr;
};

// Every solid body on a shown layer (with `with_glass`, the windows and doors
// too): a wall's from its reference line, thickness and height, any other's
// from its box.
std::vector<Body> bodies(const PlainJson& project, const std::set<long long>& hidden, bool with_glass = false) {
  std::vector<Body> out;
  for (const auto& e : render::member(project, "elements")) {
    const std::string type = e.value("type", "");
    if (!(casts(type) || (with_glass && glazed(type))) || e.contains("database") ||
        hidden.contains(e.value("layer", 0LL)))
      continue;
    const PlainJson d = e.value("details", PlainJson::object());
    std::array<P3, 4> foot;
    double z0 = 0, z1 = 0;
    if (type == "Wall" && d.contains("begCoordinate") && d.contains("endCoordinate")) {
      const double x0 = number(d["begCoordinate"], "x"), y0 = number(d["begCoordinate"], "y");
      const double x1 = number(d["endCoordinate"], "x"), y1 = number(d["endCoordinate"], "y");
      const double length = std::hypot(x1 - x0, y1 - y0), half = number(d, "begThickness", 0.3) / 2;
      if (length <= 0) continue;
      const double nx = -(y1 - y0) / length * half, ny = (x1 - x0) / length * half;
      z0 = number(d, "zCoordinate"), z1 = z0 + number(d, "height");
      foot = {P3{x0 + nx, y0 + ny, 0}, P3{x1 + nx, y1 + ny, 0}, P3{x1 - nx, y1 - ny, 0}, P3{x0 - nx, y0 - ny, 0}};
    } else {
      const PlainJson box = e.value("geometry", PlainJson::object()).value("box", PlainJson::array());
      if (!box.is_array() || box.size() != 6) continue;
      std::array<double, 6> b{};
      for (std::size_t i = 0; i < 6; ++i) b[i] = box[i].is_number() ? box[i].get<double>() : 0.0;
      z0 = b[2], z1 = b[5];
      foot = {P3{b[0], b[1], 0}, P3{b[3], b[1], 0}, P3{b[3], b[4], 0}, P3{b[0], b[4], 0}};
    }
    Body body{
        {}, type == "Wall", d.value("buildingMaterialId", PlainJson::object()).value("guid", ""), glazed(type), &e};
    for (std::size_t i = 0; i < 4; ++i) {
      body.corners[i] = {foot[i][0], foot[i][1], z0};
      body.corners[i + 4] = {foot[i][0], foot[i][1], z1};
    }
    out.push_back(body);
  }
  return out;
}

double cross(const render::Point& o, const render::Point& a, const render::Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, anticlockwise, so shadows drawn with the nonzero rule merge.
std::vector<render::Point> hull(std::vector<render::Point> points) {
  std::sort(points.begin(), points.end(),
            [](const render::Point& a, const render::Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  if (points.size() < 3) return points;
  std::vector<render::Point> out(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(out[k - 2], out[k - 1], points[i]) <= 0) --k;
    out[k++] = points[i];
  }
  out.resize(k - 1);
  return out;
}

// Each body's shadow on the ground: its corners above the ground slid down the
// sun's ray onto it, the part below the ground cut off.
std::vector<std::vector<render::Point>> ground_shadows(const std::vector<Body>& solids, const P3& to_sun) {
  constexpr double GROUND = 0.0;
  std::vector<std::vector<render::Point>> out;
  if (to_sun[2] <= 0) return out;
  for (const Body& body : solids) {
    std::vector<render::Point> fallen;
    bool above = false;
    for (const P3& q : body.corners) {
      const double h = std::max(q[2], GROUND) - GROUND;
      above = above || h > 0;
      fallen.push_back({q[0] - to_sun[0] / to_sun[2] * h, q[1] - to_sun[1] / to_sun[2] * h});
    }
    if (above) out.push_back(hull(std::move(fallen)));
  }
  return out;
}

double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The eye stands at the azimuth (anticlockwise from +X) and altitude; looking
// straight down it sees the plan, north up. Towards the eye, then the picture's right and up.
std::array<P3, 3> eye_basis(double azimuth_deg, double altitude_deg) {
  const double deg = std::acos(-1.0) / 180, az = azimuth_deg * deg, alt = altitude_deg * deg;
  const bool overhead = altitude_deg > render::OVERHEAD_DEG;
  const P3 eye{std::cos(az) * std::cos(alt), std::sin(az) * std::cos(alt), std::sin(alt)};
  const P3 right = overhead ? P3{1.0, 0.0, 0.0} : P3{-std::sin(az), std::cos(az), 0.0};
  // up = eye x right
  const P3 up = overhead ? P3{0.0, 1.0, 0.0}
                         : P3{eye[1] * right[2] - eye[2] * right[1], eye[2] * right[0] - eye[0] * right[2],
                              eye[0] * right[1] - eye[1] * right[0]};
  return {eye, right, up};
}

struct Face {
  double box_depth;  // of its wall's centre: boxes are painted whole, far ones first
  double depth;
  std::string points;
  std::string colour;
};

}  // namespace

render::Faces render::axonometric_faces(const PlainJson& project, double azimuth_deg, double altitude_deg,
                                        const SunShadows* sun, const std::set<long long>* shown_under) {
  std::set<long long> hidden;
  if (shown_under) hidden = *shown_under;
  else
    for (const auto& layer : project.value("layers", PlainJson::array()))
      if (layer.value("isHidden", false)) hidden.insert(layer.value("index", 0LL));
  const auto colours = material_colours(project);
  const auto [eye, right, up] = eye_basis(azimuth_deg, altitude_deg);
  const bool overhead = altitude_deg > OVERHEAD_DEG;
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  std::vector<Face> faces;
  for (const auto& e : project.value("elements", PlainJson::array())) {
    if (e.value("type", "") != "Wall" || hidden.contains(e.value("layer", 0LL))) continue;
    const PlainJson& d = e.value("details", PlainJson::object());
    if (!d.contains("begCoordinate") || !d.contains("endCoordinate")) continue;
    const double x0 = number(d["begCoordinate"], "x"), y0 = number(d["begCoordinate"], "y");
    const double x1 = number(d["endCoordinate"], "x"), y1 = number(d["endCoordinate"], "y");
    const double z0 = number(d, "zCoordinate"), z1 = z0 + number(d, "height");
    const double length = std::hypot(x1 - x0, y1 - y0), half = number(d, "begThickness", 0.3) / 2;
    if (length <= 0) continue;
    const double nx = -(y1 - y0) / length * half, ny = (x1 - x0) / length * half;
    const std::string material = d.value("buildingMaterialId", PlainJson::object()).value("guid", "");
    const auto colour = colours.find(material);
    const std::string fill = colour == colours.end() ? "#808080" : colour->second;
    // In pieces of at most a metre, so a long wall sorts against a short one piece by piece;
    // the outline of the wall stays, each piece drawn without a stroke between them.
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / PIECE_M)));
    for (int i = 0; i < pieces; ++i) {
      const double t0 = static_cast<double>(i) / pieces, t1 = static_cast<double>(i + 1) / pieces;
      const double px0 = x0 + (x1 - x0) * t0, py0 = y0 + (y1 - y0) * t0;
      const double px1 = x0 + (x1 - x0) * t1, py1 = y0 + (y1 - y0) * t1;
      const P3 a0{px0 + nx, py0 + ny, z0}, b0{px1 + nx, py1 + ny, z0}, c0{px1 - nx, py1 - ny, z0},
          d0{px0 - nx, py0 - ny, z0};
      auto lift = [&](P3 p) { return P3{p[0], p[1], z1}; };
      // The long sides in the material's colour, the top lighter and the ends darker, so the boxes read.
      std::vector<std::pair<std::array<P3, 4>, double>> quads = {{{a0, b0, lift(b0), lift(a0)}, 0.0},
                                                                 {{c0, d0, lift(d0), lift(c0)}, 0.0},
                                                                 {{lift(a0), lift(b0), lift(c0), lift(d0)}, 0.35}};
      if (i == pieces - 1) quads.push_back({{b0, c0, lift(c0), lift(b0)}, -0.25});
      if (i == 0) quads.push_back({{d0, a0, lift(a0), lift(d0)}, -0.25});
      const double centre = dot({(px0 + px1) / 2, (py0 + py1) / 2, (z0 + z1) / 2}, eye);
      for (const auto& [quad, light] : quads) {
        std::string points;
        double depth = 0;
        for (const P3& q : quad) {
          const double u = dot(q, right), v = -dot(q, up);
          depth += dot(q, eye) / 4;
          lo_x = std::min(lo_x, u), hi_x = std::max(hi_x, u), lo_y = std::min(lo_y, v), hi_y = std::max(hi_y, v);
          points += fmt::format("{:.3f},{:.3f} ", u, v);
        }
        faces.push_back({centre, depth, points, shaded(fill, light)});
      }
    }
  }
  const std::vector<Body> solids = bodies(project, hidden);
  if (!overhead) {
    // Slabs, roofs and the rest as their boxes, in pieces of about a metre across
    // as the walls are; a window or door a little nearer than the wall it sits in,
    // so the glass shows on the face.
    for (const Body& body : bodies(project, hidden, true)) {
      if (body.wall) continue;
      const auto colour = colours.find(body.material);
      const std::string fill = colour != colours.end() ? colour->second : body.glass ? GLASS : BODY_GREY;
      const P3 lo = body.corners[0], hi = body.corners[6];
      const auto count = [](double span) {
        return std::clamp(static_cast<int>(std::ceil(span / PIECE_M)), 1, MOST_PIECES);
      };
      const int nx = count(hi[0] - lo[0]), ny = count(hi[1] - lo[1]);
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
          const double x0 = lo[0] + (hi[0] - lo[0]) * i / nx, x1 = lo[0] + (hi[0] - lo[0]) * (i + 1) / nx;
          const double y0 = lo[1] + (hi[1] - lo[1]) * j / ny, y1 = lo[1] + (hi[1] - lo[1]) * (j + 1) / ny;
          const double z0 = lo[2], z1 = hi[2];
          // Each face with its outward normal, drawn only when it faces the eye.
          struct Quad {
            std::array<P3, 4> q;
            P3 normal;
            double light;
            bool edge;
          };
          const Quad quads[] = {
              {{P3{x0, y0, z1}, P3{x1, y0, z1}, P3{x1, y1, z1}, P3{x0, y1, z1}}, {0, 0, 1}, 0.35, true},
              {{P3{x0, y0, z0}, P3{x0, y1, z0}, P3{x1, y1, z0}, P3{x1, y0, z0}}, {0, 0, -1}, -0.35, true},
              {{P3{x0, y0, z0}, P3{x1, y0, z0}, P3{x1, y0, z1}, P3{x0, y0, z1}}, {0, -1, 0}, 0.0, j == 0},
              {{P3{x1, y1, z0}, P3{x0, y1, z0}, P3{x0, y1, z1}, P3{x1, y1, z1}}, {0, 1, 0}, 0.0, j == ny - 1},
              {{P3{x0, y1, z0}, P3{x0, y0, z0}, P3{x0, y0, z1}, P3{x0, y1, z1}}, {-1, 0, 0}, -0.25, i == 0},
              {{P3{x1, y0, z0}, P3{x1, y1, z0}, P3{x1, y1, z1}, P3{x1, y0, z1}}, {1, 0, 0}, -0.25, i == nx - 1},
          };
          const double centre = dot({(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2}, eye) +
                                (body.glass ? GLASS_NEARER_M : 0);
          for (const Quad& quad : quads) {
            if (!quad.edge || dot(quad.normal, eye) <= 0) continue;
            std::string points;
            double depth = 0;
            for (const P3& q : quad.q) {
              const double u = dot(q, right), v = -dot(q, up);
              depth += dot(q, eye) / 4;
              lo_x = std::min(lo_x, u), hi_x = std::max(hi_x, u), lo_y = std::min(lo_y, v), hi_y = std::max(hi_y, v);
              points += fmt::format("{:.3f},{:.3f} ", u, v);
            }
            faces.push_back({centre, depth, points, shaded(fill, quad.light)});
          }
        }
    }
  } else {
    // From above every other body shows its top, a higher one over a lower.
    for (const Body& body : solids) {
      if (body.wall) continue;
      const auto colour = colours.find(body.material);
      std::string points;
      for (std::size_t i = 4; i < 8; ++i) {
        const double u = dot(body.corners[i], right), v = -dot(body.corners[i], up);
        lo_x = std::min(lo_x, u), hi_x = std::max(hi_x, u), lo_y = std::min(lo_y, v), hi_y = std::max(hi_y, v);
        points += fmt::format("{:.3f},{:.3f} ", u, v);
      }
      const double top = dot(body.corners[4], eye);
      faces.push_back({top, top, points, shaded(colour == colours.end() ? BODY_GREY : colour->second, 0.35)});
    }
  }
  // Far faces first, so nearer ones paint over them.
  std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
    return a.box_depth != b.box_depth ? a.box_depth < b.box_depth : a.depth < b.depth;
  });
  if (faces.empty()) lo_x = lo_y = 0, hi_x = hi_y = 1;
  Faces out;
  out.bounds.add({lo_x, lo_y});
  out.bounds.add({hi_x, hi_y});
  out.drawn = out.bounds;
  if (sun) {
    // On the ground, so under every face.
    std::string d;
    for (const auto& shadow : ground_shadows(solids, sun->to_sun)) {
      if (shadow.size() < 3) continue;
      for (std::size_t i = 0; i < shadow.size(); ++i) {
        const P3 q{shadow[i].x, shadow[i].y, 0.0};
        const render::Point p{dot(q, right), -dot(q, up)};
        out.drawn.add(p);
        d += fmt::format("{}{:.3f},{:.3f} ", i == 0 ? "M" : "L", p.x, p.y);
      }
      d += "Z ";
    }
    if (!d.empty())
      out.body += fmt::format(
          "  <path class=\"shadow\" d=\"{}\" fill=\"{}\" fill-opacity=\"{:.3g}\" fill-rule=\"nonzero\" "
          "stroke=\"{}\" stroke-width=\"0.05\" stroke-linejoin=\"round\"/>\n",
          d, sun->fill, sun->opacity, sun->stroke);
  }
  for (const Face& face : faces)
    out.body += fmt::format(
        "  <polygon class=\"wall\" points=\"{}\" fill=\"{}\" stroke=\"{}\" stroke-width=\"0.02\" "
        "stroke-linejoin=\"round\"/>\n",
        face.points, face.colour, face.colour);
  return out;
}

std::vector<render::ShownBody> render::document_bodies(const PlainJson& project, double azimuth_deg,
                                                       double altitude_deg, const std::set<long long>& hidden) {
  const auto [eye, right, up] = eye_basis(azimuth_deg, altitude_deg);
  std::vector<ShownBody> out;
  for (const Body& body : bodies(project, hidden, altitude_deg <= OVERHEAD_DEG)) {
    ShownBody shown{body.element, {}};
    for (const P3& q : body.corners) shown.extent.add({dot(q, right), dot(q, up)});
    out.push_back(shown);
  }
  return out;
}

// In picture units, y down: a metre of the model is 10 mm on screen.
std::string render::axonometric_svg(const Faces& faces) {
  const auto& b = faces.drawn;
  const double w = b.right - b.left + 2, h = b.top - b.bottom + 2;
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.1f}mm\" height=\"{:.1f}mm\" viewBox=\"{:.3f} {:.3f} "
      "{:.3f} {:.3f}\">\n<rect x=\"{:.3f}\" y=\"{:.3f}\" width=\"{:.3f}\" height=\"{:.3f}\" "
      "fill=\"#ffffff\"/>\n{}</svg>\n",
      w * 10, h * 10, b.left - 1, b.bottom - 1, w, h, b.left - 1, b.bottom - 1, w, h, faces.body);
}

std::string render_axonometric(const PlainJson& project, double azimuth_deg, double altitude_deg) {
  return render::axonometric_svg(render::axonometric_faces(project, azimuth_deg, altitude_deg));
}

}  // namespace quembra::archicad_sim
