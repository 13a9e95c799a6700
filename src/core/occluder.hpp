// The engine's ray caster. Shadowing only asks whether anything is in the way, so
// every query is any-hit: a ray is done at its first intersection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/bounds.hpp"
#include "core/mesh.hpp"

namespace quembra::core {

class Occluder;

namespace detail {
struct OccluderTraversal;
struct Sweep;
// The walk's layout of an occluder, for the walk's own tests.
const OccluderTraversal& traversal_of(const Occluder& occluder);
}  // namespace detail

class Occluder {
 public:
  static constexpr std::int64_t DEFAULT_MAX_LEAF_TRIANGLES = 32;

  // Builds the tree at once, its leaves short runs of packets of up to four
  // triangles whatever the leaf size stated; refuses a leaf size below 1, and a
  // mesh of more triangles than the walk's references can name.
  explicit Occluder(const TriangleMesh& mesh, std::int64_t max_leaf_triangles = DEFAULT_MAX_LEAF_TRIANGLES);

  std::size_t triangle_count() const { return triangle_count_; }
  // Nodes of the tree the queries walk (eight-wide; see occluder_layout.hpp).
  std::size_t node_count() const;
  std::int64_t max_leaf_triangles() const { return max_leaf_; }

  // Corner positions in mesh face order, m-by-3-by-3 (read back from the walk's
  // own copy, which is the only one kept).
  std::vector<Triangle> triangles() const;

  // One ray: does o + t d hit any triangle at 1e-9 < t < max_distance? t is in
  // lengths of d, so d need not be a unit vector.
  bool any_hit(const Point3& origin, const Point3& direction,
               double max_distance = std::numeric_limits<double>::infinity()) const;

  // Rays of their own directions: a few walk the tree side by side, each with a
  // fixed stack, so one ray's memory fetches overlap another's work and working
  // memory is flat whatever the batch's size. That pays for rays that scatter;
  // rays of one direction (a grid's, towards one sun) are quicker through
  // any_hit_towards. max_distances: empty for no limit, one value for all, or
  // one per ray. hits[i] is ray i's answer; hits must hold one flag per ray.
  void any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
               std::span<const double> max_distances, std::span<std::uint8_t> hits) const;

  // Many origins in one direction, as a grid of samples towards one sun. Where the
  // rays far outnumber the triangles they can reach, those triangles are binned
  // once into a grid across the direction and each ray tries only its cell's;
  // otherwise the direction's set-up is done once and the rays walk the tree in an
  // order that keeps neighbouring lines together, scattered ones side by side.
  // Both answer alike, ray for ray.
  // Safe to call from several threads at once. hits[i] is origin i's answer; hits
  // must hold one flag per origin.
  void any_hit_towards(std::span<const Point3> origins, const Point3& direction, double max_distance,
                       std::span<std::uint8_t> hits) const;

  // Rays of one direction that come in several calls, as a sun's samples do block
  // by block: any_hit_towards's grid is built once for about `rays` origins within
  // the box, where a call of about rays_per_call of them would build it on its own
  // and it fits in max_bytes; otherwise each call is any_hit_towards'. Either way
  // the answers are any_hit_towards', ray for ray, for any origins (those outside
  // the box walk the tree). Keeps what it needs of the occluder; safe to cast from
  // several threads at once.
  class ParallelRays {
   public:
    // hits[i] is origin i's answer; hits must hold one flag per origin.
    void any_hit(std::span<const Point3> origins, std::span<std::uint8_t> hits) const;
    // The memory the grid holds; 0 without one.
    std::size_t bytes() const;

   private:
    friend class Occluder;
    ParallelRays() = default;
    std::shared_ptr<const detail::OccluderTraversal> traversal_;
    Point3 direction_{};
    double max_distance_ = 0.0;
    std::shared_ptr<const detail::Sweep> sweep_;
  };
  ParallelRays parallel_rays(const Bounds3& within, std::size_t rays, const Point3& direction, double max_distance,
                             std::size_t rays_per_call,
                             std::size_t max_bytes = std::numeric_limits<std::size_t>::max()) const;

 private:
  friend const detail::OccluderTraversal& detail::traversal_of(const Occluder& occluder);

  std::int64_t max_leaf_;
  std::size_t triangle_count_;

  // The walk's own layout, shared by copies since nothing changes after building.
  std::shared_ptr<const detail::OccluderTraversal> traversal_;
};

}  // namespace quembra::core
