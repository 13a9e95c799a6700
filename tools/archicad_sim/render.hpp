// A storey of the project drawn as SVG for a reviewer: Zone outlines, hatches in
// their pens' colours and texts at their size, hidden layers left out.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <string>

namespace quembra::archicad_sim {

// `project` is the project state as /__sim/state answers it.
// With a layer name, that layer's elements alone over the Zones.
std::string render_storey(const nlohmann::json& project, long long storey,
                          const std::optional<std::string>& layer = std::nullopt);

// Every wall on a shown layer as an axonometric box, filled with the surface
// colour of its building material's cut surface (grey without one).
std::string render_axonometric(const nlohmann::json& project);

}  // namespace quembra::archicad_sim
