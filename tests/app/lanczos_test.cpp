/*
 * Checks the picture resampler against a slow computation of the same filter. Seeded noise serves
 * as input, reference() works out one output pixel at a time, and the box step is checked on a
 * block small enough to average by hand.
 */
#include "app/lanczos.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quembra::app {
namespace {

RgbImage noise(int width, int height, unsigned seed) {
  // The distribution draws int because the standard does not allow it a byte type; the cast below
  // loses nothing, as values stay within 0 to 255.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(byte(random));
  return RgbImage(width, height, std::move(pixels));
}

// The output pixel computed straight from the definition: a two-dimensional sum
// over every source pixel, the edges clamped, normalised per axis.
double reference(const RgbImage& in, int width, int height, int x, int y, int channel) {
  const auto axis = [](int from, int to, int out) {
    // Going from 60 to 20 gives scale 3, so output pixel 0 is centred at 0.5 * 3 - 0.5 = 1 and
    // reaches nine source pixels either way. When enlarging, stretch stays 1.
    const double scale = static_cast<double>(from) / to;
    const double stretch = std::max(1.0, scale);
    const double centre = (out + 0.5) * scale - 0.5;
    std::vector<std::pair<int, double>> weights;
    double total = 0;
    for (int s = static_cast<int>(std::floor(centre - 3 * stretch)) - 1;
         s <= static_cast<int>(std::ceil(centre + 3 * stretch)) + 1; ++s) {
      const double t = (s - centre) / stretch;
      const auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(M_PI * v) / (M_PI * v); };
      const double w = std::abs(t) < 3 ? sinc(t) * sinc(t / 3) : 0.0;
      // Positions beyond the edge are credited to the edge pixel, so one index can occur several
      // times in the list.
      weights.emplace_back(std::clamp(s, 0, from - 1), w);
      total += w;
    }
    for (auto& [s, w] : weights) w /= total;
    return weights;
  };
  double sum = 0;
  for (const auto& [sy, wy] : axis(in.height(), height, y))
    for (const auto& [sx, wx] : axis(in.width(), width, x)) sum += wx * wy * in.at(sx, sy, channel);
  return sum;
}

TEST(Lanczos, AConstantPictureStaysConstant) {
  const RgbImage grey(37, 23, 43, 43, 43);
  for (const auto& [w, h] : {std::pair{12, 7}, std::pair{80, 50}, std::pair{37, 23}, std::pair{1, 1}})
    EXPECT_EQ(resampled(grey, w, h), RgbImage(w, h, 43, 43, 43)) << w << "x" << h;
}

TEST(Lanczos, AThreefoldReductionMatchesTheDefinition) {
  const RgbImage in = noise(60, 45, 7);
  const RgbImage out = lanczos(in, 20, 15);
  ASSERT_EQ(out.width(), 20);
  ASSERT_EQ(out.height(), 15);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x)
      for (int c = 0; c < 3; ++c) {
        // The filter has negative weights, so the raw sum can leave the byte range.
        const double expected = std::clamp(reference(in, 20, 15, x, y, c), 0.0, 255.0);
        EXPECT_LE(std::abs(out.at(x, y, c) - expected), 1.0) << x << "," << y << "," << c;
      }
}

TEST(Lanczos, TheBoxStepAveragesWholeBlocksAndIsUsedOnlyForLargeReductions) {
  // The left block averages (0 + 10 + 20 + 30) / 4 = 15.
  const RgbImage in(4, 2, {0,  0,  0,  10, 10, 10, 100, 100, 100, 200, 200, 200,  //
                           20, 20, 20, 30, 30, 30, 100, 100, 100, 100, 100, 100});
  EXPECT_EQ(box_reduced(in, 2), RgbImage(2, 1, {15, 15, 15, 125, 125, 125}));
  const RgbImage large = noise(120, 90, 3);
  // A twofold reduction is Lanczos alone; a twelvefold one may box by four first.
  EXPECT_EQ(resampled(large, 60, 45), lanczos(large, 60, 45));
  // Boxing by four takes the width from 120 to 30, leaving a threefold reduction to the filter.
  EXPECT_EQ(resampled(large, 10, 7), lanczos(box_reduced(large, 4), 10, 7));
}

}  // namespace
}  // namespace quembra::app
