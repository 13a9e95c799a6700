// Street names set along their streets, each once, on the longest of its
// pieces, in an arrow band unless the street is a lane.
#pragma once

#include <span>
#include <string_view>

#include "sheets/drawing/drawing.hpp"
#include "studies/drawing/placer.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/records.hpp"

namespace quembra::sheets {

// Names in the order they first appear; a piece too short for its label, or a
// label the placer finds no room for, is left out with its band.
void street_labels(Drawing& drawing, const Frame& frame, std::span<const site::Road> roads, studies::Placer& placer,
                   std::string_view part, double height_mm, bool arrows);

}  // namespace quembra::sheets
