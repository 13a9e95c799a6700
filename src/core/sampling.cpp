/*
 * Spreads sample points over rectangles and triangles, each point carrying a normal, a parent id
 * and the area it stands for. grid_on_rectangle lays a grid of cell centres and triangle_samples
 * cuts each chosen triangle into equal pieces; both derive their counts from the spacing and share
 * the area out evenly, so sums over points approximate sums over the surface. The results are
 * SamplePoints, parallel lists in which one index is one point. Its constructor checks their
 * lengths, and concatenate joins sets while keeping the lists in step.
 */
#include "core/sampling.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

#include "core/text.hpp"
#include "core/vector3.hpp"

namespace quembra::core {

namespace {

std::string rows_shape(std::size_t n) { return shape_text({n, 3}); }

void check_spacing(double spacing_m) {
  // The negated comparison also refuses a spacing that is not a number.
  if (!(spacing_m > 0.0)) throw std::invalid_argument("spacing_m must be positive, got " + real_text(spacing_m));
}

// A quotient such as 0.3 / 0.2 comes out as 1.4999999999999998; read to nine
// decimals first so a decimal half is a half, as the length and spacing say.
double decimal_quotient(double value) { return round_to(value, 9); }

// Cells along an edge: length / spacing to the nearest whole number, ties to even,
// and at least one.
std::size_t steps_along(double edge_length, double spacing_m) {
  // A length of 0.3 at spacing 0.2 gives 1.5 and so 2 cells; without the decimal reading first it
  // would fall just under the half and give 1.
  const double steps = round_to(decimal_quotient(edge_length / spacing_m), 0);
  return steps < 1.0 ? 1 : static_cast<std::size_t>(steps);
}

// Pieces along each edge of a triangle: sqrt(area / spacing^2) rounded up, at least one.
std::size_t subdivision(double area, double spacing_m) {
  // The triangle is cut into k squared pieces, each with an area of at most about the spacing
  // squared. Area 0.5 at spacing 0.25 gives sqrt(8), about 2.83, so k is 3 and there are 9 pieces.
  // The decimal reading keeps a quotient a hair above 2 from being rounded up to 3.
  const double k = std::ceil(decimal_quotient(std::sqrt(area / (spacing_m * spacing_m))));
  return k < 1.0 ? 1 : static_cast<std::size_t>(k);
}

}  // namespace

std::string_view face_selection_name(FaceSelection faces) {
  switch (faces) {
    case FaceSelection::VERTICAL: return "vertical";
    case FaceSelection::UPWARD: return "upward";
    case FaceSelection::ALL: break;
  }
  return "all";
}

SamplePoints::SamplePoints(std::vector<Point3> positions, std::vector<Point3> normals,
                           std::vector<std::string> parent_ids, std::vector<double> areas, double surface_offset_m)
    : positions_(std::move(positions)),
      normals_(std::move(normals)),
      parent_ids_(std::move(parent_ids)),
      areas_(std::move(areas)),
      surface_offset_m_(surface_offset_m) {
  // Read from the member, because the parameter has already been moved from.
  const std::size_t n = positions_.size();
  if (normals_.size() != n) {
    throw std::invalid_argument("normals " + rows_shape(normals_.size()) + " must match positions " + rows_shape(n));
  }
  if (parent_ids_.size() != n) {
    throw std::invalid_argument(std::to_string(parent_ids_.size()) + " parent ids for " + std::to_string(n) +
                                " positions");
  }
  // Omitted areas become 1.0 for each point, so sums weighted by area are then plain counts.
  if (areas_.empty() && n > 0) {
    areas_.assign(n, 1.0);
  } else if (areas_.size() != n) {
    throw std::invalid_argument(std::to_string(areas_.size()) + " areas for " + std::to_string(n) + " positions");
  }
}

SamplePoints SamplePoints::concatenate(std::span<const SamplePoints> sets) {
  SamplePoints out;
  bool first = true;
  bool common = true;
  for (const SamplePoints& s : sets) {
    // An empty set adds no points, so its offset must not count as a disagreement.
    if (s.size() == 0) continue;
    if (first) {
      out.surface_offset_m_ = s.surface_offset_m_;
      first = false;
    } else if (s.surface_offset_m_ != out.surface_offset_m_) {
      common = false;
    }
    out.positions_.insert(out.positions_.end(), s.positions_.begin(), s.positions_.end());
    out.normals_.insert(out.normals_.end(), s.normals_.begin(), s.normals_.end());
    out.parent_ids_.insert(out.parent_ids_.end(), s.parent_ids_.begin(), s.parent_ids_.end());
    out.areas_.insert(out.areas_.end(), s.areas_.begin(), s.areas_.end());
  }
  // One number cannot describe points at different offsets, so a mixed result carries 0: sets at
  // 0.01 and 0.02 give 0, two sets at 0.01 keep 0.01. The positions are left as they were.
  if (!common) out.surface_offset_m_ = 0.0;
  return out;
}

double SamplePoints::total_area_m2() const { return std::accumulate(areas_.begin(), areas_.end(), 0.0); }

std::vector<std::string> SamplePoints::unique_parents() const {
  std::vector<std::string> out;
  // The views point into parent_ids_, which does not change here. Views into out would break when
  // it grows and moves its strings.
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : parent_ids_) {
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

// One entry per point, in point order; an id that no point has gives a mask that is false
// throughout.
std::vector<bool> SamplePoints::mask_for(std::string_view parent_id) const {
  std::vector<bool> mask(parent_ids_.size());
  for (std::size_t i = 0; i < parent_ids_.size(); ++i) mask[i] = parent_ids_[i] == parent_id;
  return mask;
}

SamplePoints single_sample(const Point3& position, const Point3& normal, std::string parent_id, double area) {
  return SamplePoints({position}, {normalised(normal)}, {std::move(parent_id)}, {area}, 0.0);
}

SamplePoints grid_on_rectangle(const Point3& origin, const Point3& u, const Point3& v, const std::string& parent_id,
                               double spacing_m, double surface_offset_m) {
  check_spacing(spacing_m);
  // One cross product serves twice: its direction is the normal, so the order of u and v picks the
  // side, and its length is the parallelogram's area.
  const Point3 c = cross(u, v);
  const Point3 normal = normalised(c);
  const double area = length(c);
  const std::size_t nu = steps_along(length(u), spacing_m);
  const std::size_t nv = steps_along(length(v), spacing_m);
  const std::size_t n = nu * nv;
  const Point3 out = scaled(normal, surface_offset_m);
  std::vector<Point3> positions;
  positions.reserve(n);
  for (std::size_t i = 0; i < nu; ++i) {
    // The half step puts points at cell centres, clear of the edges. An edge of 1.0 at spacing 0.4
    // gives 2.5, which rounds to 2 cells, with points at 0.25 and 0.75.
    const double a = (static_cast<double>(i) + 0.5) / static_cast<double>(nu);
    for (std::size_t j = 0; j < nv; ++j) {
      const double b = (static_cast<double>(j) + 0.5) / static_cast<double>(nv);
      positions.push_back(add(add(add(origin, scaled(u, a)), scaled(v, b)), out));
    }
  }
  return SamplePoints(std::move(positions), std::vector<Point3>(n, normal), std::vector<std::string>(n, parent_id),
                      std::vector<double>(n, area / static_cast<double>(n)), surface_offset_m);
}

SamplePoints horizontal_grid(const Point3& corner, double size_x, double size_y, const std::string& parent_id,
                             double height_m, double spacing_m) {
  // The height is added to the corner itself and the surface offset passed as 0, so the result
  // does not record the lift as an offset.
  return grid_on_rectangle({corner[0], corner[1], corner[2] + height_m}, {size_x, 0.0, 0.0}, {0.0, size_y, 0.0},
                           parent_id, spacing_m, 0.0);
}

SamplePoints triangle_samples(std::span<const Triangle> triangles, std::span<const std::string> parent_ids,
                              double spacing_m, double surface_offset_m, FaceSelection faces,
                              double vertical_tolerance_deg, double min_triangle_area_m2) {
  check_spacing(spacing_m);
  if (parent_ids.size() != triangles.size()) {
    throw std::invalid_argument(std::to_string(parent_ids.size()) + " parent ids for " +
                                std::to_string(triangles.size()) + " triangles");
  }
  const double tolerance = vertical_tolerance_deg * std::numbers::pi / 180.0;
  // The index leads back to the triangle and its parent id once sorting has changed the order.
  struct Kept {
    std::size_t index;
    std::size_t k;
    double area;
    Point3 normal;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const Triangle& t = triangles[i];
    const Point3 c = cross(subtract(t[1], t[0]), subtract(t[2], t[0]));
    const double twice = length(c);
    const double area = 0.5 * twice;
    // Comes before the division by twice the area below: with a minimum of 0 or more, a triangle
    // without area is dropped here, as is one whose area is not a number.
    if (!(area > min_triangle_area_m2)) continue;
    const Point3 normal = scaled(c, 1.0 / twice);
    // A wall's normal has almost no z part, and the absolute value lets either winding through. A
    // tolerance of 5 degrees allows up to about 0.087.
    if (faces == FaceSelection::VERTICAL && !(std::fabs(normal[2]) <= std::sin(tolerance))) continue;
    // No absolute value here, so the winding matters: at 5 degrees z must be at least about 0.996,
    // and a face wound downwards is left out.
    if (faces == FaceSelection::UPWARD && !(normal[2] >= std::cos(tolerance))) continue;
    kept.push_back({i, subdivision(area, spacing_m), area, normal});
  }
  if (kept.empty()) return SamplePoints::empty();
  // Points come out grouped by subdivision count, not in the order of the input triangles;
  // triangles with equal counts keep their input order. Callers must go by the parent id, not the
  // position.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.k < b.k; });

  std::size_t n = 0;
  for (const Kept& t : kept) n += t.k * t.k;
  std::vector<Point3> positions, normals;
  std::vector<std::string> parents;
  std::vector<double> areas;
  positions.reserve(n);
  normals.reserve(n);
  parents.reserve(n);
  areas.reserve(n);
  for (const Kept& kt : kept) {
    const Triangle& t = triangles[kt.index];
    const double k = static_cast<double>(kt.k);
    const Point3 out = scaled(kt.normal, surface_offset_m);
    const auto place = [&](double a, double b) {
      // The three weights sum to 1, so the point lies in the triangle's plane, before the shift
      // along the normal is added.
      const Point3 p = add(add(scaled(t[0], 1.0 - a - b), scaled(t[1], a)), scaled(t[2], b));
      positions.push_back(add(p, out));
    };
    // Each row r holds k - r upward pieces and k - r - 1 downward ones.
    for (std::size_t r = 0; r < kt.k; ++r) {
      // The thirds are centroids of the small pieces. For k = 2 the upward ones lie at weights
      // (1/6, 1/6), (2/3, 1/6) and (1/6, 2/3), the downward one at (1/3, 1/3).
      const double row = static_cast<double>(r);
      for (std::size_t c = 0; c + r < kt.k; ++c) place((static_cast<double>(c) + 1.0 / 3.0) / k, (row + 1.0 / 3.0) / k);
      for (std::size_t c = 0; c + r + 1 < kt.k; ++c) {
        place((static_cast<double>(c) + 2.0 / 3.0) / k, (row + 2.0 / 3.0) / k);
      }
    }
    // Must equal the number of points just placed, or the lists fall out of step. The rows hold
    // 2(k - r) - 1 pieces each, which adds up to k squared: 3 + 1 = 4 for k = 2.
    const std::size_t pieces = kt.k * kt.k;
    normals.insert(normals.end(), pieces, kt.normal);
    parents.insert(parents.end(), pieces, parent_ids[kt.index]);
    // The pieces are congruent, so equal shares are exact and add up to the triangle's area.
    areas.insert(areas.end(), pieces, kt.area / (k * k));
  }
  return SamplePoints(std::move(positions), std::move(normals), std::move(parents), std::move(areas), surface_offset_m);
}

}  // namespace quembra::core
