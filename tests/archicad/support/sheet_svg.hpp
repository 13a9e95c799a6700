// A composed sheet drawn as SVG for a reviewer to look at before anything
// reaches Archicad. Test-only: never linked into the program.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "archicad/drawing.hpp"
#include "archicad/placer.hpp"

namespace quembra::archicad::test_support {

// Pictures, fills, lines and texts in the order Archicad receives them, each
// kind in a group of that name ("figures", "fills", "lines", "texts"), then a
// group "overlay" with the placer's boxes, the map field and the drawing's
// paper box. Project +Y is up.
std::string sheet_svg(const Drawing& drawing, const Placer* placer, std::span<const Point2> map_field);

// Where the tests leave their sheets for review, under the build tree.
std::filesystem::path sheet_output(const std::string& name);

}  // namespace quembra::archicad::test_support
