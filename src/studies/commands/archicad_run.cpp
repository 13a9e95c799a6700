// The archicad-run command: its signature and its body.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "studies/apartments/band_diagram.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/ifc_ids.hpp"
#include "archicad/layers.hpp"
#include "archicad/model_export.hpp"
#include "cli/naming.hpp"
#include "studies/drawing/paper_sink.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/sheet_modes.hpp"
#include "archicad/views.hpp"
#include "archicad/write.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_export.hpp"
#include "archicad/commands/link_options.hpp"
#include "studies/commands/archicad_run_steps.hpp"
#include "studies/commands/bands.hpp"
#include "command_table.hpp"
#include "studies/commands/floor_steps.hpp"
#include "studies/commands/instant_sheets.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"
#include "studies/commands/series_step.hpp"
#include "studies/commands/step_report.hpp"
#include "cli/stop_listener.hpp"
#include "studies/commands/study_sheets.hpp"
#include "cli/study_steps.hpp"
#include "archicad/commands/write_report.hpp"
#include "core/instant.hpp"
#include "core/sampling.hpp"
#include "core/text.hpp"
#include "package/disclaimer.hpp"
#include "pipeline/pipeline.hpp"
#include "rules/ruleset.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command(
      "archicad-run", "Export the open project, assess it, write results back and draw them.", {},
      {
          timezone_required(),
          archicad::port(),
          archicad::timeout(),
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
          text_none("--sheet-name", "The band diagram layout's name.", "the run's named Solar Analysis"),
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
          archicad::sheets("each"),
          real_none("--plan-ground",
                    "Assess and draw the open ground at this height, in project metres, building "
                    "footprints removed."),
          pair("--plan-bands", "--no-plan-bands", false,
               "Draw the whole day banded by hours on the floor, with a legend of areas and "
               "shares."),
          pair("--on-sheet", "--on-plan", true,
               "Where the floor diagrams are drawn: on the layout over the placed plan (only with "
               "--sheet), or as fills on a floor-plan layer per diagram."),
          real_none("--plan-hours", "Draw the floor area receiving at least this many hours as its own diagram."),
          whole("--series-every", 3, "Draw every Nth instant of the series."),
          master_layout(),
          layer_combination("The project's layer combination copied onto the layers for the export and put back "
                            "afterwards; none: every layer on but those named by --hide-layer."),
          require_layer("A layer that must be visible when the export runs; give it once per layer."),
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

constexpr double DEFAULT_PATCH_GRID_M = 0.25;
const archicad::ApartmentMatch NO_MATCH{{}};
constexpr Style WARNING_ON_STDERR{.colour = Colour::yellow, .to_stderr = true};

using Path = std::optional<std::filesystem::path>;

// An Archicad refusal in a step with no handling of its own: red, and code 2.
template <typename Step>
auto or_exit(Step&& step) {
  try {
    return step();
  } catch (const archicad::ArchicadError& error) {
    printer().error(error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::filesystem::path export_project(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                     const std::filesystem::path& path,
                                     std::optional<archicad::GeoLocation>& location) {
  Printer& out = printer();
  const auto zone_layers = joined(parsed.list("--apartment-zone-layer"), parsed.list("--open-space-zone-layer"));
  const auto required = parsed.list("--require-layer");
  return or_exit([&] {
    location.emplace(archicad::read_geo_location(connection));
    out.line("  exporting IFC to " + path.string() + " ...");
    if (const int cleared = archicad::clear_selection(connection); cleared > 0) {
      out.warning("  cleared a selection of " + std::to_string(cleared) +
                  " element(s) first: with one in place the translator exports the selection alone, and the run would "
                  "analyse an empty model");
    }
    std::filesystem::path written;
    archicad::export_state(connection,
                           {.combination = parsed.text("--layer-combination"),
                            .as_shown = parsed.flag("--layers-as-shown"),
                            .require = joined(zone_layers, required),
                            .hide = parsed.list("--hide-layer")},
                           [&](const archicad::LayerPlan& plan) {
                             out.line(plan.describe());
                             studies::warn_if_zone_layers_hidden(connection, zone_layers, "zone layers", out);
                             studies::warn_if_zone_layers_hidden(connection, required,
                                                                 "layers named by --require-layer", out);
                             written = archicad::export_by_route(connection, path, *parsed.text("--export"),
                                                                 [&](const std::string& note) { out.warning(note); });
                             archicad::refuse_stale_export(written, plan.hidden());
                           });
    return written;
  });
}

void cross_check(const archicad::GeoLocation& location, const PipelineResult& result, bool allow_mismatch) {
  Printer& out = printer();
  try {
    archicad::cross_check_georeferencing(location, result.model);
    out.success("  georeferencing cross-check passed: the live project and its export place the site alike");
  } catch (const archicad::GeoreferencingMismatchError& mismatch) {
    if (!allow_mismatch) {
      out.error(mismatch.what());
      throw ExitRequest{EXIT_BAD_INPUT};
    }
    out.line(mismatch.what(), WARNING_ON_STDERR);
    out.line(
        "  CONTINUING ANYWAY because --allow-georeference-mismatch was given. Every figure below is computed from "
        "a site the two sources disagree about. Do not quote any of it.",
        {.colour = Colour::red, .bold = true});
  }
}

// Open-space Zone GUID to the apartment it serves, for the zones whose
// GlobalId names exactly one element.
std::vector<std::pair<std::string, std::string>> open_space_elements(archicad::ArchicadConnection& connection,
                                                                     const ingest::Scene& scene) {
  if (scene.open_space_owners.empty()) return {};
  std::vector<std::string> ids;
  for (const auto& [zone, apartment] : scene.open_space_owners) ids.push_back(zone);
  const auto found = archicad::elements_by_ifc_ids(connection, ids);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [zone, apartment] : scene.open_space_owners) {
    const auto at = found.find(zone);
    if (at != found.end() && at->second.size() == 1) out.emplace_back(at->second.front(), apartment);
  }
  return out;
}

std::string band_to_pen(const std::vector<studies::BandStyle>& bands) {
  std::vector<std::string> pairs;
  for (const auto& band : bands) pairs.push_back(band.label() + "=" + std::to_string(band.fill_pen()));
  return "  band to pen: " + core::join(pairs, ", ");
}

// What the run settled before Archicad is asked anything: its files, its rules
// and day, and the names its drawings carry.
struct RunSettings {
  Path ifc_out, csv_path, json_path;
  ChosenRules rules;
  int year = 0;
  std::string timezone, area_key, results_layer, layout_name;
  bool write = false, draw = false, sheet = false;
  std::optional<std::string> master = std::nullopt, series = std::nullopt;
  std::vector<std::string> plan_instants = {};
  std::optional<double> plan_ground = std::nullopt, plan_hours = std::nullopt;
  bool plan_bands = false;
  bool floor_plans() const { return !plan_instants.empty() || plan_bands || plan_hours.has_value(); }
  std::string base_combination;
};

// Steps 1-2: the options checked, the outputs checked before anything is read,
// the banner, then the run-wide names, all carrying the day.
RunSettings settle_run(const ParsedCommand& parsed) {
  try {
    archicad::parse_sheet_mode(parsed.text("--sheets"));
  } catch (const std::invalid_argument& refusal) {
    throw UsageError{"--sheets", refusal.what()};
  }
  const std::string ruleset_name = parsed.text("--ruleset").value_or(std::string(rules::DEFAULT_RULESET));
  const Path ifc_out = path_option(parsed, "--ifc-out"), csv_path = path_option(parsed, "--csv"),
             json_path = path_option(parsed, "--json");
  const NamedPath inputs[] = {{"the ruleset file", rules::ruleset_file(ruleset_name)}};
  // The export lands where the add-on writes it, whatever --ifc-out says.
  const std::vector<NamedPath> exported = archicad::export_outputs("--ifc-out", ifc_out, *parsed.text("--export"));
  std::vector<NamedPath> given = exported;
  given.insert(given.end(), {{"--csv", csv_path}, {"--json", json_path}});
  check_outputs(inputs, given);
  const int year = study_year(parsed.whole("--year"));
  const std::string date = study_date(parsed.text("--date"));
  try {
    // Known before Archicad is asked anything: the export is minutes of work.
    core::resolve_timezone(*parsed.text("--timezone"));
  } catch (const core::UnknownTimezoneError& error) {
    printer().error(error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }

  apply_layer_prefix(parsed, cli::SOLAR_PREFIX);
  studies::check_series_worksheet(parsed);
  banner();
  ChosenRules rules = ruleset_for(ruleset_name, date);
  set_day_and_print_notices(rules);
  const bool areas_written = csv_path && (parsed.flag("--plan-bands") || parsed.real("--plan-hours"));
  std::vector<NamedPath> outputs = exported;
  outputs.insert(outputs.end(), {
                                    day_tagged_output("--csv", csv_path),
                                    day_tagged_output("--json", json_path),
                                    {"--csv", areas_written ? csv_path : std::nullopt,
                                     areas_written ? std::optional{day_tagged(areas_table(*csv_path))} : std::nullopt},
                                });
  check_outputs(inputs, outputs);
  std::string base = parsed.text("--plan-combination").value_or("");
  if (base.empty()) base = parsed.text("--layer-combination").value_or("");
  RunSettings run{.ifc_out = ifc_out,
                  .csv_path = csv_path,
                  .json_path = json_path,
                  .rules = std::move(rules),
                  .year = year,
                  .timezone = *parsed.text("--timezone"),
                  .area_key = parsed.text("--area").value_or(std::string(rules::DEFAULT_AREA_KEY)),
                  .results_layer = drawing_layer(parsed, studies::default_layer_name()),
                  .layout_name = studies::band_layout_name(parsed),
                  .base_combination = base};
  // What the run draws and writes.
  run.write = parsed.flag("--write"), run.draw = parsed.flag("--draw"), run.sheet = parsed.flag("--sheet");
  run.master = parsed.text("--master-layout"), run.series = parsed.text("--series-worksheet");
  run.plan_instants = parsed.list("--plan-instant"), run.plan_bands = parsed.flag("--plan-bands");
  run.plan_ground = parsed.real("--plan-ground"), run.plan_hours = parsed.real("--plan-hours");
  return run;
}

// Steps 4-5: the storey band and the scene setting; the floor patch on at its
// default spacing where a plan drawing needs it.
SceneOptions scene_setting(const ParsedCommand& parsed, const RunSettings& run) {
  Printer& out = printer();
  const int port = static_cast<int>(*parsed.whole("--port"));
  const double timeout = *parsed.real("--timeout");
  const auto [ceiling, floor] = archicad::storey_band(port, timeout, parsed.text("--exclude-above-storey"),
                                                      parsed.text("--exclude-below-storey"),
                                                      parsed.real("--exclude-above"), out);
  out.line("");
  SceneOptions scene = scene_options(parsed);
  scene.apartment_storeys = parsed.list("--apartment-storey");
  scene.exclude_above = ceiling;
  scene.exclude_below = floor;
  scene.patch_grid = parsed.real("--patch-grid");
  if (!scene.patch_grid && (run.series || run.floor_plans())) scene.patch_grid = DEFAULT_PATCH_GRID_M;
  return scene;
}

// Steps 6-9: the export under the study's layer state, the assessment, the
// cross-check and the report.
PipelineResult assess_export(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                             const RunSettings& run, const ingest::SceneConfig& config,
                             const studies::ScratchFolder& scratch) {
  std::optional<archicad::GeoLocation> location;
  const std::filesystem::path written = export_project(
      connection, parsed, run.ifc_out.value_or(scratch.path() / studies::SCRATCH_EXPORT), location);
  check_stop();
  std::optional<PipelineResult> result;
  reporting_input_errors([&] {
    result.emplace(run_assessment(written, AssessmentRequest{.timezone = run.timezone,
                                                             .ruleset = run.rules.ruleset,
                                                             .area_key = run.area_key,
                                                             .year = run.year,
                                                             .scene_config = config,
                                                             .check_stop = check_stop}));
  });
  cross_check(*location, *result, parsed.flag("--allow-georeference-mismatch"));
  printer().line("");
  report_assessment(*result, run.timezone, run.area_key, run.csv_path, run.json_path);
  return std::move(*result);
}

// The Zones' properties. A refusal ends the run with code 2 unless the drawing,
// which needs no properties, follows.
studies::StepReport write_properties(archicad::ArchicadConnection& connection, const RunSettings& run,
                                     const rules::BuildingAssessment& assessment,
                                     const std::optional<archicad::ApartmentMatch>& match) {
  Printer& out = printer();
  out.line("");
  std::optional<archicad::WriteReport> report;
  try {
    report.emplace(archicad::write_assessment(connection, assessment, match));
  } catch (const archicad::ArchicadError& error) {
    out.error(error.what());
    if (!run.draw) throw ExitRequest{EXIT_BAD_INPUT};
    out.warning("  Continuing to the drawing, which needs no properties.");
    return studies::StepReport(false);
  }
  report_write(connection, *report, out);
  if (report->complete()) return studies::StepReport(true);
  out.line("  The project now holds a partial set of results. Schedules built on them will be missing rows.",
           {.colour = Colour::red});
  return studies::StepReport(false);
}

// The previous run's views and this day's layouts removed; the new view folder.
std::string clear_previous_sheets(archicad::ArchicadConnection& connection, const RunSettings& run) {
  Printer& out = printer();
  const auto [gone, left] = or_exit([&] {
    return archicad::remove_previous_where(
        connection, [&](const std::string& map, const archicad::NavigatorItem& item) {
          return map == "LayoutBook" ? studies::is_run_layout(item.name(), run.layout_name)
                                     : studies::is_run_view(item.name(), item.folder());
        });
  });
  // Filed by day, as the layouts are: "14 | Solar Analysis 21 Dec fix 01".
  const std::string folder = or_exit([&] { return archicad::next_view_folder(connection, cli::group()); });
  out.line("");
  out.line("  views go in " + core::quoted(folder));
  if (gone > 0) out.line("  removed " + std::to_string(gone) + " views and layouts from the previous run");
  if (left > 0) {
    out.warning("  " + std::to_string(left) +
                " could not be removed and are still there. A View a placed Drawing points at cannot be deleted, and "
                "Archicad reports success either way.");
  }
  return folder;
}

// The band diagram, then its layout.
studies::StepReport draw_band_diagram(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                      const RunSettings& run, const PipelineResult& result,
                                      const archicad::ApartmentMatch& match,
                                      const std::optional<std::string>& view_folder) {
  Printer& out = printer();
  out.line("");
  const rules::BuildingAssessment& assessment = result.assessment;
  std::vector<archicad::ArchicadZone> zones;
  studies::DiagramRequest request;
  studies::PlanExtent legend;
  const studies::DrawReport drawn = or_exit([&] {
    request.bands = studies::resolve_bands(connection, parsed.list("--pen"), out);
    request.layer = run.results_layer;
    request.title = "Solar access " + assessment.ruleset_identifier();
    request.legend = &legend;
    request.balconies = open_space_elements(connection, result.scene);
    zones = archicad::zones(connection);
    // The open ground is drawn after the diagram, around the assessed Zones.
    if (run.plan_ground)
      if (const auto field = studies::assessed_extent(zones, match, studies::GROUND_MARGIN_M))
        request.keep_clear.push_back({field->x_min, field->y_min, field->x_max, field->y_max});
    return studies::draw_assessment(connection, assessment, zones, match.by_apartment(), request);
  });
  out.line(drawn.describe(), {.colour = drawn.complete() ? Colour::green : Colour::red, .bold = true});
  out.line(band_to_pen(request.bands));
  out.warning(
      "  Check the colours against the project's pen table. A wrong pen index draws a plausible diagram in "
      "the wrong colours.");
  if (run.sheet) {
    studies::report_layout(connection, drawn.storeys(), run.layout_name, run.master,
                           studies::taking_in(studies::assessed_extent(zones, match, studies::STUDY_EXTENT_MARGIN_M),
                                              legend, archicad::DEFAULT_LAYOUT_SCALE),
                           view_folder,
                           studies::pin_results_combination(connection, run.results_layer, parsed.list("--hide-layer"),
                                                            run.base_combination, out),
                           out);
  }
  return studies::StepReport(drawn.complete());
}

// The storeys of the matched apartments' Zones, ascending, and the extent they span.
std::pair<std::vector<int>, std::optional<archicad::Zoom>> matched_storeys(archicad::ArchicadConnection& connection,
                                                                           const archicad::ApartmentMatch& match) {
  return or_exit([&] {
    const std::vector<archicad::ArchicadZone> zones = archicad::zones(connection);
    std::set<int> indices;
    std::map<std::string, const archicad::ArchicadZone*> by_guid;
    for (const auto& zone : zones) by_guid.emplace(zone.guid(), &zone);
    for (const auto& [apartment, guid] : match.by_apartment())
      if (const auto z = by_guid.find(guid); z != by_guid.end() && z->second->storey_index())
        indices.insert(static_cast<int>(*z->second->storey_index()));
    return std::pair{std::vector<int>(indices.begin(), indices.end()),
                     studies::assessed_extent(zones, match, studies::STUDY_EXTENT_MARGIN_M)};
  });
}

// The floor drawings: the sun patch at each instant, the open ground at a
// height, the floor banded by area and the threshold split, each followed by
// its sheets; then the later studies' layers kept off the sheets made earlier.
studies::StepReport draw_floor_plans(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                     const RunSettings& run, const PipelineResult& result,
                                     const studies::FloorRun& floor_run, double patch_grid) {
  Printer& out = printer();
  bool complete = true;
  std::vector<studies::InstantSheets> laid;
  auto lay = [&](const studies::FloorDrawing& drawn) {
    say(drawn.report, out);
    if (drawn.sheets) {
      const studies::SheetsReport sheets = sheet_per_instant(connection, *drawn.sheets);
      say(sheets, out);
      if (!sheets.complete()) complete = false;
      laid.push_back(*drawn.sheets);
    }
    if (!drawn.report.complete()) complete = false;
  };
  if (!run.plan_instants.empty()) {
    out.line("");
    lay(studies::report_penetration(connection, result, run.plan_instants, floor_run));
  }
  if (run.plan_ground) {
    out.line("");
    const studies::StepReport ground = studies::report_ground(connection, result, *run.plan_ground, floor_run,
                                                              patch_grid, studies::GROUND_MARGIN_M, out);
    say(ground, out);
    if (!ground.complete()) complete = false;
  }
  if (run.plan_bands || run.plan_hours) {
    out.line("");
    const auto [storeys, zoom] = matched_storeys(connection, floor_run.match);
    lay(studies::report_area_bands(connection, result, floor_run, run.plan_bands, run.plan_hours, run.csv_path, storeys,
                                   zoom, out));
  }
  for (const studies::InstantSheets& sheets : laid) hide_later_layers(connection, sheets, out);
  if (run.draw && run.sheet)
    studies::pin_results_combination(connection, run.results_layer, parsed.list("--hide-layer"), run.base_combination,
                                     out);
  return studies::StepReport(complete);
}

// The day as small plans in the worksheet made for it.
studies::StepReport draw_series(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                const RunSettings& run, const PipelineResult& result) {
  Printer& out = printer();
  out.line("");
  const studies::StepReport drawn = or_exit([&] {
    return studies::report_series(connection, result, *run.series, *parsed.whole("--series-every"), run.results_layer,
                                  out);
  });
  say(drawn, out);
  return drawn;
}

// The statistics sheet; a refusal is a warning and leaves the run partial.
studies::StepReport draw_statistics(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                    const RunSettings& run, const PipelineResult& result) {
  Printer& out = printer();
  out.line("");
  try {
    studies::report_statistics(connection, result.assessment, result.assessment_date, run.master,
                               cli::named("Orvant Summary"), parsed.text("--adg-subset"), out);
  } catch (const archicad::ArchicadError& error) {
    out.line("  statistics sheet: " + std::string(error.what()), WARNING_ON_STDERR);
    return studies::StepReport(false);
  }
  return studies::StepReport(true);
}

void body(const ParsedCommand& parsed) {
  const RunSettings run = settle_run(parsed);
  // Step 3: the connection.
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  printer().line(or_exit([&] { return archicad::describe_connection(connection); }));
  const SceneOptions scene = scene_setting(parsed, run);
  const ingest::SceneConfig config = scene_config(scene);
  const studies::ScratchFolder scratch;
  const PipelineResult result = assess_export(connection, parsed, run, config, scratch);

  // One match, shared by everything that writes or draws.
  std::optional<archicad::ApartmentMatch> match;
  if (run.write || run.draw || run.floor_plans() || run.plan_ground)
    match.emplace(or_exit([&] { return archicad::match_apartments(connection, result.assessment); }));
  if (run.draw || run.sheet || run.floor_plans() || run.plan_ground || run.series || parsed.flag("--stats"))
    studies::warn_if_no_solid_fill(connection, printer());

  std::vector<studies::StepReport> reports;
  if (run.write) reports.push_back(write_properties(connection, run, result.assessment, match));
  std::optional<std::string> view_folder;
  if (run.sheet) view_folder = clear_previous_sheets(connection, run);
  if (run.draw) reports.push_back(draw_band_diagram(connection, parsed, run, result, *match, view_folder));

  // The paper sink, when the floor diagrams go over the plans on the layouts.
  std::optional<studies::PaperSink> paper;
  if (run.sheet && parsed.flag("--on-sheet")) paper.emplace();
  const studies::FloorRun floor_run{.match = *(match ? &*match : &NO_MATCH),
                                    .layer_prefix = run.results_layer,
                                    .sheets = run.sheet,
                                    .master_layout = run.master,
                                    .folder = view_folder.value_or(""),
                                    .also_hide = parsed.list("--hide-layer"),
                                    .instant_subset = parsed.text("--layout-subset").value_or(""),
                                    .analysis_subset = parsed.text("--adg-subset").value_or(""),
                                    .sheets_mode = archicad::parse_sheet_mode(parsed.text("--sheets")),
                                    .paper = paper ? &*paper : nullptr,
                                    .base_combination = run.base_combination};
  reports.push_back(
      draw_floor_plans(connection, parsed, run, result, floor_run, scene.patch_grid.value_or(DEFAULT_PATCH_GRID_M)));
  if (run.series) reports.push_back(draw_series(connection, parsed, run, result));
  if (parsed.flag("--stats")) reports.push_back(draw_statistics(connection, parsed, run, result));

  // The scratch folder goes with `scratch`.
  closing_disclaimer();
  if (std::any_of(reports.begin(), reports.end(), [](const studies::StepReport& r) { return !r.complete(); }))
    throw ExitRequest{EXIT_PARTIAL};
}

}  // namespace

Command archicad_run_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
