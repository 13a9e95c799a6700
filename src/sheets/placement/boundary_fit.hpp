// The turn and move that land the fetched site boundary on the boundary a person
// drew in the project, and the file a run keeps it in.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/placement/site_frame.hpp"

namespace quembra::sheets {

inline constexpr const char* FIT_FILE = "fit.json";

class Fit {
 public:
  Fit(Frame frame, double turn_deg, Point2 shift, double residual_m, int drawn_points)
      : frame_(frame), turn_deg_(turn_deg), shift_(shift), residual_m_(residual_m), drawn_points_(drawn_points) {}

  // The corrected frame: the sheets and the model are drawn with it.
  const Frame& frame() const { return frame_; }
  // Degrees anticlockwise, in [-90, 90).
  double turn_deg() const { return turn_deg_; }
  // Applied after the turn, in project metres.
  const Point2& shift() const { return shift_; }
  // Mean distance from the drawn hull's corners to the landed site hull.
  double residual_m() const { return residual_m_; }
  // Corners of the drawn points' convex hull, not the points read.
  int drawn_points() const { return drawn_points_; }

  std::string describe() const;
  nlohmann::ordered_json to_json() const;
  // std::invalid_argument naming the member and the fix.
  static Fit from_dict(const nlohmann::json& object);

  friend bool operator==(const Fit&, const Fit&) = default;

 private:
  Frame frame_;
  double turn_deg_;
  Point2 shift_;
  double residual_m_;
  int drawn_points_;
};

// site_rings in (lon, lat); drawn in project metres. Points that do not project
// to finite metres are left out; fewer than three hull corners on either side is
// refused with std::invalid_argument.
Fit fit_frame(const Frame& frame, std::span<const std::vector<Point2>> site_rings, std::span<const Point2> drawn);

// Written beside its destination and renamed into place (io::WriteFailure).
void save_fit(const std::filesystem::path& path, const Fit& fit);
// std::invalid_argument naming the file when it cannot be read or is not a fit.
Fit load_fit(const std::filesystem::path& path);

}  // namespace quembra::sheets
