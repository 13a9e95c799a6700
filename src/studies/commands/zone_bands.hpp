// The communal study of a massing run: the measured Zones drawn banded by
// hours, split at a threshold and in sun at each whole hour, laid on sheets,
// with an areas sheet and a CSV of every figure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/sheet_tables.hpp"
#include "studies/drawing/band_styles.hpp"
#include "cli/printer.hpp"
#include "studies/commands/step_report.hpp"
#include "core/bands.hpp"
#include "pipeline/pipeline.hpp"

namespace quembra::studies {

// The word every communal plan's label starts with: its layouts are
// "{prefix} Orvant Communal …", which archicad-run's own never are.
inline constexpr std::string_view COMMUNAL_LABEL = "Communal";

inline constexpr studies::Rgb SUN_YELLOW{255, 213, 79};

struct ZoneBandOptions {
  std::string layer_prefix;  // the group name
  double spacing_m = 1.0;
  std::optional<double> hours = std::nullopt;
  bool hourly = false;
  bool bands = true;
  bool sheet = false;
  bool stats = false;
  std::optional<std::filesystem::path> csv_out = std::nullopt;
  std::string view_combination = {};
  std::optional<std::string> master_layout = std::nullopt;
  std::string subset = {};
  std::vector<std::string> also_hide = {};
  double max_residual_m = 0.5;
  std::string sheets_mode = "one";
  std::string fill_name = {};
  bool outline = true;
};

// Draws what is asked, printing as it goes; incomplete when something went wrong.
StepReport report_zone_bands(archicad::ArchicadConnection& connection, const MassingResult& result,
                             const ZoneBandOptions& options, cli::Printer& out = cli::printer());

// Comment lines ended LF, the table CRLF; the threshold rows whenever hours are given.
void write_zone_csv(const std::filesystem::path& destination, const MassingResult& result, std::optional<double> hours);

// The band style nearest the sun's yellow, the first on a tie.
const studies::BandStyle& sun_style(const std::vector<studies::BandStyle>& bands);

// The one storey every fill may go on (none when the Zones differ or one is
// unknown) and the distinct known storeys, sorted.
std::pair<std::optional<long long>, std::vector<int>> zone_storeys(
    const std::vector<std::optional<long long>>& storeys);

}  // namespace quembra::studies
