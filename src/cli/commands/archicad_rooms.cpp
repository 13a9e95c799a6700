// The archicad-rooms command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Offers the room-matching command, whose repeatable options narrow the apartment zones and widen
// the living-room codes. The body prints the banner and ends in not_built, so no label is matched
// here. This constant is the --tolerance default in metres: it admits a label 0.4 m outside a zone
// and rules out one at 0.6 m.
constexpr double DEFAULT_TOLERANCE_M = 0.5;

CommandSpec signature() {
  return command(
      "archicad-rooms", "Match room labels to apartment zones and report the living rooms.", {},
      {port(), timeout(), many("--zone-layer", "A layer whose zones are the apartments."),
       many("--zone-name",
            "Only zones with this name are apartments (a layer can hold dwellings and balconies "
            "together)."),
       many("--living", "A room code counted as a living room on top of the built-in vocabulary."),
       real("--tolerance", DEFAULT_TOLERANCE_M,
            "Metres outside an apartment that a room label may sit and still belong to it; 0 asks "
            "for strict containment.")});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

Command archicad_rooms_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
