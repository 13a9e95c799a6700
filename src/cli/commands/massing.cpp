// The massing command: its signature and its body.

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "ingest/massing_config.hpp"

namespace quembra::cli::commands {

namespace {

// Describes a massing study that can measure facades, open ground or named zones and draw the
// outcome as plans, sheets, tables or a coloured skin. The entry function pairs this large option
// set with a body that settles the prefix and study day, insists on a time zone and then ends in
// not_built. The model file is optional, unlike in the run command, because the open project can
// be exported in its place. This constant is the default of --zone-max-residual in metres: a
// fitted frame 0.4 m out is within it, one 0.6 m out is not.
constexpr double MAX_FIT_RESIDUAL_M = 0.5;
// Used as a scale denominator: at 200, a facade 20 m long takes up 100 mm on the sheet.
constexpr double DEFAULT_LAYOUT_SCALE = 200.0;

// Defaults take three forms here, and code reading them must tell them apart. A real or text
// option with a value yields that value when left out. An empty text default, as on --zone-subset,
// yields an empty string that the help gives its own meaning. The _none options yield no value, so
// the fallback they mention, such as --ground-grid for --zone-grid, has to be applied by whoever
// reads them. The facade and ground grids start from the same ingest constant, so changing it
// moves both defaults together.
CommandSpec signature() {
  // Several options lean on one another. --zone-bands is on by default but only chooses which
  // plans are drawn; the drawing itself is asked for by --zone-draw, or by --zone-sheet, which
  // implies it. Naming a zone layer or zone name turns the study from facade and ground to zones
  // alone. With --zone-hours at 2, a 100 square metre zone of which 60 get two hours or more is to
  // be split into 60 and 40.
  return command(
      "massing",
      "Area-weighted sunlight bands on facades, open ground and named zones of a massing, and "
      "what it draws from them.",
      {argument("IFC", OptionKind::path, false,
                "The massing's model file (IFC or the add-on's native model); left out, the open "
                "project is exported first.")},
      {
          alias(text("--timezone", "",
                     "The IANA time zone of every instant, such as Australia/Sydney; required."),
                "-z"),
          area(),
          ruleset(),
          year(),
          date(),
          real("--facade-grid", ingest::DEFAULT_MASSING_SPACING_M, "Sample spacing on the facades, in metres."),
          real("--ground-grid", ingest::DEFAULT_MASSING_SPACING_M, "Sample spacing on the open ground, in metres."),
          many("--context",
               "An element-name prefix that marks context: it shades the subject but stays out of "
               "the measured area.",
               "Context"),
          real("--ground-margin", 10.0, "Metres of ground gridded beyond the subject."),
          exclude_above(),
          exclude_above_storey(),
          exclude_below_storey(),
          real_none("--ground-level",
                    "Height of the ground plane assessed, in project metres; none takes the lowest "
                    "point of the subject."),
          many("--zone-layer",
               "Measure the zones on this layer as a surface of their own; facade and open ground "
               "are then not computed."),
          many("--zone-name",
               "Measure only zones with this name as a surface of their own; facade and open "
               "ground are then not computed."),
          export_route("auto"),
          text("--zone-fill", "20 %",
               "The fill attribute the zone patches are drawn with, by name; empty leaves the fill "
               "tool's own default."),
          pair("--zone-outline", "--no-zone-outline", false,
               "A contour round each zone patch; drawing without one needs the Quembra add-on."),
          many("--zone-storey",
               "Narrows the zones measured to this storey, by name; occluders are not narrowed."),
          real("--zone-height", 1.0,
               "Metres above the zone floor assessed; 0 is taken as the 0.05 m ground clearance, "
               "not the floor itself."),
          real_none("--zone-grid", "Grid spacing of the zone surface, in metres.",
                    "--ground-grid"),
          text("--zone-subset", "",
               "The Layout Book subset the zone layouts are filed under; empty leaves them at the "
               "root."),
          real_none("--zone-hours",
                    "Also split the zones into the area receiving at least this many hours and the "
                    "rest."),
          sheets("one"),
          pair("--zone-hourly", "--no-zone-hourly", false,
               "Also one plan per whole hour of the window showing what is in sun then."),
          pair("--zone-bands", "--no-zone-bands", true,
               "Draw the whole-day banded zone plans (and the threshold split); the areas sheet "
               "and the CSV are written either way."),
          text("--zone-view-combination", "",
               "The layer combination the zone sheets are drawn over; empty takes "
               "--layer-combination."),
          path("--zone-csv",
               "Write every zone figure (band, threshold and hour, with area and share) to this "
               "CSV; its name carries the study day."),
          path("--zone-table",
               "Write the communal open space schedules to this workbook; its name carries the "
               "study day."),
          real("--zone-max-residual", MAX_FIT_RESIDUAL_M,
               "Metres the fitted frame may be out before the zone plans are refused."),
          pair("--zone-stats", "--no-zone-stats", false,
               "Write the zone areas onto a sheet of their own, one line per band, with the "
               "settings that produced them."),
          text("--window-start", "",
               "Override the start of the ruleset's assessment window, as a clock time (09:00)."),
          text("--window-end", "",
               "Override the end of the ruleset's assessment window, as a clock time (15:00)."),
          pair("--zone-sheet", "--no-zone-sheet", false,
               "Put the drawn zones on a layout, one linked drawing per storey; implies "
               "--zone-draw."),
          pair("--zone-draw", "--no-zone-draw", false,
               "Draw the measured zones on the plan, banded by hours, with a legend of areas and "
               "shares."),
          many("--context-layer", "A layer whose elements only shade."),
          many("--subject-layer", "A layer whose elements are measured."),
          flag("--model-bands",
               "Colour the model in Archicad: a thin skin of 3D elements over the facade, one "
               "colour per band."),
          real("--model-grid", 0.5, "Cell size of the facade skin, in metres."),
          layer_prefix("14 |"),
          text_none("--model-layer", "The facade skin's layer.",
                    "the layer Facade under the run's group"),
          pair("--model-flat", "--no-model-flat", true,
               "Colour horizontal faces too (decks, terraces, soffits); their slab layers must be "
               "among the --subject-layer layers."),
          flag("--model-views",
               "Make views of the coloured model (the 3D window and an existing 3D Document) and "
               "put them on a layout."),
          text_none("--model-document", "Which existing 3D Document the model views use, by name."),
          real("--model-scale", DEFAULT_LAYOUT_SCALE, "Scale of the model views on the sheet."),
          master_layout(),
          text_none("--model-favorite", "The wall favourite whose settings the skin takes."),
          hide_layer(),
          port(),
          timeout(),
          layer_combination(),
          require_layer(
              "A layer forced visible for the export (the subject and zone layers are forced "
              "visible too); give it once per layer."),
          pen("Overrides one band's pen of the facade skin, written label=index with a default "
              "band label ('0 hrs', '0-1 hrs', ... '5+ hrs')."),
          csv("Write the band tables as CSV here (without the day tag)."),
          json("Write the band tables as JSON here (without the day tag)."),
      });
}

// The checks run from the shared ones to the one peculiar to this command, and each can end the
// command before the next is tried.
void body(const ParsedCommand& parsed) {
  // Comes before the time zone test, so when both are at fault a prefix or study day refused in
  // here is reported first and the time zone message does not appear.
  opening(parsed, archicad::SOLAR_PREFIX);
  // Given as an empty default so the refusal can name the fix, not the parser's words.
  if (parsed.text("--timezone").value_or("").empty()) {
    // Reached both when the option is left out and when it is given as an empty string, because
    // value_or folds the two together. Only emptiness is tested; whether the name is a known zone
    // is not looked at here.
    printer().error("--timezone is required, e.g. --timezone Australia/Sydney.");
    // The message has to be printed first, since the exception is given only the exit code.
    // Throwing leaves body at once, so not_built and its own message are not reached.
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  // Reached only with a time zone that is not empty; work added before this call can count on
  // that.
  not_built(parsed);
}

}  // namespace

Command massing_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
