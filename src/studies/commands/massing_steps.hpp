// The steps of the massing command that read no Archicad: its option checks,
// the printed band tables, the band files and the per-Zone workbook.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/parser.hpp"
#include "cli/printer.hpp"
#include "pipeline/pipeline.hpp"
#include "report/band_files.hpp"

namespace quembra::studies {

// Grids and scales above 0, margin, hours, residual and heights not below 0,
// every one finite; anything else is a UsageError on its option.
void check_massing_numbers(const cli::ParsedCommand& parsed);

// --model-layer, else the run's "Facade" layer; a named layer not beginning with
// the run's prefix and a blank is a UsageError, since the skin clears its layer first.
std::string skin_layer(const cli::ParsedCommand& parsed);

// The surfaces measured, in the order facade, ground, zone, those without a result left out.
report::Surfaces measured_surfaces(const MassingResult& result);

// The scene, the sun line, each surface's table and the summary.
void print_massing_tables(const MassingResult& result, const report::Surfaces& surfaces,
                          cli::Printer& out = cli::printer());

// The band CSV and JSON asked for, at the paths given, each followed by "  wrote {path}".
void write_band_files(const MassingResult& result, const report::Surfaces& surfaces,
                      const std::optional<std::filesystem::path>& csv_path,
                      const std::optional<std::filesystem::path>& json_path, cli::Printer& out = cli::printer());

// One schedule per measured Zone written to the workbook; the number written.
// A result without the per-instant matrix is a UsageError on --zone-table.
int write_zone_table(const std::filesystem::path& destination, const MassingResult& result,
                     std::optional<double> hours);

}  // namespace quembra::studies
