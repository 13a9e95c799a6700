// What the renders and the Drawings' bookkeeping share: a Drawing frame's
// corners on the sheet and the map from its source onto the page.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim::render {

struct Point {
  double x, y;
};

// The extremes of the points added; empty until one is.
struct Bounds {
  double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
  void add(const Point& p) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    bottom = std::min(bottom, p.y), top = std::max(top, p.y);
  }
  bool empty() const { return !(left <= right); }
};

template <class J>
double number(const J& j, const char* key, double fallback = 0.0) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].template get<double>() : fallback;
}

// A member of an object by reference, or an empty one: never a copy, so pointers into it hold.
template <class J>
const J& member(const J& j, const char* key) {
  static const J empty;
  return j.is_object() && j.contains(key) ? j[key] : empty;
}

// The frame's corners on the sheet in metres, anticlockwise from the bottom-left one as it stood upright.
template <class J>
std::vector<Point> frame_corners(const J& frame) {
  const double cx = number(frame, "cx"), cy = number(frame, "cy"), a = number(frame, "angle") * std::numbers::pi / 180;
  const double k = number(frame, "shownRatio", 1.0);
  const double hw = number(frame, "w") * k / 2.0, hh = number(frame, "h") * k / 2.0;
  std::vector<Point> out;
  for (const auto& [u, v] : {std::pair{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}})
    out.push_back({cx + u * std::cos(a) - v * std::sin(a), cy + u * std::sin(a) + v * std::cos(a)});
  return out;
}

// A point of the Drawing's source (model metres) on the sheet (metres of paper) is
// t + k R(angle) p: an arranged Drawing puts the project origin at its `origin`,
// a placed one its zoom box's centre at the frame's centre.
template <class J>
struct Placement {
  double k, angle, tx, ty;
  explicit Placement(const J& frame) {
    k = number(frame, "shownRatio", 1.0) / number(frame, "drawingScale", 1.0);
    angle = number(frame, "angle") * std::numbers::pi / 180;
    if (frame.contains("origin")) {
      tx = number(frame["origin"], "x"), ty = number(frame["origin"], "y");
      return;
    }
    const J zoom = frame.value("zoom", J::object());
    const double mx = (number(zoom, "xMin") + number(zoom, "xMax")) / 2,
                 my = (number(zoom, "yMin") + number(zoom, "yMax")) / 2;
    const Point m = turned({mx, my});
    tx = number(frame, "cx") - m.x, ty = number(frame, "cy") - m.y;
  }
  Point turned(Point p) const {
    return {k * (p.x * std::cos(angle) - p.y * std::sin(angle)), k * (p.x * std::sin(angle) + p.y * std::cos(angle))};
  }
  Point operator()(Point p) const {
    const Point q = turned(p);
    return {tx + q.x, ty + q.y};
  }
};

// The same map as an SVG matrix between pictures drawn with y turned down.
template <class J>
std::array<double, 6> frame_matrix(const J& frame) {
  const Placement<J> p(frame);
  const double c = p.k * std::cos(p.angle), s = p.k * std::sin(p.angle);
  return {c, -s, s, c, p.tx, -p.ty};
}

// The sun a 3D Document casts its shadows by, and how they are painted.
struct SunShadows {
  std::array<double, 3> to_sun;  // unit vector towards the sun, project axes, z up
  std::string fill;              // "#rrggbb", or "none"
  double opacity = 1.0;
  std::string stroke = "none";
};

// The walls as boxes seen from the azimuth (degrees anticlockwise from +X) and
// altitude, far faces first, with their extent; from 90 degrees up, the plan.
// With a sun, every body's shadow on the ground (project zero) under them;
// `drawn` then holds the shadows too. Layers in `hidden` (else the project's
// hidden ones) are left out.
struct Faces {
  std::string body;
  Bounds bounds, drawn;
};
Faces axonometric_faces(const nlohmann::json& project, double azimuth_deg = 225.0, double altitude_deg = 30.0,
                        const SunShadows* sun = nullptr, const std::set<long long>* hidden = nullptr);
// A 3D Document seen from higher than this is the plan, north up.
inline constexpr double OVERHEAD_DEG = 89.9;

// Each body a 3D Document from that eye shows (walls, slabs, roofs; windows and
// doors but from overhead), with its projection's extent in the Document's own
// metres (right, up; the project origin at zero), layers in `hidden` left out.
struct ShownBody {
  const nlohmann::json* element;
  Bounds extent;
};
std::vector<ShownBody> document_bodies(const nlohmann::json& project, double azimuth_deg, double altitude_deg,
                                       const std::set<long long>& hidden);

// The faces on their own, a metre of the model 10 mm on screen.
std::string axonometric_svg(const Faces& faces);

}  // namespace quembra::archicad_sim::render
