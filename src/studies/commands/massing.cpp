// The massing command: its signature and its body.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/naming.hpp"
#include "archicad/sheet_modes.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_export.hpp"
#include "archicad/commands/link_options.hpp"
#include "studies/commands/massing_steps.hpp"
#include "cli/options.hpp"
#include "studies/commands/model_skin.hpp"
#include "studies/commands/step_report.hpp"
#include "studies/commands/zone_bands.hpp"
#include "cli/stop_listener.hpp"
#include "cli/study_steps.hpp"
#include "core/instant.hpp"
#include "ingest/errors.hpp"
#include "ingest/scene_config.hpp"
#include "core/text.hpp"
#include "pipeline/pipeline.hpp"
#include "rules/ruleset.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "ingest/massing_config.hpp"

namespace quembra::cli::commands {

namespace {

// Only the default of --zone-max-residual; the zone step works with whatever the option holds.
constexpr double MAX_FIT_RESIDUAL_M = 0.5;
// Only the default of --model-scale. The scale of the study sheets has a constant of its own in
// the archicad namespace.
constexpr double DEFAULT_LAYOUT_SCALE = 200.0;

// The spellings given here are the keys by which the functions below look options up, so a renamed
// option must change in both places. Options made with real() carry a default, and the code below
// dereferences them without a test. Those made with real_none() may be absent and are passed on as
// optionals, so turning one kind into the other also touches the places that read it.
CommandSpec signature() {
  return command(
      "massing",
      "Area-weighted sunlight bands on facades, open ground and named zones of a massing, and "
      "what it draws from them.",
      {argument("IFC", OptionKind::path, false,
                "The massing's model file (IFC or the add-on's native model); left out, the open "
                "project is exported first.")},
      {
          alias(text("--timezone", "", "The IANA time zone of every instant, such as Australia/Sydney; required."),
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
          many("--zone-storey", "Narrows the zones measured to this storey, by name; occluders are not narrowed."),
          real("--zone-height", 1.0,
               "Metres above the zone floor assessed; 0 is taken as the 0.05 m ground clearance, "
               "not the floor itself."),
          real_none("--zone-grid", "Grid spacing of the zone surface, in metres.", "--ground-grid"),
          text("--zone-subset", "",
               "The Layout Book subset the zone layouts are filed under; empty leaves them at the "
               "root."),
          real_none("--zone-hours",
                    "Also split the zones into the area receiving at least this many hours and the "
                    "rest."),
          archicad::sheets("one"),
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
          text("--window-start", "", "Override the start of the ruleset's assessment window, as a clock time (09:00)."),
          text("--window-end", "", "Override the end of the ruleset's assessment window, as a clock time (15:00)."),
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
          text_none("--model-layer", "The facade skin's layer.", "the layer Facade under the run's group"),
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
          archicad::port(),
          archicad::timeout(),
          layer_combination(),
          require_layer("A layer forced visible for the export (the subject and zone layers are forced "
                        "visible too); give it once per layer."),
          pen("Overrides one band's pen of the facade skin, written label=index with a default "
              "band label ('0 hrs', '0-1 hrs', ... '5+ hrs')."),
          csv("Write the band tables as CSV here (without the day tag)."),
          json("Write the band tables as JSON here (without the day tag)."),
      });
}

using Path = std::optional<std::filesystem::path>;

// A study day the year has no such day of (02-29 in 2023) is refused on --date.
void check_day_in_year(const rules::Ruleset& ruleset, int year) {
  // The date itself is not used: the call is made only because it throws when the year has no such
  // day.
  try {
    (void)ruleset.assessment().date_in(year);
  } catch (const std::invalid_argument& error) {
    // Turned into a usage error tied to --date, so the refusal reads like that of any other bad
    // option.
    throw UsageError{"--date", std::string(error.what()) + "; pick another --date or --year."};
  }
}

// Subject layers, then the required ones, then the zone layers, each once.
std::vector<std::string> forced_layers(const ParsedCommand& parsed) {
  // The linear search drops repeats yet keeps the order in which the layers were named, which a
  // set would lose. With subject layers A and B and required layers B and C, the result is A, B,
  // C.
  std::vector<std::string> layers;
  for (const char* option : {"--subject-layer", "--require-layer", "--zone-layer"})
    for (const std::string& name : parsed.list(option))
      if (std::find(layers.begin(), layers.end(), name) == layers.end()) layers.push_back(name);
  return layers;
}

// With both subject and context layers given, those four kinds are the only ones shown.
std::vector<std::string> only_layers(const ParsedCommand& parsed) {
  // Both kinds are needed before the export is narrowed. Narrowing it with subject layers alone
  // would leave out the elements that shade them, since no option would have named their layers.
  if (parsed.list("--subject-layer").empty() || parsed.list("--context-layer").empty()) return {};
  std::vector<std::string> layers;
  // Required layers count here too; without them a layer could be forced visible by one list and
  // left out by the other.
  for (const char* option : {"--subject-layer", "--context-layer", "--zone-layer", "--require-layer"})
    for (const std::string& name : parsed.list(option))
      if (std::find(layers.begin(), layers.end(), name) == layers.end()) layers.push_back(name);
  return layers;
}

// What the run settled before it reads the model: its files, its rules and day,
// the skin layer and the Archicad it talks to.
struct MassingRun {
  // One of auto, ifc or native, as settle_run lets nothing else through.
  std::string route;
  // Held as they were given, without the day tag; an absent one means that file was not asked for.
  // The workbook's path gets its tag only when it is written.
  Path model_path, csv_path, json_path, zone_table, zone_csv;
  ChosenRules rules;
  int year = 0;
  // The facade skin's layer, kept here so that the step that colours the model and the step that
  // makes its views use the same name.
  std::string layer;
  // Not empty once settle_run has returned, but whether such a zone exists is found out only in
  // the cast.
  std::string timezone;
  int port = 0;
  double timeout = 0;
};

// Steps 1-6: the options checked, the banner, the prefix, the rules and day,
// the outputs checked again with the day, the skin layer, the time zone and the
// sheet mode where it deals layouts.
MassingRun settle_run(const ParsedCommand& parsed) {
  // Everything that can be refused from the options alone is refused in this function, before an
  // export or a cast has cost any time. The order of the steps matters, because the layer prefix
  // and the study day set here shape the names worked out after them.
  Printer& out = printer();
  const std::string route = parsed.text("--export").value_or("auto");
  // A misspelt route is refused even when a model file is given and no export will take place.
  if (route != "auto" && route != "ifc" && route != "native")
    throw UsageError{"--export", "--export is " + core::quoted(route) + "; it takes auto, ifc or native."};
  studies::check_massing_numbers(parsed);
  const std::string ruleset_name = parsed.text("--ruleset").value_or(std::string(rules::DEFAULT_RULESET));
  const Path model_path = path_option(parsed, "IFC"), csv_path = path_option(parsed, "--csv"),
             json_path = path_option(parsed, "--json"), zone_table = path_option(parsed, "--zone-table"),
             zone_csv = path_option(parsed, "--zone-csv");
  // The files the run reads, handed to both output checks together with the files it is to write.
  const NamedPath inputs[] = {{"the model file", model_path}, {"the ruleset file", rules::ruleset_file(ruleset_name)}};
  const NamedPath given[] = {
      {"--csv", csv_path}, {"--json", json_path}, {"--zone-table", zone_table}, {"--zone-csv", zone_csv}};
  // A first check on the names as given, so a clash is reported before the banner. It cannot cover
  // the final names of the zone files, since the day that goes into them is not settled yet.
  check_outputs(inputs, given);
  const int year = study_year(parsed.whole("--year"));
  const std::string date = study_date(parsed.text("--date"));

  banner();
  // Has to come before skin_layer, whose default lies under the run's group, and before the
  // drawing steps, which read the group again for their own layers.
  apply_layer_prefix(parsed, cli::SOLAR_PREFIX);
  // Window options that were not given are passed as empty texts, which leaves the ruleset's own
  // start and end in force.
  ChosenRules rules = ruleset_for(ruleset_name, date, parsed.text("--window-start").value_or(""),
                                  parsed.text("--window-end").value_or(""));
  // Comes before the day is set, so a date the year does not have never reaches the notices or the
  // file names.
  check_day_in_year(rules.ruleset, year);
  set_day_and_print_notices(rules);
  // Only the two zone files carry the day in their names; --csv and --json keep the names they
  // were given. The tagging has to follow the setting of the day just above.
  const NamedPath outputs[] = {{"--csv", csv_path},
                               {"--json", json_path},
                               day_tagged_output("--zone-table", zone_table),
                               day_tagged_output("--zone-csv", zone_csv)};
  // The same check with the final names, since tagging can make a path differ from the one checked
  // earlier.
  check_outputs(inputs, outputs);
  std::string layer = studies::skin_layer(parsed);

  std::string timezone = parsed.text("--timezone").value_or("");
  // Tested by hand because the option has an empty default, so leaving it out is not refused when
  // the command line is read.
  if (timezone.empty()) {
    out.error("--timezone is required, e.g. --timezone Australia/Sydney.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  // Only these two options together deal several plans onto layouts, so in other runs the value of
  // --sheets is not looked at. Reading it here refuses a bad mode before the model is exported;
  // zone_band_options reads it again under the same condition.
  if (parsed.flag("--zone-sheet") && parsed.flag("--zone-hourly")) {
    try {
      archicad::parse_sheet_mode(parsed.text("--sheets"));
    } catch (const std::invalid_argument& refusal) {
      throw UsageError{"--sheets", refusal.what()};
    }
  }
  // The rules, the layer and the time zone are moved out of the locals, so nothing may read those
  // after this point. Port and timeout are dereferenced without a test and so rely on their
  // options having defaults.
  return {.route = route,
          .model_path = model_path,
          .csv_path = csv_path,
          .json_path = json_path,
          .zone_table = zone_table,
          .zone_csv = zone_csv,
          .rules = std::move(rules),
          .year = year,
          .layer = std::move(layer),
          .timezone = std::move(timezone),
          .port = static_cast<int>(*parsed.whole("--port")),
          .timeout = *parsed.real("--timeout")};
}

// The model given, else the open project exported for the study.
std::filesystem::path massing_model(const ParsedCommand& parsed, const MassingRun& run) {
  // With a model file given nothing is exported, so the layer lists below have no effect on what
  // is measured or shaded.
  if (run.model_path) return *run.model_path;
  // The three lists do different work: `required` forces layers visible, `hidden` turns them off,
  // and `only` narrows the export when both subject and context layers were given.
  return archicad::export_for_massing({.port = run.port,
                                       .timeout_seconds = run.timeout,
                                       .combination = parsed.text("--layer-combination"),
                                       .required = forced_layers(parsed),
                                       .hidden = parsed.list("--hide-layer"),
                                       .only = only_layers(parsed),
                                       .route = run.route});
}

// Ceiling comes before floor, the order in which storey_band returns them, while the fields below
// are filled floor first. Both are optional numbers, so swapping them would compile and keep the
// wrong part of the building.
ingest::MassingConfig massing_config(const ParsedCommand& parsed, const MassingRun& run, std::optional<double> ceiling,
                                     std::optional<double> floor) {
  std::vector<std::string> context = parsed.list("--context");
  // An empty list falls back to the option's own default prefix, so names starting with "Context"
  // still mark what only shades.
  if (context.empty()) context = {"Context"};
  return {.timezone = run.timezone,
          .exclude_below_m = floor,
          .exclude_above_m = ceiling,
          .subject_layers = parsed.list("--subject-layer"),
          .context_name_prefixes = context,
          .context_layers = parsed.list("--context-layer"),
          .facade_spacing_m = *parsed.real("--facade-grid"),
          .ground_spacing_m = *parsed.real("--ground-grid"),
          .ground_level_m = parsed.real("--ground-level"),
          .ground_margin_m = *parsed.real("--ground-margin"),
          .zone_layers = parsed.list("--zone-layer"),
          .zone_names = parsed.list("--zone-name"),
          .zone_storeys = parsed.list("--zone-storey"),
          .zone_height_m = *parsed.real("--zone-height"),
          .zone_spacing_m = parsed.real("--zone-grid")};
}

// Steps 7-10: the model, the kept height band, the setting and the three casts.
MassingResult cast_massing(const ParsedCommand& parsed, const MassingRun& run) {
  Printer& out = printer();
  const std::filesystem::path model = massing_model(parsed, run);
  // An export can take long, so a stop asked for meanwhile is honoured here, before the storeys
  // are read and the casts begin.
  check_stop();
  // Takes the storey names and the height of --exclude-above together and gives one band of
  // heights, so the configuration has no need to know about storeys.
  const auto [ceiling, floor] = archicad::storey_band(run.port, run.timeout, parsed.text("--exclude-above-storey"),
                                                      parsed.text("--exclude-below-storey"),
                                                      parsed.real("--exclude-above"));
  const ingest::MassingConfig config = massing_config(parsed, run, ceiling, floor);
  // Optional because the result is made inside the lambda but used after it, and there is nothing
  // sensible to start it with.
  std::optional<MassingResult> result;
  // The inner handlers turn a bad zone name and plain read failures into an exit for bad input.
  // The two kinds thrown on are left for this wrapper, which words them itself, so handling them
  // inside would change their message.
  reporting_input_errors([&] {
    try {
      result.emplace(run_massing(
          model, MassingRequest{.timezone = run.timezone,
                                .ruleset = run.rules.ruleset,
                                .area_key = parsed.text("--area").value_or(std::string(rules::DEFAULT_AREA_KEY)),
                                .year = run.year,
                                .massing_config = config,
                                .check_stop = check_stop}));
    } catch (const core::UnknownTimezoneError& error) {
      // settle_run refused only an empty zone; a name that no time zone has, such as a misspelt
      // city, comes to light here.
      out.error(error.what());
      throw ExitRequest{EXIT_BAD_INPUT};
    } catch (const ingest::IngestError& error) {
      // Read failures are bad input; the fixed-prefix kinds are reported around this.
      if (dynamic_cast<const ingest::GeoreferencingError*>(&error) != nullptr ||
          dynamic_cast<const ingest::SceneConfigError*>(&error) != nullptr)
        throw;
      out.error(std::string("Error: ") + error.what());
      throw ExitRequest{EXIT_BAD_INPUT};
    }
  });
  // The value is there because the lambda either fills it or leaves by an exception. This relies
  // on reporting_input_errors not returning normally after a failure.
  return std::move(*result);
}

// The per-Zone workbook, before anything is drawn.
void write_zone_workbook(const ParsedCommand& parsed, const MassingResult& result, const std::filesystem::path& path) {
  Printer& out = printer();
  // The zone surface is measured only when zones were chosen by layer or by name, so asking for
  // the workbook without either is bad input.
  if (!result.zone) {
    out.error("  --zone-table needs --zone-layer or --zone-name: there is no zone surface to tabulate.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  // The same tag that settle_run used when it checked this path, so the file written is the one
  // that was checked.
  const std::filesystem::path tagged = day_tagged(path);
  // The hours are optional: without --zone-hours no threshold is passed on.
  const int written = studies::write_zone_table(tagged, result, parsed.real("--zone-hours"));
  out.line("  wrote " + std::to_string(written) + " COS schedule(s) to " + tagged.string());
}

// The facade skin.
studies::StepReport draw_model_bands(const ParsedCommand& parsed, const MassingRun& run, const MassingResult& result) {
  // Each drawing step opens a connection of its own and drops it on return, so none depends on
  // what an earlier step left behind in it.
  archicad::ArchicadConnection connection = archicad::connect(run.port, run.timeout);
  // The layer comes from the run and not from the option, because the option may be absent and its
  // default was worked out in settle_run.
  return studies::report_model_bands(connection, result,
                                     {.spacing_m = *parsed.real("--model-grid"),
                                      .layer_name = run.layer,
                                      .pens = parsed.list("--pen"),
                                      .flat_faces = parsed.flag("--model-flat"),
                                      .favorite = parsed.text("--model-favorite")});
}

studies::ZoneBandOptions zone_band_options(const ParsedCommand& parsed, const MassingRun& run) {
  // Absent and 0 are treated alike: with --ground-grid 2, both leaving --zone-grid out and giving
  // it as 0 lead to a spacing of 2.
  const std::optional<double> zone_grid = parsed.real("--zone-grid");
  // Two values are derived here. The view combination falls back to --layer-combination when its
  // own option is empty, and to an empty text when both are. The sheet mode is read only when zone
  // sheets and hourly plans are both wanted, the condition under which settle_run already tested
  // it, so a bad mode cannot first appear here; otherwise it is "one".
  return {.layer_prefix = cli::group(),
          .spacing_m = zone_grid && *zone_grid != 0 ? *zone_grid : *parsed.real("--ground-grid"),
          .hours = parsed.real("--zone-hours"),
          .hourly = parsed.flag("--zone-hourly"),
          .bands = parsed.flag("--zone-bands"),
          .sheet = parsed.flag("--zone-sheet"),
          .stats = parsed.flag("--zone-stats"),
          .csv_out = run.zone_csv,
          .view_combination = parsed.text("--zone-view-combination").value_or("").empty()
                                  ? parsed.text("--layer-combination").value_or("")
                                  : *parsed.text("--zone-view-combination"),
          .master_layout = parsed.text("--master-layout"),
          .subset = parsed.text("--zone-subset").value_or(""),
          .also_hide = parsed.list("--hide-layer"),
          .max_residual_m = *parsed.real("--zone-max-residual"),
          .sheets_mode = parsed.flag("--zone-sheet") && parsed.flag("--zone-hourly")
                             ? archicad::parse_sheet_mode(parsed.text("--sheets"))
                             : std::string("one"),
          .fill_name = parsed.text("--zone-fill").value_or(""),
          .outline = parsed.flag("--zone-outline")};
}

// The communal plans, their sheets, the areas sheet and the zone CSV.
studies::StepReport draw_communal(const ParsedCommand& parsed, const MassingRun& run, const MassingResult& result) {
  // Tested before connecting, so the missing zone choice is reported even when Archicad cannot be
  // reached.
  if (!result.zone) {
    printer().error("  --zone-draw needs --zone-layer or --zone-name: there is no zone surface to draw.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  archicad::ArchicadConnection connection = archicad::connect(run.port, run.timeout);
  return report_zone_bands(connection, result, zone_band_options(parsed, run));
}

// Views of the coloured model on a layout.
studies::StepReport draw_model_views(const ParsedCommand& parsed, const MassingRun& run) {
  // The skin's layer is handed over by name, so these views find the coloured cells whether this
  // run drew them or an earlier one did.
  archicad::ArchicadConnection connection = archicad::connect(run.port, run.timeout);
  return studies::report_model_views(connection, {.layer_prefix = cli::group(),
                                                  .skin_layer = run.layer,
                                                  .document_name = parsed.text("--model-document"),
                                                  .scale = *parsed.real("--model-scale"),
                                                  .also_hide = parsed.list("--hide-layer"),
                                                  .master_layout = parsed.text("--master-layout")});
}

// A drawing step after an empty line; one that fell short ends the run.
template <typename Step>
void drawing_step(Step&& step) {
  // Gives the drawing steps a common frame. The step's report is printed before its completeness
  // is judged, so the reason for a failure is on screen when the run ends. The exit skips
  // everything that would have followed in body.
  Printer& out = printer();
  out.line("");
  const studies::StepReport drawn = step();
  say(drawn, out);
  if (!drawn.complete()) throw ExitRequest{EXIT_STEP_FAILED};
}

// Runs from what costs least to what costs most: the options, the model and its casts, the printed
// tables, then the drawings. The tables come before any drawing, so a step that falls short does
// not take the figures with it. The band files are written after the drawings, so they appear only
// when every requested step was complete.
void body(const ParsedCommand& parsed) {
  const MassingRun run = settle_run(parsed);
  const MassingResult result = cast_massing(parsed, run);
  // 11-13: the tables.
  const report::Surfaces surfaces = studies::measured_surfaces(result);
  studies::print_massing_tables(result, surfaces);
  // Written before anything is drawn, so the schedules are on disk even if a later drawing step
  // ends the run.
  if (run.zone_table) write_zone_workbook(parsed, result, *run.zone_table);
  // Comes before the model views at the end, which are meant to show the skin that this step puts
  // in the model.
  if (parsed.flag("--model-bands")) drawing_step([&] { return draw_model_bands(parsed, run, result); });
  // Any one of the four is enough. The zone CSV counts too, because it is written by the same step
  // as the plans, so asking for it alone still connects to Archicad.
  if (parsed.flag("--zone-draw") || parsed.flag("--zone-sheet") || parsed.flag("--zone-stats") || run.zone_csv)
    drawing_step([&] { return draw_communal(parsed, run, result); });
  // Does not require --model-bands in the same run, so views can be made again of a skin that is
  // already in the model.
  if (parsed.flag("--model-views")) drawing_step([&] { return draw_model_views(parsed, run); });
  // 18-19: the band files under their own names, then the disclaimer.
  studies::write_band_files(result, surfaces, run.csv_path, run.json_path);
  // Reached only when no step has ended the run, so the disclaimer closes complete runs alone.
  closing_disclaimer();
}

}  // namespace

Command massing_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
