/*
 * Converts points between degrees, Web Mercator and the MGA grid, and sizes map windows in Web
 * Mercator. No state is kept between calls, and a Point2 carries no mark of the frame it is in, so
 * the caller must keep track. The way back from the MGA grid works by calling the forward series
 * repeatedly, so a change to the series reaches both directions. A point must come back with the
 * same zone it went out with.
 */
#include "site/plane/frames.hpp"

#include <cmath>
#include <numbers>

#include "site/bundles/json_fields.hpp"

namespace quembra::site {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180.0;

// Zones are 6 degrees wide: zone 56 gives 6 x 56 - 183 = 153, the middle of 150 to 156.
double central_meridian(int zone) { return 6.0 * zone - 183.0; }

}  // namespace

Point2 lonlat_to_mercator(double lon, double lat) {
  const double x = lon * MERCATOR_R / 180.0;
  // The logarithm is turned into degrees first, then scaled as x is. At the equator the tangent is
  // 1 and y comes to 0; towards the poles y grows without bound.
  const double y = std::log(std::tan((90.0 + lat) * PI / 360.0)) / (PI / 180.0) * (MERCATOR_R / 180.0);
  return {x, y};
}

Point2 mercator_to_lonlat(double x, double y) {
  const double lon = x / MERCATOR_R * 180.0;
  const double lat = std::atan(std::exp(y / MERCATOR_R * PI)) * 360.0 / PI - 90.0;
  return {lon, lat};
}

double scale_factor(double lat) { return 1.0 / std::cos(lat * DEG); }

std::array<double, 4> Extent::lonlat_bbox() const {
  // Two corners settle the box, because longitude depends on x alone and latitude on y alone.
  const Point2 sw = mercator_to_lonlat(xmin_, ymin_);
  const Point2 ne = mercator_to_lonlat(xmax_, ymax_);
  return {sw[1], sw[0], ne[1], ne[0]};
}

nlohmann::ordered_json Extent::esri() const {
  nlohmann::ordered_json out = to_json();
  out["spatialReference"] = {{"wkid", 3857}};
  return out;
}

nlohmann::ordered_json Extent::to_json() const {
  return {{"xmin", xmin_}, {"ymin", ymin_}, {"xmax", xmax_}, {"ymax", ymax_}};
}

Extent Extent::from_dict(const nlohmann::ordered_json& object) {
  return Extent(required_number(object, "xmin", "extent"), required_number(object, "ymin", "extent"),
                required_number(object, "xmax", "extent"), required_number(object, "ymax", "extent"));
}

Extent extent_for(const Point2& centre, double width_mm, double height_mm, double scale) {
  const double k = scale_factor(mercator_to_lonlat(centre[0], centre[1])[1]);
  // Paper millimetres become ground metres, then Mercator metres: 690 mm at 1:1000 is 690 m, and
  // at latitude 60, where k is 2, the window is 1380 wide and half_w is 690.
  const double half_w = width_mm / 1000.0 * scale * k / 2.0;
  const double half_h = height_mm / 1000.0 * scale * k / 2.0;
  return Extent(centre[0] - half_w, centre[1] - half_h, centre[0] + half_w, centre[1] + half_h);
}

// Floor rather than truncation matters west of Greenwich: -1 degree gives -1 + 31 = 30, where
// truncating would give 31.
int mga_zone(double lon) { return static_cast<int>(std::floor(lon / 6.0)) + 31; }

// Redfearn's series as the GDA Technical Manual gives it.
Point2 lonlat_to_mga(double lon, double lat, int zone) {
  constexpr double a = GRS80_A;
  constexpr double e2 = GRS80_E2;
  constexpr double e4 = e2 * e2;
  constexpr double e6 = e4 * e2;
  // Coefficients of the meridian arc, cut off after e6; they depend on the ellipsoid alone.
  constexpr double A0 = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
  constexpr double A2 = 3.0 / 8.0 * (e2 + e4 / 4.0 + 15.0 * e6 / 128.0);
  constexpr double A4 = 15.0 / 256.0 * (e4 + 3.0 * e6 / 4.0);
  constexpr double A6 = 35.0 * e6 / 3072.0;

  const double phi = lat * DEG;
  // Negative west of the central meridian, which puts those eastings below 500000.
  const double omega = (lon - central_meridian(zone)) * DEG;
  const double t = std::tan(phi);
  const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double s = std::sin(phi), c = std::cos(phi);

  // The distance along the meridian from the equator, negative in the south, so southern northings
  // fall below 10000000.
  const double m = a * (A0 * phi - A2 * std::sin(2 * phi) + A4 * std::sin(4 * phi) - A6 * std::sin(6 * phi));
  const double D = 1.0 - e2 * s * s;
  const double rho = a * (1.0 - e2) / std::pow(D, 1.5);
  const double nu = a / std::sqrt(D);
  const double psi = nu / rho;
  const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;

  const double w2 = omega * omega, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4;
  const double c2 = c * c, c3 = c2 * c, c4 = c2 * c2, c5 = c4 * c, c6 = c4 * c2, c7 = c6 * c;

  // Omega enters in odd powers only, so a point on the central meridian gets the false easting
  // itself.
  const double easting = MGA_FALSE_EASTING +
                         MGA_K0 * nu * omega * c *
                             (1.0 + w2 * c2 * (psi - t2) / 6.0 +
                              w4 * c4 *
                                  (4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (1.0 + 8.0 * t2) - 2.0 * psi * t2 + t4) /
                                  120.0 +
                              w6 * c6 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6) / 5040.0);
  // Omega enters in even powers only, so points equally far east and west of the meridian share a
  // northing.
  const double northing = MGA_FALSE_NORTHING +
                          MGA_K0 * (m + nu * s * c * w2 / 2.0 + nu * s * c3 * w4 * (4.0 * psi2 + psi - t2) / 24.0 +
                                    nu * s * c5 * w6 *
                                        (8.0 * psi4 * (11.0 - 24.0 * t2) - 28.0 * psi3 * (1.0 - 6.0 * t2) +
                                         psi2 * (1.0 - 32.0 * t2) - 2.0 * psi * t2 + t4) /
                                        720.0 +
                                    nu * s * c7 * w8 * (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6) / 40320.0);
  return {easting, northing};
}

// Newton's method on the forward series, with forward differences for the Jacobian.
Point2 mga_to_lonlat(double easting, double northing, int zone) {
  // About 1.1 m of latitude on the ground: the step for the slopes, not the accuracy of the
  // answer, which CLOSE_M sets at a hundredth of a millimetre.
  constexpr double STEP_DEG = 0.00001;
  constexpr double CLOSE_M = 0.00001;
  constexpr int ROUNDS = 6;

  // The first guess treats the earth as a sphere. Latitude comes first because the longitude guess
  // needs its cosine.
  double lat = (northing - MGA_FALSE_NORTHING) / (MGA_K0 * GRS80_A) / DEG;
  double lon = central_meridian(zone) + (easting - MGA_FALSE_EASTING) / (MGA_K0 * GRS80_A * std::cos(lat * DEG)) / DEG;
  // If the rounds run out, the last estimate is returned with no sign that it missed CLOSE_M.
  for (int round = 0; round < ROUNDS; ++round) {
    const Point2 at = lonlat_to_mga(lon, lat, zone);
    const double de = easting - at[0];
    const double dn = northing - at[1];
    if (std::abs(de) < CLOSE_M && std::abs(dn) < CLOSE_M) break;
    const Point2 by_lon = lonlat_to_mga(lon + STEP_DEG, lat, zone);
    const Point2 by_lat = lonlat_to_mga(lon, lat + STEP_DEG, zone);
    const double j11 = (by_lon[0] - at[0]) / STEP_DEG, j12 = (by_lat[0] - at[0]) / STEP_DEG;
    const double j21 = (by_lon[1] - at[1]) / STEP_DEG, j22 = (by_lat[1] - at[1]) / STEP_DEG;
    const double det = j11 * j22 - j12 * j21;
    // Cramer's rule for the 2 x 2 system that turns the metre errors de and dn into degree
    // corrections.
    lon += (de * j22 - j12 * dn) / det;
    lat += (j11 * dn - j21 * de) / det;
  }
  return {lon, lat};
}

}  // namespace quembra::site
