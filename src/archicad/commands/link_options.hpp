// The options of the commands that talk to Archicad, with the link's own
// defaults: the port and time-out of the connection, how drawings are dealt
// onto layouts, and the title block kept clear on a master.
#pragma once

#include <string>

#include "cli/registry.hpp"

namespace quembra::archicad {

cli::OptionSpec port();
cli::OptionSpec timeout();
cli::OptionSpec sheets(std::string value);
cli::OptionSpec title_block();

}  // namespace quembra::archicad
