/*
 * Converts project metres to metres of paper and rewrites an element's JSON for a layout.
 * PaperFrame::point holds the arithmetic; onto_paper sends outlines, contours and text positions
 * through it, and box uses it for clip bounds. Elements are copied, so the study itself stays in
 * project metres.
 */
#include "studies/drawing/paper.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::studies {

namespace {

// Both spellings of the floor are listed because hatches use floorInd and texts floorIndex.
const char* const MODEL_ONLY[] = {"floorInd", "floorIndex", "layerIndex", "elementId"};

double paper_number(const archicad::Json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_number() ? object[key].get<double>() : 0.0;
}

// The points placed, each keeping its other members; near repeats dropped.
archicad::Json placed_points(const archicad::Json& points, const PaperFrame& frame) {
  archicad::Json out = archicad::Json::array();
  std::optional<std::pair<double, double>> kept;
  for (const archicad::Json& p : points) {
    const auto [x, y] = frame.point(paper_number(p, "x"), paper_number(p, "y"));
    // Distance is taken from the last point kept, not the last one read, so a run of tiny steps is
    // thinned and not swallowed: points 0.015 mm apart keep every second one.
    if (kept && std::hypot(x - kept->first, y - kept->second) < PAPER_POINT_TOLERANCE_M) continue;
    archicad::Json moved = p;
    moved["x"] = x;
    moved["y"] = y;
    out.push_back(moved);
    kept = {x, y};
  }
  return out;
}

}  // namespace

PaperFrame::PaperFrame(std::pair<double, double> origin, double scale, double ratio, double angle_rad)
    : origin_(origin), scale_(scale), ratio_(ratio), angle_rad_(angle_rad) {
  // The negated tests also turn away NaN, which a plain comparison with zero would let through.
  if (!(scale > 0.0) || !(ratio > 0.0)) {
    throw std::invalid_argument("a drawing at scale 1:" + core::general(scale) + " magnified " + core::general(ratio) +
                                " times places nothing: both have to be above zero");
  }
}

std::pair<double, double> PaperFrame::point(double x, double y) const {
  // Turned first, then scaled, then shifted. At 1:100, ratio 1, no angle and origin (0.1, 0.2),
  // the point (5, 3) lands at (0.15, 0.23).
  const double k = metres_of_paper_per_metre(), c = std::cos(angle_rad_), s = std::sin(angle_rad_);
  return {origin_.first + k * (x * c - y * s), origin_.second + k * (x * s + y * c)};
}

archicad::Json PaperFrame::box(double x_min, double y_min, double x_max, double y_max) const {
  double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  // All four corners are placed because in a turned frame any of them can be the outermost.
  for (const auto& [x, y] : {std::pair{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}}) {
    const auto [px, py] = point(x, y);
    lo_x = std::min(lo_x, px), lo_y = std::min(lo_y, py), hi_x = std::max(hi_x, px), hi_y = std::max(hi_y, py);
  }
  return {{"xMin", lo_x}, {"yMin", lo_y}, {"xMax", hi_x}, {"yMax", hi_y}};
}

archicad::Json onto_paper(const archicad::Json& element, const PaperFrame& frame) {
  archicad::Json out = element;
  for (const char* key : MODEL_ONLY) out.erase(key);
  if (out.contains("coordinates") && out["coordinates"].is_array())
    out["coordinates"] = placed_points(out["coordinates"], frame);
  if (out.contains("contours") && out["contours"].is_array()) {
    for (archicad::Json& contour : out["contours"])
      if (contour.is_object() && contour.contains("points"))
        contour["points"] = placed_points(contour["points"], frame);
  }
  if (out.contains("coordinate") && out["coordinate"].is_object()) {
    archicad::Json& at = out["coordinate"];
    const auto [x, y] = frame.point(paper_number(at, "x"), paper_number(at, "y"));
    at["x"] = x;
    at["y"] = y;
  }
  if (out.contains("angle") && out["angle"].is_number() && frame.angle_rad() != 0.0)
    out["angle"] = out["angle"].get<double>() + frame.angle_rad();
  return out;
}

}  // namespace quembra::studies
