// What the neighbourhood model and the future context read off a site-shaped
// bundle in the project frame: the ground under a point, the planning control
// over a point, and the storeys a neighbour stands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheets/placement/site_frame.hpp"
#include "archicad/transport.hpp"
#include "core/edges.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/future.hpp"
#include "site/plane/ground.hpp"
#include "site/plane/mesh_lines.hpp"

namespace quembra::sheets {

using core::Ring;
using site::STOREY_M;
// How far the street blocks stand above the ground.
inline constexpr double KERB_M = 0.15;
// How far below a mesh's lowest point its solid body reaches.
inline constexpr double SKIRT_M = 2.0;
// The contour interval when neither the publishers nor the levels give one.
inline constexpr double FALLBACK_INTERVAL_M = 2.0;

// Every contour of at least 2 points, through the frame; non-finite points dropped.
std::vector<site::LevelLine> projected_contours(const site::SiteBundle& bundle, const Frame& frame);

// The finest publisher's interval, else the least step between distinct levels
// (rounded to 3 decimals), else 2.0 m.
double contour_interval(const site::SiteBundle& bundle, const std::vector<site::LevelLine>& contours);

// The ground level in project metres; 0.0 everywhere without contours.
class ContextGround {
 public:
  ContextGround(std::vector<site::LevelLine> contours, double interval_m);
  bool empty() const { return ground_.empty(); }
  double at(const Point2& point) const;

 private:
  site::Ground ground_;
};

ContextGround context_ground(const site::SiteBundle& bundle, const Frame& frame);

// One planning control over longitude and latitude: the value of the first
// feature, in bundle order, whose box and one of whose rings hold the point.
class PolygonControl {
 public:
  // Features whose property is present, not empty and (when `numeric`) reads as a number.
  PolygonControl(const site::FeatureCollection& features, const std::string& property, bool numeric = false);
  std::optional<std::string> text_at(double lon, double lat) const;
  // The value read as a decimal number above 0, else none.
  std::optional<double> positive_at(double lon, double lat) const;

 private:
  struct Area {
    double xmin, ymin, xmax, ymax;
    std::vector<Ring> rings;
    std::string value;
  };
  std::vector<Area> areas_;
};

// A JSON number, or a text that reads whole as a decimal number; none otherwise.
std::optional<double> decimal_of(const archicad::Json& value);

// Storey quotients are rounded to 9 decimals before they are cut or rounded:
// 31 / 3.1 is exactly 10, and 40.3 / 3.1 must not lose its 13th storey.
double storey_quotient(double height_m, double storey_m);

// The storeys of a neighbour and whether they were assumed: mapped levels, else
// the mapped height rounded half to even, else the control cut down, else 2.
std::pair<int, bool> storeys_of(std::optional<int> levels, std::optional<double> height_m,
                                std::optional<double> control_m, double storey_m = STOREY_M);

// The terrain's level lines over the bundle's map rectangle, fine near the site.
site::MeshLines level_lines(const site::SiteBundle& bundle, const Frame& frame,
                            const std::vector<site::LevelLine>& contours, std::size_t budget = site::MESH_POINTS);

// The ground at the bundle's centre, or none without contours.
std::optional<double> ground_at_site(const site::SiteBundle& bundle, const Frame& frame);

// Whether any of the rings holds the point (even-odd).
bool inside_any(const Point2& point, const std::vector<Ring>& rings);

// The site's rings through the frame, cleaned, those of 3 points or more.
std::vector<Ring> projected_site(const site::SiteBundle& bundle, const Frame& frame);

}  // namespace quembra::sheets
