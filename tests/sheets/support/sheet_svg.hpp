// A composed sheet drawn as SVG for a reviewer to look at before anything
// reaches Archicad. Test-only: never linked into the program.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "sheets/drawing/drawing.hpp"
#include "studies/drawing/placer.hpp"

namespace quembra::sheets::test_support {

// The extremes of the points added; empty until one is.
struct Bounds {
  double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
  void add(const Point2& p) {
    left = std::min(left, p[0]);
    right = std::max(right, p[0]);
    bottom = std::min(bottom, p[1]);
    top = std::max(top, p[1]);
  }
  bool empty() const { return !(left <= right); }
  bool holds(const Point2& p) const { return p[0] >= left && p[0] <= right && p[1] >= bottom && p[1] <= top; }
};

// Pictures, fills, lines and texts in the order Archicad receives them, each
// kind in a group of that name ("figures", "fills", "lines", "texts"), then a
// group "overlay" with the placer's boxes, the map field and the drawing's
// paper box. Project +Y is up.
std::string sheet_svg(const Drawing& drawing, const studies::Placer* placer, std::span<const Point2> map_field);

// Where the tests leave their sheets for review, under the build tree.
std::filesystem::path sheet_output(const std::string& name);

// python3's XML reader's count of elements in each group of the file, and the
// texts' lettering joined line by line; null when the file does not parse.
nlohmann::json svg_counts(const std::filesystem::path& svg);

// "i overlaps j" for each box j granted by place that overlaps an earlier box
// i; empty when none does. A box reserved outright may overlap anything.
std::string overlaps(const studies::Placer& placer);

}  // namespace quembra::sheets::test_support
