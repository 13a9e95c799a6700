// What the summary says of the site's cadastral lots: their description and
// their area on the MGA grid.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "site/bundles/features.hpp"

namespace quembra::site {

// "LOT 1&2 - DP 123456; LOT 1/A - SP 12345" from the lots' "lotidstring"
// (lot/section/plan), plans in the order they first appear; "-" when no lot
// has one.
std::string describe_lots(std::span<const Feature> lots);

// The lots' area in square metres on the MGA grid of `zone`; nothing when the
// total is not above zero. A ring inside an odd number of the lot's other
// rings is a hole; every other ring adds, so a lot of two parts counts both.
std::optional<double> lots_area_m2(std::span<const Feature> lots, int zone);
// The same of a collection's features: the one site area every sheet states.
std::optional<double> collection_area_m2(const FeatureCollection& lots, int zone);

}  // namespace quembra::site
