// The street blocks of the neighbourhood model: the cadastral lots merged into
// blocks, so the roads are the terrain showing between them. The site's own lots
// are left out, leaving a notch where the project's own site model stands.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sheets/placement/site_frame.hpp"
#include "core/edges.hpp"
#include "site/bundles/features.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

using core::Ring;

// Lots are clipped this far (Web Mercator metres) inside the bundle's extent.
inline constexpr double BLOCK_INSET_M = 1.0;
// The grid on which lots are matched, grouped and dissolved.
inline constexpr double BLOCK_GRID_M = 0.05;
inline constexpr double LEAST_BLOCK_M2 = 1.0;

// A ring's vertices snapped to the 5 cm grid and sorted: two lots with the same
// key are one lot (strata lots stacked on one footprint).
std::vector<std::pair<std::int64_t, std::int64_t>> grid_key(const Ring& ring);

struct StreetBlocks {
  std::vector<Ring> rings;  // in project metres, in the order of each block's first lot
  int fell_back = 0;        // groups that would not dissolve and stand lot by lot
};

StreetBlocks street_blocks(const site::Extent& extent, const site::FeatureCollection& site_lots,
                           const site::FeatureCollection& all_lots, const Frame& frame);

}  // namespace quembra::sheets
