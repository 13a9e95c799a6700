// How different two colours look: sRGB to CIELAB (D65), and the CIEDE2000
// colour difference between two CIELAB colours.
#pragma once

#include <array>

#include "studies/drawing/band_styles.hpp"

namespace quembra::studies {

using Lab = std::array<double, 3>;  // L*, a*, b*

Lab lab_of(const Rgb& rgb);

// ΔE00 with the unit weights kL = kC = kH = 1; symmetric, 0 for equal colours.
double delta_e_2000(const Lab& x, const Lab& y);

}  // namespace quembra::studies
