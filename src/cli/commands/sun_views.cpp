// The sun-views command: its signature and its body.

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"

namespace quembra::cli::commands {

namespace {

// Describes the sun-views command for the parser and the help, and gives it a body that passes the
// parsed options to opening and then to not_built. The command takes no positional arguments, so
// everything is set by options. sun_views_command joins description and body for the command
// table.
constexpr double DOCUMENT_SCALE = 500.0;

// Options made with text_none or whole_none have no default value. A note such as "the current
// year" is only shown in the help, so code that reads --year has to work out the year itself when
// none was typed.
CommandSpec signature() {
  return command(
      "sun-views", "Views of the 3D window from the sun, with documents and sheets.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          whole_none("--year", "The year of the study day.", "the current year"),
          date(),
          ruleset("Where the day and the hours come from: the ruleset's assessment window."),
          text_none("--hour",
                    "Whole hours, comma separated, instead of every whole hour of the ruleset's "
                    "window."),
          text("--base-combination", SHADOW_COMBINATION,
               "The layer combination the sun-view set starts from; the zone layers are then "
               "hidden."),
          text("--override", "Sun Eye Views", "The graphic override combination that paints the glazing."),
          text_none("--renovation-filter",
                    "The GUID of the renovation filter to pin; none takes the one most of the "
                    "project's views carry."),
          text("--model-view-options", "DA General Arrangement",
               "The model view options the views use, by name."),
          text_none("--pen-set", "The pen set the views use, by name."),
          text("--3d-style", "OpenGL Shading with Contours with Shadows",
               "The 3D style of the views of the 3D window."),
          pair("--documents", "--no-documents", true,
               "Also make one 3D Document per hour, with its own projection."),
          real("--scale", DOCUMENT_SCALE,
               "Scale denominator of the documents' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the documents on layouts."),
          sheets("two"),
          master_layout(),
          title_block(),
          layer_prefix("16 |"),
      },
      {"sun-eyes"});
}

void body(const ParsedCommand& parsed) {
  // Comes first, so whatever opening refuses or prints precedes not_built.
  opening(parsed, archicad::SUN_VIEW_PREFIX);
  not_built(parsed);
}

}  // namespace

// site.cpp and yield.cpp define functions named signature and body in the same outer namespace.
// The unnamed namespace keeps them apart at link time, and this function is the way in from
// outside.
Command sun_views_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
