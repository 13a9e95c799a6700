// The one mapping between longitude and latitude and the project's own metres:
// a ground point is put on the MGA2020 grid, moved so the project origin's grid
// position is (0, 0), and turned so true north points where the project says.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::archicad {
class GeoLocation;
}  // namespace quembra::archicad

namespace quembra::sheets {

using core::Point2;

class Frame {
 public:
  Frame(int zone, Point2 origin, double plus_y_bearing_deg, double convergence_deg = 0.0)
      : zone_(zone), origin_(origin), plus_y_bearing_deg_(plus_y_bearing_deg), convergence_deg_(convergence_deg) {}

  int zone() const { return zone_; }
  // MGA easting and northing of the ground point at the project origin.
  const Point2& origin() const { return origin_; }
  // Compass bearing of project +Y.
  double plus_y_bearing_deg() const { return plus_y_bearing_deg_; }
  // Grid bearing of true north at the origin; 0 when the north angle is a grid bearing.
  double convergence_deg() const { return convergence_deg_; }

  Point2 project(double lon, double lat) const;
  Point2 unproject(double x, double y) const;
  std::vector<Point2> ring(std::span<const Point2> lonlat) const;
  // The frame whose projection is this one's turned by delta_deg anticlockwise
  // about the origin, then moved by shift.
  Frame turned_and_moved(double delta_deg, const Point2& shift) const;
  // Unit vector of a compass bearing in project axes. The convergence plays no
  // part: north points and sun paths follow the project's own north angle.
  Point2 direction(double bearing_deg) const;

  friend bool operator==(const Frame&, const Frame&) = default;

 private:
  // bearing + convergence, in radians
  double theta() const;

  int zone_;
  Point2 origin_;
  double plus_y_bearing_deg_;
  double convergence_deg_;
};

// The project's georeferencing when there is one (else the site centre sits at
// the origin, north up). anchor is "location" or "site"; north is "true" or
// "grid". Refusals are std::invalid_argument.
Frame frame_for(const archicad::GeoLocation* geo, const Point2& site_centre, std::string_view anchor = "location",
                std::string_view north = "true");

}  // namespace quembra::sheets
