// Putting elements into the current database and proving they are there:
// Archicad answers success for writes that did nothing, so every operation here
// inspects the per-element results or reads back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::studies {

// The Tapir version whose CreateHatches the drawings need.
inline const std::vector<int> DRAWING_MINIMUM_TAPIR_VERSION = {1, 5, 7};
inline constexpr std::size_t CREATE_BATCH = 500;
// Archicad keeps this many characters of an element ID.
inline constexpr std::size_t ELEMENT_ID_CHARS = 255;

// How the heights of text requests are given: millimetres or metres of paper.
enum class PaperUnit { millimetres, metres };

// The hatches as Tapir's CreateHatches takes them: a fill type by `fillId`
// alone, the add-on's `fillIndex` dropped. The two creates below do this for
// "CreateHatches".
archicad::Json tapir_hatches(const archicad::Json& hatches);

// A contoured request's figures, so a person can find a refused ring; none for a
// request without `coordinates`.
std::optional<std::string> refused_shape(const archicad::Json& request);

// The created entries (those with elementId or guid) of a creation answer; an
// ArchicadError for an answer without an element list, or naming the first
// five distinct per-item messages, sorted.
archicad::Json created_elements(const archicad::Json& answer, const std::string& command);

// All requests in one request; the element references made, in request order.
// Any refused element raises, the first five described.
archicad::Json create_elements(archicad::ArchicadConnection& connection, const std::string& command,
                               const std::string& key, const archicad::Json& requests);

// In batches of CREATE_BATCH; the first refused item raises, earlier batches stay made.
archicad::Json create_batched(archicad::ArchicadConnection& connection, const std::string& command,
                              const std::string& key, const archicad::Json& requests);

// Fills in Tapir's hatch shape: with an outline through CreateHatches, without
// through the add-on's CreateFills. `zone_plans` names the massing command's
// zone plans, whose command can draw with an outline instead.
archicad::Json create_fills(archicad::ArchicadConnection& connection, const archicad::Json& hatches, bool outline,
                            bool zone_plans = false);

// A text request in Tapir's own shape, which every road takes: Tapir's
// CreateTexts refuses a coordinate without z, the add-on reads x and y.
archicad::Json text_request(double x, double y, const std::string& words, double height,
                            const std::string& justification, std::optional<long long> floor_index = std::nullopt);

struct MadeTexts {
  archicad::Json elements;  // references, in request order
  bool on_layer;            // already on the layer asked for
};

// Texts in Tapir's shape through the add-on, else through Tapir; texts Tapir
// made are deleted again when its create fails, answered or not.
MadeTexts create_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts,
                       std::optional<int> layer_index, PaperUnit unit = PaperUnit::millimetres);

// Creates the texts and sees them onto the layer; answers how many stand on it.
// Through Tapir, a failure before they are moved deletes those it made.
int place_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts, int layer_index,
                PaperUnit unit = PaperUnit::millimetres);

// Moves the elements onto the layer, their own layers shown and unlocked for
// the while; answers how many read back as on it.
int move_to_layer(archicad::ArchicadConnection& connection, const archicad::Json& elements, int layer_index);

}  // namespace quembra::studies
