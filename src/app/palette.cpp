/*
 * Writes a colour as style-sheet text and measures how far two colours stand apart: channels are
 * linearised, weighted into a luminance, and two luminances make a ratio.
 */
#include "app/palette.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace quembra::app {

std::string Colour::hex() const { return fmt::format("#{:02X}{:02X}{:02X}", r, g, b); }

namespace {

double linear(std::uint8_t channel) {
  const double value = channel / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

double luminance(Colour colour) {
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrast(Colour a, Colour b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the arguments can come in either order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace quembra::app
