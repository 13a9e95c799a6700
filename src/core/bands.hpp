// Area-weighted sunlight bands: how many square metres get how many hours.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/sampling.hpp"

namespace quembra::core {

inline constexpr std::array<double, 5> DEFAULT_BAND_EDGES_MINUTES = {60.0, 120.0, 180.0, 240.0, 300.0};
inline constexpr double DEFAULT_THRESHOLD_MINUTES = 120.0;
// Minutes at or below this are no sun at all.
inline constexpr double ZERO_TOLERANCE_MINUTES = 1e-9;

struct Band {
  std::string label;
  double lower_minutes = 0.0;
  std::optional<double> upper_minutes;  // none for the top band
  double area_m2 = 0.0;
  double share = 0.0;  // of the total area; 0 when the total is 0
};

struct BandedResult {
  std::vector<Band> bands;  // the zero band, the edge bands, the top band
  double total_area_m2 = 0.0;
  double threshold_minutes = DEFAULT_THRESHOLD_MINUTES;
  double at_or_above_threshold_m2 = 0.0;
  double below_threshold_m2 = 0.0;  // some sun, but under the threshold
  double zero_m2 = 0.0;

  double at_or_above_threshold_share() const;
  double below_threshold_share() const;
  double zero_share() const;
  // ">2hrs 40.00 m2 40.00% | 0-2hrs 35.00 m2 35.00% | 0hr 25.00 m2 25.00%"
  std::string summary() const;
};

// Bands are half-open, [lower, upper): a surface that gets exactly a band's lower
// edge falls in that band. With a mask only the masked samples take part.
BandedResult band_by_area(const SamplePoints& samples, std::span<const double> minutes,
                          std::span<const double> edges_minutes = DEFAULT_BAND_EDGES_MINUTES,
                          double threshold_minutes = DEFAULT_THRESHOLD_MINUTES,
                          const std::optional<std::vector<bool>>& mask = std::nullopt);

}  // namespace quembra::core
