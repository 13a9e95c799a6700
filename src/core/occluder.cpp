#include "core/occluder.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/occluder_layout.hpp"
#include "core/text.hpp"

namespace quembra::core {

namespace {

using detail::OccluderTraversal;
using detail::Packet;
using detail::WideNode;
using detail::WIDTH;

struct Ref {
  double centroid[3];
  std::int64_t triangle;
};

// One node of the binary tree, split on past the hierarchy's leaves down to packet
// size: the hierarchy proper is the top of this tree, since both use one split rule.
struct BinaryNode {
  Point3 lo;
  Point3 hi;
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int64_t start = 0;
  std::int64_t count = 0;
};

double surface_area(const BinaryNode& n) {
  const double x = n.hi[0] - n.lo[0], y = n.hi[1] - n.lo[1], z = n.hi[2] - n.lo[2];
  return x * y + y * z + z * x;
}

class Builder {
 public:
  Builder(const std::vector<Triangle>& triangles, std::int64_t max_leaf)
      : triangles_(triangles), max_leaf_(max_leaf), packet_size_(std::min<std::int64_t>(WIDTH, max_leaf)) {
    refs_.resize(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const Triangle& t = triangles[i];
      for (int k = 0; k < 3; ++k) refs_[i].centroid[k] = (t[0][k] + t[1][k] + t[2][k]) / 3.0;
      refs_[i].triangle = static_cast<std::int64_t>(i);
    }
  }

  void build(std::vector<std::int64_t>& order, std::vector<Point3>& bounds_min, std::vector<Point3>& bounds_max,
             std::vector<std::int64_t>& left, std::vector<std::int64_t>& right, std::vector<std::int64_t>& start,
             std::vector<std::int64_t>& count, OccluderTraversal& traversal) {
    if (refs_.empty()) return;
    out_ = {&bounds_min, &bounds_max, &left, &right, &start, &count};
    split(0, static_cast<std::int64_t>(refs_.size()), true);
    order.resize(refs_.size());
    for (std::size_t i = 0; i < refs_.size(); ++i) order[i] = refs_[i].triangle;
    make_wide(0, traversal);
  }

 private:
  struct Output {
    std::vector<Point3>* bounds_min;
    std::vector<Point3>* bounds_max;
    std::vector<std::int64_t>* left;
    std::vector<std::int64_t>* right;
    std::vector<std::int64_t>* start;
    std::vector<std::int64_t>* count;
  };

  std::int64_t add_hierarchy_node() {
    const auto index = static_cast<std::int64_t>(out_.left->size());
    out_.bounds_min->emplace_back();
    out_.bounds_max->emplace_back();
    out_.left->push_back(-1);
    out_.right->push_back(-1);
    out_.start->push_back(-1);
    out_.count->push_back(-1);
    return index;
  }

  // Builds [lo, hi) and returns its binary node. in_hierarchy: this node is one of
  // the hierarchy's, numbered in pre-order as it is reached.
  std::int32_t split(std::int64_t lo, std::int64_t hi, bool in_hierarchy) {
    const auto self = static_cast<std::int32_t>(nodes_.size());
    nodes_.emplace_back();
    const std::int64_t h = in_hierarchy ? add_hierarchy_node() : -1;
    const std::int64_t n = hi - lo;
    const bool hierarchy_leaf = in_hierarchy && n <= max_leaf_;
    BinaryNode node;
    node.start = lo;
    node.count = n;
    if (n <= packet_size_) {
      node.lo = node.hi = triangles_[refs_[lo].triangle][0];
      for (std::int64_t i = lo; i < hi; ++i) {
        for (const Point3& p : triangles_[refs_[i].triangle]) {
          for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], p[k]);
            node.hi[k] = std::max(node.hi[k], p[k]);
          }
        }
      }
    } else {
      const int axis = widest_axis(lo, hi);
      const std::int64_t middle = lo + n / 2;
      std::nth_element(refs_.begin() + lo, refs_.begin() + middle, refs_.begin() + hi,
                       [axis](const Ref& a, const Ref& b) { return a.centroid[axis] < b.centroid[axis]; });
      const bool children_in_hierarchy = in_hierarchy && !hierarchy_leaf;
      const std::int32_t l = split(lo, middle, children_in_hierarchy);
      const std::int64_t right_index = static_cast<std::int64_t>(out_.left->size());
      const std::int32_t r = split(middle, hi, children_in_hierarchy);
      node.left = l;
      node.right = r;
      // The union of the children's corner extremes is exactly the span's.
      for (int k = 0; k < 3; ++k) {
        node.lo[k] = std::min(nodes_[l].lo[k], nodes_[r].lo[k]);
        node.hi[k] = std::max(nodes_[l].hi[k], nodes_[r].hi[k]);
      }
      if (children_in_hierarchy) {
        (*out_.left)[h] = h + 1;
        (*out_.right)[h] = right_index;
      }
    }
    if (in_hierarchy) {
      (*out_.bounds_min)[h] = node.lo;
      (*out_.bounds_max)[h] = node.hi;
      if (hierarchy_leaf) {
        (*out_.start)[h] = lo;
        (*out_.count)[h] = n;
      }
    }
    nodes_[self] = node;
    return self;
  }

  // The axis of widest centroid spread; the first of equal spreads, x before y before z.
  int widest_axis(std::int64_t lo, std::int64_t hi) const {
    double mn[3], mx[3];
    for (int k = 0; k < 3; ++k) mn[k] = mx[k] = refs_[lo].centroid[k];
    for (std::int64_t i = lo + 1; i < hi; ++i) {
      for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(mn[k], refs_[i].centroid[k]);
        mx[k] = std::max(mx[k], refs_[i].centroid[k]);
      }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
      if (mx[k] - mn[k] > mx[axis] - mn[axis]) axis = k;
    }
    return axis;
  }

  std::int32_t add_packet(const BinaryNode& leaf, OccluderTraversal& tr) const {
    Packet p{};
    for (std::int64_t lane = 0; lane < leaf.count; ++lane) {
      const Triangle& t = triangles_[refs_[leaf.start + lane].triangle];
      for (int k = 0; k < 3; ++k) {
        p.a[k][lane] = t[0][k];
        p.e1[k][lane] = t[1][k] - t[0][k];
        p.e2[k][lane] = t[2][k] - t[0][k];
      }
    }
    tr.packets.push_back(p);
    return ~static_cast<std::int32_t>(tr.packets.size() - 1);
  }

  // Collapses the binary tree four-wide: a node's children are opened, largest
  // surface first, until there are four or only packets are left.
  std::int32_t make_wide(std::int32_t binary, OccluderTraversal& tr) const {
    const auto self = static_cast<std::int32_t>(tr.nodes.size());
    tr.nodes.emplace_back();
    std::vector<std::int32_t> open;
    if (nodes_[binary].left < 0) {
      open.push_back(binary);
    } else {
      open = {nodes_[binary].left, nodes_[binary].right};
    }
    while (open.size() < WIDTH) {
      int best = -1;
      for (int i = 0; i < static_cast<int>(open.size()); ++i) {
        const BinaryNode& c = nodes_[open[i]];
        if (c.left >= 0 && (best < 0 || surface_area(c) > surface_area(nodes_[open[best]]))) best = i;
      }
      if (best < 0) break;
      const BinaryNode& c = nodes_[open[best]];
      open[best] = c.left;
      open.push_back(c.right);
    }
    WideNode w{};
    w.child_count = static_cast<std::int32_t>(open.size());
    for (int i = 0; i < static_cast<int>(open.size()); ++i) {
      const BinaryNode& c = nodes_[open[i]];
      // Boxes are grown a hair so the walk never culls a hit the triangle test's
      // barycentric slack or the slab test's rounding would otherwise lose: the walk
      // answers exactly what a test of every triangle answers.
      double extent = 0.0, magnitude = 0.0;
      for (int k = 0; k < 3; ++k) {
        extent = std::max(extent, c.hi[k] - c.lo[k]);
        magnitude = std::max({magnitude, std::fabs(c.lo[k]), std::fabs(c.hi[k])});
      }
      const double pad = 1e-8 * extent + 1e-12 * (1.0 + magnitude);
      for (int k = 0; k < 3; ++k) {
        w.lo[k][i] = c.lo[k] - pad;
        w.hi[k][i] = c.hi[k] + pad;
      }
      w.child[i] = c.left < 0 ? add_packet(c, tr) : make_wide(open[i], tr);
    }
    tr.nodes[static_cast<std::size_t>(self)] = w;
    return self;
  }

  const std::vector<Triangle>& triangles_;
  std::int64_t max_leaf_;
  std::int64_t packet_size_;
  std::vector<Ref> refs_;
  std::vector<BinaryNode> nodes_;
  Output out_{};
};

std::string shape_of(std::size_t rows) { return shape_text({rows, 3}); }

}  // namespace

Occluder::Occluder(const TriangleMesh& mesh, std::int64_t max_leaf_triangles) : max_leaf_(max_leaf_triangles) {
  if (max_leaf_triangles < 1) {
    throw std::invalid_argument("max_leaf_triangles must be >= 1, got " + std::to_string(max_leaf_triangles));
  }
  triangles_ = mesh.triangles();
  auto traversal = std::make_shared<OccluderTraversal>();
  Builder(triangles_, max_leaf_).build(order_, bounds_min_, bounds_max_, left_, right_, start_, count_, *traversal);
  traversal_ = std::move(traversal);
}

bool Occluder::any_hit(const Point3& origin, const Point3& direction, double max_distance) const {
  return detail::walk_ray(*traversal_, origin, direction, max_distance);
}

template <class Limit>
std::vector<bool> Occluder::cast(std::span<const Point3> origins, std::span<const Point3> directions,
                                 Limit limit) const {
  if (origins.size() != directions.size()) {
    throw std::invalid_argument("origins " + shape_of(origins.size()) + " and directions " +
                                shape_of(directions.size()) + " must match");
  }
  std::vector<bool> hits(origins.size(), false);
  if (traversal_->nodes.empty()) return hits;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    hits[i] = detail::walk_ray(*traversal_, origins[i], directions[i], limit(i));
  }
  return hits;
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions) const {
  return cast(origins, directions, [](std::size_t) { return std::numeric_limits<double>::infinity(); });
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                                    double max_distance) const {
  return cast(origins, directions, [max_distance](std::size_t) { return max_distance; });
}

std::vector<bool> Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                                    std::span<const double> max_distances) const {
  if (max_distances.size() != origins.size()) {
    throw std::invalid_argument("max_distance has " + std::to_string(max_distances.size()) + " values for " +
                                std::to_string(origins.size()) + " rays");
  }
  return cast(origins, directions, [max_distances](std::size_t i) { return max_distances[i]; });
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
