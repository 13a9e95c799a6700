// Touching lots merged into one outline: snap to a grid, split every edge where
// another ring's vertex lies on it, drop the pieces two lots share, and chain
// what is left. Any doubt about the topology gives no outline at all.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "site/plane/plane.hpp"

namespace quembra::site {
namespace {

using Key = std::pair<std::int64_t, std::int64_t>;
using EdgePiece = std::pair<Key, Key>;

// Halves to even, as nearbyint does in the default rounding mode.
Key key_of(const Point2& p, double tolerance) {
  return {static_cast<std::int64_t>(std::nearbyint(p[0] / tolerance)),
          static_cast<std::int64_t>(std::nearbyint(p[1] / tolerance))};
}

Point2 point_of(const Key& key, double tolerance) {
  return {static_cast<double>(key.first) * tolerance, static_cast<double>(key.second) * tolerance};
}

std::vector<std::vector<Key>> cleaned(std::span<const Ring> rings, double tolerance) {
  std::vector<std::vector<Key>> out;
  for (const Ring& ring : rings) {
    std::vector<Key> keys;
    for (const Point2& p : ring) {
      const Key key = key_of(p, tolerance);
      if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    if (keys.size() > 1 && keys.back() == keys.front()) keys.pop_back();
    if (keys.size() >= 3) out.push_back(std::move(keys));
  }
  return out;
}

EdgePiece unordered(const Key& a, const Key& b) { return a < b ? EdgePiece{a, b} : EdgePiece{b, a}; }

// Every vertex once, sorted by key so an edge looks only at the keys in its x span.
std::vector<Key> distinct_vertices(const std::vector<std::vector<Key>>& keyed) {
  std::vector<Key> vertices;
  for (const auto& ring : keyed) vertices.insert(vertices.end(), ring.begin(), ring.end());
  std::sort(vertices.begin(), vertices.end());
  vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
  return vertices;
}

// The edge from ka to kb with every other vertex within the tolerance of it, by
// their place along it, into `on_edge`.
void split_edge(const Key& ka, const Key& kb, const std::vector<Key>& vertices, double tolerance,
                std::vector<std::pair<double, Key>>& on_edge) {
  // A key is one tolerance wide: a vertex within the tolerance of an edge lies
  // at most one key beyond the edge's x span; one more covers the rounding.
  constexpr std::int64_t REACH = 2;
  const Point2 a = point_of(ka, tolerance);
  const Point2 b = point_of(kb, tolerance);
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double length2 = dx * dx + dy * dy;
  on_edge.clear();
  on_edge.emplace_back(0.0, ka);
  if (length2 > 0.0) {
    const std::int64_t lo = std::min(ka.first, kb.first) - REACH;
    const std::int64_t hi = std::max(ka.first, kb.first) + REACH;
    auto it = std::lower_bound(vertices.begin(), vertices.end(), Key{lo, std::numeric_limits<std::int64_t>::min()});
    for (; it != vertices.end() && it->first <= hi; ++it) {
      if (*it == ka || *it == kb) continue;
      const Point2 v = point_of(*it, tolerance);
      const double t = ((v[0] - a[0]) * dx + (v[1] - a[1]) * dy) / length2;
      if (!(t > 1e-9 && t < 0.999999999)) continue;
      const double px = a[0] + t * dx - v[0], py = a[1] + t * dy - v[1];
      if (std::hypot(px, py) <= tolerance) on_edge.emplace_back(t, *it);
    }
  }
  on_edge.emplace_back(1.0, kb);
  std::stable_sort(on_edge.begin() + 1, on_edge.end() - 1,
                   [](const auto& l, const auto& r) { return l.first < r.first; });
}

// How many ring edges run along each piece between two vertices.
std::map<EdgePiece, int> piece_counts(const std::vector<std::vector<Key>>& keyed, double tolerance) {
  const std::vector<Key> vertices = distinct_vertices(keyed);
  std::map<EdgePiece, int> counts;
  std::vector<std::pair<double, Key>> on_edge;
  for (const auto& ring : keyed) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      split_edge(ring[i], ring[(i + 1) % ring.size()], vertices, tolerance, on_edge);
      for (std::size_t k = 1; k < on_edge.size(); ++k) {
        if (on_edge[k - 1].second != on_edge[k].second) ++counts[unordered(on_edge[k - 1].second, on_edge[k].second)];
      }
    }
  }
  return counts;
}

// The outline's pieces as each vertex's two neighbours: those two lots share
// are counted twice and drop out. None when a vertex has other than two.
struct Outline {
  std::map<Key, std::vector<Key>> neighbours;
  std::size_t pieces = 0;
};

std::optional<Outline> outline_of(const std::map<EdgePiece, int>& counts) {
  Outline outline;
  for (const auto& [piece, count] : counts) {
    if (count != 1) continue;
    outline.neighbours[piece.first].push_back(piece.second);
    outline.neighbours[piece.second].push_back(piece.first);
    ++outline.pieces;
  }
  for (const auto& [vertex, around] : outline.neighbours) {
    if (around.size() != 2) return std::nullopt;
  }
  return outline;
}

// The outline's pieces chained into rings; none when a walk does not close.
std::optional<std::vector<Ring>> chained(const Outline& outline, double tolerance) {
  std::map<EdgePiece, bool> used;
  std::vector<Ring> out;
  for (const auto& [start, around] : outline.neighbours) {
    if (used[unordered(start, around[0])]) continue;
    std::vector<Key> walk = {start};
    Key previous = start;
    Key current = around[0];
    used[unordered(start, current)] = true;
    while (current != start) {
      if (walk.size() > outline.pieces + 1) return std::nullopt;
      walk.push_back(current);
      const auto& next_options = outline.neighbours.at(current);
      const Key next = next_options[0] == previous ? next_options[1] : next_options[0];
      used[unordered(current, next)] = true;
      previous = current;
      current = next;
    }
    Ring ring;
    ring.reserve(walk.size());
    for (const Key& key : walk) ring.push_back(point_of(key, tolerance));
    out.push_back(std::move(ring));
  }
  return out;
}

}  // namespace

std::vector<Ring> dissolve(std::span<const Ring> rings, double tolerance) {
  const std::vector<std::vector<Key>> keyed = cleaned(rings, tolerance);
  if (keyed.empty()) return {};
  const std::optional<Outline> outline = outline_of(piece_counts(keyed, tolerance));
  if (!outline) return {};
  std::optional<std::vector<Ring>> out = chained(*outline, tolerance);
  if (!out) return {};
  std::stable_sort(out->begin(), out->end(),
                   [](const Ring& l, const Ring& r) { return std::abs(ring_area(l)) > std::abs(ring_area(r)); });
  return *std::move(out);
}

}  // namespace quembra::site
