/*
 * Holds the built-in sunlight bands and sorts minutes into bands in two ways: `band_for` picks one
 * style for a single value, and `band_mask` tests many cells against the limits of one band.
 */
#include "studies/drawing/band_styles.hpp"

#include <cmath>

#include "core/bands.hpp"

namespace quembra::studies {

const std::vector<BandStyle>& default_bands() {
  constexpr double top = std::numeric_limits<double>::infinity();
  static const std::vector<BandStyle> bands{
      {"0 hrs", NO_SUN_UPPER_MINUTES, 91, 19, std::nullopt, {8, 48, 107}},
      {"0-1 hrs", 60, 92, 19, std::nullopt, {43, 122, 191}},
      {"1-2 hrs", 120, 93, 19, std::nullopt, {77, 182, 172}},
      {"2-3 hrs", 180, 94, 19, std::nullopt, {230, 238, 156}},
      {"3-4 hrs", 240, 95, 19, std::nullopt, {255, 213, 79}},
      {"4-5 hrs", 300, 96, 19, std::nullopt, {255, 183, 77}},
      {"5+ hrs", top, 97, 19, std::nullopt, {244, 81, 30}},
  };
  return bands;
}

const BandStyle& band_for(double minutes, std::span<const BandStyle> bands) {
  // The bands must be in rising order of upper bound. The comparison is strict, so 60 minutes
  // passes over "0-1 hrs" and lands in "1-2 hrs".
  for (const BandStyle& band : bands)
    if (band.upper_minutes() > minutes) return band;
  // The list must not be empty, as `back` needs an element.
  return bands.back();
}

std::vector<bool> band_mask(std::span<const double> minutes, double lower, std::optional<double> upper) {
  constexpr double tolerance = core::ZERO_TOLERANCE_MINUTES;
  std::vector<bool> out(minutes.size());
  const bool no_sun = upper && *upper <= tolerance;
  const bool open_top = !upper || std::isinf(*upper);
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    const double m = minutes[i];
    // The tolerance test keeps a cell with 0 minutes out of a band whose `lower` is 0, so it
    // counts in the no-sun band alone.
    out[i] = no_sun ? m <= tolerance : m > tolerance && m >= lower && (open_top || m < *upper);
  }
  return out;
}

}  // namespace quembra::studies
