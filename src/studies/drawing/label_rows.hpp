// Text rows in the add-on's shape kept clear of one another by the label
// placer, so the labels a study writes onto a plan or a sheet never stand on
// top of one another at the scale they are printed at.
#pragma once

#include <functional>

#include "archicad/transport.hpp"
#include "studies/drawing/placer.hpp"

namespace quembra::studies {

// How far a label may move from where it wanted to stand, in its own diagonals.
inline constexpr double LABEL_REACH = 3.0;

// Rows of `coordinate`, `text` and `height` (paper millimetres), centred, each
// box measured by `lettering` at `metres_per_mm` (scale / 1000 on a plan, 0.001
// on a sheet). In order, each takes the first free spot the placer finds from
// where it stands, where `preferred` (its index, the spot) agrees, else where
// `allowed` agrees, else any free spot as near; rows on different storeys
// (`floorIndex`) never meet. A row with no room within reach is left out.
// Answers the rows kept, moved.
using RowAllowed = std::function<bool(std::size_t, const Point2&)>;
archicad::Json placed_apart(const archicad::Json& texts, double metres_per_mm, const RowAllowed& allowed = {},
                            const RowAllowed& preferred = {});

}  // namespace quembra::studies
