// Where the site is: its outline from the cadastral lots, the box around it and
// the scale the site sheet is drawn at.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "site/bundles/features.hpp"
#include "site/plane/frames.hpp"

namespace quembra::site {

// The site sheet's scale denominators, tried in this order.
inline constexpr std::array<double, 7> SITE_SCALES = {200, 250, 300, 400, 500, 600, 750};
// Ground metres the site sheet keeps clear around the site's box on every side.
inline constexpr double SITE_MARGIN_M = 55.0;
// The scale of a site that fits none of SITE_SCALES.
inline constexpr double SITE_FALLBACK_SCALE = 750.0;

// The site's outline in longitude and latitude: the one ring when the lots
// hold only one; else the rings dissolved on the MGA grid of `zone` with every
// vertex taken back to the lot vertex that snapped to its grid key (the last in
// lot order); else, when they do not chain, the lots' own rings.
std::vector<Ring> site_outline(const FeatureCollection& lots, int zone);

// The Web Mercator box around every vertex of the outline.
Extent outline_box(const std::vector<Ring>& outline);

// The first of SITE_SCALES whose map field of width_mm x height_mm holds the box
// with SITE_MARGIN_M ground metres around it; SITE_FALLBACK_SCALE when none does.
double fitting_scale(const Extent& box, double width_mm, double height_mm);

}  // namespace quembra::site
