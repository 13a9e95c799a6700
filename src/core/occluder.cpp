#include "core/occluder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/bounds.hpp"
#include "core/occluder_layout.hpp"
#include "core/text.hpp"

namespace quembra::core {

namespace {

using detail::float_above;
using detail::float_below;
using detail::FOLDED_LEVELS;
using detail::NODE_WIDTH;
using detail::OccluderTraversal;
using detail::Packet;
using detail::WideNode;
using detail::WIDTH;

struct Ref {
  double centroid[3];
  std::int64_t triangle;
};

// One child of a wide node: its box and its reference (>= 0 a wide node,
// < 0 the packet ~ref).
struct Child {
  Bounds3 box;
  std::int32_t ref;
};

struct Children {
  Child child[NODE_WIDTH];
  int count = 0;
  void add(const Bounds3& box, std::int32_t ref) { child[count++] = {box, ref}; }
};

// The hierarchy's median splits, carried on past its leaves down to packets of up
// to four triangles for the walk; the hierarchy is the top of that one tree, since
// both use the same split rule. Every third level of the tree becomes an eight-wide
// node whose children are its great-grandchildren.
class Builder {
 public:
  Builder(const TriangleMesh& mesh, std::int64_t max_leaf, OccluderTraversal& traversal)
      : vertices_(mesh.vertices()),
        faces_(mesh.faces()),
        max_leaf_(max_leaf),
        packet_size_(std::min<std::int64_t>(WIDTH, max_leaf)),
        traversal_(traversal) {
    refs_.resize(faces_.size());
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const Face& f = faces_[i];
      for (int k = 0; k < 3; ++k) {
        refs_[i].centroid[k] = (vertices_[f[0]][k] + vertices_[f[1]][k] + vertices_[f[2]][k]) / 3.0;
      }
      refs_[i].triangle = static_cast<std::int64_t>(i);
    }
  }

  struct Hierarchy {
    std::vector<std::int64_t> order;
    std::vector<Point3> bounds_min, bounds_max;
    std::vector<std::int64_t> left, right, start, count;
  };

  Hierarchy build() {
    if (refs_.empty()) return std::move(out_);
    // Median splits leave leaves of at least half the limit, so these bounds hold
    // and no array grows while the tree is built.
    const auto m = static_cast<std::int64_t>(refs_.size());
    const auto nodes_within = [m](std::int64_t leaf) {
      return static_cast<std::size_t>(std::min(2 * m, 4 * (m / leaf + 1)));
    };
    for (auto* a : {&out_.left, &out_.right, &out_.start, &out_.count}) a->reserve(nodes_within(max_leaf_));
    out_.bounds_min.reserve(nodes_within(max_leaf_));
    out_.bounds_max.reserve(nodes_within(max_leaf_));
    traversal_.packets.reserve(nodes_within(packet_size_) / 2);
    traversal_.packet_start.reserve(nodes_within(packet_size_) / 2);
    traversal_.nodes.reserve(nodes_within(packet_size_) / 4);

    traversal_.nodes.emplace_back();  // the root, whatever the tree below it
    Children top;
    visit(0, m, true, 0, centroid_box(0, m), top);
    if (top.child[0].ref < 0) {  // the whole mesh fits one packet
      fill_wide_node(traversal_.nodes[0], top);
      traversal_.depth = 1;
    }
    out_.order.resize(refs_.size());
    for (std::size_t i = 0; i < refs_.size(); ++i) out_.order[i] = refs_[i].triangle;
    return std::move(out_);
  }

 private:
  std::int64_t add_hierarchy_node() {
    const auto index = static_cast<std::int64_t>(out_.left.size());
    out_.bounds_min.emplace_back();
    out_.bounds_max.emplace_back();
    out_.left.push_back(-1);
    out_.right.push_back(-1);
    out_.start.push_back(-1);
    out_.count.push_back(-1);
    return index;
  }

  // Visits the binary node over [lo, hi) in pre-order and returns its box, which is
  // exactly the extremes of its triangles' corners. A packet-sized span becomes a
  // packet; a folded node hands its halves (or theirs, `folded` levels down) to the
  // wide node above as children; any other node becomes a wide node of its own. in_hierarchy: the node is one of
  // the hierarchy's, numbered as it is reached.
  // centroids: the extremes of the span's centroids, found by the parent's pass.
  Bounds3 visit(std::int64_t lo, std::int64_t hi, bool in_hierarchy, int folded, const Bounds3& centroids,
                Children& parent) {
    const std::int64_t h = in_hierarchy ? add_hierarchy_node() : -1;
    const std::int64_t n = hi - lo;
    const bool hierarchy_leaf = in_hierarchy && n <= max_leaf_;
    Bounds3 box;
    if (n <= packet_size_) {
      box = packet(lo, hi, parent);
    } else {
      const int axis = widest_axis(centroids);
      const bool below = in_hierarchy && !hierarchy_leaf;
      // The hierarchy splits at the median. Within its leaves the split is the
      // walk's own: at a whole number of packets, so packets come out full.
      const std::int64_t half = below ? n / 2
                                      : std::min(n - 1, (n / 2 + packet_size_ - 1) / packet_size_ * packet_size_);
      const std::int64_t middle = lo + half;
      select(lo, middle, hi, axis);
      // Both halves' centroid extremes in one sweep, while the span is in cache.
      const Bounds3 left_centroids = centroid_box(lo, middle), right_centroids = centroid_box(middle, hi);
      if (folded > 0) {
        const Bounds3 l = visit(lo, middle, below, folded - 1, left_centroids, parent);
        const std::int64_t right_index = static_cast<std::int64_t>(out_.left.size());
        box = united(l, visit(middle, hi, below, folded - 1, right_centroids, parent));
        link(h, below, right_index);
      } else {
        std::int32_t self = 0;
        if (h != 0) {  // the root's wide node is already in place
          self = static_cast<std::int32_t>(traversal_.nodes.size());
          traversal_.nodes.emplace_back();
        }
        ++wide_level_;
        traversal_.depth = std::max(traversal_.depth, wide_level_);
        Children mine;
        const Bounds3 l = visit(lo, middle, below, FOLDED_LEVELS, left_centroids, mine);
        const std::int64_t right_index = static_cast<std::int64_t>(out_.left.size());
        box = united(l, visit(middle, hi, below, FOLDED_LEVELS, right_centroids, mine));
        link(h, below, right_index);
        fill_wide_node(traversal_.nodes[static_cast<std::size_t>(self)], mine);
        --wide_level_;
        parent.add(box, self);
      }
    }
    if (in_hierarchy) {
      out_.bounds_min[h] = box.lo;
      out_.bounds_max[h] = box.hi;
      if (hierarchy_leaf) {
        out_.start[h] = lo;
        out_.count[h] = n;
      }
    }
    return box;
  }

  void link(std::int64_t h, bool children_in_hierarchy, std::int64_t right_index) {
    if (!children_in_hierarchy) return;
    out_.left[h] = h + 1;
    out_.right[h] = right_index;
  }

  // Linear-time selection: the lower half on the axis comes first.
  void select(std::int64_t lo, std::int64_t middle, std::int64_t hi, int axis) {
    const auto first = refs_.begin() + lo, nth = refs_.begin() + middle, last = refs_.begin() + hi;
    switch (axis) {
      case 0:
        std::nth_element(first, nth, last, [](const Ref& a, const Ref& b) { return a.centroid[0] < b.centroid[0]; });
        break;
      case 1:
        std::nth_element(first, nth, last, [](const Ref& a, const Ref& b) { return a.centroid[1] < b.centroid[1]; });
        break;
      default:
        std::nth_element(first, nth, last, [](const Ref& a, const Ref& b) { return a.centroid[2] < b.centroid[2]; });
    }
  }

  // The axis of widest centroid spread; the first of equal spreads, x before y before z.
  static int widest_axis(const Bounds3& centroids) {
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
      if (centroids.hi[k] - centroids.lo[k] > centroids.hi[axis] - centroids.lo[axis]) axis = k;
    }
    return axis;
  }

  Bounds3 centroid_box(std::int64_t lo, std::int64_t hi) const {
    Bounds3 b;
    for (int k = 0; k < 3; ++k) b.lo[k] = b.hi[k] = refs_[lo].centroid[k];
    for (std::int64_t i = lo + 1; i < hi; ++i) {
      for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], refs_[i].centroid[k]);
        b.hi[k] = std::max(b.hi[k], refs_[i].centroid[k]);
      }
    }
    return b;
  }

  const Point3& corner(std::int64_t position, int which) const {
    return vertices_[faces_[refs_[position].triangle][which]];
  }

  Bounds3 packet(std::int64_t lo, std::int64_t hi, Children& parent) {
    Packet& p = traversal_.packets.emplace_back();  // zeroed: unused lanes never hit
    Bounds3 box{corner(lo, 0), corner(lo, 0)};
    for (std::int64_t i = lo; i < hi; ++i) {
      const Point3 &a = corner(i, 0), &b = corner(i, 1), &c = corner(i, 2);
      const auto lane = i - lo;
      for (int k = 0; k < 3; ++k) {
        for (const double x : {a[k], b[k], c[k]}) {
          double& m = traversal_.magnitude;  // a NaN, once met, stays
          if (!std::isnan(m) && !(std::fabs(x) <= m)) m = std::fabs(x);
        }
        box.lo[k] = std::min({box.lo[k], a[k], b[k], c[k]});
        box.hi[k] = std::max({box.hi[k], a[k], b[k], c[k]});
        p.a[k][lane] = a[k];
        p.b[k][lane] = b[k];
        p.c[k][lane] = c[k];
      }
    }
    traversal_.packet_start.push_back(lo);
    parent.add(box, ~static_cast<std::int32_t>(traversal_.packets.size() - 1));
    return box;
  }

  static void fill_wide_node(WideNode& w, const Children& children) {
    w.child_count = children.count;
    for (int i = 0; i < children.count; ++i) {
      const Bounds3& b = children.child[i].box;
      // Boxes are grown a hair so the walk never culls a hit that the triangle
      // test's barycentric slack or the slab test's rounding would otherwise lose:
      // the walk answers exactly what a test of every triangle answers.
      double extent = 0.0, magnitude = 0.0;
      for (int k = 0; k < 3; ++k) {
        extent = std::max(extent, b.hi[k] - b.lo[k]);
        magnitude = std::max({magnitude, std::fabs(b.lo[k]), std::fabs(b.hi[k])});
      }
      const double pad = 1e-8 * extent + 1e-12 * (1.0 + magnitude);
      for (int k = 0; k < 3; ++k) {
        w.lo[k][i] = float_below(b.lo[k] - pad);
        w.hi[k][i] = float_above(b.hi[k] + pad);
      }
      w.child[i] = children.child[i].ref;
    }
  }

  const std::vector<Point3>& vertices_;
  const std::vector<Face>& faces_;
  std::int64_t max_leaf_;
  std::int64_t packet_size_;
  OccluderTraversal& traversal_;
  std::vector<Ref> refs_;
  Hierarchy out_;
  int wide_level_ = 0;  // wide nodes open on the path being built
};

std::string shape_of(std::size_t rows) { return shape_text({rows, 3}); }

}  // namespace

Occluder::Occluder(const TriangleMesh& mesh, std::int64_t max_leaf_triangles)
    : max_leaf_(max_leaf_triangles), triangle_count_(mesh.triangle_count()) {
  if (max_leaf_triangles < 1) {
    throw std::invalid_argument("max_leaf_triangles must be >= 1, got " + std::to_string(max_leaf_triangles));
  }
  auto traversal = std::make_shared<OccluderTraversal>();
  Builder::Hierarchy h = Builder(mesh, max_leaf_, *traversal).build();
  // A walk's stack is fixed: a tree deeper than it holds would overrun it.
  if (detail::stack_needed(traversal->depth) > detail::STACK_DEPTH) {
    throw std::length_error("the occluder's tree is " + std::to_string(traversal->depth) +
                            " levels deep, more than a ray's walk can hold (" + std::to_string(detail::STACK_DEPTH) +
                            " entries); split the model into smaller parts");
  }
  order_ = std::move(h.order);
  bounds_min_ = std::move(h.bounds_min);
  bounds_max_ = std::move(h.bounds_max);
  left_ = std::move(h.left);
  right_ = std::move(h.right);
  start_ = std::move(h.start);
  count_ = std::move(h.count);
  traversal_ = std::move(traversal);
}

std::vector<Triangle> Occluder::triangles() const {
  std::vector<Triangle> out(triangle_count_);
  const OccluderTraversal& tr = *traversal_;
  for (std::size_t i = 0; i < tr.packets.size(); ++i) {
    const Packet& p = tr.packets[i];
    const std::int64_t first = tr.packet_start[i];
    const std::int64_t last = i + 1 < tr.packets.size() ? tr.packet_start[i + 1]
                                                        : static_cast<std::int64_t>(out.size());
    for (std::int64_t position = first; position < last; ++position) {
      const auto lane = position - first;
      Triangle& t = out[order_[position]];
      for (int k = 0; k < 3; ++k) {
        t[0][k] = p.a[k][lane];
        t[1][k] = p.b[k][lane];
        t[2][k] = p.c[k][lane];
      }
    }
  }
  return out;
}

const detail::OccluderTraversal& detail::traversal_of(const Occluder& occluder) { return *occluder.traversal_; }

bool Occluder::any_hit(const Point3& origin, const Point3& direction, double max_distance) const {
  return detail::walk_ray(*traversal_, origin, direction, max_distance);
}

std::vector<bool> Occluder::cast(std::span<const Point3> origins, std::span<const Point3> directions,
                                 const double* max_t, std::size_t max_t_stride) const {
  if (origins.size() != directions.size()) {
    throw std::invalid_argument("origins " + shape_of(origins.size()) + " and directions " +
                                shape_of(directions.size()) + " must match");
  }
  std::vector<std::uint8_t> flags(origins.size(), 0);
  detail::walk_rays(*traversal_, origins, directions, max_t, max_t_stride, flags.data());
  return std::vector<bool>(flags.begin(), flags.end());
}

namespace {

void check_hit_flags(std::span<const Point3> origins, std::span<std::uint8_t> hits) {
  if (hits.size() != origins.size()) {
    throw std::invalid_argument(std::to_string(hits.size()) + " hit flags for " + std::to_string(origins.size()) +
                                " rays");
  }
}

// Rays enough for their reachable triangles go through a grid across the
// direction; the rest walk the tree.
void towards(const OccluderTraversal& traversal, std::span<const Point3> origins, const Point3& direction,
             double max_distance, std::uint8_t* hits) {
  if (detail::sweep_parallel_rays(traversal, origins, direction, max_distance, hits, detail::best_walk_variant())) {
    return;
  }
  detail::walk_parallel_rays(traversal, origins, direction, max_distance, hits);
}

}  // namespace

void Occluder::any_hit_towards(std::span<const Point3> origins, const Point3& direction, double max_distance,
                               std::span<std::uint8_t> hits) const {
  check_hit_flags(origins, hits);
  towards(*traversal_, origins, direction, max_distance, hits.data());
}

Occluder::ParallelRays Occluder::parallel_rays(const Bounds3& within, std::size_t rays, const Point3& direction,
                                               double max_distance, std::size_t rays_per_call,
                                               std::size_t max_bytes) const {
  ParallelRays out;
  out.traversal_ = traversal_;
  out.direction_ = direction;
  out.max_distance_ = max_distance;
  out.sweep_ = detail::build_sweep(*traversal_, within, rays, direction, max_distance, detail::best_walk_variant(),
                                   false, max_bytes, rays_per_call);
  return out;
}

void Occluder::ParallelRays::any_hit(std::span<const Point3> origins, std::span<std::uint8_t> hits) const {
  check_hit_flags(origins, hits);
  if (sweep_) {
    detail::cast_sweep(*sweep_, origins, hits.data());
  } else {
    towards(*traversal_, origins, direction_, max_distance_, hits.data());
  }
}

std::size_t Occluder::ParallelRays::bytes() const { return sweep_ ? detail::sweep_bytes(*sweep_) : 0; }

std::vector<bool> Occluder::any_hit_towards(std::span<const Point3> origins, const Point3& direction,
                                            double max_distance) const {
  std::vector<std::uint8_t> flags(origins.size(), 0);
  any_hit_towards(origins, direction, max_distance, flags);
  return std::vector<bool>(flags.begin(), flags.end());
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions) const {
  return any_hit(origins, directions, std::numeric_limits<double>::infinity());
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                                    double max_distance) const {
  return cast(origins, directions, &max_distance, 0);
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                                    std::span<const double> max_distances) const {
  if (max_distances.size() != origins.size()) {
    throw std::invalid_argument("max_distance has " + std::to_string(max_distances.size()) + " values for " +
                                std::to_string(origins.size()) + " rays");
  }
  return cast(origins, directions, max_distances.data(), 1);
}

std::vector<bool> Occluder::any_hit_arrays(std::span<const double> origin_data,
                                           std::span<const std::size_t> origin_shape,
                                           std::span<const double> direction_data,
                                           std::span<const std::size_t> direction_shape,
                                           std::span<const double> max_distances) const {
  if (!std::equal(origin_shape.begin(), origin_shape.end(), direction_shape.begin(), direction_shape.end())) {
    throw std::invalid_argument("origins " + shape_text(origin_shape) + " and directions " +
                                shape_text(direction_shape) + " must match");
  }
  if (origin_shape.size() != 2 || origin_shape[1] != 3 || origin_data.size() != origin_shape[0] * 3 ||
      direction_data.size() != origin_data.size()) {
    throw std::invalid_argument("origins must have shape (n, 3), got " + shape_text(origin_shape));
  }
  const std::size_t n = origin_shape[0];
  std::vector<Point3> origins(n), directions(n);
  for (std::size_t i = 0; i < n; ++i) {
    origins[i] = {origin_data[3 * i], origin_data[3 * i + 1], origin_data[3 * i + 2]};
    directions[i] = {direction_data[3 * i], direction_data[3 * i + 1], direction_data[3 * i + 2]};
  }
  if (max_distances.empty()) return any_hit(origins, directions);
  if (max_distances.size() == 1) return any_hit(origins, directions, max_distances[0]);
  return any_hit(origins, directions, max_distances);
}

}  // namespace quembra::core
