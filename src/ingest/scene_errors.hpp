// Message texts shared by the scene builders.
#pragma once

#include <span>
#include <string>

#include "ingest/ifc_model.hpp"
#include "ingest/scene_config.hpp"

namespace quembra::ingest {

// "{label} {layers} matched nothing in {file}." followed by every distinct layer the
// model carries, since a layer typed slightly differently is almost always the cause.
std::string layers_matched_nothing(const std::string& label, std::span<const std::string> layers,
                                   const IfcModel& model);

// Why no apartment has a single window sample: no living room matched, no
// opening to sample, or openings that none of the living rooms could take.
std::string no_window_samples(const SceneConfig& config, std::size_t apartments, std::size_t living_rooms,
                              std::size_t openings, std::size_t elements_above_cut);

}  // namespace quembra::ingest
