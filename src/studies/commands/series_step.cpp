/*
 * Draws the sun patches of a run as small plans in an Archicad worksheet, then tries to bring a
 * floor plan back to the front. report_series takes instants that are already computed, thins them
 * with every_nth, and turns each one kept into a caption and a column of lit flags.
 * draw_patch_series receives those together with an exact ray test from floor_lit_at. The list of
 * chosen indices ties the three together, so captions, flags and test must keep its order.
 * check_series_worksheet stands apart and vets the worksheet's name from the command line.
 */
#include "studies/commands/series_step.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "studies/commands/bands.hpp"
#include "cli/frame.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"
#include "rules/days.hpp"

namespace quembra::studies {

namespace {

// The lowest storey's floor plan, none when the Project Map has no storeys.
std::optional<std::string> floor_plan_to_return_to(archicad::ArchicadConnection& connection) {
  std::optional<archicad::NavigatorItem> lowest;
  for (const auto& item : archicad::project_map(connection)) {
    const auto index = item.storey_index();
    // Storeys are compared by index and not by their order in the map, and items without an index
    // are passed over. With indices 2, -1 and 0 the item at -1 wins; of two equal ones the first
    // stays.
    if (index && (!lowest || *index < *lowest->storey_index())) lowest = item;
  }
  if (!lowest) return std::nullopt;
  return archicad::database_of(connection, lowest->identifier());
}

// Whether the floor plan is back in front.
bool put_back(archicad::ArchicadConnection& connection, const std::optional<std::string>& plan) {
  try {
    // Without a plan this is false and Archicad is not asked, so the caller treats it like a
    // restore that failed.
    return plan && archicad::restore_after(connection, *plan);
  } catch (const archicad::ArchicadError&) {
    return false;  // the caller's warning says what to do
  }
}

}  // namespace

void check_series_worksheet(const cli::ParsedCommand& parsed) {
  const auto name = parsed.text("--series-worksheet");
  if (!name) return;
  // The added space makes the prefix end at a word: with a prefix of AB, "ab Sun" passes while
  // "ABC Sun" and a bare "AB" are refused. Both sides are folded and collapsed, so case and
  // doubled blanks do not matter.
  const std::string lead = ingest::case_fold(cli::collapse_whitespace(cli::prefix())) + " ";
  if (ingest::case_fold(cli::collapse_whitespace(*name)).starts_with(lead)) return;
  throw cli::UsageError{
      "--series-worksheet",
      "--series-worksheet " + core::quoted(*name) +
          " is not one of this tool's worksheets. The series empties its worksheet before drawing, so it "
          "only draws into one whose name begins with " +
          core::quoted(cli::prefix()) + ". Make one such as " + core::quoted(cli::prefix() + " Sun series") +
          " in Archicad, open it once, and pass that name."};
}

std::vector<std::size_t> every_nth(std::size_t count, long long step) {
  // A step below 1 is raised to 1, or the loop would never advance. Seven instants with a step of
  // 3 give 0, 3 and 6.
  const auto n = static_cast<std::size_t>(std::max(1LL, step));
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < count; i += n) out.push_back(i);
  return out;
}

std::string series_caption(const core::Instant& instant) {
  const auto local = instant.local();
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{day};
  // The clock is cut to the minute, not rounded: 09:00:59 reads 09:00.
  const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::minutes>(local - day)};
  return fmt::format("{:02} {} {:02}:{:02}", static_cast<unsigned>(date.day()),
                     rules::month_name(static_cast<int>(static_cast<unsigned>(date.month()))).substr(0, 3),
                     clock.hours().count(), clock.minutes().count());
}

studies::LitTest floor_lit_at(const FloorPatch& floor, const std::vector<std::size_t>& chosen) {
  if (floor.sun_vectors.empty() || floor.occluder.triangle_count() == 0) return nullptr;
  // The floor is held by reference and must outlive the returned test; the indices are copied. A
  // column counts chosen instants, so with 0, 3 and 6 chosen, column 1 reads sun vector 3.
  return [&floor, chosen](std::span<const core::Point3> points, std::size_t column) {
    const core::Point3& sun = floor.sun_vectors[chosen[column]];
    // A sun on or below the horizon lights nothing, so no ray is cast for it.
    if (sun[2] <= 0.0) return std::vector<bool>(points.size(), false);
    std::vector<std::uint8_t> blocked(points.size());
    floor.occluder.any_hit_towards(points, sun, std::numeric_limits<double>::infinity(), blocked);
    std::vector<bool> lit(points.size());
    for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = blocked[i] == 0;
    return lit;
  };
}

StepReport report_series(archicad::ArchicadConnection& connection, const PipelineResult& result,
                         const std::string& worksheet, long long every, const std::string& layer_name,
                         cli::Printer& out) {
  if (!result.instants || !result.instants->floor || result.instants->floor->positions.empty())
    return StepReport::failure_of("  no floor patch was computed, so there is no series to draw. Pass --patch-grid.");
  const FloorPatch& floor = *result.instants->floor;
  // Looked up before the worksheet is activated. It stands outside the try, so an Archicad error
  // here goes straight to the caller.
  const std::optional<std::string> plan = floor_plan_to_return_to(connection);
  std::optional<studies::SeriesReport> report;
  std::string refused;
  try {
    const studies::WorksheetTarget target = studies::find_worksheet(connection, worksheet);
    const auto chosen = every_nth(result.instants->times.size(), every);
    std::vector<std::string> captions;
    std::vector<std::vector<bool>> lit;
    for (const std::size_t i : chosen) {
      captions.push_back(series_caption(result.instants->times[i]));
      // sunlit is asked with the instant's original index i, while the column is stored at its
      // place among the chosen ones.
      std::vector<bool> column(floor.positions.size());
      for (std::size_t s = 0; s < floor.positions.size(); ++s) column[s] = floor.sunlit(s, i) != 0;
      lit.push_back(std::move(column));
    }
    const auto [floor_style, sun_style] = series_styles(connection, out);
    const auto rows = studies::storey_rows(floor.positions, floor.parent_ids, [&](const std::string& id) {
      const auto* element = result.model.by_id(id);
      return element ? element->storey() : std::nullopt;
    });
    // From here the worksheet is active, so the normal end, an Archicad error and a stop each lead
    // to put_back.
    archicad::activate(connection, target.database_id, "Worksheet");
    report = studies::draw_patch_series(
        connection, target, floor.positions, lit, captions, floor.spacing_m, layer_name,
        {.rows = rows, .floor = floor_style, .sun = sun_style, .lit_test = floor_lit_at(floor, chosen)});
  } catch (const archicad::ArchicadError& error) {
    // The message is kept and not returned at once, so that the floor plan is put back before the
    // failure is reported.
    refused = error.what();
  } catch (const core::Stopped&) {
    // A stop ends the run, but not with the worksheet in front.
    put_back(connection, plan);
    throw;
  }
  const bool back = put_back(connection, plan);
  if (!report) return StepReport::failure_of(refused);
  std::vector<std::string> warnings;
  if (!back) {
    warnings = {
        "  Archicad is left showing the worksheet, and on this version it cannot be switched back from here: "
        "every form of the command reports success and does nothing.",
        "  OPEN A FLOOR PLAN BEFORE THE NEXT RUN. The IFC export follows the window, not the database, so an "
        "export taken with a worksheet in front is 5.8 kB of empty project, and the run then fails much later "
        "as a scene with no apartments in it."};
  }
  return StepReport(true, report->describe(), std::move(warnings));
}

}  // namespace quembra::studies
