/*
 * Turns triangle meshes into sample grids by two routes. The planar route picks the triangle with
 * the largest area facing a hint, gathers the triangles of like direction, lays a grid on their
 * bounding rectangle and can clip it to them; the Zone floor grid is that route aimed downward,
 * with its normals then reversed. The draped route lays a level lattice over the plan of the
 * downward triangles and lifts each point above the highest one covering it. Both test coverage
 * with the same plan triangles, and both return none rather than an empty grid when nothing usable
 * is found.
 */
#include "ingest/surface_grids.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quembra::ingest {

namespace {

using Vec3 = Eigen::Vector3d;
using Vec2 = Eigen::Vector2d;

// Tolerances in model metres and square metres.
constexpr double USABLE_AREA = 1e-12;
constexpr double SHORTEST_EDGE = 1e-9;
// Without this slack, rounding could put a sample on the edge shared by two triangles just outside
// both, leaving a line of holes along the seam. BARY_SUM gives the third edge the same allowance.
constexpr double BARY_SLACK = 1e-9;
constexpr double BARY_SUM = 1.000000001;
constexpr double PLAN_DEGENERATE = 1e-12;
// An underside triangle's unnormalised normal has z below minus this.
constexpr double DOWNWARD_Z = 1e-9;

Vec3 vec(const core::Point3& p) { return {p[0], p[1], p[2]}; }
core::Point3 point(const Vec3& v) { return {v.x(), v.y(), v.z()}; }

// Coordinates of a point against a plan triangle's edges (c1 - c0, c2 - c0).
struct Barycentric {
  double s;
  double t;
  bool inside() const { return s >= -BARY_SLACK && t >= -BARY_SLACK && s + t <= BARY_SUM; }
};

// A triangle flattened to two dimensions, with its edges and bounds worked out once because it is
// tested against many samples. The fields are initialised in declaration order, so e1 and e2 must
// stay ahead of doubled_area, which is computed from them.
struct PlanTriangle {
  Vec2 c0, e1, e2;
  double doubled_area;
  Vec2 low, high;

  PlanTriangle(const Vec2& a, const Vec2& b, const Vec2& c)
      : c0(a), e1(b - a), e2(c - a), doubled_area(e1.x() * e2.y() - e2.x() * e1.y()) {
    low = a.cwiseMin(b).cwiseMin(c);
    high = a.cwiseMax(b).cwiseMax(c);
  }
  // Must hold before at() is called, since at() divides by doubled_area. The absolute value lets
  // either winding through.
  bool usable() const { return std::abs(doubled_area) >= PLAN_DEGENERATE; }
  // Cheap rejection before solving; the slack covers the barycentric tolerance.
  bool may_hold(const Vec2& p) const {
    // The slack grows with the triangle: a 3 by 4 box has a diagonal of 5, so it is widened by
    // 0.000006 on each side.
    const double slack = 1e-6 * (1.0 + (high - low).norm());
    return p.x() >= low.x() - slack && p.x() <= high.x() + slack && p.y() >= low.y() - slack &&
           p.y() <= high.y() + slack;
  }
  // Solves p - c0 = s e1 + t e2 by Cramer's rule. With c0 (0,0), e1 (2,0), e2 (0,4) and p (1,1),
  // doubled_area is 8, s is 4/8 = 0.5 and t is 2/8 = 0.25; they sum to 0.75, so the point is
  // inside.
  Barycentric at(const Vec2& p) const {
    const Vec2 d = p - c0;
    return {(d.x() * e2.y() - e2.x() * d.y()) / doubled_area, (e1.x() * d.y() - d.x() * e1.y()) / doubled_area};
  }
};

// The chosen face as an origin, a unit normal and two unit axes in the plane. The triangles are
// indices into the corner list it was built from, so the two must be passed on together.
struct FacePlane {
  Vec3 origin;
  Vec3 normal;
  Vec3 u;
  Vec3 v;
  std::vector<std::size_t> triangles;
};

// The samples that land on one of the face's triangles, moved back onto its plane.
std::optional<core::SamplePoints> clip_to_triangles(const core::SamplePoints& grid, const FacePlane& face,
                                                    const std::vector<std::array<core::Point3, 3>>& corners) {
  const auto to_plan = [&](const Vec3& p) {
    const Vec3 d = p - face.origin;
    return Vec2(d.dot(face.u), d.dot(face.v));
  };
  std::vector<PlanTriangle> plan;
  for (const std::size_t index : face.triangles) {
    const auto& tri = corners[index];
    PlanTriangle candidate(to_plan(vec(tri[0])), to_plan(vec(tri[1])), to_plan(vec(tri[2])));
    if (candidate.usable()) plan.push_back(candidate);
  }
  // With no triangle left to test against, the grid goes back unclipped.
  if (plan.empty()) return grid;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // Samples stand off the face by the surface offset along their normals. Undoing that first
    // gives the point on the face that the sample stands for, whichever sign the offset has.
    const Vec3 on_plane = vec(grid.positions()[i]) - grid.surface_offset_m() * vec(grid.normals()[i]);
    const Vec2 p = to_plan(on_plane);
    const bool lands = std::any_of(plan.begin(), plan.end(),
                                   [&](const PlanTriangle& tri) { return tri.may_hold(p) && tri.at(p).inside(); });
    if (lands) kept.push_back(i);
  }
  if (kept.empty()) return std::nullopt;
  return keep_samples(grid, kept);
}

}  // namespace

// Copies the four parallel arrays in step, so entry n of each still describes the same sample. The
// indices are not checked here and must lie below samples.size(); a repeated index repeats its
// sample.
core::SamplePoints keep_samples(const core::SamplePoints& samples, std::span<const std::size_t> kept) {
  std::vector<core::Point3> positions;
  std::vector<core::Point3> normals;
  std::vector<std::string> parents;
  std::vector<double> areas;
  positions.reserve(kept.size());
  normals.reserve(kept.size());
  parents.reserve(kept.size());
  areas.reserve(kept.size());
  for (const std::size_t i : kept) {
    positions.push_back(samples.positions()[i]);
    normals.push_back(samples.normals()[i]);
    parents.push_back(samples.parent_ids()[i]);
    areas.push_back(samples.areas()[i]);
  }
  return core::SamplePoints(std::move(positions), std::move(normals), std::move(parents), std::move(areas),
                            samples.surface_offset_m());
}

std::optional<core::SamplePoints> planar_face_grid(const core::TriangleMesh& mesh, const std::string& parent_id,
                                                   const core::Point3& hint, const PlanarGridOptions& options) {
  const auto corners = mesh.triangles();
  if (corners.empty()) return std::nullopt;

  std::vector<Vec3> normals(corners.size(), Vec3::Zero());
  std::vector<double> areas(corners.size(), 0.0);
  bool any_usable = false;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vec3 p0 = vec(corners[i][0]);
    const Vec3 cross = (vec(corners[i][1]) - p0).cross(vec(corners[i][2]) - p0);
    areas[i] = 0.5 * cross.norm();
    // The cross product is twice the area long, so this yields a unit normal. A triangle of zero
    // area keeps the zero normal, avoiding a division by zero, and can never score below.
    if (areas[i] > 0.0) normals[i] = cross / (2.0 * areas[i]);
    any_usable = any_usable || areas[i] > USABLE_AREA;
  }
  if (!any_usable) return std::nullopt;

  Vec3 toward = vec(hint);
  // Normalised so that alignment is a cosine; a zero hint has no direction to divide out.
  toward = toward.norm() > 0.0 ? Vec3(toward / toward.norm()) : Vec3(0.0, 1.0, 0.0);
  std::optional<std::size_t> best;
  double best_score = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const double alignment = normals[i].dot(toward);
    if (!(areas[i] > USABLE_AREA && alignment > 0.0)) continue;
    // Area times cosine is the area seen from the hint direction. A 4 m² triangle at 60 degrees
    // scores 2 and loses to a 3 m² one facing it squarely. On a tie the earlier triangle stays.
    const double score = areas[i] * alignment;
    if (!best || score > best_score) {
      best = i;
      best_score = score;
    }
  }
  if (!best) return std::nullopt;

  FacePlane face;
  face.normal = normals[*best];
  // Compared as cosines: 5 degrees gives about 0.9962, so a triangle tilted 4 degrees (0.9976)
  // joins and one tilted 6 degrees (0.9945) does not. Only directions are compared, not where the
  // triangles lie.
  const double min_cos = std::cos(options.angle_tolerance_deg * std::numbers::pi / 180.0);
  for (std::size_t i = 0; i < corners.size(); ++i)
    if (areas[i] > USABLE_AREA && normals[i].dot(face.normal) >= min_cos) face.triangles.push_back(i);
  face.origin = vec(corners[face.triangles.front()][0]);
  // For a nearly level face the vertical is almost parallel to the normal and their cross product
  // would vanish, so Y stands in. For a wall facing +Y, u becomes (-1,0,0) and v (0,0,1), which
  // keeps v upright.
  const Vec3 up = std::abs(face.normal.z()) > 0.99 ? Vec3(0.0, 1.0, 0.0) : Vec3(0.0, 0.0, 1.0);
  face.u = up.cross(face.normal).normalized();
  face.v = face.normal.cross(face.u);

  // Starting from opposite infinities lets the first corner set all four bounds. They are measured
  // from face.origin, which is itself a corner, so the minimums are usually zero or negative.
  double min_u = std::numeric_limits<double>::infinity();
  double max_u = -min_u;
  double min_v = min_u;
  double max_v = -min_u;
  for (const std::size_t i : face.triangles) {
    for (const auto& corner : corners[i]) {
      const Vec3 d = vec(corner) - face.origin;
      min_u = std::min(min_u, d.dot(face.u));
      max_u = std::max(max_u, d.dot(face.u));
      min_v = std::min(min_v, d.dot(face.v));
      max_v = std::max(max_v, d.dot(face.v));
    }
  }
  Vec3 edge_u = (max_u - min_u) * face.u;
  Vec3 edge_v = (max_v - min_v) * face.v;
  if (edge_u.norm() < SHORTEST_EDGE || edge_v.norm() < SHORTEST_EDGE) return std::nullopt;
  if (edge_u.cross(edge_v).dot(face.normal) < 0.0) std::swap(edge_u, edge_v);
  const Vec3 rectangle_corner = face.origin + min_u * face.u + min_v * face.v;

  auto grid = core::grid_on_rectangle(point(rectangle_corner), point(edge_u), point(edge_v), parent_id,
                                      options.spacing_m, options.surface_offset_m);
  if (!options.clip_to_face) return grid;
  return clip_to_triangles(grid, face, corners);
}

std::optional<core::SamplePoints> zone_floor_grid(const core::TriangleMesh& zone_mesh, const std::string& parent_id,
                                                  double spacing_m, double height_m, bool clip_to_face) {
  // The floor's outward normal points down, so a negative offset lifts the samples.
  const auto grid = planar_face_grid(
      zone_mesh, parent_id, {0.0, 0.0, -1.0},
      {.spacing_m = spacing_m, .surface_offset_m = -height_m, .clip_to_face = clip_to_face});
  if (!grid) return std::nullopt;
  // The offset was negative along a downward normal. Reversing both signs leaves each sample where
  // it is: at 1.5 m, -1.5 times -1 and 1.5 times 1 are the same lift.
  std::vector<core::Point3> up = grid->normals();
  for (auto& normal : up)
    for (double& component : normal) component = -component;
  // Facing up, the samples stand `height_m` out along their own normals.
  return core::SamplePoints(grid->positions(), std::move(up), grid->parent_ids(), grid->areas(), height_m);
}

// Samples where the highest underside wins: the lattice supplies x, y, parent and area, and the
// triangles supply z. Plan points that no downward triangle covers are dropped.
std::optional<core::SamplePoints> zone_surface_grid(const core::TriangleMesh& zone_mesh, const std::string& parent_id,
                                                    double spacing_m, double height_m) {
  const auto corners = zone_mesh.triangles();
  if (corners.empty()) return std::nullopt;
  const double height = std::max(height_m, MINIMUM_GROUND_CLEARANCE_M);

  struct Underside {
    PlanTriangle plan;
    double z0, dz_s, dz_t;  // height = z0 + s dz_s + t dz_t
  };
  std::vector<Underside> underside;
  Vec2 low = Vec2::Constant(std::numeric_limits<double>::infinity());
  Vec2 high = -low;
  for (const auto& tri : corners) {
    const Vec3 a = vec(tri[0]);
    const Vec3 b = vec(tri[1]);
    const Vec3 c = vec(tri[2]);
    const Vec3 cross = (b - a).cross(c - a);
    if (!(cross.norm() > USABLE_AREA && cross.z() < -DOWNWARD_Z)) continue;
    // Edges taken as (c - a, b - a), so s runs towards c and t towards b.
    underside.push_back({PlanTriangle(a.head<2>(), c.head<2>(), b.head<2>()), a.z(), c.z() - a.z(), b.z() - a.z()});
    // Only undersides reach this loop, so walls and roofs that overhang the floor do not widen the
    // lattice.
    for (const Vec3* corner : {&a, &b, &c}) {
      low = low.cwiseMin(corner->head<2>());
      high = high.cwiseMax(corner->head<2>());
    }
  }
  if (underside.empty()) return std::nullopt;
  const Vec2 size = high - low;
  if (!(size.x() > 0.0 && size.y() > 0.0)) return std::nullopt;
  // The zero elevation is a placeholder, as z is replaced below.
  const auto grid = core::horizontal_grid({low.x(), low.y(), 0.0}, size.x(), size.y(), parent_id, 0.0, spacing_m);
  if (grid.size() == 0) return std::nullopt;

  // Minus infinity marks a point not yet covered; it loses to any real height in the max below and
  // is filtered out by isfinite at the end.
  std::vector<double> surface(grid.size(), -std::numeric_limits<double>::infinity());
  for (const auto& tri : underside) {
    if (!tri.plan.usable()) continue;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const Vec2 p(grid.positions()[i][0], grid.positions()[i][1]);
      if (!tri.plan.may_hold(p)) continue;
      const Barycentric at = tri.plan.at(p);
      // Height is interpolated across the triangle: z0 = 0, dz_s = 0.6 and s = 0.5 with dz_t = 0
      // give 0.3. If another underside gives 0.1 at the same point, 0.3 stays, whatever the
      // triangle order.
      if (at.inside()) surface[i] = std::max(surface[i], tri.z0 + at.s * tri.dz_s + at.t * tri.dz_t);
    }
  }
  std::vector<core::Point3> positions;
  std::vector<std::string> parents;
  std::vector<double> areas;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (!std::isfinite(surface[i])) continue;
    positions.push_back({grid.positions()[i][0], grid.positions()[i][1], surface[i] + height});
    parents.push_back(grid.parent_ids()[i]);
    areas.push_back(grid.areas()[i]);
  }
  if (positions.empty()) return std::nullopt;
  std::vector<core::Point3> normals(positions.size(), core::Point3{0.0, 0.0, 1.0});
  // The offset passed on is the clamped height actually added, so subtracting it along the normal
  // leads back to the underside.
  return core::SamplePoints(std::move(positions), std::move(normals), std::move(parents), std::move(areas), height);
}

std::optional<core::SamplePoints> zone_floor_grid(const IfcElement& zone, const std::string& parent_id,
                                                  double spacing_m, double height_m, bool clip_to_face) {
  return zone_floor_grid(zone.mesh(), parent_id, spacing_m, height_m, clip_to_face);
}

std::optional<core::SamplePoints> zone_surface_grid(const IfcElement& zone, const std::string& parent_id,
                                                    double spacing_m, double height_m) {
  return zone_surface_grid(zone.mesh(), parent_id, spacing_m, height_m);
}

}  // namespace quembra::ingest
