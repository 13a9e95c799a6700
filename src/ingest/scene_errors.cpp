/*
 * Composes the text of two scene refusals and returns it, leaving the throw to the caller. Both
 * functions tell the user what the model did contain or which option to change, so their branches
 * must stay in step with the selection rules they describe.
 */
#include "ingest/scene_errors.hpp"

#include <set>

#include "core/text.hpp"
#include "ingest/window_assignment.hpp"

namespace quembra::ingest {

std::string layers_matched_nothing(const std::string& label, std::span<const std::string> layers,
                                   const IfcModel& model) {
  // The set lists each layer once and in sorted order, however many elements share it.
  std::set<std::string> present;
  for (const IfcElement& element : model.elements())
    if (!element.layer().empty()) present.insert(element.layer());
  std::string text = label + " " + core::quoted_list(layers) + " matched nothing in " +
                     model.path().filename().string() + ".\n  Layers present:";
  if (present.empty()) return text + "\n    (the export carried no layers at all)";
  for (const std::string& layer : present) text += "\n    " + layer;
  return text;
}

std::string no_window_samples(const SceneConfig& config, std::size_t apartments, std::size_t living_rooms,
                              std::size_t openings, std::size_t elements_above_cut) {
  const std::string of = std::to_string(apartments) + (apartments == 1 ? " apartment" : " apartments");
  const std::string band = elements_above_cut > 0
                               ? " (the height band dropped " + std::to_string(elements_above_cut) + " elements)"
                               : "";
  std::string text = "None of the " + of + " has a window sample, so there is nothing to assess" + band + ": ";
  // The first cause that fits wins. With a suffix set, a count of zero living rooms means no
  // opening matched it, and the separate test for zero openings is not made. Without one, a
  // missing living room is reported ahead of missing windows.
  if (config.livable_opening_suffix) {
    if (living_rooms == 0)
      return text + "no opening's ID ends with " + core::quoted(*config.livable_opening_suffix) +
             " within reach of an apartment. Check --livable-suffix against the opening IDs.";
  } else if (living_rooms == 0) {
    return text + "no apartment's zone is named any of " + core::quoted_list(config.living_room_space_names) +
           ". Pass --living-room with the zone name or category the project uses for living rooms.";
  } else if (openings == 0) {
    return text + "the model holds no windows (IfcWindow). Export the model with its windows and run again.";
  }
  // Reached when rooms were matched but gave no samples; a count of 1 reads "1 opening was found".
  return text + std::to_string(openings) + (openings == 1 ? " opening was" : " openings were") +
         " found, but none gave samples on the glazing of a living room (none within " +
         core::general(WINDOW_MAX_DISTANCE_M) + " m of one, or none with a face to sample; see --grid).";
}

}  // namespace quembra::ingest
