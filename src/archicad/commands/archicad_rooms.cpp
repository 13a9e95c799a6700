// The archicad-rooms command: its signature and its body.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "archicad/library_objects.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_guard.hpp"
#include "archicad/commands/link_options.hpp"
#include "archicad/commands/project_reports.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("archicad-rooms", "Match room labels to apartment zones and report the living rooms.", {},
                 {archicad::port(), archicad::timeout(),
                  many("--zone-layer", "A layer whose zones are the apartments."),
                  many("--zone-name",
                       "Only zones with this name are apartments (a layer can hold dwellings and balconies "
                       "together)."),
                  many("--living", "A room code counted as a living room on top of the built-in vocabulary."),
                  real("--tolerance", archicad::DEFAULT_TOLERANCE_M,
                       "Metres outside an apartment that a room label may sit and still belong to it; 0 asks "
                       "for strict containment.")});
}

void body(const ParsedCommand& parsed) {
  const double tolerance = parsed.real("--tolerance").value_or(archicad::DEFAULT_TOLERANCE_M);
  // Refused before the banner and the connection, so a bad value costs no call to Archicad. The
  // isfinite test is needed because NaN < 0.0 is false and NaN would pass the second test; 0 is
  // accepted.
  if (!std::isfinite(tolerance) || tolerance < 0.0) {
    throw UsageError{"--tolerance", core::real_text(tolerance) +
                                        " is no distance; give the metres a label may sit outside its apartment, 0 or "
                                        "more (0 asks for strict containment)."};
  }
  Printer& out = printer();
  banner();
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  archicad_guarded([&] {
    const archicad::LayerNames layers = archicad::layer_names(connection);
    const std::vector<std::string>& wanted_layers = parsed.list("--zone-layer");
    // Wanted names and zone names are both stripped and case folded before they are compared, so "
    // Unit 3" and "unit 3" are equal.
    std::vector<std::string> wanted_names;
    for (const std::string& n : parsed.list("--zone-name"))
      wanted_names.push_back(ingest::case_fold(archicad::stripped(n)));
    std::vector<archicad::ArchicadZone> apartments;
    for (const auto& z : archicad::zones(connection)) {
      // Values within one option are alternatives, but a zone has to satisfy both options. An
      // empty list switches its filter off, so with neither option given every zone is an
      // apartment.
      if (!wanted_layers.empty() && !archicad::layer_matches(archicad::layer_of(z, layers), wanted_layers)) continue;
      const std::string name = ingest::case_fold(archicad::stripped(z.name()));
      if (!wanted_names.empty() && std::find(wanted_names.begin(), wanted_names.end(), name) == wanted_names.end())
        continue;
      apartments.push_back(z);
    }
    if (apartments.empty()) {
      out.error(
          "No apartment zones. Pass --zone-layer, and run 'archicad-info' to see which layers carry zones and "
          "what the zones on them are called.");
      throw ExitRequest{EXIT_BAD_INPUT};
    }
    // Passes the largest size_t as the second argument, as the room section of archicad-report
    // does, while archicad-objects leaves it out. Keep the two room reports alike, or their label
    // counts could differ for the same project.
    const auto objects = archicad::library_objects(connection, std::numeric_limits<std::size_t>::max());
    const auto labels = archicad::room_labels(objects);
    out.line("  " + std::to_string(apartments.size()) + " apartments, " + std::to_string(labels.size()) +
             " named room labels");
    // The labels are not narrowed by the zone options, only the apartments are, so a tight filter
    // can leave many labels without an apartment to match.
    const archicad::RoomMatch match = archicad::match_rooms(apartments, labels, tolerance);
    // A single match is enough for green, so the colour tells whether anything matched, not
    // whether everything did.
    print_lines(match.describe(), {.colour = match.matched() > 0 ? Colour::green : Colour::red, .bold = true});
    // Called even when nothing matched, because it prints the explanation for that case itself and
    // then returns.
    report_living_rooms(match, labels, parsed.list("--living"));
  });
}

}  // namespace

Command archicad_rooms_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
