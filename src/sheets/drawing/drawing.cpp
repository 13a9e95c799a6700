/*
 * Collects the elements of a sheet and keeps bad geometry out as they are added. Callers pass
 * points in ground metres; points that aren't finite are dropped, and an element with too little
 * left is silently skipped rather than reported. Fills, lines, texts and figures are kept in
 * separate lists in the order of the calls, which a later writer reads. The copying methods build
 * a new Drawing and leave the source unchanged.
 */
#include "sheets/drawing/drawing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

#include "cli/naming.hpp"
#include "core/text.hpp"

namespace quembra::sheets {

namespace {

constexpr double HATCH_ANGLE_DEG = 45.0;
constexpr double HATCH_WEIGHT_MM = 0.18;

bool finite(const Point2& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Keeps the order of the points, so the neighbours of a dropped point become joined directly.
std::vector<Point2> finite_points(std::span<const Point2> points) {
  std::vector<Point2> out;
  out.reserve(points.size());
  std::copy_if(points.begin(), points.end(), std::back_inserter(out), finite);
  return out;
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside a to z and
// pass through intact.
std::string capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Point2 shifted(const Point2& p, double dx, double dy) { return {p[0] + dx, p[1] + dy}; }

}  // namespace

std::string Drawing::layer(std::string_view part) const { return cli::layer(layer_group(word_, part), word_); }

// When the rings make no polygon nothing is added, and callers compare fills().size() before and
// after to notice it.
void Drawing::fill(std::string_view part, std::span<const PlaneRing> rings, std::string_view colour,
                   const FillStyle& style) {
  std::vector<PlaneRing> finite_rings;
  finite_rings.reserve(rings.size());
  for (const PlaneRing& ring : rings) finite_rings.push_back(finite_points(ring));
  const std::vector<Polygon> made = polygons(finite_rings);
  if (made.empty()) return;
  const std::string name = layer(part);
  const std::string id = style.element_id.empty() ? "SA " + capitals(part) : style.element_id;
  const std::string hatch_colour = style.contour.value_or(std::string(colour));
  for (const Polygon& polygon : made) {
    // The outer ring must stay first: code that can't draw holes takes the front ring as the whole
    // shape.
    std::vector<PlaneRing> all{polygon.outer};
    all.insert(all.end(), polygon.holes.begin(), polygon.holes.end());
    if (style.hatch)
      for (const Segment& s : hatch_segments(all, mm(HATCH_MM), HATCH_ANGLE_DEG))
        lines_.push_back(Line{name, {s[0], s[1]}, hatch_colour, false, HATCH_WEIGHT_MM});
    fills_.push_back(Fill{name, std::move(all), std::string(colour), style.contour, id, style.wash, style.hatch,
                          style.weight_mm, style.dashed});
  }
}

void Drawing::figure(std::string_view part, std::string path, const Point2& at, double width_m, double height_m,
                     double angle_rad, std::string name) {
  // Written as negated comparisons so that a NaN size is rejected too; a plain "<= 0" test would
  // let it through.
  if (!(width_m > 0.0) || !(height_m > 0.0) || !std::isfinite(width_m) || !std::isfinite(height_m)) return;
  if (!finite(at) || !std::isfinite(angle_rad)) return;
  figures_.push_back(Figure{layer(part), std::move(path), at, width_m, height_m, angle_rad, std::move(name)});
}

void Drawing::line(std::string_view part, std::span<const Point2> points, const LineStyle& style) {
  std::vector<Point2> kept = finite_points(points);
  // Closing happens after the filter, so the ring returns to the first point that was kept. A ring
  // already closed gets no second copy, and a lone point stays single and is dropped by the next
  // test.
  if (style.closed && !kept.empty() && kept.back() != kept.front()) kept.push_back(kept.front());
  if (kept.size() < 2) return;
  lines_.push_back(Line{layer(part), std::move(kept), style.colour, style.dashed, style.weight_mm});
}

void Drawing::text(std::string_view part, std::string text, const Point2& at, double height_mm,
                   const TextStyle& style) {
  if (text.empty() || !finite(at) || !std::isfinite(height_mm) || !std::isfinite(style.angle_rad)) return;
  texts_.push_back(
      Text{layer(part), std::move(text), at, height_mm, style.angle_rad, style.justification, style.colour});
}

// Approximates the circle by a polygon that starts due east of the centre. With the default 24
// segments the points are 15 degrees apart. The first point isn't repeated here; the outline
// branch asks line to close the ring.
void Drawing::circle(std::string_view part, const Point2& centre, double radius_m, const CircleStyle& style) {
  if (!finite(centre) || !std::isfinite(radius_m) || style.segments < 1) return;
  PlaneRing ring;
  ring.reserve(static_cast<std::size_t>(style.segments));
  for (int i = 0; i < style.segments; ++i) {
    const double a = 2.0 * std::numbers::pi * i / style.segments;
    ring.push_back({centre[0] + radius_m * std::cos(a), centre[1] + radius_m * std::sin(a)});
  }
  if (style.fill) {
    fill(part, std::span<const PlaneRing>(&ring, 1), *style.fill,
         FillStyle{style.colour, style.element_id, style.wash, false, style.weight_mm, style.dashed});
  } else {
    line(part, ring, LineStyle{style.colour, style.dashed, style.weight_mm, true});
  }
}

Drawing Drawing::moved(double dx, double dy) const {
  // Refused before anything is copied. The check on dx and dy that follows keeps the copy free of
  // values that aren't finite.
  if (!figures_.empty()) throw std::invalid_argument("a drawing with figures is not moved");
  if (!std::isfinite(dx) || !std::isfinite(dy))
    throw std::invalid_argument("a drawing is moved by finite metres, not (" + core::real_text(dx) + ", " +
                                core::real_text(dy) + ")");
  Drawing out(scale_, word_);
  out.pictures_as_ = pictures_as_;
  out.fills_ = fills_;
  for (Fill& f : out.fills_)
    for (PlaneRing& ring : f.rings)
      for (Point2& p : ring) p = shifted(p, dx, dy);
  // Hatch strokes are ordinary lines, so they shift together with the fills they belong to.
  out.lines_ = lines_;
  for (Line& l : out.lines_)
    for (Point2& p : l.points) p = shifted(p, dx, dy);
  out.texts_ = texts_;
  for (Text& t : out.texts_) t.at = shifted(t.at, dx, dy);
  return out;
}

// Has to cover every kind of element, because flush settles layer indices from this list and
// index_of throws for a layer that isn't in it. The set removes duplicates and gives the sorted
// order.
std::vector<std::string> Drawing::layers() const {
  std::set<std::string> names;
  for (const Fill& f : fills_) names.insert(f.layer);
  for (const Line& l : lines_) names.insert(l.layer);
  for (const Text& t : texts_) names.insert(t.layer);
  for (const Figure& f : figures_) names.insert(f.layer);
  return {names.begin(), names.end()};
}

// The elements are stored as given, without the checks made by fill, line, text and figure, so the
// caller must pass finite ones.
Drawing Drawing::holding(std::vector<Fill> fills, std::vector<Line> lines, std::vector<Text> texts,
                         std::vector<Figure> figures) const {
  Drawing out(scale_, word_);
  out.pictures_as_ = pictures_as_;
  out.fills_ = std::move(fills);
  out.lines_ = std::move(lines);
  out.texts_ = std::move(texts);
  out.figures_ = std::move(figures);
  return out;
}

Drawing Drawing::without_figures() const {
  Drawing out = *this;
  out.figures_.clear();
  return out;
}

}  // namespace quembra::sheets
