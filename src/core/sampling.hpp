// Surfaces reduced to sample points: position, outward normal, parent element and
// the area each sample stands for, which is what area-weighted results rest on.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::core {

inline constexpr double DEFAULT_GRID_SPACING_M = 0.2;
// Samples are pushed this far out along their normal so a ray does not start on
// its own surface. Too small and a surface shades itself; too large and a sample
// escapes its window reveal and sees sun the window would not.
inline constexpr double DEFAULT_SURFACE_OFFSET_M = 0.05;
inline constexpr double DEFAULT_VERTICAL_TOLERANCE_DEG = 30.0;
inline constexpr double DEFAULT_MIN_TRIANGLE_AREA_M2 = 1e-9;

// Which faces of a solid to sample.
enum class FaceSelection { ALL, VERTICAL, UPWARD };
std::string_view face_selection_name(FaceSelection faces);  // "all", "vertical", "upward"

class SamplePoints {
 public:
  // No samples, surface offset 0.
  SamplePoints() = default;

  // Refuses normals or parent ids not parallel to the positions, and areas of
  // another length; no areas give every sample 1.0.
  SamplePoints(std::vector<Point3> positions, std::vector<Point3> normals, std::vector<std::string> parent_ids,
               std::vector<double> areas = {}, double surface_offset_m = 0.0);

  static SamplePoints empty() { return {}; }

  // All sets in order; sets without samples are skipped. The surface offset is the
  // common one when every kept set has the same, else 0.0.
  static SamplePoints concatenate(std::span<const SamplePoints> sets);

  std::size_t size() const { return positions_.size(); }
  const std::vector<Point3>& positions() const { return positions_; }
  const std::vector<Point3>& normals() const { return normals_; }
  const std::vector<std::string>& parent_ids() const { return parent_ids_; }
  const std::vector<double>& areas() const { return areas_; }
  double surface_offset_m() const { return surface_offset_m_; }

  double total_area_m2() const;
  // Distinct parent ids in order of first appearance: the stable order of every
  // per-parent output.
  std::vector<std::string> unique_parents() const;
  // True where the sample's parent is `parent_id`.
  std::vector<bool> mask_for(std::string_view parent_id) const;

 private:
  std::vector<Point3> positions_;
  std::vector<Point3> normals_;
  std::vector<std::string> parent_ids_;
  std::vector<double> areas_;
  double surface_offset_m_ = 0.0;
};

// One sample, the normal made unit; surface offset 0.
SamplePoints single_sample(const Point3& position, const Point3& normal, std::string parent_id, double area = 1.0);

// A cell-centred grid over the parallelogram origin + s u + t v, facing u x v and
// pushed out along it by the offset.
SamplePoints grid_on_rectangle(const Point3& origin, const Point3& u, const Point3& v, const std::string& parent_id,
                               double spacing_m = DEFAULT_GRID_SPACING_M,
                               double surface_offset_m = DEFAULT_SURFACE_OFFSET_M);

// An upward grid over an axis-aligned rectangle whose minimum-x, minimum-y corner
// (not its centre) is `corner`, raised by height_m, with no surface offset.
SamplePoints horizontal_grid(const Point3& corner, double size_x, double size_y, const std::string& parent_id,
                             double height_m = 0.0, double spacing_m = DEFAULT_GRID_SPACING_M);

// Area-exact samples of a triangle soup: each kept triangle cut into k^2 equal
// pieces with one sample at each piece's centroid; grouped by k ascending, then in
// input order.
SamplePoints triangle_samples(std::span<const Triangle> triangles, std::span<const std::string> parent_ids,
                              double spacing_m = DEFAULT_GRID_SPACING_M,
                              double surface_offset_m = DEFAULT_SURFACE_OFFSET_M,
                              FaceSelection faces = FaceSelection::ALL,
                              double vertical_tolerance_deg = DEFAULT_VERTICAL_TOLERANCE_DEG,
                              double min_triangle_area_m2 = DEFAULT_MIN_TRIANGLE_AREA_M2);

}  // namespace quembra::core
