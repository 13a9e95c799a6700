#include "ingest/selection.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"

namespace quembra::ingest {

double distance_to_box(const core::Point3& point, const core::Point3& low, const core::Point3& high) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double outside = std::max({low[axis] - point[axis], point[axis] - high[axis], 0.0});
    sum += outside * outside;
  }
  return std::sqrt(sum);
}

bool within_band(const core::TriangleMesh& mesh, std::optional<double> ceiling, std::optional<double> floor) {
  const auto& vertices = mesh.vertices();
  if (vertices.empty()) return true;
  const auto [lowest, highest] = std::minmax_element(
      vertices.begin(), vertices.end(), [](const core::Point3& a, const core::Point3& b) { return a[2] < b[2]; });
  if (ceiling && !((*lowest)[2] <= *ceiling)) return false;
  if (floor && !((*highest)[2] >= *floor)) return false;
  return true;
}

std::string describe_band(std::optional<double> ceiling, std::optional<double> floor) {
  if (ceiling && floor) return "geometry outside " + core::general(*floor) + ".." + core::general(*ceiling) + " m dropped | ";
  if (ceiling) return "geometry above " + core::general(*ceiling) + " m dropped | ";
  if (floor) return "geometry below " + core::general(*floor) + " m dropped | ";
  return "";
}

}  // namespace quembra::ingest
