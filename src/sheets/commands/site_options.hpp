// The site command's option checks, made before any fetch or Archicad call.
#pragma once

#include "cli/parser.hpp"
#include "cli/printer.hpp"

namespace quembra::sheets {

// The site command's checks before any fetch or Archicad call, in their order:
// the two prefixes (usage errors), then --north, --anchor, the address and
// something to do, each a red line and exit code 2.
void check_site_options(const cli::ParsedCommand& parsed, cli::Printer& out = cli::printer());

// The site command's check before drawing: --aerial-as is figure or drawing.
void check_site_drawing_options(const cli::ParsedCommand& parsed);

}  // namespace quembra::sheets
