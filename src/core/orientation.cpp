/*
 * Turns sun directions from ENU axes into a model's own axes and keeps the site data that this
 * needs. The constructor refuses a blank zone or a bearing that is not finite, so later methods
 * use the stored values without testing them again. The class passes its bearing to a free
 * function, which builds the rotation once and applies it to each vector in place, keeping their
 * order.
 */
#include "core/orientation.hpp"

#include <cmath>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::core {

// With a bearing of 90 model +Y faces east, so the ENU vector (1, 0, 0) becomes (0, 1, 0).
Matrix3 enu_to_model_matrix(double true_north_bearing_deg) { return rotation_about_z(true_north_bearing_deg); }

std::vector<Point3> sun_vectors_in_model_frame(const SolarPosition& position, double true_north_bearing_deg,
                                               bool apparent) {
  const Matrix3 m = enu_to_model_matrix(true_north_bearing_deg);
  std::vector<Point3> out = position.unit_vectors_enu(apparent);
  for (Point3& v : out) v = multiply(m, v);
  return out;
}

namespace {

bool blank(const std::string& text) {
  for (const char ch : text) {
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\v' && ch != '\f') return false;
  }
  return true;
}

}  // namespace

SiteOrientation::SiteOrientation(double latitude_deg, double longitude_deg, std::string timezone,
                                 double true_north_bearing_deg)
    : latitude_deg_(latitude_deg),
      longitude_deg_(longitude_deg),
      timezone_(std::move(timezone)),
      true_north_bearing_deg_(true_north_bearing_deg) {
  check_latitude_deg(latitude_deg_);
  check_longitude_deg(longitude_deg_);
  if (blank(timezone_)) {
    throw std::invalid_argument(
        "timezone must be a non-empty IANA name such as 'Australia/Sydney'. There is no default: an unstated zone "
        "shifts every sun position by whole hours.");
  }
  // An infinite or NaN bearing would leave std::fmod as NaN and slip past both range tests in
  // normalised_bearing_deg.
  if (!std::isfinite(true_north_bearing_deg_)) {
    throw std::invalid_argument("true_north_bearing_deg " + real_text(true_north_bearing_deg_) + " is not finite");
  }
}

double SiteOrientation::normalised_bearing_deg() const {
  // std::fmod keeps the sign of its first argument: -30 stays -30 and then becomes 330, while 725
  // gives 5.
  double r = std::fmod(true_north_bearing_deg_, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative bearing would otherwise round up to 360 itself.
  if (r >= 360.0) r = 0.0;
  return r;
}

std::string SiteOrientation::hemisphere() const { return latitude_deg_ < 0 ? "southern" : "northern"; }

std::string SiteOrientation::describe() const {
  // The letter carries the sign, so the figure is printed as a magnitude.
  return "lat " + fixed(std::abs(latitude_deg_), 6) + (latitude_deg_ >= 0 ? "N" : "S") + " lon " +
         fixed(std::abs(longitude_deg_), 6) + (longitude_deg_ >= 0 ? "E" : "W") + " tz " + timezone_ +
         " true north bearing of model +Y " + fixed(normalised_bearing_deg(), 3) + " deg (" + hemisphere() +
         " hemisphere)";
}

std::vector<Point3> SiteOrientation::sun_vectors(const SolarPosition& position, bool apparent) const {
  return sun_vectors_in_model_frame(position, true_north_bearing_deg_, apparent);
}

}  // namespace quembra::core
