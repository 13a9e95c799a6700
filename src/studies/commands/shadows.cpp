// The shadows command: its signature and its body.

#include <string>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "io/scratch_folder.hpp"
#include "archicad/databases.hpp"
#include "archicad/model_export.hpp"
#include "cli/naming.hpp"
#include "archicad/sheet_modes.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_export.hpp"
#include "archicad/commands/link_options.hpp"
#include "studies/commands/shadow_report.hpp"
#include "cli/study_steps.hpp"
#include "core/resources.hpp"
#include "core/text.hpp"
#include "ingest/massing_config.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "core/shadow_plane.hpp"

namespace quembra::cli::commands {

using archicad::connect;
using archicad::export_outputs;
using archicad::port;
using archicad::sheets;
using archicad::timeout;

namespace {

// The option names here are the keys that the functions below look up as plain strings, so
// renaming one means changing its lookups too. Options declared with a default, such as
// --shadow-grid or --shadow-storey, are dereferenced later without a test. Those declared with
// real_none or text_none may have no value and are passed on as optionals. Turning a defaulted
// option into a _none one would therefore break check_values and report_options.
CommandSpec signature() {
  return command(
      "shadows", "Shadow diagrams of what stands and what the proposal adds.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days drawn."),
          text("--shadow-date", DEFAULT_SHADOW_DATES,
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", DEFAULT_SHADOW_HOURS, "The whole hours drawn on each day, comma separated."),
          many("--subject-layer", "A layer that is the proposal."),
          many("--context-layer", "A layer that already stands."),
          real("--shadow-edge", 0.001,
               "Metres: how close a drawn outline is brought to the true shadow edge; 0 draws on "
               "the grid's cell edges."),
          text_none("--shadow-favourite", "A fill favourite, by name, that the shadows are drawn with."),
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
          whole("--shadow-storey", 0, "The storey index the fills are drawn on and the sheets' views are made of."),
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

// Owns the scratch folder for one run. An empty path means no folder was made and there is nothing
// to remove; otherwise the whole folder goes when the owner leaves scope, whether body returns or
// an exception unwinds through it.
struct TemporaryFolder {
  std::filesystem::path path;
  ~TemporaryFolder() {
    // The error_code overload reports a failed removal here instead of throwing, since an
    // exception leaving a destructor would end the program. A folder that cannot be removed is
    // left behind silently.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// Throws a UsageError tied to the option, so the refusal names what the user typed. The message is
// an ordinary argument, so callers build it even when the value is good.
void refuse_unless(bool good, const char* option, const std::string& message) {
  if (!good) throw UsageError{option, message};
}

// The numbers and words the run would otherwise find wrong only after it has
// connected, or after the fills are drawn.
void check_values(const ParsedCommand& parsed) {
  // Zero is refused here, unlike in the next loop. The comparison alone already rejects NaN, but
  // infinity would pass it, so isfinite is needed as well.
  for (const char* option : {"--shadow-grid", "--drawing-scale"}) {
    const double value = *parsed.real(option);
    refuse_unless(std::isfinite(value) && value > 0, option,
                  std::string(option) + " is " + core::general(value) + "; it has to be a number above 0.");
  }
  // Zero is a meaningful value for both: a margin of 0 grids nothing beyond what is drawn, and an
  // edge of 0 draws on the grid's cell edges. So 0 passes here while -0.5 is refused.
  for (const char* option : {"--shadow-margin", "--shadow-edge"}) {
    const double value = *parsed.real(option);
    refuse_unless(std::isfinite(value) && value >= 0, option,
                  std::string(option) + " is " + core::general(value) + "; it has to be 0 or more metres.");
  }
  // Keeps an option that was not given as nullopt rather than an empty path, so the output check
  // below can tell the two apart.
  const auto path_of = [&](const char* option) -> std::optional<std::filesystem::path> {
    if (const auto text = parsed.text(option)) return std::filesystem::path(*text);
    return std::nullopt;
  };
  const NamedPath inputs[] = {{"--ifc-in", path_of("--ifc-in")}};
  check_outputs(inputs, export_outputs("--ifc-out", path_of("--ifc-out"), parsed.text("--export").value_or("")));
  // The parsed mode is thrown away, as only the refusal matters here. report_options parses the
  // same word again without a catch, so this has to run first for a bad word to come out as a
  // UsageError on --sheets. Without --sheet the word is not looked at in either place.
  if (parsed.flag("--sheet")) {
    try {
      archicad::parse_sheet_mode(parsed.text("--sheets"));
    } catch (const std::invalid_argument& refusal) {
      throw UsageError{"--sheets", refusal.what()};
    }
  }
}

// Copies the rows one for one and keeps their order. The order carries meaning: each source is
// charged only for ground the earlier ones had not darkened, so sorting or merging rows here would
// change the areas reported.
std::vector<ingest::ShadowSourceRule> rules_of(const std::vector<LegendRow>& rows) {
  std::vector<ingest::ShadowSourceRule> rules;
  for (const auto& row : rows) rules.push_back({row.key, row.label, row.selectors, row.role});
  return rules;
}

// Every selector of every row, then the terrain, subject, context and required
// layers: the export shows only what the legend and the ground need.
std::vector<std::string> only_layers(const ParsedCommand& parsed, const std::vector<LegendRow>& rows) {
  // With no legend rows the list stays empty, even when terrain, subject or context layers were
  // named. The subject, context and required layers still reach the export through
  // required_layers.
  if (rows.empty()) return {};
  std::vector<std::string> only;
  for (const auto& row : rows) only.insert(only.end(), row.selectors.begin(), row.selectors.end());
  // Appends in a fixed order and keeps duplicates. A row with selectors A and B, terrain T and
  // required layer R gives A, B, T, R; if R were also a selector it would appear twice.
  for (const char* option : {"--shadow-terrain", "--subject-layer", "--context-layer", "--require-layer"}) {
    const auto& named = parsed.list(option);
    only.insert(only.end(), named.begin(), named.end());
  }
  return only;
}

// Gathers the layers passed to the export as required, in option order with duplicates kept.
// Legend selectors and --shadow-terrain are left out, unlike in only_layers; a terrain entry may
// be an Element ID prefix rather than a layer name.
std::vector<std::string> required_layers(const ParsedCommand& parsed) {
  std::vector<std::string> required;
  for (const char* option : {"--subject-layer", "--context-layer", "--require-layer"}) {
    const auto& named = parsed.list(option);
    required.insert(required.end(), named.begin(), named.end());
  }
  return required;
}

// Turns the parsed options into the report's own settings. It expects check_values to have passed,
// because it tests no ranges itself. Values without a star, such as the datum, terrain floor and
// subset, stay optional, so the report can tell an option left out from one set to 0 or to an
// empty text.
studies::ShadowReportOptions report_options(const ParsedCommand& parsed) {
  studies::ShadowReportOptions options;
  options.grid_m = *parsed.real("--shadow-grid");
  options.margin_m = *parsed.real("--shadow-margin");
  options.datum_m = parsed.real("--shadow-datum");
  options.terrain_floor_m = parsed.real("--shadow-terrain-floor");
  options.edge_m = *parsed.real("--shadow-edge");
  options.draw = parsed.flag("--draw");
  options.sheet = parsed.flag("--sheet");
  options.all_hours = parsed.flag("--shadow-all-hours");
  options.storey = static_cast<int>(*parsed.whole("--shadow-storey"));
  options.drawing_scale = *parsed.real("--drawing-scale");
  options.master_layout = parsed.text("--master-layout");
  options.subset = parsed.text("--shadow-subset");
  // Read only when sheets are made, so a word for a step that never runs stops nothing.
  if (options.sheet) options.sheets = archicad::parse_sheet_mode(parsed.text("--sheets"));
  options.favourite = parsed.text("--shadow-favourite");
  return options;
}

// The export route, refused unless auto, ifc or native.
std::string route_of(const ParsedCommand& parsed) {
  // A route with no value becomes an empty string, which matches none of the three words and is
  // refused like any other wrong one.
  const std::string route = parsed.text("--export").value_or("");
  if (route != "auto" && route != "ifc" && route != "native") throw UsageError{"--export", "takes auto, ifc or native"};
  return route;
}

// The instants drawn and their labels; none at all is a bad input.
std::pair<std::vector<core::Instant>, std::vector<std::string>> moments_of(const ParsedCommand& parsed,
                                                                           const std::string& zone) {
  // A bad day, hour or zone leaves shadow_moments as a UsageError and is not caught here; the test
  // below handles only lists that parsed to nothing.
  auto moments = studies::shadow_moments(*parsed.text("--shadow-date"), *parsed.text("--shadow-hour"),
                                         study_year(parsed.whole("--year")), zone);
  // Looking at the instants is enough, because the labels are a parallel list of the same length.
  if (moments.first.empty()) {
    printer().error("No instants to draw.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  return moments;
}

// The layers and levels the scene is sorted by, the storey band read from
// Archicad; a band Archicad refuses is a bad input.
ingest::MassingConfig config_of(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                const std::string& zone, const std::vector<LegendRow>& rows) {
  // Holds the upper limit first and the lower limit second; either may be absent, which leaves
  // that side without a limit from the band.
  std::pair<std::optional<double>, std::optional<double>> band;
  try {
    // The plain --exclude-above level goes in together with the two storey options, and the upper
    // limit used below comes only from what this call returns.
    band = storey_band(connection, parsed.text("--exclude-above-storey"), parsed.text("--exclude-below-storey"),
                       parsed.real("--exclude-above"));
  } catch (const archicad::ArchicadError& error) {
    printer().error(error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  // Designated initialisers must follow the order in which the members are declared, so the lower
  // limit is written first although it is the second half of the pair. Swapping first and second
  // would still compile, since both have the same type, and would turn the band upside down.
  return {.timezone = zone,
          .exclude_below_m = band.second,
          .exclude_above_m = band.first,
          .subject_layers = parsed.list("--subject-layer"),
          .context_layers = parsed.list("--context-layer"),
          .shadow_terrain = parsed.list("--shadow-terrain"),
          .shadow_sources = rules_of(rows)};
}

// The model file --ifc-in names, said to stand for the project as it was;
// no file there is a bad input.
std::filesystem::path kept_model(const std::string& model) {
  // With an error_code the test gives false instead of throwing, so a missing file, a folder and a
  // path that cannot be examined all end in the same message and exit code.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(model, ec)) {
    printer().error("No IFC at " + model);
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  printer().warning("  reading " + model +
                    " instead of exporting -- Archicad is not touched, and this is the model as it was when that "
                    "file was written");
  return model;
}

// Exports the project to --ifc-out or into the scratch folder, said with its
// size and any warning of its bulk; gives the file written. A refusal or a
// file that could not be written is a bad input.
std::filesystem::path export_model(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                   const std::vector<LegendRow>& rows, const std::string& route,
                                   TemporaryFolder& scratch, core::Stopwatch& stopwatch) {
  // The try spans the whole export, including the size query after the file is written, so an
  // Archicad refusal and a file system failure at any step both end as a bad input. Other
  // exceptions, such as a UsageError, pass through.
  try {
    // The path is stored in the caller's object straight away, so the folder is removed even if a
    // later step throws. It is made even when --ifc-out is given, in which case the model is
    // written to the named path instead.
    scratch.path = io::make_scratch_folder("orvant-shadow-");
    const auto kept = parsed.text("--ifc-out");
    const std::filesystem::path destination = kept ? std::filesystem::path(*kept) : scratch.path / "shadow.ifc";
    if (route == "ifc") archicad::ensure_model_database(connection);
    // Everything after this uses the returned path rather than the requested destination, so the
    // size, the extension test and the report all refer to the file the export says it wrote.
    const std::filesystem::path written = export_project(connection,
                                                         {.combination = parsed.text("--layer-combination"),
                                                          .only = only_layers(parsed, rows),
                                                          .require = required_layers(parsed),
                                                          .hide = parsed.list("--hide-layer")},
                                                         destination, route);
    printer().line("  model written to " + written.string() + " (" +
                   core::size_text(std::filesystem::file_size(written)) + ")");
    printer().line(stopwatch.said("exported the model"));
    // The bulk note is asked for only when the written file has the .ifc extension; a model in
    // another format skips it.
    if (written.extension() == ".ifc")
      if (const std::string note = archicad::oversized_export_note(written); !note.empty()) printer().warning(note);
    return written;
  } catch (const archicad::ArchicadError& error) {
    printer().error(error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  } catch (const std::filesystem::filesystem_error& error) {
    printer().error(std::string("The model could not be written: ") + error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

// Runs the command in two stages. Everything that can be judged from the options alone comes
// first, so a wrong value stops the run before it connects to Archicad. Then one of three geometry
// routes is taken: a folder of published views, a model file already on disk, or a fresh export.
// All three end in the same shadow_report call with the same moments and settings, and differ only
// in the geometry passed and in when the stopwatch starts.
void body(const ParsedCommand& parsed) {
  apply_layer_prefix(parsed, cli::SHADOW_PREFIX);
  const std::string route = route_of(parsed);
  check_values(parsed);
  const std::string zone = *parsed.text("--timezone");
  const auto [moments, labels] = moments_of(parsed, zone);
  const std::vector<LegendRow> rows = read_legend_rows(parsed.list("--shadow-source"),
                                                       parsed.list("--shadow-scenario"));
  // Has to follow check_values, which vets the numbers and the sheet mode that are read here
  // without further tests.
  const studies::ShadowReportOptions options = report_options(parsed);

  // Opened whichever route follows, because config_of and shadow_report both take the connection.
  archicad::ArchicadConnection connection = connect(parsed, route == "ifc");
  const ingest::MassingConfig config = config_of(connection, parsed, zone, rows);
  // Tested before --ifc-in, so when both options are given the folder of views is used and the
  // model file is not read.
  if (const auto folder = parsed.text("--shadow-from-views")) {
    printer().warning("  reading the views published into " + *folder +
                      " -- Archicad is not exported again, and each legend row is exactly what its view shows");
    core::Stopwatch stopwatch;
    // The two flags are publisher and just_exported, in that order. The --ifc-in route below sets
    // neither, so its file is not treated as matching the live project.
    studies::shadow_report(connection, {*folder, true, false}, config, moments, labels, options, stopwatch);
    return;
  }
  if (const auto model = parsed.text("--ifc-in")) {
    const std::filesystem::path kept = kept_model(*model);
    core::Stopwatch stopwatch;
    studies::shadow_report(connection, {kept, false, false}, config, moments, labels, options, stopwatch);
    return;
  }
  // Declared here rather than inside export_model because the report reads the exported file after
  // that function returns. The folder must outlive the shadow_report call below.
  TemporaryFolder scratch;
  // Started before the export, so its time counts the export as well; the other two routes start
  // theirs just before the report.
  core::Stopwatch stopwatch;
  const std::filesystem::path written = export_model(connection, parsed, rows, route, scratch, stopwatch);
  studies::shadow_report(connection, {written, false, true}, config, moments, labels, options, stopwatch);
}

}  // namespace

// Pairs the declared options with the function that reads them, which is all the rest of the
// program needs from this unit.
Command shadows_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
