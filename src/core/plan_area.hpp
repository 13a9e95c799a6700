// Plan areas of slab outlines in Archicad's own form: corner points plus a list of
// the edges that are circular arcs. Measuring only the chords would lose every
// rounded corner's segment. Kept in a namespace of its own: its Ring is not the
// traced-outline ring, which has no arcs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quembra::core::plan_area {

// An arc angle of smaller magnitude (radians) is a straight edge.
inline constexpr double STRAIGHT = 1e-9;

// One curved edge from corner `start` to corner `end`, turning through `angle`
// radians, positive anticlockwise (the sense of Archicad's arcAngle).
class Arc {
 public:
  Arc(std::int64_t start, std::int64_t end, double angle) : start_(start), end_(end), angle_(angle) {}
  std::int64_t start() const { return start_; }
  std::int64_t end() const { return end_; }
  double angle() const { return angle_; }

 private:
  std::int64_t start_;
  std::int64_t end_;
  double angle_;
};

using PlanPoint = std::array<double, 2>;

// One closed boundary: corners in order, the first not repeated, and its arcs.
class Ring {
 public:
  explicit Ring(std::vector<PlanPoint> points, std::vector<Arc> arcs = {})
      : points_(std::move(points)), arcs_(std::move(arcs)) {}
  const std::vector<PlanPoint>& points() const { return points_; }
  const std::vector<Arc>& arcs() const { return arcs_; }

 private:
  std::vector<PlanPoint> points_;
  std::vector<Arc> arcs_;
};

// The signed area between a chord and a circular arc on it: positive for an
// anticlockwise arc. An angle that is not finite or of magnitude 2π or more is
// no arc between two points (and its radius would divide by sin²(π)): such an
// edge is straight and the segment 0.
double segment_area(double chord, double angle);

// The ring's area with its arcs, positive when it runs anticlockwise. Malformed
// arcs (corners not in the ring, or an angle segment_area takes as straight for
// being no arc) are left out; the chord under them still counts.
double signed_area(const Ring& ring);

// How many of the ring's arcs signed_area leaves out as malformed, so a caller
// with a console can say which outline lost them.
std::size_t malformed_arcs(const Ring& ring);

// The magnitude of signed_area.
double ring_area(const Ring& ring);

// The outline's area less the holes', never below 0: a core cut through a slab is
// not floor.
double floor_area(const Ring& outline, std::span<const Ring> holes = {});

}  // namespace quembra::core::plan_area
