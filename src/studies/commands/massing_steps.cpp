/*
 * Turns bad option values into UsageErrors, and a finished MassingResult into console tables, band
 * files and a workbook. The list of surfaces built from the result's optional facade, ground and
 * zone feeds both the printed tables and the band files, so one list handed to both keeps their
 * figures and order alike. The workbook takes another path: it reads the per-instant sunlit matrix
 * and the Zone minutes straight from the result. The result is taken by const reference
 * throughout, so the output steps leave it as it was.
 */
#include "studies/commands/massing_steps.hpp"

#include <cmath>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "cli/naming.hpp"
#include "cli/frame.hpp"
#include "cli/study_steps.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"
#include "ingest/surface_grids.hpp"
#include "package/disclaimer.hpp"
#include "package/package.hpp"
#include "report/cos_table.hpp"
#include "report/header.hpp"
#include "rules/days.hpp"

namespace quembra::studies {

namespace {

// The caller states the condition that must hold, and a false one throws. The wanted text finishes
// the sentence "it has to be ...", so pass a phrase without its full stop.
void refuse_unless(bool good, const char* option, double value, std::string_view wanted) {
  if (!good)
    throw cli::UsageError{option, fmt::format("{} is {}; it has to be {}.", option, core::general(value), wanted)};
}

}  // namespace

void check_massing_numbers(const cli::ParsedCommand& parsed) {
  // An option left out gives no value and is skipped, so defaults are not checked here. The
  // isfinite test is needed beside the comparison because infinity is also above 0.
  for (const char* option : {"--facade-grid", "--ground-grid", "--zone-grid", "--model-grid", "--model-scale"}) {
    if (const auto value = parsed.real(option))
      refuse_unless(std::isfinite(*value) && *value > 0, option, *value, "a number above 0");
  }
  // Zero is a valid choice for these: 0 passes, -0.5 is refused.
  for (const char* option : {"--ground-margin", "--zone-hours", "--zone-max-residual", "--zone-height"}) {
    if (const auto value = parsed.real(option))
      refuse_unless(std::isfinite(*value) && *value >= 0, option, *value, "0 or more");
  }
  // Levels may lie below zero, so -3.5 passes and only infinities and NaN are refused.
  for (const char* option : {"--ground-level", "--exclude-above"}) {
    if (const auto value = parsed.real(option))
      refuse_unless(std::isfinite(*value), option, *value, "a finite number of metres");
  }
}

std::string skin_layer(const cli::ParsedCommand& parsed) {
  const std::string default_layer = cli::layer("Facade");
  const auto named = parsed.text("--model-layer");
  if (!named) return default_layer;
  const std::string prefix = cli::prefix();
  // Case and runs of blanks are evened out for the comparison only; the layer name is returned as
  // it was typed.
  const std::string folded = ingest::case_fold(cli::collapse_whitespace(*named));
  // The added blank makes the prefix match as a whole word. With a prefix of "Solar", "solar Skin"
  // passes, while "Solarium" and the bare "Solar" are refused.
  if (!folded.starts_with(ingest::case_fold(cli::collapse_whitespace(prefix)) + " "))
    throw cli::UsageError{"--model-layer",
                          "--model-layer " + core::quoted(*named) +
                              " is not one of this tool's layers. The skin first deletes the walls on its layer, so it "
                              "only builds on a layer whose name begins with " +
                              core::quoted(prefix) + ". Leave --model-layer out to build on " +
                              core::quoted(default_layer) + "."};
  return *named;
}

// The names given here are passed on with the figures, and the printed tables show them in
// capitals as headings.
report::Surfaces measured_surfaces(const MassingResult& result) {
  report::Surfaces surfaces;
  if (result.facade) surfaces.emplace_back("facade", *result.facade);
  if (result.ground) surfaces.emplace_back("ground", *result.ground);
  if (result.zone) surfaces.emplace_back("zone", *result.zone);
  return surfaces;
}

void print_massing_tables(const MassingResult& result, const report::Surfaces& surfaces, cli::Printer& out) {
  cli::print_lines(result.scene.describe());
  out.line("");
  out.line(fmt::format("  {} sun positions on {}, threshold {} min from {}", result.sun_position_count,
                       iso_date(result.assessment_date), core::general(result.threshold_minutes),
                       result.ruleset.identifier()));
  if (!result.scene.config.measures_facade()) {
    out.line("");
    out.warning(
        "  facade and open ground not computed: this run names Zones, so it measures those. Drop "
        "--zone-layer/--zone-name for the site figures.");
  }
  for (const auto& [name, banded] : surfaces) {
    out.line("");
    out.heading(fmt::format("  {}  ({:.1f} m2)", core::ascii_upper(name), banded.total_area_m2));
    // The widths are minimums that line the columns up; a label longer than eight characters
    // pushes its row to the right and is not cut.
    for (const core::Band& band : banded.bands)
      out.line(fmt::format("    {:>8} {:11.2f} m2 {:>8}", band.label, band.area_m2, core::percent(band.share, 2)));
    out.line("    " + banded.summary());
  }
  out.line("");
  cli::print_lines(result.summary(), {.colour = cli::Colour::green, .bold = true});
}

void write_band_files(const MassingResult& result, const report::Surfaces& surfaces,
                      const std::optional<std::filesystem::path>& csv_path,
                      const std::optional<std::filesystem::path>& json_path, cli::Printer& out) {
  // Leaving before the header is built means a run that asks for no files prints nothing here, not
  // even the blank line.
  if (!csv_path && !json_path) return;
  // Both files share this one header, so they carry the same generation time.
  const report::Header header = report::build_massing_header(
      result.ruleset, result.area_key, result.threshold_minutes, result.scene.orientation.describe(),
      result.scene.config.describe(), result.scene.provenance, report::generation_time());
  out.line("");
  // The writer runs before its line is printed, so one that throws leaves no "wrote" line behind.
  if (csv_path) out.line("  wrote " + report::write_bands_csv(*csv_path, surfaces, header).string());
  if (json_path) out.line("  wrote " + report::write_bands_json(*json_path, surfaces, header).string());
}

int write_zone_table(const std::filesystem::path& destination, const MassingResult& result,
                     std::optional<double> hours) {
  // The matrix and the minutes are dereferenced below, so both must be present, and without
  // instants there would be no times to tabulate.
  if (!result.zone_sunlit || !result.zone_minutes || result.times.empty())
    throw cli::UsageError{"--zone-table", "the study kept no per-instant results to tabulate"};
  const core::SamplePoints& samples = result.scene.zone_samples;
  // One height per sample, in sample order, to stay in step with the parent ids and areas passed
  // beside it.
  std::vector<double> heights;
  heights.reserve(samples.size());
  for (const core::Point3& p : samples.positions()) heights.push_back(p[2]);
  std::map<std::string, std::optional<std::string>> storeys;
  std::map<std::string, std::string> names;
  for (const std::string& id : samples.unique_parents()) {
    // The lookup can give null. The Zone then stays in the table with no storey and its id as its
    // name.
    const ingest::IfcElement* element = result.model.by_id(id);
    storeys[id] = element != nullptr ? element->storey() : std::nullopt;
    std::string name = id;
    // The long name is used only when the name is empty: an empty name with the long name
    // "Courtyard" is listed as Courtyard, and with both empty the id stands.
    if (element != nullptr && !element->name().empty()) name = element->name();
    else if (element != nullptr && !element->long_name().empty()) name = element->long_name();
    names[id] = name;
  }
  std::vector<date::zoned_seconds> instants;
  // Each instant keeps its own time zone and is cut down to the whole second, so 12:00:00.7
  // becomes 12:00:00.
  for (const core::Instant& instant : result.times)
    instants.emplace_back(instant.zone().get(), std::chrono::floor<std::chrono::seconds>(instant.utc()));
  const auto tables = report::zone_tables(samples.parent_ids(), samples.areas(), heights, *result.zone_sunlit, instants,
                                          storeys, names, std::span<const double>(*result.zone_minutes), hours);
  const auto day = result.assessment_date;
  const rules::Assessment& assessment = result.ruleset.assessment();
  const std::string window = assessment.window_start() + " to " + assessment.window_end();
  const ingest::MassingConfig& config = result.scene.config;
  // The height quoted in the notes is never under the minimum clearance; a lower zone_height_m is
  // reported as that minimum.
  const double plane = std::max(config.zone_height_m, ingest::MINIMUM_GROUND_CLEARANCE_M);
  const std::vector<std::string> notes{
      "Sunlit area of each communal open space Zone at each hour; percentage = sunlit area / the Zone's area.",
      fmt::format("Quembra {}, grid {} m, {} m above the Zone floor. {}.", package::VERSION,
                  core::general(config.zone_spacing_used_m()), core::general(plane), package::STATUS),
      std::string(package::DISCLAIMER)};
  // The date types convert to numbers only by explicit cast, and the month goes through unsigned
  // to reach int: June arrives at month_name as 6.
  const std::string heading = fmt::format("COS solar analysis, {} {} {}, {}", static_cast<unsigned>(day.day()),
                                          rules::month_name(static_cast<int>(static_cast<unsigned>(day.month()))),
                                          static_cast<int>(day.year()), window);
  report::write_workbook(destination, tables, heading, notes);
  return static_cast<int>(tables.size());
}

}  // namespace quembra::studies
