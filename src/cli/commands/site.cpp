// The site command: its signature and its body.

#include <string>

#include "archicad/datum.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

constexpr double DEFAULT_REACH_M = 100.0;
constexpr const char* DEFAULT_FUTURE_ZONES = "R1,R3,R4,B1,B2,B3,B4,E1,E2,MU1";

CommandSpec signature() {
  return command(
      "site",
      "Fetch open data for an address and draw the site sheets and the 3D neighbourhood.",
      {argument("ADDRESS", OptionKind::text, false,
                "The site's street address, in New South Wales; needed unless --from is given.")},
      {
          port(),
          timeout(),
          pair("--context", "--no-context", true, "The context analysis worksheet."),
          pair("--site", "--no-site", true, "The site analysis worksheet."),
          pair("--summary", "--no-summary", true, "The summary of controls, on a layout of its own."),
          real("--scale", 3000.0, "Scale denominator of the context sheet."),
          real_none("--site-scale", "Scale denominator of the site sheet.", "chosen to fit the site"),
          text("--anchor", "location",
               "Where the site lands: location puts it where the project's georeferencing says; "
               "site puts the site's centre at the project origin."),
          path("--out",
               "The run folder for what is fetched; none takes a folder named for the address in "
               "Quembra/site-analysis under Documents."),
          path("--from", "Draw the bundles saved in this folder's data/ instead of fetching."),
          pair("--aerial", "--no-aerial", true,
               "Fetch the aerial photograph and place it under both sheets."),
          flag("--fetch-only", "Fetch and save the bundles; Archicad is not touched."),
          pair("--view", "--no-view", true, "Make a view of each worksheet in the View Map."),
          pair("--layout", "--no-layout", true, "Also put each sheet's view on a layout of its own."),
          master_layout("The sheets' master layout.", "the office's A1 master without scale"),
          title_block(),
          pair("--model", "--no-model", false,
               "Also model the terrain and the neighbouring buildings, on the site-context layers."),
          text("--fit-layer", "auto",
               "The layer the site boundary is drawn on; the fetched lot is turned and moved onto "
               "it. auto finds a layer named for a boundary, none skips the fit."),
          text("--north", "true",
               "What the project's north angle means: true (Archicad's own meaning) or grid (an "
               "MGA bearing typed from the survey plan)."),
          real("--model-radius", 500.0,
               "Metres each way around the site that the model covers; 0 takes the site sheet's "
               "extent."),
          pair("--future", "--no-future", false,
               "The future context: nearby buildings raised to the storeys the height control "
               "allows, drawn and stood as slabs."),
          real("--future-reach", DEFAULT_REACH_M,
               "Metres from the site's boundary within which a building is still its future "
               "context."),
          text("--datum", "project", std::string{archicad::DATUM_HELP}),
          text("--aerial-as", "figure",
               "How the orthophoto is placed: figure (a picture on the sheet) or drawing (a "
               "drawing with a frame)."),
          text("--future-zones", DEFAULT_FUTURE_ZONES,
               "The planning zones, comma separated, in which a building may be raised."),
          pair_unset("--set-location", "--keep-location",
                     "Set the project's location to the site, or keep it.", "the run decides"),
          real("--wait-minutes", 5.0,
               "How long to wait for a worksheet to be opened by hand when Archicad refuses to "
               "make it current."),
          layer_prefix("17 |"),
          text_none("--context-prefix",
                    "The office's own site group, the number in front of the site-context layer "
                    "names.",
                    "03 |"),
      },
      {"site-analysis"});
}

void body(const ParsedCommand& parsed) {
  banner();
  check_site_options(parsed);
  check_site_drawing_options(parsed);
  not_built(parsed);
}

}  // namespace

Command site_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
