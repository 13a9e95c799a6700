#include "core/occluder.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/bounds.hpp"
#include "core/occluder_layout.hpp"
#include "core/text.hpp"
#include "core/vector3.hpp"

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

void fill_wide_node(WideNode& w, const Children& children, const Point3& origin) {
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
      w.lo[k][i] = float_below(b.lo[k] - pad - origin[k]);
      w.hi[k][i] = float_above(b.hi[k] + pad - origin[k]);
    }
    w.child[i] = children.child[i].ref;
  }
  // Unused lanes hold an inverted box, which the single-precision slab test never passes.
  for (int i = children.count; i < NODE_WIDTH; ++i) {
    for (int k = 0; k < 3; ++k) {
      w.lo[k][i] = std::numeric_limits<float>::infinity();
      w.hi[k][i] = -std::numeric_limits<float>::infinity();
    }
  }
}

// The walk's own tree, built for the walk: surface-area splits of the triangles'
// boxes, binned along each axis by their centres, down to leaves of up to
// LEAF_TRIANGLES, folded eight-wide. Each wide node holds its binary descendants
// FOLDED_LEVELS + 1 levels down (or packets above them), then opens its largest
// children further while it has room, so the tree's wide levels never outnumber
// a third of its binary ones. The splits are weighed in single precision; the
// boxes the walk tests are the triangles' own, exactly.
class WalkBuilder {
 public:
  WalkBuilder(const TriangleMesh& mesh, OccluderTraversal& traversal)
      : vertices_(mesh.vertices()), faces_(mesh.faces()), traversal_(traversal) {
    // The frame's origin first, the middle of every corner's extent, so the
    // splits are weighed at the model's own scale wherever it stands.
    Bounds3 all = {{inf, inf, inf}, {-inf, -inf, -inf}};
    for (const Face& f : faces_) {
      for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) grow(all.lo[k], all.hi[k], vertices_[f[c]][k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      const double middle = 0.5 * all.lo[k] + 0.5 * all.hi[k];
      traversal_.origin[k] = std::isfinite(middle) ? middle : 0.0;
    }
    items_.resize(faces_.size());
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      Item& it = items_[i];
      it.lo[3] = static_cast<float>(i >> 16);
      it.hi[3] = static_cast<float>(i & 0xFFFF);
      for (int k = 0; k < 3; ++k) {
        double lo = inf, hi = -inf;
        for (int c = 0; c < 3; ++c) grow(lo, hi, vertices_[faces_[i][c]][k]);
        if (!(lo <= hi)) lo = hi = 0.0;  // all NaN: it never hits, so may sit anywhere
        it.lo[k] = to_float(lo - traversal_.origin[k]);
        it.hi[k] = to_float(hi - traversal_.origin[k]);
      }
    }
  }

  void build() {
    if (items_.empty()) return;
    const auto m = static_cast<std::int64_t>(items_.size());
    Span all{0, m, 0, box_of(0, m), centres_of(0, m)};
    traversal_.packets.reserve(static_cast<std::size_t>(m / 2 + 1));
    traversal_.packet_start.reserve(static_cast<std::size_t>(m / 2 + 1));
    traversal_.nodes.reserve(static_cast<std::size_t>(m / 8 + 1));
    traversal_.triangles_below.reserve(static_cast<std::size_t>(m / 8 + 1));
    if (m <= WIDTH) {  // the whole mesh fits one packet
      traversal_.nodes.emplace_back();
      traversal_.triangles_below.push_back(m);
      Children top;
      Bounds3 box;
      top.add(box, leaf(all, box));
      fill_wide_node(traversal_.nodes[0], top, traversal_.origin);
      traversal_.depth = 1;
    } else {
      Bounds3 box;
      wide_node(all, box);
    }
    const WideNode& root = traversal_.nodes[0];
    for (int i = 0; i < root.child_count; ++i) {
      for (int k = 0; k < 3; ++k) {
        traversal_.reach = std::max({traversal_.reach, std::fabs(static_cast<double>(root.lo[k][i])),
                                     std::fabs(static_cast<double>(root.hi[k][i]))});
      }
    }
    traversal_.faces.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) traversal_.faces[i] = items_[i].face();
  }

 private:
  static constexpr double inf = std::numeric_limits<double>::infinity();
  static constexpr float inf_f = std::numeric_limits<float>::infinity();
  static constexpr int BINS = 32;

  // x, y, z and a fourth lane, so a box grows by two vector steps.
  using Lanes = float __attribute__((vector_size(16)));

  // A triangle's box relative to the origin, less any NaN, within a range whose
  // centres stay finite. The fourth lanes carry its face, 16 bits in each, whole
  // numbers a float holds exactly.
  struct Item {
    Lanes lo, hi;
    Lanes centre() const { return lo + hi; }  // twice the box's
    float centre(int k) const { return lo[k] + hi[k]; }
    std::int64_t face() const { return (static_cast<std::int64_t>(lo[3]) << 16) | static_cast<std::int64_t>(hi[3]); }
  };

  // The fourth lanes are not a box's.
  struct Box {
    Lanes lo = {inf_f, inf_f, inf_f, inf_f};
    Lanes hi = {-inf_f, -inf_f, -inf_f, -inf_f};
    void grow(const Lanes& l, const Lanes& h) {
      lo = l < lo ? l : lo;
      hi = h > hi ? h : hi;
    }
    void grow(const Box& b) { grow(b.lo, b.hi); }
    // Half the surface area; 0 for an empty box.
    float area() const {
      const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
      if (!(x >= 0.0f && y >= 0.0f && z >= 0.0f)) return 0.0f;
      return x * y + y * z + z * x;
    }
  };

  // The triangles [lo, hi) of the order, `depth` binary levels below the root,
  // the union of their boxes and the extremes of their centres.
  struct Span {
    std::int64_t lo, hi;
    int depth;
    Box box;
    Box centres;
    std::int64_t size() const { return hi - lo; }
  };

  static float to_float(double x) {
    const auto most = static_cast<double>(std::numeric_limits<float>::max() / 4);
    return static_cast<float>(std::clamp(x, -most, most));
  }
  static void grow_centre(Box& b, const Item& it) {
    const Lanes c = it.centre();
    b.grow(c, c);
  }
  static void grow(double& lo, double& hi, double x) {
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  // What testing n triangles costs: one step per packet started.
  static float packets_of(std::int64_t n) { return static_cast<float>((n + WIDTH - 1) / WIDTH); }
  // Binary levels that halving n triangles in whole packets takes down to one packet.
  static int halvings(std::int64_t n) {
    return static_cast<int>(std::bit_width(static_cast<std::uint64_t>((n + WIDTH - 1) / WIDTH - 1)));
  }

  Box box_of(std::int64_t lo, std::int64_t hi) const {
    Box b;
    for (std::int64_t i = lo; i < hi; ++i)
      b.grow(items_[static_cast<std::size_t>(i)].lo, items_[static_cast<std::size_t>(i)].hi);
    return b;
  }
  Box centres_of(std::int64_t lo, std::int64_t hi) const {
    Box b;
    for (std::int64_t i = lo; i < hi; ++i) grow_centre(b, items_[static_cast<std::size_t>(i)]);
    return b;
  }

  // How a span's centres are binned: per axis, the scale from a centre's offset
  // to its bin, 0 on an axis the centres do not spread along.
  struct Binning {
    int bins;
    float scale[3];
    bool binned[3];
    int widest;  // the axis of widest centre spread, the first of equals; -1 for none
    Lanes lowest;
    Lanes scales;
  };

  // The split a step below chose: the axis (-1 for none), the first bin on the
  // right, and the boxes of each side's triangles.
  struct Cut {
    int axis = -1;
    int bin = 0;
    Box left_box, right_box;
  };

  // Triangles and boxes per bin, on every axis.
  struct Bins {
    Box box[3][BINS];
    std::int64_t count[3][BINS] = {};
  };

  static Binning binning_of(const Span& s) {
    const Box& centres = s.centres;
    Binning b;
    // No more bins than triangles: a small span's split costs little more than its triangles.
    b.bins = static_cast<int>(std::min<std::int64_t>(BINS, s.size()));
    for (int k = 0; k < 3; ++k) {
      const float extent = centres.hi[k] - centres.lo[k];
      b.scale[k] = static_cast<float>(b.bins) * 0.99999f / extent;
      b.binned[k] = extent > 0.0f && std::isfinite(extent) && std::isfinite(b.scale[k]);
      if (!b.binned[k]) b.scale[k] = 0.0f;
    }
    b.widest = -1;
    for (int k = 0; k < 3; ++k) {
      if (b.binned[k] &&
          (b.widest < 0 || centres.hi[k] - centres.lo[k] > centres.hi[b.widest] - centres.lo[b.widest])) {
        b.widest = k;
      }
    }
    b.lowest = centres.lo;
    b.scales = Lanes{b.scale[0], b.scale[1], b.scale[2], 0.0f};
    return b;
  }

  void fill_bins(const Span& s, const Binning& binning, Bins& bins) const {
    // Copies, so the bins' growth cannot be taken to change them.
    const Lanes lowest = binning.lowest, scales = binning.scales;
    const int last_bin = binning.bins - 1;
    for (std::int64_t i = s.lo; i < s.hi; ++i) {
      const Item& it = items_[static_cast<std::size_t>(i)];
      const Lanes at = (it.centre() - lowest) * scales;
      for (int k = 0; k < 3; ++k) {
        const int b = std::min(static_cast<int>(at[k]), last_bin);
        ++bins.count[k][b];
        bins.box[k][b].grow(it.lo, it.hi);
      }
    }
  }

  // The cheapest binned split by surface area on any axis; none where every
  // split leaves a side empty.
  static Cut cheapest_cut(std::int64_t n, const Binning& binning, const Bins& bins) {
    Cut cut;
    float best = inf_f;
    for (int k = 0; k < 3; ++k) {
      if (!binning.binned[k]) continue;
      // The right sides' costs, from the last bin back.
      float right_cost[BINS];
      Box r;
      std::int64_t rc = 0;
      for (int b = binning.bins - 1; b > 0; --b) {
        r.grow(bins.box[k][b]);
        rc += bins.count[k][b];
        right_cost[b] = r.area() * packets_of(rc);
      }
      Box l;
      std::int64_t lc = 0;
      for (int b = 1; b < binning.bins; ++b) {
        l.grow(bins.box[k][b - 1]);
        lc += bins.count[k][b - 1];
        if (lc == 0 || lc == n) continue;
        const float cost = l.area() * packets_of(lc) + right_cost[b];
        if (cost < best) {
          best = cost;
          cut.axis = k;
          cut.bin = b;
        }
      }
    }
    if (cut.axis >= 0) {
      for (int b = 0; b < binning.bins; ++b) (b < cut.bin ? cut.left_box : cut.right_box).grow(bins.box[cut.axis][b]);
    }
    return cut;
  }

  // Reorders s's triangles so those left of the cut come first, gathering each
  // side's centres as it goes; returns how many went left.
  std::int64_t partition(const Span& s, const Binning& binning, const Cut& cut, Box& left_centres, Box& right_centres) {
    // Copies, so the swaps below cannot be taken to change them.
    const int axis = cut.axis, first_right = cut.bin, last_bin = binning.bins - 1;
    const float lowest = binning.lowest[axis], scale = binning.scale[axis];
    const auto goes_left = [=](const Item& it) {
      // At or above the span's lowest centre, so never below 0.
      return std::min(static_cast<int>((it.centre(axis) - lowest) * scale), last_bin) < first_right;
    };
    Item* i = items_.data() + s.lo;
    Item* j = items_.data() + s.hi;
    for (;;) {
      while (i < j && goes_left(*i)) {
        grow_centre(left_centres, *i);
        ++i;
      }
      while (i < j && !goes_left(j[-1])) {
        --j;
        grow_centre(right_centres, *j);
      }
      if (i == j) break;
      std::swap(*i, j[-1]);
    }
    return i - (items_.data() + s.lo);
  }

  // The median in whole packets along `axis` (in order where -1): each side at
  // most half the packets, rounded up. Returns how many went left.
  std::int64_t median_split(const Span& s, int axis, Box& left_box, Box& right_box, Box& left_centres,
                            Box& right_centres) {
    const std::int64_t n = s.size();
    const std::int64_t packets = (n + WIDTH - 1) / WIDTH;
    const std::int64_t left_count = std::min(n - 1, (packets + 1) / 2 * WIDTH);
    if (axis >= 0) {
      std::nth_element(items_.begin() + s.lo, items_.begin() + s.lo + left_count, items_.begin() + s.hi,
                       [axis](const Item& a, const Item& b) { return a.centre(axis) < b.centre(axis); });
    }
    left_box = box_of(s.lo, s.lo + left_count);
    right_box = box_of(s.lo + left_count, s.hi);
    left_centres = centres_of(s.lo, s.lo + left_count);
    right_centres = centres_of(s.lo + left_count, s.hi);
    return left_count;
  }

  // Splits s in two, reordering its span: the cheapest of the binned splits on
  // any axis by surface area, or at the median in whole packets where the tree would
  // otherwise grow deeper than the walk allows or no bin separates.
  void split(const Span& s, Span& left, Span& right) {
    const Binning binning = binning_of(s);
    Cut cut;
    std::int64_t left_count = 0;
    Box left_centres, right_centres;
    // Leaving room below for median splits to finish the tree within its depth.
    if (s.depth + 1 + halvings(s.size()) <= detail::MAX_BINARY_DEPTH && binning.widest >= 0) {
      Bins bins;
      fill_bins(s, binning, bins);
      cut = cheapest_cut(s.size(), binning, bins);
      if (cut.axis >= 0) left_count = partition(s, binning, cut, left_centres, right_centres);
    }
    if (cut.axis < 0) {
      left_count = median_split(s, binning.widest, cut.left_box, cut.right_box, left_centres, right_centres);
    }
    const std::int64_t middle = s.lo + left_count;
    left = {s.lo, middle, s.depth + 1, cut.left_box, left_centres};
    right = {middle, s.hi, s.depth + 1, cut.right_box, right_centres};
  }

  // Builds the wide node over s, which holds more than one packet, and its
  // subtree, in pre-order; returns its index and sets box to the extremes of its
  // triangles' corners.
  std::int32_t wide_node(const Span& s, Bounds3& box) {
    const auto self = static_cast<std::int32_t>(traversal_.nodes.size());
    traversal_.nodes.emplace_back();
    traversal_.triangles_below.push_back(s.size());
    ++wide_level_;
    traversal_.depth = std::max(traversal_.depth, wide_level_);
    Span kids[NODE_WIDTH];
    int count = 1;
    kids[0] = s;
    const auto open = [&](int i) {
      Span l, r;
      split(kids[i], l, r);
      for (int j = count; j > i + 1; --j) kids[j] = kids[j - 1];
      kids[i] = l;
      kids[i + 1] = r;
      ++count;
    };
    // Every level down to the folded depth, in order.
    for (int level = 0; level <= FOLDED_LEVELS; ++level) {
      for (int i = count - 1; i >= 0; --i) {
        if (kids[i].depth == s.depth + level && kids[i].size() > WIDTH) open(i);
      }
    }
    // Then the largest while there is room.
    while (count < NODE_WIDTH) {
      int largest = -1;
      float largest_area = -1.0f;
      for (int i = 0; i < count; ++i) {
        if (kids[i].size() > WIDTH && kids[i].box.area() > largest_area) {
          largest = i;
          largest_area = kids[i].box.area();
        }
      }
      if (largest < 0) break;
      open(largest);
    }
    Children mine;
    for (int i = 0; i < count; ++i) {
      Bounds3 b;
      const std::int32_t ref = kids[i].size() > detail::LEAF_TRIANGLES ? wide_node(kids[i], b) : leaf(kids[i], b);
      mine.add(b, ref);
      box = i == 0
                ? b
                : Bounds3{{std::min(box.lo[0], b.lo[0]), std::min(box.lo[1], b.lo[1]), std::min(box.lo[2], b.lo[2])},
                          {std::max(box.hi[0], b.hi[0]), std::max(box.hi[1], b.hi[1]), std::max(box.hi[2], b.hi[2])}};
    }
    // The most triangles first: the walk opens the last box that passes first, so
    // it tries the smallest, the cheapest to clear, before the larger. Packets
    // stay in the triangles' order; only the boxes are reordered.
    int order[NODE_WIDTH];
    for (int i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order, order + count, [&](int a, int b) { return kids[a].size() > kids[b].size(); });
    Children sorted;
    for (int i = 0; i < count; ++i) sorted.child[i] = mine.child[order[i]];
    sorted.count = count;
    fill_wide_node(traversal_.nodes[static_cast<std::size_t>(self)], sorted, traversal_.origin);
    --wide_level_;
    return self;
  }

  // The leaf over s, at most LEAF_TRIANGLES: its triangles halved in whole
  // packets along their widest spread, so the run is as short as it can be (the
  // surface-area splits would part a box's faces into a packet each, which only a
  // node's boxes can tell apart). Returns its reference and sets box to the
  // extremes of their corners, less any NaN. The run's packets go largest first:
  // a ray that reaches a leaf mostly stops in it, most often at its largest
  // triangles.
  std::int32_t leaf(const Span& s, Bounds3& box) {
    const auto first = static_cast<std::int32_t>(traversal_.packets.size());
    box = {{inf, inf, inf}, {-inf, -inf, -inf}};
    Span parts[detail::MAX_RUN];
    int count = 0;
    pack(s, parts, count);
    double area[detail::MAX_RUN];
    int order[detail::MAX_RUN];
    for (int k = 0; k < count; ++k) {
      area[k] = 0.0;
      for (std::int64_t i = parts[k].lo; i < parts[k].hi; ++i) {
        area[k] += triangle_area(items_[static_cast<std::size_t>(i)]);
      }
      order[k] = k;
    }
    std::stable_sort(order, order + count, [&](int a, int b) { return area[a] > area[b]; });
    Item sorted[detail::LEAF_TRIANGLES];
    std::size_t at = 0;
    for (int k = 0; k < count; ++k) {
      for (std::int64_t i = parts[order[k]].lo; i < parts[order[k]].hi; ++i) {
        sorted[at++] = items_[static_cast<std::size_t>(i)];
      }
    }
    std::copy(sorted, sorted + at, items_.begin() + s.lo);
    std::int64_t lo = s.lo;
    for (int k = 0; k < count; ++k) {
      packet(lo, lo + parts[order[k]].size(), box);
      lo += parts[order[k]].size();
    }
    return detail::leaf_ref(first, count);
  }

  // s halved in whole packets, each packet's span appended to parts.
  void pack(const Span& s, Span* parts, int& count) {
    if (s.size() <= WIDTH) {
      parts[count++] = s;
      return;
    }
    Box left_box, right_box, left_centres, right_centres;
    const std::int64_t middle = s.lo +
                                median_split(s, binning_of(s).widest, left_box, right_box, left_centres, right_centres);
    pack({s.lo, middle, s.depth + 1, left_box, left_centres}, parts, count);
    pack({middle, s.hi, s.depth + 1, right_box, right_centres}, parts, count);
  }

  // Twice the triangle's area; 0 where that is not a number or unbounded.
  double triangle_area(const Item& it) const {
    const Face& f = faces_[static_cast<std::size_t>(it.face())];
    const Point3 &a = vertices_[f[0]], &b = vertices_[f[1]], &c = vertices_[f[2]];
    const double area = length(cross(subtract(b, a), subtract(c, a)));
    return std::isfinite(area) ? area : 0.0;
  }

  // The packet of the triangles at positions lo to hi, grown into box (the
  // extremes of their corners, less any NaN).
  void packet(std::int64_t lo, std::int64_t hi, Bounds3& box) {
    Packet& p = traversal_.packets.emplace_back();  // zeroed: unused lanes never hit
    for (std::int64_t i = lo; i < hi; ++i) {
      const Face& f = faces_[static_cast<std::size_t>(items_[static_cast<std::size_t>(i)].face())];
      const Point3 &a = vertices_[f[0]], &b = vertices_[f[1]], &c = vertices_[f[2]];
      const auto lane = i - lo;
      for (int k = 0; k < 3; ++k) {
        for (const double x : {a[k], b[k], c[k]}) {
          double& m = traversal_.magnitude;  // a NaN, once met, stays
          if (!std::isnan(m) && !(std::fabs(x) <= m)) m = std::fabs(x);
          grow(box.lo[k], box.hi[k], x);
        }
        p.a[k][lane] = a[k];
        p.b[k][lane] = b[k];
        p.c[k][lane] = c[k];
      }
    }
    traversal_.packet_start.push_back(lo);
  }

  const std::vector<Point3>& vertices_;
  const std::vector<Face>& faces_;
  OccluderTraversal& traversal_;
  std::vector<Item> items_;
  int wide_level_ = 0;  // wide nodes open on the path being built
};

std::string shape_of(std::size_t rows) { return shape_text({rows, 3}); }

}  // namespace

Occluder::Occluder(const TriangleMesh& mesh, std::int64_t max_leaf_triangles)
    : max_leaf_(max_leaf_triangles), triangle_count_(mesh.triangle_count()) {
  if (max_leaf_triangles < 1) {
    throw std::invalid_argument("max_leaf_triangles must be >= 1, got " + std::to_string(max_leaf_triangles));
  }
  // Every triangle could sit in a packet of its own.
  if (static_cast<std::int64_t>(triangle_count_) > detail::MAX_PACKETS) {
    throw std::length_error("the occluder holds at most " + std::to_string(detail::MAX_PACKETS) + " triangles, got " +
                            std::to_string(triangle_count_) + "; split the model into smaller parts");
  }
  auto traversal = std::make_shared<OccluderTraversal>();
  WalkBuilder(mesh, *traversal).build();
  // A walk's stack is fixed: a tree deeper than it holds would overrun it.
  if (detail::stack_needed(traversal->depth) > detail::STACK_DEPTH) {
    throw std::length_error("the occluder's tree is " + std::to_string(traversal->depth) +
                            " levels deep, more than a ray's walk can hold (" + std::to_string(detail::STACK_DEPTH) +
                            " entries); split the model into smaller parts");
  }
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
      Triangle& t = out[static_cast<std::size_t>(tr.faces[static_cast<std::size_t>(position)])];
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

std::size_t Occluder::node_count() const { return traversal_->nodes.size(); }

bool Occluder::any_hit(const Point3& origin, const Point3& direction, double max_distance) const {
  return detail::walk_ray(*traversal_, origin, direction, max_distance);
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

void Occluder::any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                       std::span<const double> max_distances, std::span<std::uint8_t> hits) const {
  if (origins.size() != directions.size()) {
    throw std::invalid_argument("origins " + shape_of(origins.size()) + " and directions " +
                                shape_of(directions.size()) + " must match");
  }
  if (max_distances.size() > 1 && max_distances.size() != origins.size()) {
    throw std::invalid_argument("max_distance has " + std::to_string(max_distances.size()) + " values for " +
                                std::to_string(origins.size()) + " rays");
  }
  check_hit_flags(origins, hits);
  constexpr double no_limit = std::numeric_limits<double>::infinity();
  const double* max_t = max_distances.empty() ? &no_limit : max_distances.data();
  detail::walk_rays(*traversal_, origins, directions, max_t, max_distances.size() > 1 ? 1 : 0, hits.data());
}

}  // namespace quembra::core
