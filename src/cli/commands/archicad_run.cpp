// The archicad-run command: its signature and its body.

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"

namespace quembra::cli::commands {

namespace {

// Describes the whole round trip with an open project, from export through assessment to written
// and drawn results, as one long option set. The entry function pairs that set with a body which
// makes the early checks in opening() and then ends in not_built. Options are looked up by their
// spelled names, so a name changed here must also change wherever a body or helper reads it. The
// choices to write, draw and make sheets start switched off and have to be asked for, while
// statistics start switched on.
CommandSpec signature() {
  // The empty braces mean no positional argument: the model comes from the open project, not from
  // a file named by the user. In a pair the first name stands for true and the second for false,
  // so --on-plan is the false side of --on-sheet even though it does not begin with --no. The last
  // string of text_none and real_none is wording for the reader, not a value: a --patch-grid left
  // out carries no number, and code that needs 0.25 must supply it. With --series-every at 3, a
  // series of 12 instants asks for 4 plans.
  return command(
      "archicad-run",
      "Export the open project, assess it, write results back and draw them.", {},
      {
          timezone_required(),
          port(),
          timeout(),
          area(),
          ruleset(),
          year(),
          date(),
          living_room(),
          livable_suffix(),
          balcony(),
          apartment_zone_layer(),
          apartment_zone_name(),
          many("--apartment-storey",
               "Assess only the apartments on this storey, by name; the rest of the building "
               "still shades."),
          open_space_zone_layer(),
          open_space_zone_name(),
          grid(),
          offset(),
          exclude_above(),
          pair("--write", "--no-write", false, "Write the results into the project's zone properties."),
          pair("--draw", "--no-draw", false,
               "Draw one coloured fill per apartment and a legend on the results layer, replacing "
               "the previous run's."),
          layer_prefix("14 |"),
          text_none("--layer", "The layer of the drawing.", "the layer Results under the run's group"),
          pair("--sheet", "--no-sheet", false,
               "Also make layouts: the band diagram's and those of the plan instants and area "
               "bands; a rerun first removes the previous run's views and layouts."),
          text_none("--sheet-name", "The band diagram layout's name.",
                    "the run's named Solar Analysis"),
          pair("--stats", "--no-stats", true,
               "Write the study's figures and settings onto a statistics sheet of their own."),
          text("--layout-subset", "SHADOW DIAGRAMS",
               "Layout Book subset for the clock-time sheets; named, never created; empty leaves "
               "them at the root."),
          text("--plan-combination", "",
               "The layer combination the plan sheets are drawn over; empty takes "
               "--layer-combination."),
          text("--adg-subset", "ADG DIAGRAMS",
               "Layout Book subset for the sheets that are not a time of day and the statistics "
               "sheet; empty leaves them at the root."),
          text_none("--series-worksheet",
                    "Draw the series of instants into this existing worksheet, one small plan per "
                    "instant."),
          real_none("--patch-grid",
                    "Spacing of the floor patch, in metres; it enables the floor patch (a second "
                    "ray cast).",
                    "0.25 when a plan drawing needs it"),
          many("--plan-instant",
               "Draw the sun patch on the floor at this clock time (such as 12:00), one layer per "
               "instant."),
          sheets("each"),
          real_none("--plan-ground",
                    "Assess and draw the open ground at this height, in project metres, building "
                    "footprints removed."),
          pair("--plan-bands", "--no-plan-bands", false,
               "Draw the whole day banded by hours on the floor, with a legend of areas and "
               "shares."),
          pair("--on-sheet", "--on-plan", true,
               "Where the floor diagrams are drawn: on the layout over the placed plan (only with "
               "--sheet), or as fills on a floor-plan layer per diagram."),
          real_none("--plan-hours",
                    "Draw the floor area receiving at least this many hours as its own diagram."),
          whole("--series-every", 3, "Draw every Nth instant of the series."),
          master_layout(),
          layer_combination(
              "The project's layer combination copied onto the layers for the export and put back "
              "afterwards; none: every layer on but those named by --hide-layer."),
          require_layer(
              "A layer that must be visible when the export runs; give it once per layer."),
          hide_layer(),
          flag("--allow-georeference-mismatch",
               "Carry on when the live project and its export disagree about the site, with a "
               "warning that no figure may be quoted."),
          pen(PEN_HELP),
          exclude_above_storey(),
          exclude_below_storey(),
          export_route("auto"),
          flag("--layers-as-shown", "Export exactly what Archicad shows and change no layer."),
          path("--ifc-out",
               "Keep the exported model here; without it the export goes to a temporary folder "
               "removed at the end."),
          csv("The per-apartment CSV, written as run writes it."),
          json("The per-apartment JSON, written as run writes it."),
      });
}

void body(const ParsedCommand& parsed) {
  // Runs first so that the layer prefix and the study day are dealt with before anything else. The
  // signature spells its prefix default as a literal while this call passes a constant from
  // naming.hpp, so a change of the default has to look at both places.
  opening(parsed, archicad::SOLAR_PREFIX);
  // Does not return, so a step added after this call would not run; new work belongs between
  // opening() and here.
  not_built(parsed);
}

}  // namespace

// Builds a fresh spec on each call and passes body as a function, without running it. Both helpers
// sit in the unnamed namespace, which lets the other command files reuse the names signature and
// body without a clash at link time.
Command archicad_run_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
