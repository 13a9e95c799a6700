// The shadows command: its signature and its body.

#include <string>

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "core/shadow_plane.hpp"

namespace quembra::cli::commands {

namespace {

// Describes a comparison of the shadows that already stand with those a proposal adds, by layers,
// by view files or by labelled legend rows. The body applies the prefix, checks the export route,
// reads the instants and the legend rows, and then ends in not_built. These checks run in a fixed
// order, so the first one to refuse decides which message the user sees.
CommandSpec signature() {
  // The order of --shadow-source matters, since each row counts only ground still lit after the
  // earlier ones. If the first darkens 100 square metres and the second covers 80, of which 30
  // overlap, the second is charged 50. Scenarios ignore one another, so two that overlap both
  // count the shared ground and their areas must not be added up.
  return command(
      "shadows", "Shadow diagrams of what stands and what the proposal adds.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days drawn."),
          text("--shadow-date", DEFAULT_SHADOW_DATES,
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", DEFAULT_SHADOW_HOURS,
               "The whole hours drawn on each day, comma separated."),
          many("--subject-layer", "A layer that is the proposal."),
          many("--context-layer", "A layer that already stands."),
          real("--shadow-edge", 0.001,
               "Metres: how close a drawn outline is brought to the true shadow edge; 0 draws on "
               "the grid's cell edges."),
          text_none("--shadow-favourite",
                    "A fill favourite, by name, that the shadows are drawn with."),
          real_none("--shadow-terrain-floor", "Ignore terrain below this level."),
          path("--shadow-from-views",
               "A folder of per-view IFC files: the sources then name views rather than layers and "
               "nothing is exported."),
          many("--shadow-terrain",
               "A layer name or Element ID prefix of the ground the shadows land on; terrain "
               "receives shadows and never casts them."),
          many("--shadow-source",
               "A legend row that will be there, written LABEL=SELECTOR[,SELECTOR...]; each source "
               "is charged only for ground the earlier ones had not darkened."),
          many("--shadow-scenario",
               "A legend row that might be there, written LABEL=SELECTOR[,SELECTOR...]; each is "
               "cast against every source and no other scenario."),
          require_layer(),
          hide_layer(),
          layer_combination(),
          exclude_above(),
          exclude_above_storey(),
          exclude_below_storey(),
          real_none("--shadow-datum", "The level the shadows land on.", "project zero"),
          real("--shadow-grid", 1.0, "Sample spacing on the shadow plane, in metres."),
          real("--shadow-margin", core::DEFAULT_MARGIN_M, "Metres gridded beyond everything drawn."),
          layer_prefix("15 |"),
          pair("--draw", "--no-draw", false, "Draw the fills into the project."),
          pair("--sheet", "--no-sheet", false,
               "Build views and layouts from the fills (drawing them too); with neither this nor "
               "--draw only the areas are printed."),
          whole("--shadow-storey", 0,
                "The storey index the fills are drawn on and the sheets' views are made of."),
          pair("--shadow-all-hours", "--no-shadow-all-hours", false,
               "Also draw the designed building's own shadow at every hour on one plan, with a "
               "view and a sheet per day."),
          real("--drawing-scale", 1000.0, "The scale denominator of the drawings on the sheets."),
          master_layout(),
          text_none("--shadow-subset", "The Layout Book subset the sheets are filed under."),
          sheets("two"),
          export_route("native"),
          path("--ifc-out", "Keep the exported model here instead of discarding it."),
          path("--ifc-in", "Analyse this model file (IFC or native) instead of exporting."),
      });
}

void body(const ParsedCommand& parsed) {
  // Called directly, where shadow-plans goes through opening(). The signature has no --date or
  // --ruleset; the days come from --shadow-date instead.
  apply_layer_prefix(parsed, archicad::SHADOW_PREFIX);
  // A missing value becomes an empty string, which matches none of the three routes and is refused
  // below like a misspelt one.
  const std::string route = parsed.text("--export").value_or("");
  // The comparison is exact, so Native with a capital is refused. The exception names the option,
  // so the message can point at it.
  if (route != "auto" && route != "ifc" && route != "native")
    throw UsageError{"--export", "takes auto, ifc or native"};
  shadow_instants(parsed);
  // Sources and scenarios are handed over in one call, so both lists are read together, after the
  // instants have been accepted.
  read_legend_rows(parsed.list("--shadow-source"), parsed.list("--shadow-scenario"));
  // Ends the command, so a further check has to be placed above this line to take effect.
  not_built(parsed);
}

}  // namespace

Command shadows_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
