// The worksheet series step of archicad-run: the day drawn as small plans into
// a worksheet the office made for it, and the floor plan put back after.
#pragma once

#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/worksheet_series.hpp"
#include "cli/parser.hpp"
#include "cli/printer.hpp"
#include "studies/commands/step_report.hpp"
#include "pipeline/pipeline.hpp"

namespace quembra::studies {

// --series-worksheet must name one of this tool's worksheets: the series empties
// its worksheet before drawing. Any other is a UsageError on the option.
void check_series_worksheet(const cli::ParsedCommand& parsed);

// Every Nth of `count` instants from the first; 0 reads as 1.
std::vector<std::size_t> every_nth(std::size_t count, long long step);

// "21 Jun 09:00": the instant's local day and clock.
std::string series_caption(const core::Instant& instant);

// The exact in-sun test of the floor cells at the chosen instants, by column:
// a ray along the sun vector that hits nothing; none without an occluder or sun vectors.
studies::LitTest floor_lit_at(const FloorPatch& floor, const std::vector<std::size_t>& chosen);

// Incomplete when anything went wrong, which makes the run partial.
StepReport report_series(archicad::ArchicadConnection& connection, const PipelineResult& result,
                         const std::string& worksheet, long long every, const std::string& layer_name,
                         cli::Printer& out = cli::printer());

}  // namespace quembra::studies
