// The archicad-run command: its signature and its body.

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
                             warn_if_zone_layers_hidden(connection, zone_layers, "zone layers", out);
                             warn_if_zone_layers_hidden(connection, required, "layers named by --require-layer", out);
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

std::string band_to_pen(const std::vector<archicad::BandStyle>& bands) {
  std::vector<std::string> pairs;
  for (const auto& band : bands) pairs.push_back(band.label() + "=" + std::to_string(band.fill_pen()));
  return "  band to pen: " + core::join(pairs, ", ");
}

void body(const ParsedCommand& parsed) {
  Printer& out = printer();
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
  const std::vector<NamedPath> exported = export_outputs("--ifc-out", ifc_out, *parsed.text("--export"));
  std::vector<NamedPath> given = exported;
  given.insert(given.end(), {{"--csv", csv_path}, {"--json", json_path}});
  check_outputs(inputs, given);
  const int year = study_year(parsed.whole("--year"));
  const std::string date = study_date(parsed.text("--date"));
  try {
    // Known before Archicad is asked anything: the export is minutes of work.
    core::resolve_timezone(*parsed.text("--timezone"));
  } catch (const core::UnknownTimezoneError& error) {
    out.error(error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }

  // 1-2: the banner, then the run-wide names, all carrying the day.
  apply_layer_prefix(parsed, archicad::SOLAR_PREFIX);
  check_series_worksheet(parsed);
  banner();
  const ChosenRules rules = ruleset_for(ruleset_name, date);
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
  const std::string results_layer = drawing_layer(parsed, archicad::default_layer_name());
  const std::string layout_name = band_layout_name(parsed);
  const std::string timezone = *parsed.text("--timezone");
  const std::string area_key = parsed.text("--area").value_or(std::string(rules::DEFAULT_AREA_KEY));
  const bool write = parsed.flag("--write"), draw = parsed.flag("--draw"), sheet = parsed.flag("--sheet");
  const std::optional<std::string> master = parsed.text("--master-layout");

  // 3-5: the connection, the storey band and the scene setting.
  archicad::ArchicadConnection connection = connect(parsed);
  out.line(or_exit([&] { return archicad::describe_connection(connection); }));
  const int port = static_cast<int>(*parsed.whole("--port"));
  const double timeout = *parsed.real("--timeout");
  const auto [ceiling, floor] = storey_band(port, timeout, parsed.text("--exclude-above-storey"),
                                            parsed.text("--exclude-below-storey"), parsed.real("--exclude-above"), out);
  out.line("");
  SceneOptions scene = scene_options(parsed);
  scene.apartment_storeys = parsed.list("--apartment-storey");
  scene.exclude_above = ceiling;
  scene.exclude_below = floor;
  const std::optional<std::string> series = parsed.text("--series-worksheet");
  scene.patch_grid = parsed.real("--patch-grid");
  const std::vector<std::string> plan_instants = parsed.list("--plan-instant");
  const std::optional<double> plan_ground = parsed.real("--plan-ground"), plan_hours = parsed.real("--plan-hours");
  const bool plan_bands = parsed.flag("--plan-bands");
  const bool floor_plans = !plan_instants.empty() || plan_bands || plan_hours.has_value();
  if (!scene.patch_grid && (series || floor_plans)) scene.patch_grid = DEFAULT_PATCH_GRID_M;
  const ingest::SceneConfig config = scene_config(scene);

  // 6-7: the export under the study's layer state, then the assessment.
  const ScratchFolder scratch;
  std::optional<archicad::GeoLocation> location;
  const std::filesystem::path written = export_project(connection, parsed,
                                                       ifc_out.value_or(scratch.path() / SCRATCH_EXPORT), location);
  check_stop();
  std::optional<PipelineResult> result;
  reporting_input_errors([&] {
    result.emplace(run_assessment(written, AssessmentRequest{.timezone = timezone,
                                                             .ruleset = rules.ruleset,
                                                             .area_key = area_key,
                                                             .year = year,
                                                             .scene_config = config,
                                                             .check_stop = check_stop}));
  });

  // 8-9: the cross-check and the report.
  cross_check(*location, *result, parsed.flag("--allow-georeference-mismatch"));
  out.line("");
  report_assessment(*result, timezone, area_key, csv_path, json_path);
  const rules::BuildingAssessment& assessment = result->assessment;

  // One match, shared by everything that writes or draws.
  std::optional<archicad::ApartmentMatch> match;
  if (write || draw || floor_plans || plan_ground)
    match.emplace(or_exit([&] { return archicad::match_apartments(connection, assessment); }));
  if (draw || sheet || floor_plans || plan_ground || series || parsed.flag("--stats"))
    warn_if_no_solid_fill(connection, out);

  bool partial = false;
  // The Zones' properties.
  if (write) {
    out.line("");
    std::optional<archicad::WriteReport> report;
    try {
      report.emplace(archicad::write_assessment(connection, assessment, match));
    } catch (const archicad::ArchicadError& error) {
      out.error(error.what());
      if (!draw) throw ExitRequest{EXIT_BAD_INPUT};
      out.warning("  Continuing to the drawing, which needs no properties.");
      partial = true;
    }
    if (report) {
      report_write(connection, *report, out);
      if (!report->complete()) {
        partial = true;
        out.line("  The project now holds a partial set of results. Schedules built on them will be missing rows.",
                 {.colour = Colour::red});
      }
    }
  }

  // The previous run's views and this day's layouts go; a new view folder.
  std::optional<std::string> view_folder;
  if (sheet) {
    const auto [gone, left] = or_exit([&] {
      return archicad::remove_previous_where(connection, [&](const std::string& map,
                                                             const archicad::NavigatorItem& item) {
        return map == "LayoutBook" ? is_run_layout(item.name(), layout_name) : is_run_view(item.name(), item.folder());
      });
    });
    // Filed by day, as the layouts are: "14 | Solar Analysis 21 Dec fix 01".
    view_folder = or_exit([&] { return archicad::next_view_folder(connection, archicad::group()); });
    out.line("");
    out.line("  views go in " + core::quoted(*view_folder));
    if (gone > 0) out.line("  removed " + std::to_string(gone) + " views and layouts from the previous run");
    if (left > 0) {
      out.warning("  " + std::to_string(left) +
                  " could not be removed and are still there. A View a placed Drawing points at cannot be deleted, and "
                  "Archicad reports success either way.");
    }
  }

  std::string base = parsed.text("--plan-combination").value_or("");
  if (base.empty()) base = parsed.text("--layer-combination").value_or("");

  // The band diagram, then its layout.
  if (draw) {
    out.line("");
    const auto pens = parsed.list("--pen");
    std::vector<archicad::ArchicadZone> zones;
    archicad::DiagramRequest request;
    archicad::PlanExtent legend;
    const archicad::DrawReport drawn = or_exit([&] {
      request.bands = resolve_bands(connection, pens, out);
      request.layer = results_layer;
      request.title = "Solar access " + assessment.ruleset_identifier();
      request.legend = &legend;
      request.balconies = open_space_elements(connection, result->scene);
      zones = archicad::zones(connection);
      return archicad::draw_assessment(connection, assessment, zones, match->by_apartment(), request);
    });
    if (!drawn.complete()) partial = true;
    out.line(drawn.describe(), {.colour = drawn.complete() ? Colour::green : Colour::red, .bold = true});
    out.line(band_to_pen(request.bands));
    out.warning(
        "  Check the colours against the project's pen table. A wrong pen index draws a plausible diagram in "
        "the wrong colours.");
    if (sheet) {
      report_layout(connection, drawn.storeys(), layout_name, master,
                    archicad::taking_in(archicad::assessed_extent(zones, *match, STUDY_EXTENT_MARGIN_M), legend,
                                        archicad::DEFAULT_LAYOUT_SCALE),
                    view_folder,
                    pin_results_combination(connection, results_layer, parsed.list("--hide-layer"), base, out), out);
    }
  }

  // The paper sink, when the floor diagrams go over the plans on the layouts.
  std::optional<archicad::PaperSink> paper;
  if (sheet && parsed.flag("--on-sheet")) paper.emplace();
  const FloorRun floor_run{.match = *(match ? &*match : &NO_MATCH),
                           .layer_prefix = results_layer,
                           .sheets = sheet,
                           .master_layout = master,
                           .folder = view_folder.value_or(""),
                           .also_hide = parsed.list("--hide-layer"),
                           .instant_subset = parsed.text("--layout-subset").value_or(""),
                           .analysis_subset = parsed.text("--adg-subset").value_or(""),
                           .sheets_mode = archicad::parse_sheet_mode(parsed.text("--sheets")),
                           .paper = paper ? &*paper : nullptr,
                           .base_combination = base};

  // A floor drawing's last word, then its sheets.
  std::vector<InstantSheets> laid;
  auto lay = [&](const FloorDrawing& drawn) {
    say(drawn.report, out);
    if (drawn.sheets) {
      if (sheet_per_instant(connection, *drawn.sheets, out)) partial = true;
      laid.push_back(*drawn.sheets);
    }
    if (!drawn.report.complete()) partial = true;
  };

  // The sun patch at each instant asked for.
  if (!plan_instants.empty()) {
    out.line("");
    lay(report_penetration(connection, *result, plan_instants, floor_run));
  }

  // The open ground at a height.
  if (plan_ground) {
    out.line("");
    const StepReport ground = report_ground(connection, *result, *plan_ground, floor_run,
                                            scene.patch_grid.value_or(DEFAULT_PATCH_GRID_M), GROUND_MARGIN_M, out);
    say(ground, out);
    if (!ground.complete()) partial = true;
  }

  // The floor banded by area, and the threshold split.
  if (plan_bands || plan_hours) {
    out.line("");
    const auto [storeys, zoom] = or_exit([&] {
      const std::vector<archicad::ArchicadZone> zones = archicad::zones(connection);
      std::set<int> indices;
      std::map<std::string, const archicad::ArchicadZone*> by_guid;
      for (const auto& zone : zones) by_guid.emplace(zone.guid(), &zone);
      for (const auto& [apartment, guid] : match->by_apartment())
        if (const auto z = by_guid.find(guid); z != by_guid.end() && z->second->storey_index())
          indices.insert(static_cast<int>(*z->second->storey_index()));
      return std::pair{std::vector<int>(indices.begin(), indices.end()),
                       archicad::assessed_extent(zones, *match, STUDY_EXTENT_MARGIN_M)};
    });
    lay(report_area_bands(connection, *result, floor_run, plan_bands, plan_hours, csv_path, storeys, zoom, out));
  }

  // The studies drawn after a sheet was made stay off it.
  for (const InstantSheets& sheets : laid) hide_later_layers(connection, sheets, out);
  if (draw && sheet) pin_results_combination(connection, results_layer, parsed.list("--hide-layer"), base, out);

  // The day as small plans in the worksheet made for it.
  if (series) {
    out.line("");
    const StepReport drawn = or_exit([&] {
      return report_series(connection, *result, *series, *parsed.whole("--series-every"), results_layer, out);
    });
    say(drawn, out);
    if (!drawn.complete()) partial = true;
  }

  // The statistics sheet, on every run that does not refuse it.
  if (parsed.flag("--stats")) {
    out.line("");
    try {
      report_statistics(connection, assessment, result->assessment_date, master, archicad::named("Orvant Summary"),
                        parsed.text("--adg-subset"), out);
    } catch (const archicad::ArchicadError& error) {
      out.line("  statistics sheet: " + std::string(error.what()), WARNING_ON_STDERR);
      partial = true;
    }
  }

  // The scratch folder goes with `scratch`.
  closing_disclaimer();
  if (partial) throw ExitRequest{EXIT_PARTIAL};
}

}  // namespace

Command archicad_run_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
