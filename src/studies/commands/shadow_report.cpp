/*
 * Computes the shadows that each legend source casts on the ground at a list of instants and, when
 * asked, draws them in Archicad and builds sheets. shadow_report leads the run in a fixed order:
 * read the scene, lay a flat grid over its bounds, drape it on terrain and standing buildings,
 * cast, then report. The cast gives one series, which the table, the fills and the sheets share.
 * Moments, labels and sun vectors are parallel lists and must stay in the same order. Running out
 * of memory while gridding, draping or casting ends in a printed message and an exit request.
 */
#include "studies/commands/shadow_report.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "archicad/georeferencing.hpp"
#include "studies/shadows/shadow_drawing.hpp"
#include "studies/shadows/shadow_frame.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "studies/shadows/shadow_sheets.hpp"
#include "cli/frame.hpp"
#include "cli/options.hpp"
#include "cli/stop_listener.hpp"
#include "cli/study_steps.hpp"
#include "core/analysis.hpp"
#include "core/orientation.hpp"
#include "core/shadow.hpp"
#include "core/shadow_plane.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace fs = std::filesystem;

namespace {

// These four limits shorten the lists in messages only. They do not change what is cast or
// matched.
inline constexpr std::size_t FAR_LAYERS_SAID = 6;
inline constexpr std::size_t UNMATCHED_SAID = 8;
inline constexpr std::size_t STEMS_LISTED = 12;
inline constexpr std::size_t MATCHES_LISTED = 6;

// Both sides of a view name comparison go through this, so neither case nor stray blanks decide a
// match.
std::string tidy(std::string_view text) { return ingest::case_fold(core::collapse_whitespace(text)); }

std::string folder_text(const fs::path& folder) { return folder.string(); }

// Python's round: half to even.
double even_round(double value) { return std::nearbyint(value); }

// The heavy stages turn memory exhaustion into the out-of-memory stop.
template <typename Step>
auto guarded(std::string_view doing, cli::Printer& out, Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_alloc& error) {
    // out_of_memory ends in a throw, so these branches need no value to return.
    out_of_memory(doing, error.what(), out);
  } catch (const std::length_error& error) {
    // A standard container asked for more elements than it can ever hold throws length_error and
    // not bad_alloc, so a huge grid can arrive by this path too.
    out_of_memory(doing, error.what(), out);
  }
}

// The message is printed here because the exit request carries only the code.
[[noreturn]] void stop(cli::Printer& out, std::string_view message) {
  out.error(message);
  throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
}

// The scene comes in one of two ways: from a folder of published views, each name resolved to one
// file, or from a single IFC file read whole. The schema is handed back beside it because
// draw_and_sheet uses it to decide how strictly the frame is checked.
ingest::ShadowScene scene_of(archicad::ArchicadConnection& connection, const ShadowGeometry& geometry,
                             const ingest::MassingConfig& config, std::string& schema, cli::Printer& out) {
  // The scene is built inside a lambda, so an optional holds it until the end. Both handlers call
  // stop, which throws, so neither falls through to the dereference below.
  std::optional<ingest::ShadowScene> scene;
  try {
    cli::reporting_input_errors([&] {
      if (geometry.publisher) {
        std::vector<ingest::ShadowSourceRule> rules;
        for (const auto& rule : config.shadow_sources) {
          // Copied first, because the config is const and must keep its view names. In the copy
          // each selector becomes the path of the file that matches it.
          ingest::ShadowSourceRule resolved = rule;
          for (auto& selector : resolved.selectors) selector = published(geometry.path, selector).string();
          rules.push_back(resolved);
        }
        std::vector<fs::path> terrain;
        for (const auto& selector : config.shadow_terrain) terrain.push_back(published(geometry.path, selector));
        // Set to a plain word without looking into the files, which makes draw_and_sheet treat
        // them as not written by the add-on.
        schema = "IFC";
        scene.emplace(ingest::build_shadow_scene_from_files(rules, terrain, config));
        return;
      }
      const ingest::IfcModel model = ingest::read_model(geometry.path, cli::check_stop);
      schema = model.schema();
      // Only a file exported just now is compared with the open project's location; a file
      // supplied from elsewhere skips this.
      if (geometry.just_exported) archicad::cross_check_georeferencing(archicad::read_geo_location(connection), model);
      scene.emplace(ingest::build_shadow_scene(model, config));
    });
  } catch (const archicad::ArchicadError& error) {
    stop(out, error.what());
  } catch (const ingest::IngestError& error) {
    stop(out, error.what());
  }
  return std::move(*scene);
}

void area_table(const core::ShadowSeries& series, cli::Printer& out) {
  out.line("");
  std::string heading = fmt::format("  {:<18}", "instant");
  // A key is cut to 12 characters in a column 14 wide, so headings keep at least two blanks
  // between them. The rows below walk the sources in the same order but look the areas up by the
  // full key.
  for (const auto& source : series.sources) heading += fmt::format("{:>14}", source.key.substr(0, 12));
  out.heading(heading);
  for (const auto& instant : series.instants) {
    std::string row = fmt::format("  {:<18}", instant.caption());
    for (const auto& source : series.sources)
      row += fmt::format("{:>14}", core::grouped(instant.area_of(source.key), 0));
    if (instant.below_horizon) row += "  (sun below the horizon)";
    out.line(row);
  }
  out.line("  areas in m2. Baselines add up; scenarios overlap by design.", {.dim = true});
}

// Settles the frame, then the scale, then draws the fills, then builds the sheets, since each step
// needs the one before. An Archicad error at any point ends the run with the step-failed code, and
// nothing drawn up to then is taken back here.
void draw_and_sheet(archicad::ArchicadConnection& connection, const ingest::ShadowScene& scene,
                    const std::string& schema, const core::ShadowSeries& series,
                    const std::optional<std::string>& outlined, const ShadowReportOptions& options,
                    core::Stopwatch& stopwatch, cli::Printer& out) {
  try {
    archicad::ensure_model_database(connection);
    const double north = archicad::read_geo_location(connection).north_radians();
    const bool own_file = schema == "QUEMBRA";
    // North goes in twice, in different units: Archicad's own in radians and the export's true
    // north bearing in degrees.
    const studies::DrawingFrame frame = studies::project_frame(connection, scene.frame_samples, north,
                                                               scene.orientation.true_north_bearing_deg(), own_file);
    // Finding no pair does not end the run. The fills are still drawn, with a warning that their
    // position is unproven.
    if (frame.checked == 0) {
      out.warning(frame.note);
      out.warning(
          "  no element of the export could be paired with its Archicad counterpart, so the frame is unchecked: "
          "the fills stand where the export's own frame puts them. Check a fill against the model before the sheet "
          "goes anywhere.");
    } else {
      out.line(frame.note);
    }
    // The add-on writes its file in the project's own frame: elements that land
    // elsewhere mean a file of another project, or of this one as it was.
    const double off = std::hypot(frame.transform.offset()[0], frame.transform.offset()[1]);
    // An offset of 3 m along one axis and 4 m along the other makes 5 m here. All three conditions
    // are needed: another program's file may have its own origin, and with no element checked the
    // offset proves nothing. The throw lands in the handler below, before any fill is drawn.
    if (own_file && frame.checked > 0 && off > studies::FRAME_CHECK_TOLERANCE_M)
      throw archicad::ArchicadError(fmt::format(
          "The add-on's model file lands its elements {:.2f} m from their Archicad counterparts (checked against {} "
          "elements), though it is written in the project's own frame, more than the {:.1f} m a drawing may be out, "
          "so no shadow was drawn: the file is not of this project as it stands. Export it again from this project "
          "(leave out --ifc-in if a kept file was read) and run this again.",
          off, frame.checked, studies::FRAME_CHECK_TOLERANCE_M));
    studies::ShadowSheetOptions sheets;
    sheets.storey_index = options.storey;
    sheets.drawing_scale = options.drawing_scale;
    sheets.master_layout = options.master_layout;
    sheets.subset = options.subset;
    sheets.sheets = options.sheets;
    // The sheets need only know whether the hours are outlined, while the drawing further down
    // takes the outlined row itself.
    sheets.all_hours = outlined.has_value();
    sheets.transform = frame.transform;
    // The labels are set apart at the scale the sheets print, so it is settled first.
    if (options.sheet) {
      const studies::ShadowScale scale = studies::shadow_sheet_scale(connection, series, sheets);
      // Replaces the scale copied from the options. The drawing reads its scale from here as well,
      // so labels and sheets agree; without sheets the scale from the options stands.
      sheets.drawing_scale = scale.scale;
      if (!scale.note.empty()) out.line("  " + scale.note, {.colour = cli::Colour::yellow});
    }
    studies::ShadowDrawOptions drawing;
    drawing.storey_index = options.storey;
    drawing.transform = frame.transform;
    drawing.all_hours = outlined;
    drawing.favourite = options.favourite;
    drawing.drawing_scale = sheets.drawing_scale;
    const studies::ShadowDrawReport drawn = studies::draw_shadow_series(connection, series, drawing);
    out.line("");
    cli::print_lines(drawn.describe());
    out.line(stopwatch.said("drew the fills"));
    if (options.sheet) {
      const studies::ShadowSheetReport made = studies::build_shadow_sheets(connection, series, sheets);
      out.line("");
      cli::print_lines(made.describe());
      if (!made.note().empty()) out.line("  " + made.note(), {.colour = cli::Colour::yellow, .to_stderr = true});
      out.line(stopwatch.said("made the views and sheets"));
    }
  } catch (const archicad::ArchicadError& error) {
    out.error(error.what());
    throw cli::ExitRequest{cli::EXIT_STEP_FAILED};
  }
}

// Lays the grid over the scene, said with its size first; gives the grid.
core::SamplePoints lay_grid(const ingest::ShadowScene& scene, const ShadowReportOptions& options, cli::Printer& out) {
  // Without a datum the flat grid lies at height 0 of the model.
  const double datum = options.datum_m.value_or(0.0);
  // Said before the grid is allocated, so its size is already on screen if memory runs out. The
  // number only feeds messages; ground_plane_grid works out its own points.
  const std::uint64_t estimate = say_grid(scene, options.grid_m, options.margin_m, out);
  return guarded(fmt::format("laying a grid of about {} samples", core::grouped(static_cast<double>(estimate), 0)), out,
                 [&] { return core::ground_plane_grid(scene.bounds, datum, options.grid_m, options.margin_m); });
}

// Drapes the grid onto the terrain and the buildings that stand, when there
// are any; gives which samples found ground, none when nothing was draped.
std::optional<std::vector<bool>> drape(const ingest::ShadowScene& scene, core::SamplePoints& grid,
                                       const ShadowReportOptions& options, core::Stopwatch& stopwatch,
                                       cli::Printer& out) {
  std::vector<const core::TriangleMesh*> receivers{&scene.terrain};
  std::size_t building_triangles = 0;
  // Scenarios are alternatives that may overlap, so they do not receive: otherwise samples would
  // be lifted onto a building that is only one of the options. The comma keeps both actions under
  // the one condition, so the count covers just the buildings draped on.
  for (const auto& source : scene.sources)
    if (source.role != core::SCENARIO)
      receivers.push_back(&source.mesh), building_triangles += source.mesh.triangle_count();
  const core::TriangleMesh receiver = core::TriangleMesh::concatenate(
      std::span<const core::TriangleMesh* const>(receivers));
  // With no terrain and no standing building the grid stays flat at the datum, and the cast gets
  // no mask.
  if (receiver.triangle_count() == 0) return std::nullopt;
  core::Draped draped = guarded(
      fmt::format("draping {} samples onto the ground", core::grouped(static_cast<double>(grid.size()), 0)), out,
      [&] { return core::drape_onto_terrain(grid, receiver, core::DEFAULT_DATUM_OFFSET_M, options.terrain_floor_m); });
  out.line(fmt::format(
      "  draped onto {} terrain and {} building triangles; {} of the grid reaches past the survey "
      "and is left undrawn",
      core::grouped(static_cast<double>(scene.terrain.triangle_count()), 0),
      core::grouped(static_cast<double>(building_triangles), 0), core::percent(draped.off_terrain_share(), 0)));
  // Checked before the cast, which would otherwise do all its work for an empty drawing. One
  // sample with ground under it is enough to go on.
  if (std::none_of(draped.on_terrain.begin(), draped.on_terrain.end(), [](bool b) { return b; }))
    stop(out, "  no sample found any ground, so nothing would be drawn. Check the terrain view covers the site.");
  // The mask describes the samples of the draped grid, so the two have to be handed on together.
  // The caller's grid is replaced in place.
  grid = std::move(draped.grid);
  out.line(stopwatch.said("draped the grid onto the ground"));
  return std::move(draped.on_terrain);
}

// The designed row --shadow-all-hours outlines, warned of when there is none;
// none when the hours are not asked for.
std::optional<std::string> outlined_row(const ingest::ShadowScene& scene, const ShadowReportOptions& options,
                                        cli::Printer& out) {
  std::vector<core::SourceSpec> specs;
  for (const auto& source : scene.sources) specs.push_back(source.spec());
  const std::optional<std::string> designed = studies::designed_source(specs);
  // Asking for the hours without a design is a warning and not an error. The empty result then
  // also drops the extra cast and the sheets' every-hour part.
  if (options.all_hours && !designed)
    out.warning(
        "  --shadow-all-hours needs a design to outline: name a PROPOSED row or a --shadow-scenario. Drawing "
        "the hours without it.");
  return options.all_hours ? designed : std::nullopt;
}

// Casts every row at every instant, its progress said as it goes; gives the series.
core::ShadowSeries cast_series(const ingest::ShadowScene& scene, const core::SamplePoints& grid,
                               std::optional<std::vector<bool>> receiving, const std::vector<core::Point3>& suns,
                               const std::vector<core::Instant>& moments, const std::vector<std::string>& labels,
                               const std::optional<std::string>& outlined, const ShadowReportOptions& options,
                               core::Stopwatch& stopwatch, cli::Printer& out) {
  core::CastOptions cast;
  cast.receiving = std::move(receiving);
  // Zero or less keeps the tolerance that CastOptions starts with.
  if (options.edge_m > 0) cast.edge_tolerance_m = options.edge_m;
  cast.outline = outlined;
  // The cast reports between sources and instants: a stop is honoured there.
  cast.say = [&out](const std::string& line) {
    // The line is printed before the stop is looked for, so the last progress made is still shown
    // when the run ends here.
    out.line(line);
    cli::check_stop();
  };
  const core::ShadowSeries series = guarded(
      fmt::format("casting {} samples x {} instants", core::grouped(static_cast<double>(grid.size()), 0),
                  moments.size()),
      out, [&] { return core::cast_shadows(grid, scene.sources, suns, moments, labels, options.grid_m, cast); });
  out.line(stopwatch.said("cast and traced the shadows"));
  // Catches a stop asked for after the cast's last progress line.
  cli::check_stop();
  return series;
}

// The model's extent, the series' summary and what to doubt in it.
void say_series(const ingest::ShadowScene& scene, const core::ShadowSeries& series, cli::Printer& out) {
  out.line(fmt::format("  model spans {} x {} m, z {} to {} m",
                       core::grouped(scene.bounds.hi[0] - scene.bounds.lo[0], 0),
                       core::grouped(scene.bounds.hi[1] - scene.bounds.lo[1], 0), core::fixed(scene.bounds.lo[2], 1),
                       core::fixed(scene.bounds.hi[2], 1)));
  out.line("  " + series.describe());
  // The share is a fraction: 0.62 is printed as 62%. Exactly half does not warn.
  if (series.permanently_dark_share > 0.5)
    out.warning("  WARNING: " + core::fixed(series.permanently_dark_share * 100.0, 0) +
                "% of the plane is shaded at every hour -- that is what the site mesh among the context looks like. "
                "Take the terrain layer out, or move --shadow-datum.");
  if (scene.unmatched.empty()) return;
  std::int64_t total = 0;
  // The total covers all unmatched layers, although the list below names eight at most: with 11
  // layers, all 11 are counted and the first 8 are shown.
  for (const auto& [layer, count] : scene.unmatched) total += count;
  out.warning(fmt::format(
      "  {} solid(s) match no --shadow-source or --shadow-scenario and cast nothing. On a developed model most of "
      "that is interior and should cast nothing; a *context* layer in this list is a missing legend row, and its "
      "shadow will be absent from the sheet rather than attributed elsewhere.",
      total));
  for (std::size_t i = 0; i < std::min(scene.unmatched.size(), UNMATCHED_SAID); ++i)
    out.warning(fmt::format("      {:>6}  {}", scene.unmatched[i].second, scene.unmatched[i].first));
}

}  // namespace

// Reads the days and hours as clock times without a year, then adds the year and the zone. The two
// lists grow together in one loop, so a label always belongs to the moment at the same index.
std::pair<std::vector<core::Instant>, std::vector<std::string>> shadow_moments(std::string_view dates,
                                                                               std::string_view hours, int year,
                                                                               std::string_view zone_name) {
  core::TimeZone zone;
  try {
    zone = core::resolve_timezone(zone_name);
  } catch (const core::UnknownTimezoneError& error) {
    throw cli::UsageError{"--timezone", error.what()};
  }
  const std::vector<cli::ClockInstant> clock = cli::read_shadow_instants(dates, hours);
  std::vector<core::Instant> moments;
  std::vector<std::string> labels;
  std::set<std::pair<std::string, int>> seen;
  for (const cli::ClockInstant& instant : clock) {
    // The day is text in the form MM-DD: for 06-21, positions 0 and 1 give month 6, and positions
    // 3 and 4 give day 21.
    const unsigned month = static_cast<unsigned>(std::stoi(instant.day.substr(0, 2)));
    const unsigned day = static_cast<unsigned>(std::stoi(instant.day.substr(3, 2)));
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Catches days such as 02-29 in 2025, which can be written but do not exist in that year.
    if (!date.ok())
      throw cli::UsageError{"--shadow-date",
                            fmt::format("--shadow-date asks for {}, which {} does not have. Choose a day "
                                        "of that year, or another --year.",
                                        core::quoted(instant.day), year)};
    // A repeat would clear its own layer and draw one instant twice on a sheet.
    if (!seen.insert({instant.day, instant.hour}).second) {
      // The hours are read again against a single day to learn which option holds the repeat. With
      // hours 9,12,9 the hour 9 counts twice on that day, so --shadow-hour is named; if it counts
      // once, the day itself was repeated and --shadow-date is named.
      const std::vector<cli::ClockInstant> one_day = cli::read_shadow_instants("01-01", hours);
      const bool hour_twice = std::count_if(one_day.begin(), one_day.end(),
                                            [&](const cli::ClockInstant& c) { return c.hour == instant.hour; }) > 1;
      throw cli::UsageError{
          hour_twice ? "--shadow-hour" : "--shadow-date",
          fmt::format("{} at {} is asked for twice; its layer would be cleared by its own repeat. Give "
                      "each day and each hour once.",
                      core::quoted(instant.day), instant.label)};
    }
    // The hour is wall-clock time in the zone, so 12:00 in summer and in winter can differ by an
    // hour in UTC where daylight saving is kept.
    moments.push_back(core::Instant::from_local(date, core::ClockTime(instant.hour, 0), zone));
    labels.push_back(instant.label);
  }
  return {moments, labels};
}

// Finds the single file for a view in two passes: first a stem equal to the name, then, only if
// there is none, a stem that contains it. With files Site and Site North, "site" gives the first
// by equality and "north" the second by containment. Anything but one match is a UsageError.
fs::path published(const fs::path& folder, std::string_view view) {
  const std::string option = "--shadow-from-views";
  std::error_code ec;
  // The error code form does not throw, so a path that cannot be examined is also reported as not
  // a folder.
  if (!fs::is_directory(folder, ec))
    throw cli::UsageError{option,
                          folder_text(folder) +
                              " is not a folder. --shadow-from-views wants the directory a Publisher Set wrote its "
                              "IFCs into."};
  std::vector<fs::path> files;
  // Only the folder itself is searched, not those inside it, and the extension has to be .ifc in
  // lower case.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".ifc") files.push_back(entry.path());
  // A directory is listed in no promised order, so sorting keeps the messages the same from run to
  // run.
  std::sort(files.begin(), files.end());
  if (files.empty())
    throw cli::UsageError{option,
                          "No .ifc in " + folder_text(folder) +
                              ". Check the Publisher Set actually published, and that its format is IFC rather than "
                              "PDF."};
  const std::string wanted = tidy(view);
  std::vector<fs::path> found;
  for (const auto& file : files)
    if (tidy(file.stem().string()) == wanted) found.push_back(file);
  if (found.empty())
    for (const auto& file : files)
      if (tidy(file.stem().string()).find(wanted) != std::string::npos) found.push_back(file);
  if (found.size() == 1) return found.front();
  std::vector<std::string> stems;
  // With no match the message lists what the folder holds; with several it lists the rivals.
  for (const auto& file : found.empty() ? files : found) stems.push_back(file.stem().string());
  if (found.empty()) {
    if (stems.size() > STEMS_LISTED) stems.resize(STEMS_LISTED);
    throw cli::UsageError{option, "No published file matches the view " + core::quoted(view) + " in " +
                                      folder_text(folder) + ". Found: " + core::join(stems, ", ")};
  }
  // Taken before the list is cut, so nine matches are reported as 9 although six are named.
  const std::size_t count = stems.size();
  if (stems.size() > MATCHES_LISTED) stems.resize(MATCHES_LISTED);
  throw cli::UsageError{option,
                        fmt::format("{} published files match the view {}: ", count, core::quoted(view)) +
                            core::join(stems, ", ") +
                            ". Name it exactly -- the wrong file here is the wrong massing on a legend row, and "
                            "the sheet would still look right."};
}

std::uint64_t say_grid(const ingest::ShadowScene& scene, double spacing_m, double margin_m, cli::Printer& out) {
  // The margin is added on both sides: a model 100 m wide with a margin of 50 m is 200 m here,
  // which at a spacing of 2 m makes 100 samples across.
  const double width = scene.bounds.hi[0] - scene.bounds.lo[0] + 2.0 * margin_m;
  const double depth = scene.bounds.hi[1] - scene.bounds.lo[1] + 2.0 * margin_m;
  // Never below one, so a model with no width and no margin still counts as one sample.
  const double across = std::max(even_round(width / spacing_m), 1.0);
  const double along = std::max(even_round(depth / spacing_m), 1.0);
  const double estimate = across * along;
  // Converting a double too large for the integer type is undefined, so a huge estimate is pinned
  // to the maximum. The limit lies just under 2 to the power 64, about 1.845e19.
  const std::uint64_t samples = estimate >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(estimate);
  out.line(fmt::format("  grid {} x {} m at {} m, {} m past everything: about {} samples", core::grouped(width, 0),
                       core::grouped(depth, 0), core::general(spacing_m), core::general(margin_m),
                       core::grouped(estimate, 0)));
  // These are the stretching layers that the out-of-memory message later refers to as named above,
  // so they have to be printed before the grid is laid.
  for (std::size_t i = 0; i < std::min(scene.far.size(), FAR_LAYERS_SAID); ++i)
    out.warning(
        fmt::format("    stretched by {}, which has a solid {} m clear of every legend row; if it is not "
                    "meant to be in the drawing, take it out of the export",
                    core::quoted(scene.far[i].first), core::fixed(scene.far[i].second, 0)));
  // Doubling the spacing halves the count both ways: 100 x 100 samples at 1 m become 50 x 50 at 2
  // m, a quarter.
  if (samples > LARGE_GRID_SAMPLES)
    out.warning(
        "    that is a large grid, and the cast takes time and memory with it. A 2 m --shadow-grid is a "
        "quarter of the samples.");
  return samples;
}

// Always leaves by throwing. When called from guarded, the failed step has already been unwound
// and its memory given back, which leaves room to format this message. The exit code is that of
// bad input, since a smaller grid or fewer days are the remedy.
void out_of_memory(std::string_view doing, std::string_view detail, cli::Printer& out) {
  out.error(fmt::format(
      "  Out of memory {}: the run had reached {} of the machine's {}. A 2 m --shadow-grid is a quarter of the "
      "samples; a smaller --shadow-margin, fewer days at once, or a stretching layer named above taken out of the "
      "export shrink the grid; and 'orvant shadow-plans' has Archicad draw the hours as 3D Documents, at any size it "
      "can display. ({})",
      doing, core::size_text(core::peak_memory_bytes()), core::size_text(core::physical_memory_bytes()),
      detail.empty() ? "no detail" : detail));
  throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
}

void shadow_report(archicad::ArchicadConnection& connection, const ShadowGeometry& geometry,
                   const ingest::MassingConfig& config, const std::vector<core::Instant>& moments,
                   const std::vector<std::string>& labels, const ShadowReportOptions& options,
                   core::Stopwatch& stopwatch, cli::Printer& out) {
  std::string schema;
  const ingest::ShadowScene scene = scene_of(connection, geometry, config, schema, out);
  out.line("");
  out.line("  " + scene.describe());
  out.line(stopwatch.said("read the model and sorted it into the legend"));
  // Stops are looked for between the long stages, so a run can be ended without waiting for the
  // next one to finish.
  cli::check_stop();

  // Not const, because drape replaces it with the draped grid. Everything after that must use the
  // grid as it then stands.
  core::SamplePoints grid = lay_grid(scene, options, out);
  cli::check_stop();
  std::optional<std::vector<bool>> receiving = drape(scene, grid, options, stopwatch, out);

  const core::SolarPosition position = core::solar_position(moments, scene.orientation.latitude_deg(),
                                                            scene.orientation.longitude_deg());
  // The bearing turns the sun vectors into the model's own axes, so the meshes can be cast as they
  // are and need not be rotated.
  const std::vector<core::Point3> suns = core::sun_vectors_in_model_frame(position,
                                                                          scene.orientation.true_north_bearing_deg());
  // Settled before the cast because it adds one: with five sources and an outlined row, the line
  // below says 5 casts and one more.
  const std::optional<std::string> outlined = outlined_row(scene, options, out);
  out.line(fmt::format("  {} rays a cast, {} casts{}",
                       core::grouped(static_cast<double>(core::candidate_rays(grid, suns)), 0), scene.sources.size(),
                       outlined ? " and one more for the every-hour drawing" : ""));
  // The mask is moved into the cast and must not be read after this.
  const core::ShadowSeries series = cast_series(scene, grid, std::move(receiving), suns, moments, labels, outlined,
                                                options, stopwatch, out);

  say_series(scene, series, out);
  area_table(series, out);
  // Either option is enough to draw. Sheets are built from the fills, so asking for sheets alone
  // still draws them first.
  if (!options.draw && !options.sheet) {
    out.line("");
    out.success(
        "  Nothing was drawn. Add --draw to put the fills in, and --sheet to build the views and layouts from them.");
  } else {
    draw_and_sheet(connection, scene, schema, series, outlined, options, stopwatch, out);
  }
  out.line("  timing: the whole run took " + core::duration_text(stopwatch.total()));
}

}  // namespace quembra::studies
