// The sheets of an apartment study as the command line makes and reports them:
// the band diagram's layout, straightened and fitted, and the statistics sheet.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "cli/printer.hpp"
#include "rules/assessment.hpp"

namespace quembra::studies {

inline constexpr double STUDY_EXTENT_MARGIN_M = 10.0;

// One linked Drawing per drawn storey on the layout, then the save that makes
// it readable, then the drawings straightened and tiled. Never raises an
// Archicad error: what failed is a yellow note, since the fills are drawn.
// With a combination, its views show the layers it shows.
void report_layout(archicad::ArchicadConnection& connection, const std::vector<long long>& storeys,
                   const std::string& layout_name, const std::optional<std::string>& master,
                   const std::optional<archicad::Zoom>& zoom, const std::optional<std::string>& view_folder,
                   const std::optional<std::string>& combination = std::nullopt, cli::Printer& out = cli::printer());

// The band diagram's combination: the results layer shown, every other layer of
// the tool and those asked hidden, the rest as the base (or the project) has them.
// A layer made after a combination shows in it, so it is pinned again once the
// later studies are drawn. None, and a yellow line, when Archicad refuses.
std::optional<std::string> pin_results_combination(archicad::ArchicadConnection& connection,
                                                   const std::string& results_layer,
                                                   const std::vector<std::string>& also_hide, const std::string& base,
                                                   cli::Printer& out = cli::printer());

// The statistics sheet found by name and rewritten, or made on the master and
// saved first. Raises the Archicad error of a missing master, a layout that
// will not be made or entered, or texts refused; a refused save or filing is
// printed and is not raised.
void report_statistics(archicad::ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                       const std::chrono::year_month_day& assessed_on, const std::optional<std::string>& master,
                       const std::string& sheet_name, const std::optional<std::string>& subset,
                       cli::Printer& out = cli::printer());

// Makes current a layout an earlier run made, found again by name, and reads
// the move back. A refusal raises one line naming the layout and what Archicad
// answered, with the save that frees it when the answer is about saving (a stop
// or a refused save between making and saving it).
void enter_reused_layout(archicad::ArchicadConnection& connection, const std::string& database_id,
                         const std::string& name);

}  // namespace quembra::studies
