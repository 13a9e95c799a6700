/*
 * Draws roundels and street-name bands into a Drawing, and finds where and at what angle lettering
 * lies along a polyline. Paper sizes pass through drawing.mm where a shape needs ground metres;
 * text heights stay in paper millimetres. Both along and midpoint look at the same middle segment,
 * so their results can go together into band.
 */
#include "sheets/drawing/sheet_symbols.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace quembra::sheets {

namespace {

constexpr std::string_view BAND_EDGE = "#555555";
constexpr double ROUNDEL_WEIGHT_MM = 0.35;
constexpr double BAND_WEIGHT_MM = 0.2;
constexpr double HEAD_OF_HEIGHT = 0.9;

// The ends of the middle segment: index count div 2 and the point before it.
std::size_t middle(std::span<const Point2> points) { return points.size() / 2; }

}  // namespace

void roundel(Drawing& drawing, std::string_view part, const Point2& at, std::string_view letter,
             std::string_view colour, std::string_view meaning) {
  drawing.circle(part, at, drawing.mm(ROUNDEL_MM),
                 {.colour = std::string(colour),
                  .fill = std::string(WHITE),
                  .weight_mm = ROUNDEL_WEIGHT_MM,
                  .element_id = "SA " + std::string(meaning)});
  drawing.text(part, std::string(letter), at, ROUNDEL_TEXT_MM, {.colour = std::string(colour)});
}

void band(Drawing& drawing, std::string_view part, const Point2& centre, double angle_rad, double length_m,
          double height_m) {
  const Point2 d{std::cos(angle_rad), std::sin(angle_rad)};
  const Point2 n{-d[1], d[0]};
  const double half = length_m / 2.0;
  const double head = height_m * HEAD_OF_HEIGHT;
  const double hh = height_m / 2.0;
  const auto at = [&](double along_d, double along_n) {
    return Point2{centre[0] + d[0] * along_d + n[0] * along_n, centre[1] + d[1] * along_d + n[1] * along_n};
  };
  // Shoulders sit one head in from the tips: a band 40 long and 5 high has a head of 4.5 and
  // shoulders at -15.5 and 15.5. They keep that order only while length_m exceeds 1.8 x height_m.
  const PlaneRing arrow{at(-half, 0.0), at(-(half - head), hh), at(half - head, hh),
                        at(half, 0.0),  at(half - head, -hh),   at(-(half - head), -hh)};
  drawing.fill(part, std::span<const PlaneRing>(&arrow, 1), WHITE,
               {.contour = std::string(BAND_EDGE), .element_id = "SA STREET NAME BAND", .weight_mm = BAND_WEIGHT_MM});
}

double along(std::span<const Point2> points) {
  if (points.size() < 2) return 0.0;
  const std::size_t i = middle(points);
  Point2 a = points[i - 1];
  Point2 b = points[i];
  // A doubled point leaves the middle segment without direction, so the line from first to last
  // point is used.
  if (a == b && points.size() > 2) {
    a = points.front();
    b = points.back();
  }
  double angle = std::atan2(b[1] - a[1], b[0] - a[0]);
  // Half a turn keeps the line and sets the text upright: 135 degrees becomes -45, and -90 becomes
  // 90.
  if (angle > std::numbers::pi / 2.0) angle -= std::numbers::pi;
  if (angle <= -std::numbers::pi / 2.0) angle += std::numbers::pi;
  return angle;
}

Point2 midpoint(std::span<const Point2> points) {
  if (points.empty()) return {0.0, 0.0};
  if (points.size() == 1) return points.front();
  const std::size_t i = middle(points);
  return {(points[i - 1][0] + points[i][0]) / 2.0, (points[i - 1][1] + points[i][1]) / 2.0};
}

}  // namespace quembra::sheets
