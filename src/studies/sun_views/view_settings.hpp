// What a study pins on its Views, and what the project's saved Views already
// carry: their renovation filters and graphic overrides.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::studies {

// Tapir's view settings of one pinned View: the combination, a whole scale, no
// rotation and the entire structure, the rest only when set.
struct ViewPin {
  std::string layer_combination;
  long long drawing_scale = 1;
  std::optional<std::string> renovation_filter_guid{};
  std::optional<std::string> model_view_options{};
  std::optional<std::string> pen_set{};
  std::optional<std::string> graphic_override{};
  std::optional<std::string> d3_style{};
  archicad::Json settings() const;
};

// One SetViewSettings for every (View id, settings) pair; a per-item error is
// an ArchicadError.
void pin_views(archicad::ArchicadConnection& connection,
               const std::vector<std::pair<std::string, archicad::Json>>& pins);

// A renovation filter as Archicad states it: the GUID text, or an object with
// its `guid`; none for anything else or an empty text.
std::optional<std::string> filter_guid(const archicad::Json& value);

// The settings of every saved View of the View Map (folders left out).
std::vector<archicad::Json> saved_view_settings(archicad::ArchicadConnection& connection);

// The filter most of the settings carry, the first met on a tie; none when none does.
std::optional<std::string> most_carried_filter(const std::vector<archicad::Json>& settings);
std::optional<std::string> planned_renovation_filter(archicad::ArchicadConnection& connection);

// The graphic override combination of every saved view of the View Map,
// trimmed, empty ones dropped, distinct and sorted. An override no view uses is
// not found this way.
std::vector<std::string> overrides_in_views(archicad::ArchicadConnection& connection);

}  // namespace quembra::studies
