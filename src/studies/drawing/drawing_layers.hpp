// A study's own layer: found by name, made shown and unlocked before anything is
// drawn on it, and cleared of the study's previous fills, texts and lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layers.hpp"

namespace quembra::studies {

// The first listed layer whose name equals `name` case folded (blanks kept as
// they are), with its visibility in the current database; none when absent.
std::optional<archicad::LayerState> find_layer(archicad::ArchicadConnection& connection, const std::string& name);

// The layer of that attribute index with its visibility, or none.
std::optional<archicad::LayerState> layer_at(archicad::ArchicadConnection& connection, int index);

// The layer, created when missing and rewritten shown and unlocked when it was
// hidden or locked.
archicad::LayerState ensure_layer(archicad::ArchicadConnection& connection, const std::string& name);

// Of the names given, in their order, those of existing layers hidden now.
std::vector<std::string> hidden_layers(archicad::ArchicadConnection& connection, const std::vector<std::string>& names);

// Deletes every Hatch, Text and PolyLine of the current database on the layer;
// answers how many it asked to delete.
int clear_layer(archicad::ArchicadConnection& connection, int layer_index);

}  // namespace quembra::studies
