/*
 * Turns points, bearings and tree records into marks and words, leaving their place on the sheet
 * to the caller. One function adds its lines straight to the Drawing; the rest return points,
 * indices, bearings or text. No state is kept between calls. The sun functions work as a pair: the
 * bearing of sunrise from one is the start of the sweep made by the other, which mirrors it for
 * sunset.
 */
#include "sheets/site/site_marks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/text.hpp"

namespace quembra::sheets {

namespace {

constexpr double HEAD_SPREAD_RAD = 0.42;
constexpr double ARROW_WEIGHT_MM = 0.5;
constexpr double DEG = std::numbers::pi / 180.0;
constexpr double BEARING_SLACK = 1e-9;

// Rounded to `decimals`, without trailing zeros or point: 12.5, 6, 40.
std::string plain(double value, int decimals) {
  // The point check protects whole numbers: without it "40" would lose its zero and read "4". A
  // value such as -0.04 at one decimal goes from "-0.0" to "-0" and is returned as "0".
  std::string text = core::fixed(value, decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

// Blank text counts as missing, so a record holding only spaces adds no empty name or brackets.
bool known(const std::optional<std::string>& text) { return text && !core::trimmed(*text).empty(); }

}  // namespace

double distance(const Point2& a, const Point2& b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

void arrow(Drawing& drawing, std::string_view part, const Point2& tail, const Point2& head, double head_m,
           std::string_view colour, bool dashed) {
  const std::array<Point2, 2> shaft{tail, head};
  drawing.line(part, shaft, {.colour = std::string(colour), .dashed = dashed, .weight_mm = ARROW_WEIGHT_MM});
  const double theta = std::atan2(head[1] - tail[1], head[0] - tail[0]);
  for (const double spread : {HEAD_SPREAD_RAD, -HEAD_SPREAD_RAD}) {
    const std::array<Point2, 2> stroke{
        head, Point2{head[0] - head_m * std::cos(theta + spread), head[1] - head_m * std::sin(theta + spread)}};
    drawing.line(part, stroke, {.colour = std::string(colour), .weight_mm = ARROW_WEIGHT_MM});
  }
}

std::vector<Point2> zigzag(std::span<const Point2> points, double amplitude_m, double step_m) {
  std::vector<Point2> out;
  if (points.empty()) return out;
  out.push_back(points.front());
  double side = 1.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point2& a = points[i];
    const Point2& b = points[i + 1];
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double length = std::hypot(dx, dy);
    // Written as a negation so that a NaN length is skipped as well as a zero one; either would
    // spoil the division below.
    if (!(length > 0.0)) continue;
    const Point2 left{-dy / length, dx / length};
    // A 10 m segment with a 4 m step gives 2 pieces of 5 m, with peaks at 2.5 m and 7.5 m. A step
    // of zero or less gives one piece.
    const int pieces = std::max(1, step_m > 0.0 ? static_cast<int>(std::floor(length / step_m)) : 1);
    for (int k = 0; k < pieces; ++k) {
      const double t0 = static_cast<double>(k) / pieces;
      const double t1 = static_cast<double>(k + 1) / pieces;
      const double tm = (t0 + t1) / 2.0;
      out.push_back({a[0] + dx * tm + left[0] * amplitude_m * side, a[1] + dy * tm + left[1] * amplitude_m * side});
      out.push_back({a[0] + dx * t1, a[1] + dy * t1});
      side = -side;
    }
  }
  return out;
}

std::vector<std::size_t> significant_corners(std::span<const Point2> ring, double turn_deg) {
  std::size_t n = ring.size();
  if (n > 1 && ring.front() == ring.back()) --n;
  std::vector<std::size_t> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = i;
  if (n < 3) return all;
  std::vector<std::size_t> turning;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2& before = ring[(i + n - 1) % n];
    const Point2& at = ring[i];
    const Point2& after = ring[(i + 1) % n];
    const double in = std::atan2(at[1] - before[1], at[0] - before[0]);
    const double out = std::atan2(after[1] - at[1], after[0] - at[0]);
    double turn = std::fabs(out - in) / DEG;
    // Headings of 170 and -170 degrees differ by 340, which is a turn of 20.
    if (turn > 180.0) turn = 360.0 - turn;
    if (turn > turn_deg) turning.push_back(i);
  }
  // An even ring of 36 sides turns 10 degrees at each vertex, so at the default limit none counts
  // and all 36 are returned.
  return turning.size() < 3 ? all : turning;
}

double rise_bearing(double latitude_deg, double declination_deg) {
  // At latitude 34, north or south, the winter cosine is 0.398 / 0.829 = 0.480, a bearing of 61.3
  // degrees; the summer one is 118.7. Nearer the poles the ratio can leave [-1, 1], where acos
  // gives NaN, so the clamp settles on 0 or 180.
  const double cosine = std::sin(declination_deg * DEG) / std::cos(std::fabs(latitude_deg) * DEG);
  return std::acos(std::clamp(cosine, -1.0, 1.0)) / DEG;
}

std::vector<double> arc_bearings(double rise_deg, double step_deg) {
  std::vector<double> out;
  // A zero step, or a rise that is NaN or plus infinity, would never meet the break below.
  if (!(step_deg > 0.0) || !std::isfinite(rise_deg)) return out;
  for (int k = 0;; ++k) {
    const double bearing = rise_deg - step_deg * k;
    // The slack keeps the end bearing when rounding puts it a hair below -rise. From 60 the sweep
    // ends at -60; from 61.3 it ends at -58.7.
    if (bearing < -rise_deg - BEARING_SLACK) break;
    out.push_back(bearing);
  }
  return out;
}

Banner wind_banner(const Point2& place, const Point2& target, double length_m, double height_m, double point_m,
                   double label_drop_m) {
  double dx = target[0] - place[0];
  double dy = target[1] - place[1];
  const double length = std::hypot(dx, dy);
  if (length > 0.0) {
    dx /= length;
    dy /= length;
  } else {
    dx = 1.0;
    dy = 0.0;
  }
  // f carries the direction of the point once the text axis may have been reversed. For a target
  // due left the axis turns to face right and f is -1, so the tip at hw * f still lies on the
  // left.
  double f = 1.0;
  if (std::fabs(std::atan2(dy, dx)) > std::numbers::pi / 2.0) {
    dx = -dx;
    dy = -dy;
    f = -1.0;
  }
  // Taken after the reversal, so positive `across` is above the text as it is read and the label's
  // drop goes below the middle.
  const Point2 p{-dy, dx};
  const double hw = length_m / 2.0;
  const double hh = height_m / 2.0;
  const auto at = [&](double along, double across) {
    return Point2{place[0] + dx * along + p[0] * across, place[1] + dy * along + p[1] * across};
  };
  return {{at(-hw * f, -hh), at((hw - point_m) * f, -hh), at(hw * f, 0.0), at((hw - point_m) * f, hh), at(-hw * f, hh)},
          std::atan2(dy, dx),
          at(0.0, -label_drop_m)};
}

std::string tree_description(const site::Tree& tree) {
  std::vector<std::string> pieces;
  std::string name = "SA TREE";
  if (known(tree.common()) && known(tree.species())) name += " " + *tree.common() + " (" + *tree.species() + ")";
  else if (known(tree.common())) name += " " + *tree.common();
  else if (known(tree.species())) name += " " + *tree.species();
  pieces.push_back(std::move(name));
  if (tree.canopy_from() == site::NOMINAL) {
    pieces.push_back("canopy not recorded, " + plain(tree.canopy_m(), 1) + " m shown");
  } else {
    std::string canopy = "canopy " + plain(tree.canopy_m(), 1) + " m";
    if (tree.canopy_from() == site::ESTIMATED) canopy += " estimated";
    pieces.push_back(std::move(canopy));
  }
  if (tree.height_m()) pieces.push_back(plain(*tree.height_m(), 1) + " m high");
  if (tree.dbh_cm()) pieces.push_back("trunk " + plain(*tree.dbh_cm(), 0) + " cm");
  return core::join(pieces, ", ");
}

}  // namespace quembra::sheets
