// archicad-run's floor drawings: the sun patch at chosen instants, the open
// ground banded by hours, and the floor banded by area, each drawn on the plan
// (or held for the sheets), with the sheets to lay them on when asked.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "studies/apartments/floor_patches.hpp"
#include "archicad/layouts.hpp"
#include "studies/drawing/paper_sink.hpp"
#include "studies/drawing/sheet_tables.hpp"
#include "archicad/write.hpp"
#include "cli/printer.hpp"
#include "pipeline/pipeline.hpp"
#include "studies/commands/instant_sheets.hpp"
#include "studies/commands/step_report.hpp"

namespace quembra::studies {

// What the floor steps of one run share.
struct FloorRun {
  const archicad::ApartmentMatch& match;
  std::string layer_prefix;
  bool sheets = false;
  std::optional<std::string> master_layout = std::nullopt;
  std::string folder = {};
  std::vector<std::string> also_hide = {};
  std::string instant_subset = {};
  std::string analysis_subset = {};
  std::string sheets_mode = "each";
  studies::PaperSink* paper = nullptr;
  std::string base_combination = {};
};

// "09:00": the instant's local clock, two-digit hour and minute.
std::string clock_label(const core::Instant& instant);

// Rows "rooms" and "open space" (pen 124) with their lit area and share at the
// instant, then "all floor"; empty without a floor series.
std::vector<studies::TableRow> instant_key(const PipelineResult& result, std::size_t instant);

// Apartment id to its label lines at the instant, in the assessment's order.
std::map<std::string, std::vector<std::string>> annotation_for(const PipelineResult& result, std::size_t instant);

// A floor drawing's last word, and the sheets to lay it on when the run makes sheets.
struct FloorDrawing {
  StepReport report;
  std::optional<InstantSheets> sheets = std::nullopt;
};

// Incomplete when nothing was computed, an instant is not in the run, or the
// drawing was refused or landed in part.
FloorDrawing report_penetration(archicad::ArchicadConnection& connection, const PipelineResult& result,
                                const std::vector<std::string>& wanted, const FloorRun& run);

inline constexpr double GROUND_MARGIN_M = 15.0;

// Prints the ground's bands as it goes.
StepReport report_ground(archicad::ArchicadConnection& connection, const PipelineResult& result, double level_m,
                         const FloorRun& run, double spacing_m, double margin_m = GROUND_MARGIN_M,
                         cli::Printer& out = cli::printer());

// A surface's heading row, one row per band paired with the styles, and ">{hours}hrs".
std::vector<studies::TableRow> table_rows(const std::string& surface, const core::BandedResult& banded,
                                          const std::vector<studies::BandStyle>& styles);

// The areas CSV: header, then each surface's bands and its total, CR LF.
std::string area_csv(const core::BandedResult& inside, const core::BandedResult& outside);

// Prints the bands, the files written and each drawing as it goes.
FloorDrawing report_area_bands(archicad::ArchicadConnection& connection, const PipelineResult& result,
                               const FloorRun& run, bool bands, std::optional<double> hours,
                               const std::optional<std::filesystem::path>& csv_out, const std::vector<int>& storeys,
                               const std::optional<archicad::Zoom>& zoom, cli::Printer& out = cli::printer());

}  // namespace quembra::studies
