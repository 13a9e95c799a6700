// The invented assessment a self test writes and draws: one value in each band,
// none on a boundary, Zone i taking band i in turn.
#pragma once

#include <span>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/write.hpp"
#include "archicad/zones.hpp"
#include "rules/assessment.hpp"

namespace quembra::studies {

inline constexpr const char* SELF_TEST_STAMP = "SELFTEST -- not a measurement";

// The middle of each band, walking up from 0; an open top band spans 60 minutes.
std::vector<double> band_middles(std::span<const BandStyle> bands);

rules::BuildingAssessment synthetic_assessment(const std::vector<archicad::ArchicadZone>& zones,
                                               std::span<const BandStyle> bands);

// Each Zone matched to itself.
archicad::ApartmentMatch self_match(const std::vector<archicad::ArchicadZone>& zones);

}  // namespace quembra::studies
