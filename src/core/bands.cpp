/*
 * Sorts sample areas into duration bands and, separately, into three groups: no sun, below the
 * threshold, and at or above it. band_by_area checks its input, lays out the bands from the edges,
 * adds each sample's area to one band and one group, then turns band areas into shares. The shares
 * of the three groups are computed on demand from the stored areas, and summary prints them.
 */
#include "core/bands.hpp"

#include <stdexcept>

#include "core/text.hpp"

namespace quembra::core {

namespace {

// A total of 0, as when the mask excludes every sample, gives a share of 0 instead of a division
// by zero.
double share_of(double area, double total) { return total > 0.0 ? area / total : 0.0; }

std::string hours(double minutes) { return general(minutes / 60.0); }

std::string number_list(std::span<const double> values) {
  std::vector<std::string> items;
  for (const double v : values) items.push_back(real_text(v));
  return "[" + join(items, ", ") + "]";
}

// "0-1hr" up to one hour, "1-2hrs" above it; the first band reads from 0.
std::string band_label(double lower, double upper) {
  return hours(lower) + "-" + hours(upper) + (upper / 60.0 <= 1.0 ? "hr" : "hrs");
}

}  // namespace

double BandedResult::at_or_above_threshold_share() const { return share_of(at_or_above_threshold_m2, total_area_m2); }
double BandedResult::below_threshold_share() const { return share_of(below_threshold_m2, total_area_m2); }
double BandedResult::zero_share() const { return share_of(zero_m2, total_area_m2); }

std::string BandedResult::summary() const {
  const std::string h = hours(threshold_minutes);
  // The ">" group also holds areas that get exactly the threshold.
  return ">" + h + "hrs " + fixed(at_or_above_threshold_m2, 2) + " m2 " + percent(at_or_above_threshold_share(), 2) +
         " | 0-" + h + "hrs " + fixed(below_threshold_m2, 2) + " m2 " + percent(below_threshold_share(), 2) +
         " | 0hr " + fixed(zero_m2, 2) + " m2 " + percent(zero_share(), 2);
}

BandedResult band_by_area(const SamplePoints& samples, std::span<const double> minutes,
                          std::span<const double> edges_minutes, double threshold_minutes,
                          const std::optional<std::vector<bool>>& mask) {
  const std::size_t n = samples.size();
  if (minutes.size() != n) {
    throw std::invalid_argument(std::to_string(minutes.size()) + " durations for " + std::to_string(n) + " samples");
  }
  if (edges_minutes.empty()) {
    throw std::invalid_argument(
        "edges_minutes must hold at least one edge, got []: the bands are cut at the edges, as in [60.0, 120.0]");
  }
  for (std::size_t e = 1; e < edges_minutes.size(); ++e) {
    // Written as a negation so that a NaN edge is refused along with equal or falling ones.
    if (!(edges_minutes[e] > edges_minutes[e - 1])) {
      throw std::invalid_argument("edges_minutes must be strictly increasing, got " + number_list(edges_minutes));
    }
  }
  if (mask && mask->size() != n) {
    throw std::invalid_argument(std::to_string(mask->size()) + " mask flags for " + std::to_string(n) + " samples");
  }

  BandedResult r;
  r.threshold_minutes = threshold_minutes;
  r.bands.push_back({"0hr", 0.0, 0.0});
  // The label reads from 0, but the stored lower bound is the tolerance, because durations up to
  // it belong to the zero band.
  r.bands.push_back({band_label(0.0, edges_minutes[0]), ZERO_TOLERANCE_MINUTES, edges_minutes[0]});
  for (std::size_t e = 1; e < edges_minutes.size(); ++e) {
    r.bands.push_back({band_label(edges_minutes[e - 1], edges_minutes[e]), edges_minutes[e - 1], edges_minutes[e]});
  }
  std::string top = ">";
  top += hours(edges_minutes.back());
  top += "hrs";
  r.bands.push_back({std::move(top), edges_minutes.back(), std::nullopt});

  const auto& areas = samples.areas();
  for (std::size_t i = 0; i < n; ++i) {
    // Masked-out samples are left out of the total too, so shares are of the masked area.
    if (mask && !(*mask)[i]) continue;
    const double m = minutes[i];
    const double a = areas[i];
    r.total_area_m2 += a;
    // Band 0 is no sun; band b >= 1 ends below edge b - 1; the last is open.
    std::size_t b = 0;
    // With the default edges, 120 minutes passes the edges 60 and 120 and stops at 180, so b ends
    // at 3, the "2-3hrs" band. At 300 all five edges are passed and b is 6, the open top band.
    if (m > ZERO_TOLERANCE_MINUTES) {
      b = 1;
      while (b - 1 < edges_minutes.size() && m >= edges_minutes[b - 1]) ++b;
    }
    r.bands[b].area_m2 += a;
    // The threshold need not be one of the edges, so this split is made apart from the bands. No
    // sun is tested first, so even a threshold of 0 keeps unlit area in zero_m2.
    if (m <= ZERO_TOLERANCE_MINUTES) {
      r.zero_m2 += a;
    } else if (m >= threshold_minutes) {
      r.at_or_above_threshold_m2 += a;
    } else {
      r.below_threshold_m2 += a;
    }
  }
  // Has to wait for the loop above, since the total is known only after the last sample.
  for (Band& band : r.bands) band.share = share_of(band.area_m2, r.total_area_m2);
  return r;
}

}  // namespace quembra::core
