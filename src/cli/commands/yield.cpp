// The yield command: its signature and its body.

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"

namespace quembra::cli::commands {

namespace {

// Describes the yield command for the parser and the help, and gives it a body that passes the
// parsed options to opening and then to not_built. There are no positional arguments: the floor to
// count is named through layer options that can be repeated, one for residential and one for the
// rest. Options made with the _none helpers have no default value, so a reader can tell a
// --site-area that was typed from one that has to come from --address.
CommandSpec signature() {
  return command(
      "yield", "Area calculation (GBA, GFA, NSA, FSR, yield) from the massing slabs.", {},
      {
          port(),
          timeout(),
          many("--residential-layer", "A layer whose slabs are residential floor."),
          many("--non-residential-layer",
               "A layer whose slabs are any other floor (retail, office, a podium)."),
          pair("--renovation-filter", "--any-renovation-status", false,
               "Count only the slabs the floor plan's renovation filter shows."),
          real("--gfa-residential", 0.75, "Ratio of GBA to GFA, residential."),
          real("--gfa-non-residential", 0.9, "Ratio of GBA to GFA, non-residential."),
          real("--nsa-residential", 0.85, "Ratio of GFA to NSA, residential."),
          real("--nsa-non-residential", 0.9, "Ratio of GFA to NSA, non-residential."),
          many("--unit",
               "One unit type of the mix, written name=share,size (share in per cent, size in "
               "square metres of NSA); the shares come to 100.",
               "the default mix"),
          real_none("--site-area", "The site's area in square metres, for the FSR."),
          real_none("--target-fsr", "The FSR the massing is measured against."),
          whole_none("--target-units", "The unit count the brief asks for."),
          text_none("--address",
                    "The site's address: the site area and planning FSR are read there for "
                    "whichever of --site-area and --target-fsr is not given."),
          path("--xlsx", "Write the calculation as a workbook with live formulas."),
          pair("--sheet", "--no-sheet", true, "Draw the area calculation sheet on a layout."),
          text_none("--view", "A view of the View Map placed beside the table."),
          master_layout("The master the sheet is made on."),
          layer_prefix("18 |"),
      },
      {"area-yield"});
}

// Both calls get the same parsed options, and an exception from opening keeps not_built from
// running; run_dispatched then turns it into an exit code.
void body(const ParsedCommand& parsed) {
  opening(parsed, archicad::YIELD_PREFIX);
  not_built(parsed);
}

}  // namespace

// Each call builds a new description. The body is handed over as a function, so it can be called
// from outside although its name is local to this file.
Command yield_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
