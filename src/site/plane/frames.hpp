// Longitude and latitude, Web Mercator and the MGA2020 grid, with no projection
// library behind them: the site data are kept in degrees, the ArcGIS servers are
// queried in Web Mercator, and whatever is drawn or measured is on the MGA grid.
#pragma once

#include <array>

#include <nlohmann/json.hpp>

#include "core/mesh.hpp"

namespace quembra::site {

// (longitude, latitude) in degrees, (x, y) in Web Mercator metres, or (easting,
// northing) in MGA metres, as each function says.
using core::Point2;

// Web Mercator's half circumference: pi x the WGS 84 semi-major axis.
inline constexpr double MERCATOR_R = 20037508.342789244;

// GRS80 and the MGA zones' transverse Mercator.
inline constexpr double GRS80_A = 6378137.0;
inline constexpr double GRS80_F = 1.0 / 298.257222101;
inline constexpr double GRS80_E2 = 2.0 * GRS80_F - GRS80_F * GRS80_F;
inline constexpr double MGA_K0 = 0.9996;
inline constexpr double MGA_FALSE_EASTING = 500000.0;
// Always added: the grid serves the southern hemisphere.
inline constexpr double MGA_FALSE_NORTHING = 10000000.0;

Point2 lonlat_to_mercator(double lon, double lat);
Point2 mercator_to_lonlat(double x, double y);

// Web Mercator metres per ground metre at a latitude: 1 / cos(latitude).
double scale_factor(double lat);

// A window in Web Mercator metres.
class Extent {
 public:
  Extent() = default;
  Extent(double xmin, double ymin, double xmax, double ymax) : xmin_(xmin), ymin_(ymin), xmax_(xmax), ymax_(ymax) {}

  double xmin() const { return xmin_; }
  double ymin() const { return ymin_; }
  double xmax() const { return xmax_; }
  double ymax() const { return ymax_; }
  double width() const { return xmax_ - xmin_; }
  double height() const { return ymax_ - ymin_; }
  Point2 centre() const { return {(xmin_ + xmax_) / 2.0, (ymin_ + ymax_) / 2.0}; }

  // (south, west, north, east) in degrees, the order Overpass wants.
  std::array<double, 4> lonlat_bbox() const;
  // The ArcGIS envelope: xmin, ymin, xmax, ymax and spatialReference {"wkid": 3857}.
  nlohmann::ordered_json esri() const;
  nlohmann::ordered_json to_json() const;
  // Every member is required; a missing or non-numeric one is refused by name.
  static Extent from_dict(const nlohmann::ordered_json& object);

  friend bool operator==(const Extent&, const Extent&) = default;

 private:
  double xmin_ = 0.0;
  double ymin_ = 0.0;
  double xmax_ = 0.0;
  double ymax_ = 0.0;
};

// The window a map field of width_mm x height_mm of paper covers at 1:scale around
// a Web Mercator centre, stretched by the Mercator scale there so the printed scale
// holds in ground metres.
Extent extent_for(const Point2& centre, double width_mm, double height_mm, double scale);

// The paper size of the map field a context or site bundle is fetched for.
inline constexpr double MAP_WIDTH_MM = 690.0;
inline constexpr double MAP_HEIGHT_MM = 594.0;

// floor(lon / 6) + 31: 151 degrees east is zone 56.
int mga_zone(double lon);

// The zone is an argument rather than worked out per point, so a whole site near a
// zone edge lands on one grid.
Point2 lonlat_to_mga(double lon, double lat, int zone);
Point2 mga_to_lonlat(double easting, double northing, int zone);

}  // namespace quembra::site
