/*
 * Turns longitude and latitude into project metres and back by way of one MGA zone, an origin on
 * that grid and a rotation. frame_for settles those values once, and the mappings then work from
 * them alone.
 */
#include "sheets/placement/site_frame.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "archicad/georeferencing.hpp"
#include "core/text.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

double Frame::theta() const { return radians(plus_y_bearing_deg_ + convergence_deg_); }

// The grid offset is turned anticlockwise by theta. With theta at 90 degrees, a point 10 m north
// of the origin lands at (-10, 0).
Point2 Frame::project(double lon, double lat) const {
  const Point2 grid = site::lonlat_to_mga(lon, lat, zone_);
  const double de = grid[0] - origin_[0];
  const double dn = grid[1] - origin_[1];
  const double c = std::cos(theta());
  const double s = std::sin(theta());
  return {de * c - dn * s, de * s + dn * c};
}

// Applies the inverse rotation, then adds the origin back, in the same zone as project.
Point2 Frame::unproject(double x, double y) const {
  const double c = std::cos(theta());
  const double s = std::sin(theta());
  const double de = x * c + y * s;
  const double dn = -x * s + y * c;
  return site::mga_to_lonlat(origin_[0] + de, origin_[1] + dn, zone_);
}

std::vector<Point2> Frame::ring(std::span<const Point2> lonlat) const {
  std::vector<Point2> out;
  out.reserve(lonlat.size());
  for (const Point2& p : lonlat) out.push_back(project(p[0], p[1]));
  return out;
}

// The shift is turned back into grid axes and taken off the origin. With no rotation, a shift of
// (5, 0) moves the origin 5 m west, so projected points gain 5 in x.
Frame Frame::turned_and_moved(double delta_deg, const Point2& shift) const {
  const double turned = theta() + radians(delta_deg);
  const double c = std::cos(turned);
  const double s = std::sin(turned);
  const double de = shift[0] * c + shift[1] * s;
  const double dn = -shift[0] * s + shift[1] * c;
  return Frame(zone_, {origin_[0] - de, origin_[1] - dn}, plus_y_bearing_deg_ + delta_deg, convergence_deg_);
}

Point2 Frame::direction(double bearing_deg) const {
  const double turn = radians(bearing_deg - plus_y_bearing_deg_);
  return {std::sin(turn), std::cos(turn)};
}

Frame frame_for(const archicad::GeoLocation* geo, const Point2& site_centre, std::string_view anchor,
                std::string_view north) {
  if (north != "true" && north != "grid")
    throw std::invalid_argument("north must be 'true' or 'grid', not " + core::quoted(north));
  // The site's zone is used even when the anchor is the project location, which keeps both on one
  // grid.
  const int zone = site::mga_zone(site_centre[0]);
  const double bearing = geo ? geo->project_north_bearing_deg() : 0.0;
  Point2 ground{};
  if (anchor == "site") {
    ground = site_centre;
  } else if (anchor == "location") {
    if (!geo) throw std::invalid_argument("anchor='location' needs the project's geolocation");
    ground = {geo->longitude_deg(), geo->latitude_deg()};
  } else {
    throw std::invalid_argument("anchor must be 'location' or 'site', not " + core::quoted(anchor));
  }
  const Point2 origin = site::lonlat_to_mga(ground[0], ground[1], zone);
  // A small step due north shows how the grid leans: 0.1 m east over 10 m north is a convergence
  // of about 0.57 degrees.
  const Point2 step = site::lonlat_to_mga(ground[0], ground[1] + 0.0001, zone);
  const double convergence = degrees(std::atan2(step[0] - origin[0], step[1] - origin[1]));
  return Frame(zone, origin, bearing, north == "true" ? convergence : 0.0);
}

}  // namespace quembra::sheets
