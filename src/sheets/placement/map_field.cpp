/*
 * Relates the map's Web Mercator extent to project metres and trims a drawing to the resulting
 * four-sided field. Mercator points reach the frame by way of longitude and latitude. Fills and
 * lines are cut at the edge, texts stay only when whole, and figures stay when any corner is
 * inside; items on the drawing's Frame layer pass through untouched.
 */
#include "sheets/placement/map_field.hpp"

#include <algorithm>
#include <cmath>

#include "sheets/drawing/sheet_text.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

Point2 projected(const Frame& frame, double x, double y) {
  const Point2 lonlat = site::mercator_to_lonlat(x, y);
  return frame.project(lonlat[0], lonlat[1]);
}

}  // namespace

// Corners run in order round the extent, from (xmin, ymin) by way of (xmax, ymin), as the convex
// clipping needs. They are projected one by one, so the field may be turned in project space.
std::array<Point2, 4> map_rectangle(const site::Extent& e, const Frame& frame) {
  return {projected(frame, e.xmin(), e.ymin()), projected(frame, e.xmax(), e.ymin()),
          projected(frame, e.xmax(), e.ymax()), projected(frame, e.xmin(), e.ymax())};
}

// Millimetres run right and down from the top left: (0, 0) gives (xmin, ymax), and the full map
// width and height give (xmax, ymin).
Point2 map_point(const site::Extent& e, const Frame& frame, double x_mm, double y_mm) {
  return projected(frame, e.xmin() + x_mm / site::MAP_WIDTH_MM * e.width(),
                   e.ymax() - y_mm / site::MAP_HEIGHT_MM * e.height());
}

Drawing clipped_to_field(const Drawing& drawing, const std::array<Point2, 4>& field) {
  const std::string furniture = drawing.layer("Frame");
  std::vector<Fill> fills;
  for (const Fill& f : drawing.fills()) {
    if (f.layer == furniture) {
      fills.push_back(f);
      continue;
    }
    Fill cut = f;
    cut.rings.clear();
    // The first ring is the outer one and later rings are its holes. A hole that is clipped away
    // is merely dropped, while losing the outer ring ends the fill.
    for (const PlaneRing& ring : f.rings) {
      PlaneRing kept = clean_ring(site::clip_ring_to_convex(ring, field));
      if (kept.size() >= 3 && std::abs(site::ring_area(kept)) > LEAST_AREA_M2) cut.rings.push_back(std::move(kept));
      else if (cut.rings.empty()) break;  // no outer, no fill
    }
    if (!cut.rings.empty()) fills.push_back(std::move(cut));
  }
  std::vector<Line> lines;
  for (const Line& l : drawing.lines()) {
    if (l.layer == furniture) {
      lines.push_back(l);
      continue;
    }
    // A path that leaves the field and comes back yields several pieces, so one line can become
    // several, each with the original's other properties.
    for (std::vector<Point2>& piece : site::clip_path_to_convex(l.points, field)) {
      Line cut = l;
      cut.points = std::move(piece);
      lines.push_back(std::move(cut));
    }
  }
  std::vector<Text> texts;
  for (const Text& t : drawing.texts()) {
    const auto corners = text_corners(drawing, t);
    if (t.layer == furniture ||
        std::all_of(corners.begin(), corners.end(), [&](const Point2& p) { return site::in_convex(p, field); }))
      texts.push_back(t);
  }
  std::vector<Figure> figures;
  for (const Figure& f : drawing.figures()) {
    const double c = std::cos(f.angle_rad), s = std::sin(f.angle_rad);
    bool inside = f.layer == furniture;
    // The corners are turned by the figure's angle about its anchor before they are tested. One
    // corner inside is enough, and the figure is then kept uncut.
    for (const auto& [dx, dy] :
         {std::pair{0.0, 0.0}, std::pair{f.width_m, 0.0}, std::pair{f.width_m, f.height_m}, std::pair{0.0, f.height_m}})
      inside = inside || site::in_convex({f.at[0] + dx * c - dy * s, f.at[1] + dx * s + dy * c}, field);
    if (inside) figures.push_back(f);
  }
  return drawing.holding(std::move(fills), std::move(lines), std::move(texts), std::move(figures));
}

}  // namespace quembra::sheets
