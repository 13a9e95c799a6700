// Ties a model's frame to the compass. The model frame has +Z up and +Y along the
// project's north, whose compass bearing is true_north_bearing_deg (clockwise from
// true north); compass bearings grow clockwise while rotations about +Z grow
// anticlockwise, and this is the one place the two senses meet.
#pragma once

#include <string>
#include <vector>

#include "core/mesh.hpp"
#include "core/solar.hpp"

namespace quembra::core {

// The rotation taking an ENU direction into the model frame: anticlockwise about
// +Z by the bearing. A direction at azimuth A lies at A - b from model +Y.
Matrix3 enu_to_model_matrix(double true_north_bearing_deg);

// Unit vectors towards the sun in model coordinates, parallel to the instants.
std::vector<Point3> sun_vectors_in_model_frame(const SolarPosition& position, double true_north_bearing_deg,
                                               bool apparent = true);

class SiteOrientation {
 public:
  // Every field is mandatory: there is no default zone and no default bearing.
  SiteOrientation(double latitude_deg, double longitude_deg, std::string timezone, double true_north_bearing_deg);

  double latitude_deg() const { return latitude_deg_; }
  double longitude_deg() const { return longitude_deg_; }
  const std::string& timezone() const { return timezone_; }
  double true_north_bearing_deg() const { return true_north_bearing_deg_; }

  // The bearing in [0, 360).
  double normalised_bearing_deg() const;
  // "southern" below the equator, else "northern".
  std::string hemisphere() const;
  // The one-line site statement of the banner and every results header.
  std::string describe() const;
  std::vector<Point3> sun_vectors(const SolarPosition& position, bool apparent = true) const;

  friend bool operator==(const SiteOrientation&, const SiteOrientation&) = default;

 private:
  double latitude_deg_;
  double longitude_deg_;
  std::string timezone_;
  double true_north_bearing_deg_;
};

}  // namespace quembra::core
