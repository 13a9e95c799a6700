// Measures of lettering on a sheet, taken before anything is drawn so labels
// can be placed: widths by character count, heights by line count.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/drawing/drawing.hpp"

namespace quembra::sheets {

// Characters (code points, not bytes) of the longest line x height x 0.6, in millimetres of paper.
double text_width_mm(std::string_view text, double height_mm);
// The same in ground metres at the drawing's scale.
double text_width_m(const Drawing& drawing, std::string_view text, double height_mm);
// 1.5 x height per line, at least one line.
double text_height_m(const Drawing& drawing, std::string_view text, double height_mm);

// The corners of a text's box (as measured above) about its anchor, turned by
// its angle: bottom-left, bottom-right, top-right, top-left of the lettering.
std::array<Point2, 4> text_corners(const Drawing& drawing, const Text& text);

// Words on lines of at most `width` characters; a longer word stands alone, unbroken.
std::string wrapped(std::string_view label, std::size_t width = 14);

// The credit broken at blanks into lines of at most max(40, width_mm / 1.1)
// characters; a word longer than a line is broken.
std::vector<std::string> credit_lines(std::string_view credit, double width_mm);

}  // namespace quembra::sheets
