// Where Archicad places the open project on the earth, as it reports it.
#pragma once

#include <cmath>
#include <numbers>

namespace quembra::archicad {

inline constexpr double NORTH_ANGLE_OFFSET_DEG = 90.0;

// Bearing of project +Y, clockwise from true north, in [0, 360), of Archicad's
// north angle (radians, anticlockwise from +X).
inline double north_bearing_deg(double north_radians) {
  double bearing = std::fmod(north_radians * 180.0 / std::numbers::pi - NORTH_ANGLE_OFFSET_DEG, 360.0);
  if (bearing < 0.0) bearing += 360.0;
  return bearing >= 360.0 ? 0.0 : bearing;
}

class GeoLocation {
 public:
  GeoLocation(double latitude_deg, double longitude_deg, double altitude_m, double north_radians)
      : latitude_deg_(latitude_deg), longitude_deg_(longitude_deg), altitude_m_(altitude_m),
        north_radians_(north_radians) {}
  double latitude_deg() const { return latitude_deg_; }
  double longitude_deg() const { return longitude_deg_; }
  double altitude_m() const { return altitude_m_; }
  // Kept raw, as Archicad reports it.
  double north_radians() const { return north_radians_; }
  double project_north_bearing_deg() const { return north_bearing_deg(north_radians_); }

 private:
  double latitude_deg_;
  double longitude_deg_;
  double altitude_m_;
  double north_radians_;
};

}  // namespace quembra::archicad
