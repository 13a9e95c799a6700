// Resampling a picture with the Lanczos-3 filter, without the toolkit: the
// toolkit's own smooth scaling is bilinear, which blurs a reduced photograph
// and aliases its fine lines. Separable, in floating point, rounded once.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quembra::app {

inline constexpr int LANCZOS_LOBES = 3;

// 8-bit RGB, rows top down, no padding.
class RgbImage {
 public:
  RgbImage() = default;
  RgbImage(int width, int height, std::vector<std::uint8_t> pixels);
  RgbImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t at(int x, int y, int channel) const {
    return pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3 + channel];
  }
  bool empty() const { return width_ == 0 || height_ == 0; }
  bool operator==(const RgbImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The Lanczos-3 kernel at t, in source pixels of a step `scale` (at least 1).
double lanczos_weight(double t, double scale);

// Resampled to width x height (each at least 1) in one Lanczos-3 step.
RgbImage lanczos(const RgbImage& picture, int width, int height);

// The mean of each factor x factor block; the edge blocks average what they hold.
RgbImage box_reduced(const RgbImage& picture, int factor);

// Resampled to width x height: first a whole-factor box reduction where the
// Lanczos step after it still reduces at least threefold, then Lanczos-3.
RgbImage resampled(const RgbImage& picture, int width, int height);

}  // namespace quembra::app
