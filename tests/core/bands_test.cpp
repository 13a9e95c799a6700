/*
 * Checks how floor area is sorted into bands by minutes of sunlight. Each sample brings an area
 * and, at the same index, a duration; band_by_area adds the area to one band and, separately, to
 * the zero, below-threshold or at-or-above-threshold total. The tests cover labels, the exact
 * edges, the summary line, masking and refused input.
 */
#include "core/bands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quembra::core {
namespace {

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// Positions, normals and parent are the same for each sample because the expected results here
// depend on the areas and durations alone.
SamplePoints samples_of(const std::vector<double>& areas) {
  const std::size_t n = areas.size();
  return SamplePoints(std::vector<Point3>(n, Point3{0, 0, 0}), std::vector<Point3>(n, Point3{0, 0, 1}),
                      std::vector<std::string>(n, "s"), areas);
}

std::vector<std::string> labels(const BandedResult& r) {
  std::vector<std::string> out;
  for (const Band& b : r.bands) out.push_back(b.label);
  return out;
}

TEST(BandByArea, DefaultLabelsAndBounds) {
  // Without samples the bands are still all made, with zero areas and shares. Five default edges
  // give seven bands: one for zero, one below each edge and an open one at the top.
  const BandedResult r = band_by_area(samples_of({}), std::vector<double>{});
  EXPECT_THAT(labels(r), ElementsAre("0hr", "0-1hr", "1-2hrs", "2-3hrs", "3-4hrs", "4-5hrs", ">5hrs"));
  EXPECT_EQ(r.bands[0].upper_minutes, 0.0);
  // The second band starts just above zero, so a duration of up to 1e-9 minutes counts as no sun
  // at all.
  EXPECT_EQ(r.bands[1].lower_minutes, 1e-9);
  EXPECT_EQ(r.bands[1].upper_minutes, 60.0);
  EXPECT_FALSE(r.bands[6].upper_minutes.has_value());
  EXPECT_EQ(r.total_area_m2, 0.0);
  for (const Band& b : r.bands) EXPECT_EQ(b.share, 0.0);
  // Edges are given in minutes but labelled in hours: 30 and 90 become 0.5 and 1.5.
  const std::vector<double> edges = {30.0, 90.0};
  EXPECT_THAT(labels(band_by_area(samples_of({}), std::vector<double>{}, edges)),
              ElementsAre("0hr", "0-0.5hr", "0.5-1.5hrs", ">1.5hrs"));
}

TEST(BandByArea, HalfOpenBandsAndTheThreshold) {
  // Minutes, and which default band each falls in.
  const struct {
    double minutes;
    std::size_t band;
  } cases[] = {{0.0, 0},     {1e-9, 0},  {2e-9, 1},  {59.99, 1}, {60.0, 2},
               {119.999, 2}, {120.0, 3}, {299.0, 5}, {300.0, 6}, {360.0, 6}};
  std::vector<double> minutes, areas;
  for (const auto& c : cases) {
    minutes.push_back(c.minutes);
    areas.push_back(1.0);
  }
  const BandedResult r = band_by_area(samples_of(areas), minutes);
  std::vector<double> expected(7, 0.0);
  for (const auto& c : cases) expected[c.band] += 1.0;
  for (std::size_t b = 0; b < 7; ++b) EXPECT_EQ(r.bands[b].area_m2, expected[b]) << r.bands[b].label;
  // The areas 0.0 and 1e-9 make up the zero part; with the 4 below and 4 above the threshold, the
  // three parts add up to the 10 m2 given.
  EXPECT_EQ(r.zero_m2, 2.0);
  EXPECT_EQ(r.below_threshold_m2, 4.0);        // 2e-9, 59.99, 60, 119.999
  EXPECT_EQ(r.at_or_above_threshold_m2, 4.0);  // exactly 120 passes
  EXPECT_DOUBLE_EQ(r.bands[6].share, 0.2);
}

TEST(BandByArea, SummaryLine) {
  const BandedResult r = band_by_area(samples_of({40.0, 35.0, 25.0}), std::vector<double>{200.0, 30.0, 0.0});
  EXPECT_EQ(r.summary(), ">2hrs 40.00 m2 40.00% | 0-2hrs 35.00 m2 35.00% | 0hr 25.00 m2 25.00%");
  EXPECT_DOUBLE_EQ(r.at_or_above_threshold_share(), 0.4);
  // The threshold need not be one of the band edges: 90 lies between 60 and 120, yet the summary
  // splits there and 100 minutes passes.
  const BandedResult ninety = band_by_area(samples_of({1.0}), std::vector<double>{100.0}, DEFAULT_BAND_EDGES_MINUTES,
                                           90.0);
  EXPECT_EQ(ninety.summary(), ">1.5hrs 1.00 m2 100.00% | 0-1.5hrs 0.00 m2 0.00% | 0hr 0.00 m2 0.00%");
}

TEST(BandByArea, Mask) {
  const SamplePoints s = samples_of({1.0, 2.0, 4.0});
  const std::vector<double> minutes = {0.0, 150.0, 400.0};
  // A masked-out sample leaves the total as well: 2 + 4 = 6 m2 remain, and the sunless 1 m2 no
  // longer counts as zero area.
  const BandedResult some = band_by_area(s, minutes, DEFAULT_BAND_EDGES_MINUTES, 120.0,
                                         std::vector<bool>{false, true, true});
  EXPECT_EQ(some.total_area_m2, 6.0);
  EXPECT_EQ(some.zero_m2, 0.0);
  // With nothing kept the total is 0, and the shares must come out as 0 rather than as the result
  // of dividing by it.
  const BandedResult nothing = band_by_area(s, minutes, DEFAULT_BAND_EDGES_MINUTES, 120.0, std::vector<bool>(3, false));
  EXPECT_EQ(nothing.total_area_m2, 0.0);
  EXPECT_EQ(nothing.zero_share(), 0.0);
  EXPECT_EQ(nothing.summary(), ">2hrs 0.00 m2 0.00% | 0-2hrs 0.00 m2 0.00% | 0hr 0.00 m2 0.00%");
}

TEST(BandByArea, Refusals) {
  // These inputs are valid together, so each case below fails for the one argument it changes.
  const SamplePoints s = samples_of({1.0, 1.0});
  const std::vector<double> two = {0.0, 1.0};
  EXPECT_THAT([&] { band_by_area(s, std::vector<double>{1.0}); },
              ThrowsMessage<std::invalid_argument>("1 durations for 2 samples"));
  EXPECT_THAT(
      [&] {
        // Two equal edges would enclose a band that no duration could fall in, so equality is
        // refused as well as a falling order.
        band_by_area(s, two, std::vector<double>{60.0, 60.0});
      },
      ThrowsMessage<std::invalid_argument>("edges_minutes must be strictly increasing, got [60.0, 60.0]"));
  EXPECT_THAT([&] { band_by_area(s, two, std::vector<double>{}); },
              ThrowsMessage<std::invalid_argument>(
                  "edges_minutes must hold at least one edge, got []: the bands are cut at the edges, as in "
                  "[60.0, 120.0]"));
  EXPECT_THAT([&] { band_by_area(s, two, DEFAULT_BAND_EDGES_MINUTES, 120.0, std::vector<bool>{true}); },
              ThrowsMessage<std::invalid_argument>("1 mask flags for 2 samples"));
}

}  // namespace
}  // namespace quembra::core
