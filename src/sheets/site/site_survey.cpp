#include "sheets/site/site_survey.hpp"

#include <array>
#include <numbers>
#include <cmath>
#include <string>
#include <vector>

#include "sheets/placement/map_field.hpp"
#include "sheets/drawing/sheet_symbols.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "sheets/site/site_marks.hpp"
#include "core/text.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

constexpr double CORNER_MM = 1.7;
constexpr double LEAST_SIDE_M = 3.0;
constexpr double LEAST_CHORD_MM = 14.0;
constexpr double DIMENSION_OUT_MM = 5.0;
constexpr double LEVEL_OUT_MM = 10.0;
constexpr double LEVEL_DROP_MM = 3.5;
constexpr double LABEL_BOX_MM = 6.4;
constexpr double DIMENSION_REACH_MM = 16.0;
constexpr double LEVEL_REACH_MM = 18.0;
constexpr double FALL_SHORTEN_MM = 8.0;
constexpr double FALL_HEAD_MM = 4.0;
constexpr double FALL_SLACK_M = 1e-9;
constexpr double AREA_CLEAR_MM = 1.5;  // between the fall arrow and the area it runs beside

constexpr double OUTER_OF_FIELD = 0.42;
constexpr double INNER_OF_OUTER = 0.72;
constexpr double SUN_WEIGHT_MM = 0.9;
constexpr double RAY_WEIGHT_MM = 1.0;
constexpr double RAY_FROM_MM = 6.0;
constexpr double RAY_TO_MM = 10.0;
constexpr double SUN_DISC_MM = 6.0;
constexpr double MARKER_TEXT_DROP = 0.9;  // of SUN_MM
constexpr double NORTH_TEXT_DROP = 0.45;  // of SUN_MM
constexpr double MARKER_BOX_MM = 22.0;

constexpr double BANNER_EXTRA_MM = 22.0;
constexpr double BANNER_HEIGHT_MM = 14.0;
constexpr double BANNER_POINT_MM = 6.0;
constexpr double BANNER_LABEL_MM = 1.2;

struct Wind {
  double x_mm, y_mm;
  std::string_view label;
};
constexpr std::array<Wind, 3> WINDS = {{{595.0, 55.0, "NE SUMMER SEA BREEZE"},
                                        {605.0, 519.0, "S & SE COOL SUMMER WIND"},
                                        {90.0, 534.0, "W & SW WINTER WINDS"}}};

// The unit vector from `from` to `to`; `otherwise` when they coincide.
Point2 unit(const Point2& from, const Point2& to, const Point2& otherwise = {0.0, 1.0}) {
  const double dx = to[0] - from[0];
  const double dy = to[1] - from[1];
  const double length = std::hypot(dx, dy);
  return length > 0.0 ? Point2{dx / length, dy / length} : otherwise;
}

// Along the ring from vertex i forward to vertex j; the whole way round when they are one.
double boundary_length(std::span<const Point2> ring, std::size_t i, std::size_t j) {
  const std::size_t n = ring.size();
  double length = 0.0;
  std::size_t k = i;
  do {
    length += distance(ring[k], ring[(k + 1) % n]);
    k = (k + 1) % n;
  } while (k != j);
  return length;
}

void label(Drawing& d, studies::Placer& placer, std::string_view part, const std::string& text, const Point2& wanted,
           double angle, double reach_mm) {
  const auto spot = placer.place(wanted[0], wanted[1], text_width_m(d, text, STREET_MM), d.mm(LABEL_BOX_MM),
                                 d.mm(STEP_MM), d.mm(reach_mm), angle);
  if (spot) d.text(part, text, *spot, STREET_MM, {.angle_rad = angle});
}

// The survey corners marked, and the boundary kept clear of labels; the
// corners' indices in the ring.
std::vector<std::size_t> mark_corners(Drawing& d, studies::Placer& placer, std::span<const Point2> site) {
  const std::vector<std::size_t> corners = site.size() >= 3 ? significant_corners(site) : std::vector<std::size_t>{};
  for (const std::size_t i : corners) d.circle("Site", site[i], d.mm(CORNER_MM), {.colour = std::string(SITE_RED)});
  // The labels keep off the boundary and the fall arrow as they keep off each other.
  if (site.size() >= 2) {
    std::vector<Point2> boundary(site.begin(), site.end());
    boundary.push_back(site.front());
    placer.keep_off(boundary);
  }
  return corners;
}

struct Levelled {
  std::size_t corner;
  double level;
};

// The corners the ground gives a finite level at, in corner order.
std::vector<Levelled> levelled_corners(std::span<const Point2> site, std::span<const std::size_t> corners,
                                       const site::Ground* ground) {
  std::vector<Levelled> levelled;
  for (const std::size_t i : corners) {
    const std::optional<double> level = ground ? ground->at(site[i]) : std::nullopt;
    if (level && std::isfinite(*level)) levelled.push_back({i, *level});
  }
  return levelled;
}

// From the highest levelled corner to the lowest, when they differ by a fall
// worth showing: its height, the arrow's ends (none when the corners are too
// close for one), kept clear of labels, and the angle the area text runs at.
struct Fall {
  std::optional<double> height;
  std::optional<std::array<Point2, 2>> arrow_at;
  double angle = 0.0;
};

Fall fall_of(Drawing& d, studies::Placer& placer, std::span<const Point2> site, std::span<const Levelled> levelled) {
  Fall fall;
  if (levelled.size() < 2) return fall;
  const Levelled* high = &levelled.front();
  const Levelled* low = &levelled.front();
  for (const Levelled& l : levelled) {
    if (l.level > high->level) high = &l;
    if (l.level < low->level) low = &l;
  }
  if (high->corner == low->corner || high->level - low->level < LEAST_FALL_M - FALL_SLACK_M) return fall;
  fall.height = high->level - low->level;
  const Point2& from = site[high->corner];
  const Point2& to = site[low->corner];
  const Point2 way = unit(from, to);
  if (distance(from, to) > 2.0 * d.mm(FALL_SHORTEN_MM)) {
    fall.arrow_at = {plus(from, way, d.mm(FALL_SHORTEN_MM)), plus(to, way, -d.mm(FALL_SHORTEN_MM))};
    placer.keep_off(*fall.arrow_at);
  }
  const std::array<Point2, 2> line{from, to};
  fall.angle = along(line);
  return fall;
}

// "SB {length}" beside each side between corners long enough to carry one,
// outside the site and along its chord.
void label_sides(Drawing& d, studies::Placer& placer, std::span<const Point2> site,
                 std::span<const std::size_t> corners, const Point2& centroid) {
  for (std::size_t k = 0; corners.size() >= 2 && k < corners.size(); ++k) {
    const Point2& a = site[corners[k]];
    const Point2& b = site[corners[(k + 1) % corners.size()]];
    const double length = boundary_length(site, corners[k], corners[(k + 1) % corners.size()]);
    if (length < LEAST_SIDE_M || distance(a, b) < d.mm(LEAST_CHORD_MM)) continue;
    const Point2 mid{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
    const std::array<Point2, 2> chord{a, b};
    // Outward square to the chord, so the label stands beside its side rather than across it.
    const Point2 along_chord = unit(a, b);
    Point2 out{-along_chord[1], along_chord[0]};
    if (out[0] * (mid[0] - centroid[0]) + out[1] * (mid[1] - centroid[1]) < 0.0) out = {-out[0], -out[1]};
    label(d, placer, "Dimensions", "SB " + core::fixed(length, 2), plus(mid, out, d.mm(DIMENSION_OUT_MM)), along(chord),
          DIMENSION_REACH_MM);
  }
}

// "FALL {height}m" over "AREA {area} m²" at the centroid, along the fall arrow
// and moved square off its line when it would sit on it.
void area_text(Drawing& d, std::span<const Point2> site, const Point2& centroid, const Fall& fall,
               std::optional<double> lots_area_m2) {
  const double area = lots_area_m2 && !site.empty() ? *lots_area_m2
                      : site.size() >= 3            ? std::fabs(site::ring_area(PlaneRing(site.begin(), site.end())))
                                                    : 0.0;
  std::string text = fall.height ? "FALL " + core::fixed(*fall.height, 2) + "m\n" : std::string();
  text += "AREA " + core::grouped(area, 0) + " m\u00b2";
  // Beside the fall arrow, not on it: the text runs along the arrow, moved square off its line.
  Point2 at = centroid;
  if (fall.arrow_at) {
    const auto& arrow_at = *fall.arrow_at;
    const Point2 way = unit(arrow_at[0], arrow_at[1]);
    const Point2 side{-way[1], way[0]};
    const double off = (centroid[0] - arrow_at[0][0]) * side[0] + (centroid[1] - arrow_at[0][1]) * side[1];
    const double half = d.mm(studies::lettering(text, STREET_MM).height_mm / 2.0 + AREA_CLEAR_MM);
    if (std::fabs(off) < half) at = plus(centroid, side, (off < 0.0 ? -half : half) - off);
  }
  d.text("Dimensions", text, at, STREET_MM, {.angle_rad = fall.angle});
}

}  // namespace

void survey(Drawing& d, studies::Placer& placer, std::span<const Point2> site, const Point2& centroid,
            const site::Ground* ground, std::optional<double> lots_area_m2) {
  const std::vector<std::size_t> corners = mark_corners(d, placer, site);
  const std::vector<Levelled> levelled = levelled_corners(site, corners, ground);
  const Fall fall = fall_of(d, placer, site, levelled);
  label_sides(d, placer, site, corners, centroid);
  for (const Levelled& l : levelled) {
    Point2 wanted = plus(site[l.corner], unit(centroid, site[l.corner]), d.mm(LEVEL_OUT_MM));
    wanted[1] -= d.mm(LEVEL_DROP_MM);
    label(d, placer, "Levels", "RL " + core::fixed(l.level, 2), wanted, 0.0, LEVEL_REACH_MM);
  }
  if (fall.arrow_at)
    arrow(d, "Levels", (*fall.arrow_at)[0], (*fall.arrow_at)[1], d.mm(FALL_HEAD_MM), DIMENSION_BLUE, true);
  area_text(d, site, centroid, fall, lots_area_m2);
}

void sun_path(Drawing& d, studies::Placer& placer, const Frame& frame, const Point2& centroid, double latitude_deg,
              double field_m) {
  const double winter = rise_bearing(latitude_deg, SOLSTICE_DECLINATION_DEG);
  const double summer = rise_bearing(latitude_deg, -SOLSTICE_DECLINATION_DEG);
  const double outer = OUTER_OF_FIELD * field_m;
  const double inner = INNER_OF_OUTER * outer;
  const auto at = [&](double bearing, double radius) { return plus(centroid, frame.direction(bearing), radius); };
  const auto arc = [&](double rise, double radius, bool dashed) {
    std::vector<Point2> points;
    for (const double bearing : arc_bearings(rise)) points.push_back(at(bearing, radius));
    d.line("Sun path", points, {.colour = std::string(SUN_LINE), .dashed = dashed, .weight_mm = SUN_WEIGHT_MM});
  };
  arc(summer, outer, false);
  arc(winter, inner, true);

  const auto disc = [&](const Point2& p) {
    d.circle("Sun path", p, d.mm(SUN_DISC_MM), {.colour = std::string(SUN_YELLOW), .fill = std::string(SUN_YELLOW)});
  };
  struct Marker {
    std::string_view text;
    double bearing, radius;
  };
  const std::array<Marker, 4> markers{
      {{"W\nAM", winter, inner}, {"W\nPM", -winter, inner}, {"S\nAM", summer, outer}, {"S\nPM", -summer, outer}}};
  for (const Marker& m : markers) {
    const Point2 p = at(m.bearing, m.radius);
    for (int ray = 0; ray < 12; ++ray) {
      const double a = ray * 30.0 * std::numbers::pi / 180.0;
      const Point2 way{std::cos(a), std::sin(a)};
      const std::array<Point2, 2> stroke{plus(p, way, d.mm(RAY_FROM_MM)), plus(p, way, d.mm(RAY_TO_MM))};
      d.line("Sun path", stroke, {.colour = std::string(SUN_LINE), .weight_mm = RAY_WEIGHT_MM});
    }
    disc(p);
    d.text("Sun path", std::string(m.text), {p[0], p[1] - d.mm(MARKER_TEXT_DROP * SUN_MM)}, SUN_MM);
    placer.reserve(p[0], p[1], d.mm(MARKER_BOX_MM), d.mm(MARKER_BOX_MM));
  }
  const Point2 north = at(0.0, outer);
  disc(north);
  d.text("Sun path", "N", {north[0], north[1] - d.mm(NORTH_TEXT_DROP * SUN_MM)}, SUN_MM);
}

void winds(Drawing& d, studies::Placer& placer, const site::Extent& extent, const Frame& frame,
           const Point2& centroid) {
  for (const Wind& wind : WINDS) {
    const Point2 place = map_point(extent, frame, wind.x_mm, wind.y_mm);
    const double length = text_width_m(d, wind.label, STREET_MM) + d.mm(BANNER_EXTRA_MM);
    const double height = d.mm(BANNER_HEIGHT_MM);
    const Banner banner = wind_banner(place, centroid, length, height, d.mm(BANNER_POINT_MM), d.mm(BANNER_LABEL_MM));
    const PlaneRing ring(banner.corners.begin(), banner.corners.end());
    d.fill("Winds", std::span<const PlaneRing>(&ring, 1), "#ffffff", {.contour = std::string(WIND_BLUE)});
    d.text("Winds", std::string(wind.label), banner.label_at, STREET_MM, {.angle_rad = banner.angle_rad});
    placer.reserve(place[0], place[1], length, height);
  }
}

}  // namespace quembra::sheets
