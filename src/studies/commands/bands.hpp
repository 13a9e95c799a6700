// The bands a drawing uses: the default sunlight bands with the --pen overrides,
// matched against the project's pen table and printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/pens.hpp"
#include "studies/drawing/worksheet_series.hpp"
#include "cli/printer.hpp"

namespace quembra::studies {

// The default bands with each --pen entry ('label=index') applied, a later entry
// for a label winning; a bad entry is a UsageError on --pen.
std::vector<studies::BandStyle> band_styles(const std::vector<std::string>& entries);

// The default bands matched against the pen table, each line printed, then the
// overrides; an unreadable pen table keeps the default pens with a warning.
std::vector<studies::BandStyle> resolve_bands(archicad::ArchicadConnection& connection,
                                              const std::vector<std::string>& entries,
                                              cli::Printer& out = cli::printer());

// The worksheet series' floor and sun styles matched against the pen table,
// one line each; an unreadable pen table keeps the built-in pens with a warning.
std::pair<studies::BandStyle, studies::BandStyle> series_styles(archicad::ArchicadConnection& connection,
                                                                cli::Printer& out = cli::printer());

// A yellow warning for every pair of bands on pens too alike to tell apart.
void warn_if_alike(const std::vector<studies::BandStyle>& bands, const std::vector<studies::Pen>& pens,
                   cli::Printer& out = cli::printer());

// In yellow, once a run, when the project has no solid fill: the bands, patches
// and swatches then take whatever pattern the Fill tool was last set to.
void warn_if_no_solid_fill(archicad::ArchicadConnection& connection, cli::Printer& out = cli::printer());

}  // namespace quembra::studies
