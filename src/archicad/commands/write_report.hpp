// How the Archicad commands print the write of an assessment into the Zones.
#pragma once

#include "archicad/connection.hpp"
#include "archicad/write.hpp"
#include "cli/printer.hpp"

namespace quembra::archicad {

// The report bold, green when complete and red otherwise; for Zones that
// refused their values, the diagnosis in yellow when one can be made.
void report_write(archicad::ArchicadConnection& connection, const archicad::WriteReport& report,
                  cli::Printer& out = cli::printer());

}  // namespace quembra::archicad
