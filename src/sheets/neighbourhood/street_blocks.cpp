/*
 * Turns cadastral lots into street blocks in project metres. Rings from all_lots that match a site
 * lot in degrees are dropped; the rest are clipped in Web Mercator, projected through the frame,
 * cleaned and stripped of repeats. Union-find then joins lots that have a vertex in the same grid
 * cell, and the groups are dissolved one at a time. Lot indices tie these stages together, so the
 * list of lots must not change once grouping starts.
 */
#include "sheets/neighbourhood/street_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

#include "sheets/drawing/sheet_rings.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

using Key = std::pair<std::int64_t, std::int64_t>;

// Halves to even, as the default rounding mode does.
std::int64_t rounded(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

// The site's lots are known by their degrees times a million; lots in the
// frame by their 5 cm grid points.
std::vector<Key> ring_key(const Ring& ring, bool degrees) {
  std::vector<Key> key;
  key.reserve(ring.size());
  for (const Point2& p : ring) {
    if (degrees) key.emplace_back(rounded(p[0] * 1e6), rounded(p[1] * 1e6));
    else key.emplace_back(rounded(p[0] / BLOCK_GRID_M), rounded(p[1] / BLOCK_GRID_M));
  }
  // Sorting takes vertex order out of the key, so the same vertices listed in the other direction
  // still match.
  std::sort(key.begin(), key.end());
  return key;
}

std::vector<Ring> lot_rings(const site::Feature& lot) { return site::rings_of(site::member_or_null(lot, "geometry")); }

// The two multipliers differ so that swapped pairs such as (1, 2) and (2, 1) do not hash alike.
// Equality still rests on the pair itself, so a collision costs time and not correctness.
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    return std::hash<std::int64_t>()(k.first * 73856093LL) ^ std::hash<std::int64_t>()(k.second * 19349663LL);
  }
};

// Union-find with path halving.
std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The absolute value lets a ring pass whichever sign its winding gives the area; exactly 1 m2 is
// still too small.
bool usable(const Ring& ring) { return ring.size() >= 3 && std::abs(site::ring_area(ring)) > LEAST_BLOCK_M2; }

}  // namespace

std::vector<Key> grid_key(const Ring& ring) { return ring_key(ring, false); }

StreetBlocks street_blocks(const site::Extent& extent, const site::FeatureCollection& site_lots,
                           const site::FeatureCollection& all_lots, const Frame& frame) {
  std::set<std::vector<Key>> site_keys;
  for (const site::Feature& lot : site::member_or_null(site_lots, "features"))
    for (const Ring& ring : lot_rings(lot)) site_keys.insert(ring_key(ring, true));

  std::vector<Ring> lots;
  std::set<std::vector<Key>> seen;
  for (const site::Feature& lot : site::member_or_null(all_lots, "features")) {
    for (const Ring& ring : lot_rings(lot)) {
      // Tested on the untouched degrees, because clipping and projecting would change the key.
      if (site_keys.count(ring_key(ring, true))) continue;
      Ring mercator;
      for (const Point2& p : ring)
        if (std::isfinite(p[0]) && std::isfinite(p[1])) mercator.push_back(site::lonlat_to_mercator(p[0], p[1]));
      const Ring clipped = site::clip_ring(mercator, extent.xmin() + BLOCK_INSET_M, extent.ymin() + BLOCK_INSET_M,
                                           extent.xmax() - BLOCK_INSET_M, extent.ymax() - BLOCK_INSET_M);
      if (clipped.size() < 3) continue;
      Ring lonlat;
      for (const Point2& p : clipped) lonlat.push_back(site::mercator_to_lonlat(p[0], p[1]));
      Ring projected = clean_ring(frame.ring(lonlat));
      if (!usable(projected)) continue;
      // Repeats are looked for after clipping, so lots that end up with one footprint count once
      // and the first is kept.
      if (!seen.insert(ring_key(projected, false)).second) continue;
      lots.push_back(std::move(projected));
    }
  }

  std::vector<std::size_t> parent(lots.size());
  for (std::size_t i = 0; i < lots.size(); ++i) parent[i] = i;
  std::unordered_map<Key, std::size_t, KeyHash> first_in_cell;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    for (const Point2& p : lots[i]) {
      // With 0.05 m cells, x values of 12.34 and 12.36 both round to 247, so corners that differ
      // by a hair still meet.
      const Key cell{rounded(p[0] / BLOCK_GRID_M), rounded(p[1] / BLOCK_GRID_M)};
      const auto [it, fresh] = first_in_cell.try_emplace(cell, i);
      if (fresh) continue;
      const std::size_t a = root(parent, it->second), b = root(parent, i);
      // The lower index becomes the root, so a group's root is its first lot: if lots 2 and 5
      // meet, parent[5] becomes 2.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  // Groups in the order of their first lot.
  std::vector<std::vector<std::size_t>> groups;
  std::unordered_map<std::size_t, std::size_t> group_of_root;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const auto [it, fresh] = group_of_root.try_emplace(root(parent, i), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }

  StreetBlocks out;
  for (const auto& group : groups) {
    std::vector<Ring> rings;
    for (std::size_t i : group) rings.push_back(lots[i]);
    if (rings.size() > 1) {
      std::vector<Ring> merged = site::dissolve(rings, BLOCK_GRID_M);
      // An empty result leaves the group's own lots in rings, so the block is still drawn, lot by
      // lot.
      if (merged.empty()) {
        ++out.fell_back;
      } else {
        rings = std::move(merged);
      }
    }
    for (Ring& ring : rings)
      if (usable(ring)) out.rings.push_back(std::move(ring));
  }
  return out;
}

}  // namespace quembra::sheets
