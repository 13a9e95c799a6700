/*
 * Reads a site bundle into what the neighbourhood model is placed by: contours in project metres,
 * a ground level under a point, planning-control values, and a neighbour's storey count. The
 * contours go through the frame once, and the interval, the ground and the mesh's level lines are
 * then all worked out from that projected list, so one frame has to serve them all. Controls stay
 * in longitude and latitude and must be asked with unprojected coordinates. Missing data gives an
 * empty optional or a fallback value here.
 */
#include "sheets/neighbourhood/context_ground.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "cli/stop_listener.hpp"
#include "core/text.hpp"
#include "sheets/drawing/sheet_rings.hpp"
#include "sheets/placement/map_field.hpp"
#include "site/plane/contour_cut.hpp"
#include "site/bundles/json_fields.hpp"

namespace quembra::sheets {

namespace {

bool finite_corner(const Point2& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

}  // namespace

std::vector<site::LevelLine> projected_contours(const site::SiteBundle& bundle, const Frame& frame) {
  std::vector<site::LevelLine> out;
  for (const site::Contour& contour : bundle.contours) {
    // A level that is not a number would also upset the sorted set that contour_interval builds
    // from these lines.
    if (!std::isfinite(contour.elevation())) continue;
    std::vector<Point2> points;
    // Leaving out a bad point joins its two neighbours directly; the line is not split there.
    for (const Point2& p : frame.ring(contour.coords()))
      if (finite_corner(p)) points.push_back(p);
    if (points.size() >= 2) out.emplace_back(contour.elevation(), std::move(points));
  }
  return out;
}

double contour_interval(const site::SiteBundle& bundle, const std::vector<site::LevelLine>& contours) {
  // A published interval of 0 or less counts as not given, and the levels themselves are measured
  // instead.
  if (const auto legend = site::described(bundle.contours); legend && legend->interval_m > 0.0)
    return legend->interval_m;
  std::set<double> levels;
  // The set sorts and merges the levels, so comparing neighbours is enough to find the least step.
  // Levels 10, 12, 12.0004 and 13 become 10, 12 and 13, with steps 2 and 1, and the interval is 1.
  for (const auto& [level, points] : contours) levels.insert(core::round_to(level, 3));
  std::optional<double> step;
  for (auto it = levels.begin(); it != levels.end() && std::next(it) != levels.end(); ++it) {
    const double d = *std::next(it) - *it;
    if (d > 0.000001 && (!step || d < *step)) step = d;
  }
  return step.value_or(FALLBACK_INTERVAL_M);
}

ContextGround::ContextGround(std::vector<site::LevelLine> contours, double interval_m)
    : ground_(contours, interval_m, site::Ground::DEFAULT_REACH_M, site::Ground::DEFAULT_CELL_M, cli::check_stop) {}

// A point without a level reads as 0.0, the same as ground truly at 0. Ask empty() first where
// that difference matters, as ground_at_site does.
double ContextGround::at(const Point2& point) const { return ground_.at(point).value_or(0.0); }

ContextGround context_ground(const site::SiteBundle& bundle, const Frame& frame) {
  std::vector<site::LevelLine> contours = projected_contours(bundle, frame);
  // Worked out in a statement of its own, because within one call the list could be moved away
  // before it is read.
  const double interval = contour_interval(bundle, contours);
  return ContextGround(std::move(contours), interval);
}

std::optional<double> decimal_of(const archicad::Json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = core::trimmed_view(value.get_ref<const std::string&>());
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes no leading plus sign, so it is stepped over here.
  if (first != last && *first == '+') ++first;
  double v = 0.0;
  const auto [end, error] = std::from_chars(first, last, v);
  // The whole text has to be used up, so "12.5 m" gives none. from_chars also accepts "inf" and
  // "nan", which the last test turns away.
  if (error != std::errc{} || end != last || first == last || !std::isfinite(v)) return std::nullopt;
  return v;
}

PolygonControl::PolygonControl(const site::FeatureCollection& features, const std::string& property, bool numeric) {
  for (const archicad::Json& feature : site::member_or_null(features, "features")) {
    const archicad::Json& value = site::member_or_null(site::member_or_null(feature, "properties"), property);
    if (value.is_null()) continue;
    const std::string text = site::text_of(value);
    if (core::trimmed_view(text).empty()) continue;
    if (numeric && !decimal_of(value)) continue;
    std::vector<Ring> rings;
    for (Ring& ring : site::rings_of(site::member_or_null(feature, "geometry")))
      if (ring.size() >= 3) rings.push_back(std::move(ring));
    if (rings.empty()) continue;
    // The items of a braced list are evaluated from left to right, so the first corner is read
    // four times before the rings are moved out.
    Area area{rings[0][0][0], rings[0][0][1], rings[0][0][0], rings[0][0][1], std::move(rings), text};
    for (const Ring& ring : area.rings) {
      for (const Point2& p : ring) {
        area.xmin = std::min(area.xmin, p[0]), area.ymin = std::min(area.ymin, p[1]);
        area.xmax = std::max(area.xmax, p[0]), area.ymax = std::max(area.ymax, p[1]);
      }
    }
    areas_.push_back(std::move(area));
  }
}

std::optional<std::string> PolygonControl::text_at(double lon, double lat) const {
  for (const Area& a : areas_) {
    // The box is a cheap first test that spares most ring tests; a point on its edge still goes on
    // to the rings.
    if (lon < a.xmin || lon > a.xmax || lat < a.ymin || lat > a.ymax) continue;
    for (const Ring& ring : a.rings)
      if (site::point_in_ring(lon, lat, ring)) return a.value;
  }
  return std::nullopt;
}

std::optional<double> PolygonControl::positive_at(double lon, double lat) const {
  const std::optional<std::string> text = text_at(lon, lat);
  if (!text) return std::nullopt;
  // Only the first area holding the point is considered. If its value is 0 or below the answer is
  // none, even where a later area overlaps with a usable one.
  const std::optional<double> v = decimal_of(archicad::Json(*text));
  return v && *v > 0.0 ? v : std::nullopt;
}

double storey_quotient(double height_m, double storey_m) { return core::round_to(height_m / storey_m, 9); }

// With storeys of 3.1 m, a mapped height of 7.75 m is 2.5 storeys and gives 2, while a control of
// 9 m is 2.903 and is cut to 2, so the building stays under the control. A height of 1.2 m would
// round to 0 and is raised to 1.
std::pair<int, bool> storeys_of(std::optional<int> levels, std::optional<double> height_m,
                                std::optional<double> control_m, double storey_m) {
  if (levels && *levels > 0) return {*levels, false};
  if (height_m && *height_m > 0.0)
    return {std::max(1, static_cast<int>(core::round_to(storey_quotient(*height_m, storey_m), 0))), false};
  if (control_m && *control_m > 0.0)
    return {std::max(1, static_cast<int>(std::floor(storey_quotient(*control_m, storey_m)))), true};
  return {2, true};
}

bool inside_any(const Point2& p, const std::vector<Ring>& rings) {
  return std::any_of(rings.begin(), rings.end(), [&](const Ring& r) { return site::point_in_ring(p[0], p[1], r); });
}

std::vector<Ring> projected_site(const site::SiteBundle& bundle, const Frame& frame) {
  std::vector<Ring> out;
  for (const Ring& ring : bundle.site_rings) {
    Ring clean = clean_ring(frame.ring(ring));
    if (clean.size() >= 3) out.push_back(std::move(clean));
  }
  return out;
}

site::MeshLines level_lines(const site::SiteBundle& bundle, const Frame& frame,
                            const std::vector<site::LevelLine>& contours, std::size_t budget) {
  const std::array<Point2, 4> corners = map_rectangle(bundle.extent, frame);
  const std::vector<Ring> within = {Ring(corners.begin(), corners.end())};
  const std::vector<Ring> focus = projected_site(bundle, frame);
  return site::mesh_lines(contours, focus, within, budget, contour_interval(bundle, contours));
}

std::optional<double> ground_at_site(const site::SiteBundle& bundle, const Frame& frame) {
  const ContextGround ground = context_ground(bundle, frame);
  if (ground.empty()) return std::nullopt;
  // The bundle's centre is in Mercator metres, while the frame projects longitude and latitude,
  // hence the two steps.
  const Point2 lonlat = site::mercator_to_lonlat(bundle.centre[0], bundle.centre[1]);
  return ground.at(frame.project(lonlat[0], lonlat[1]));
}

}  // namespace quembra::sheets
