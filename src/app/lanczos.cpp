/*
 * Resamples 8-bit RGB pictures with a separable Lanczos filter, after an averaging step when the
 * reduction is large. resampled() may shrink the source with box_reduced() and hands the result to
 * lanczos(), which runs pass() along the rows and then down the columns. pass() gets its weights
 * from taps_for() once per axis, and the values stay in double until both passes are done.
 */
#include "app/lanczos.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace quembra::app {

namespace {

double sinc(double x) {
  // The limit at zero: the quotient below would be 0/0, a NaN that would spread through the weight
  // total.
  if (x == 0.0) return 1.0;
  const double a = std::numbers::pi * x;
  return std::sin(a) / a;
}

// The taps of one output position along one axis: first source index and weights.
struct Taps {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Taps> taps_for(int from, int to) {
  const double scale = static_cast<double>(from) / to;
  const double stretch = std::max(1.0, scale);  // the kernel widens when reducing
  const double reach = LANCZOS_LOBES * stretch;
  std::vector<Taps> all(static_cast<std::size_t>(to));
  for (int out = 0; out < to; ++out) {
    // Pixel centres lie at half steps, so both grids share their outer edges. Reducing 6 to 2
    // gives scale 3 and reach 9: output 0 is centred on source 1, the middle of pixels 0 to 2, and
    // its taps run from -8 to 10.
    const double centre = (out + 0.5) * scale - 0.5;
    const int first = static_cast<int>(std::ceil(centre - reach));
    const int last = static_cast<int>(std::floor(centre + reach));
    Taps& taps = all[static_cast<std::size_t>(out)];
    taps.first = first;
    double total = 0.0;
    for (int source = first; source <= last; ++source) {
      const double w = lanczos_weight(source - centre, stretch);
      taps.weights.push_back(w);
      total += w;
    }
    // Sampled weights rarely add up to exactly 1; dividing by their total keeps a flat colour
    // flat.
    for (double& w : taps.weights) w /= total;
  }
  return all;
}

// Along rows (horizontal) or columns, clamping at the edges.
std::vector<double> pass(const std::vector<double>& in, int width, int height, int to, bool horizontal) {
  const int from = horizontal ? width : height;
  const std::vector<Taps> taps = taps_for(from, to);
  const int out_width = horizontal ? to : width;
  const int out_height = horizontal ? height : to;
  std::vector<double> out(static_cast<std::size_t>(out_width) * out_height * 3, 0.0);
  for (int y = 0; y < out_height; ++y) {
    for (int x = 0; x < out_width; ++x) {
      const Taps& t = taps[static_cast<std::size_t>(horizontal ? x : y)];
      double sum[3] = {0.0, 0.0, 0.0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        // Taps near an edge point outside the picture; clamping repeats the edge pixel there, so
        // the full weight is still used.
        const int source = std::clamp(t.first + static_cast<int>(k), 0, from - 1);
        const int sx = horizontal ? source : x;
        const int sy = horizontal ? y : source;
        const std::size_t at = (static_cast<std::size_t>(sy) * width + sx) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += t.weights[k] * in[at + c];
      }
      const std::size_t at = (static_cast<std::size_t>(y) * out_width + x) * 3;
      for (int c = 0; c < 3; ++c) out[at + c] = sum[c];
    }
  }
  return out;
}

}  // namespace

RgbImage::RgbImage(int width, int height, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  // The size is read from pixels_ because the parameter has been moved from. Negative sides are
  // refused before the cast would turn them into huge numbers.
  if (width < 0 || height < 0 || pixels_.size() != static_cast<std::size_t>(width) * height * 3)
    throw std::invalid_argument("an RGB picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " needs " + std::to_string(static_cast<long long>(width) * height * 3) + " bytes");
}

RgbImage::RgbImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : width_(width), height_(height) {
  pixels_.reserve(static_cast<std::size_t>(width) * height * 3);
  for (long long i = 0; i < static_cast<long long>(width) * height; ++i) pixels_.insert(pixels_.end(), {r, g, b});
}

double lanczos_weight(double t, double scale) {
  const double x = t / scale;
  if (std::abs(x) >= LANCZOS_LOBES) return 0.0;
  return sinc(x) * sinc(x / LANCZOS_LOBES);
}

RgbImage lanczos(const RgbImage& picture, int width, int height) {
  if (picture.empty() || width < 1 || height < 1) return {};
  std::vector<double> values(picture.pixels().begin(), picture.pixels().end());
  values = pass(values, picture.width(), picture.height(), width, true);
  values = pass(values, width, picture.height(), height, false);
  std::vector<std::uint8_t> out(values.size());
  // The kernel has negative lobes, so a sharp edge can overshoot below 0 or above 255; clamping
  // must come before the cast to a byte.
  for (std::size_t i = 0; i < values.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(values[i]), 0L, 255L));
  return RgbImage(width, height, std::move(out));
}

RgbImage box_reduced(const RgbImage& picture, int factor) {
  if (factor <= 1 || picture.empty()) return picture;
  // Rounded up to keep a partial last block: 10 pixels at factor 4 give blocks of 4, 4 and 2. Each
  // block so holds a pixel, and count is not 0 below.
  const int width = (picture.width() + factor - 1) / factor;
  const int height = (picture.height() + factor - 1) / factor;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      long sum[3] = {0, 0, 0};
      int count = 0;
      for (int sy = y * factor; sy < std::min(picture.height(), (y + 1) * factor); ++sy)
        for (int sx = x * factor; sx < std::min(picture.width(), (x + 1) * factor); ++sx, ++count)
          for (int c = 0; c < 3; ++c) sum[c] += picture.at(sx, sy, c);
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
      for (int c = 0; c < 3; ++c)
        out[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) /
                                                                                           count);
    }
  }
  return RgbImage(width, height, std::move(out));
}

RgbImage resampled(const RgbImage& picture, int width, int height) {
  if (picture.empty() || width < 1 || height < 1) return {};
  // Keep at least a threefold Lanczos reduction after the box step.
  const int factor = std::min(picture.width() / width, picture.height() / height) / 3;
  // From 6000 x 4000 to 500 x 400, min(12, 10) / 3 is 3: the box step gives 2000 x 1334 and
  // Lanczos does the rest.
  return lanczos(factor >= 2 ? box_reduced(picture, factor) : picture, width, height);
}

}  // namespace quembra::app
