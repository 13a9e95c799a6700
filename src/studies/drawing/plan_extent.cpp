/*
 * Gathers what was drawn as bare points for fills and as an anchor with a paper size for texts,
 * and holds both until a scale is known, since a text covers more of the plan the coarser the
 * view. at_scale then turns them into one box, which taking_in merges into an existing zoom.
 * Entries lacking a usable number are skipped on the way in.
 */
#include "studies/drawing/plan_extent.hpp"

#include <algorithm>
#include <cmath>

#include "studies/drawing/placer.hpp"

namespace quembra::studies {

namespace {

std::optional<double> finite(const archicad::Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return std::nullopt;
  const double value = object[key].get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

void PlanExtent::add_fills(const archicad::Json& fills) {
  if (!fills.is_array()) return;
  for (const archicad::Json& fill : fills) {
    if (!fill.is_object() || !fill.contains("coordinates") || !fill["coordinates"].is_array()) continue;
    for (const archicad::Json& p : fill["coordinates"]) {
      const auto x = finite(p, "x"), y = finite(p, "y");
      if (x && y) points_.emplace_back(*x, *y);
    }
  }
}

void PlanExtent::add_texts(const archicad::Json& texts) {
  if (!texts.is_array()) return;
  for (const archicad::Json& text : texts) {
    if (!text.is_object() || !text.contains("coordinate")) continue;
    const auto x = finite(text["coordinate"], "x"), y = finite(text["coordinate"], "y");
    const auto height = finite(text, "height");
    if (!x || !y || !height || !text.contains("text") || !text["text"].is_string()) continue;
    const Lettering size = lettering(text["text"].get<std::string>(), *height);
    const std::string justification = text.value("justification", "Left");
    // Share of the width lying left of the coordinate; a justification other than Right or Center
    // counts as Left.
    const double left_share = justification == "Right" ? 1.0 : justification == "Center" ? 0.5 : 0.0;
    texts_.push_back({*x, *y, size.width_mm, size.height_mm, left_share});
  }
}

void PlanExtent::add(const PlanExtent& other) {
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  texts_.insert(texts_.end(), other.texts_.begin(), other.texts_.end());
}

std::optional<archicad::Zoom> PlanExtent::at_scale(double scale) const {
  std::optional<archicad::Zoom> box;
  for (const auto& [x, y] : points_) grow(box, x, y);
  // At 1:200 a millimetre of paper is 0.2 m of plan, so lettering 3 mm high covers 0.6 m.
  const double metres_per_mm = scale / 1000.0;
  for (const Text& t : texts_) {
    const double w = t.width_mm * metres_per_mm, h = t.height_mm * metres_per_mm;
    grow(box, t.x - t.left_share * w, t.y - h / 2.0);
    grow(box, t.x + (1.0 - t.left_share) * w, t.y + h / 2.0);
  }
  return box;
}

std::optional<archicad::Zoom> taking_in(const std::optional<archicad::Zoom>& zoom, const PlanExtent& extent,
                                        double scale, double margin) {
  const std::optional<archicad::Zoom> drawn = extent.at_scale(scale);
  if (!zoom || !drawn) return zoom;
  // Starting from the old zoom means the box can grow but never crop it; the margin goes around
  // the drawn part alone.
  std::optional<archicad::Zoom> box = zoom;
  const archicad::Zoom wide = archicad::widened(*drawn, margin);
  archicad::grow(box, wide.x_min, wide.y_min);
  archicad::grow(box, wide.x_max, wide.y_max);
  return box;
}

}  // namespace quembra::studies
