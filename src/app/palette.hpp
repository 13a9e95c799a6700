// The window's one palette, its measures and the contrast of a text colour on its
// ground. Plain data, free of the window toolkit, so the icon generator, the theme
// and the sheet previews all read the same colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quembra::app {

struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  // "#rrggbb", upper-case hexadecimal as style sheets and the palette table write it.
  std::string hex() const;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

constexpr Colour CHROME{0xF0, 0xF0, 0xF0};
constexpr Colour SURFACE{0xFF, 0xFF, 0xFF};
constexpr Colour PAGE{0xF5, 0xF5, 0xF5};
constexpr Colour MUTED{0xE4, 0xE4, 0xE4};
constexpr Colour INK{0x1F, 0x1F, 0x1F};
constexpr Colour BODY{0x3C, 0x3C, 0x3C};
constexpr Colour HINT{0x6A, 0x6A, 0x6A};
constexpr Colour LINE{0xDC, 0xDC, 0xDC};
constexpr Colour EDGE{0x8D, 0x8D, 0x8D};
constexpr Colour BLUE{0x1E, 0x63, 0xC8};
constexpr Colour BLUE_TINT{0xE8, 0xF0, 0xFC};
constexpr Colour BLUE_EDGE{0x9D, 0xBD, 0xEB};
constexpr Colour BLUE_DEEP{0x14, 0x41, 0x7F};
constexpr Colour SUN{0xD9, 0x8A, 0x1E};
constexpr Colour RED{0xC0, 0x39, 0x2B};
constexpr Colour HEAD_OFF{0xF1, 0xF1, 0xF0};
constexpr Colour HEAD_ON = BLUE_TINT;
// The scrollbar thumb under the pointer; the one colour outside the named palette.
constexpr Colour THUMB_HOVER{0xCF, 0xCC, 0xC2};

// Measures in pixels.
constexpr int PAD = 8;
constexpr int FACE_SLICE = 5;
constexpr int PANEL_HEAD = 32;

// The typefaces in points.
constexpr int BODY_POINTS = 9;
constexpr int HEADING_POINTS = 10;
constexpr int SMALL_POINTS = 8;
constexpr int LOG_POINTS = 9;

// Preferred typefaces, each followed by the nearest relatives Debian carries.
constexpr std::string_view FACE_FAMILIES[] = {"Segoe UI", "Open Sans", "DejaVu Sans"};
constexpr std::string_view LOG_FAMILIES[] = {"Consolas", "Inconsolata", "DejaVu Sans Mono"};

// Relative luminance after sRGB linearisation, 0 for black to 1 for white.
double luminance(Colour colour);
// Contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast(Colour a, Colour b);

}  // namespace quembra::app
