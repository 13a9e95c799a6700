// The options of the commands that talk to Archicad, with the link's own
// defaults: the port and time-out of the connection, how drawings are dealt
// onto layouts, and the title block kept clear on a master.
#pragma once

#include <string>

#include "cli/registry.hpp"

namespace quembra::cli {

OptionSpec port();
OptionSpec timeout();
OptionSpec sheets(std::string value);
OptionSpec title_block();

}  // namespace quembra::cli
