// The sunlight bands a drawing colours apartments by, and the band a number of
// minutes falls in.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quembra::studies {

using Rgb = std::array<int, 3>;

// A band legend's label stands this many swatch sides from the swatch's left edge.
inline constexpr double LEGEND_LABEL_OFFSET = 1.4;

class BandStyle {
 public:
  BandStyle(std::string label, double upper_minutes, int fill_pen, int background_pen = 19,
            std::optional<int> contour_pen = std::nullopt, Rgb rgb = {0, 0, 0})
      : label_(std::move(label)),
        upper_minutes_(upper_minutes),
        fill_pen_(fill_pen),
        background_pen_(background_pen),
        contour_pen_(contour_pen),
        rgb_(rgb) {}

  const std::string& label() const { return label_; }
  double upper_minutes() const { return upper_minutes_; }  // exclusive; infinity on the top band
  int fill_pen() const { return fill_pen_; }
  int background_pen() const { return background_pen_; }
  const std::optional<int>& contour_pen() const { return contour_pen_; }
  const Rgb& rgb() const { return rgb_; }
  int outline_pen() const { return contour_pen_.value_or(fill_pen_); }

  BandStyle with_fill_pen(int pen) const {
    BandStyle out = *this;
    out.fill_pen_ = pen;
    return out;
  }
  bool operator==(const BandStyle&) const = default;

 private:
  std::string label_;
  double upper_minutes_;
  int fill_pen_;
  int background_pen_;
  std::optional<int> contour_pen_;
  Rgb rgb_;
};

inline constexpr double NO_SUN_UPPER_MINUTES = 1e-9;

// The seven sunlight bands, "0 hrs" up to "5+ hrs", pens 91 to 97.
const std::vector<BandStyle>& default_bands();

// The first band whose upper bound is above the minutes, else the last: 120 is "2-3 hrs".
const BandStyle& band_for(double minutes, std::span<const BandStyle> bands);

// The cells in a band. An upper bound at or below the zero tolerance (0 or
// 1e-9) is the no-sun band; otherwise a sunlit cell at or above `lower` and
// below `upper` (none or infinity: no upper bound).
std::vector<bool> band_mask(std::span<const double> minutes, double lower, std::optional<double> upper);

}  // namespace quembra::studies
