// How every command opens its Archicad connection: on the port asked, or on the
// only other running Archicad, refusing plainly when there is none to use.
#pragma once

#include <optional>

#include "archicad/connection.hpp"
#include "cli/parser.hpp"
#include "cli/printer.hpp"

namespace quembra::archicad {

// A connection on `port` that has passed the add-on check, with a floor plan
// made current unless `switch_database` is false. When nothing answers there,
// the only other running Archicad is used; when there is none to use, the
// reason goes red on standard error and ExitRequest(2) is thrown. A stop request
// ends a wait for Archicad within a second.
archicad::ArchicadConnection connect(int port, double timeout_seconds = archicad::DEFAULT_TIMEOUT_SECONDS,
                                     bool switch_database = true, cli::Printer& out = cli::printer());

// The same, on the command's --port and --timeout.
archicad::ArchicadConnection connect(const cli::ParsedCommand& parsed, bool switch_database = true,
                                     cli::Printer& out = cli::printer());

// A checked connection to the one Archicad running on a port other than
// `port_tried`, or none when there are none or several.
std::optional<archicad::ArchicadConnection> the_only_archicad(int port_tried, double timeout_seconds,
                                                              cli::Printer& out = cli::printer());

}  // namespace quembra::archicad
