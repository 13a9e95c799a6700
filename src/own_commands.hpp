// The commands whose bodies the command line holds itself.
#pragma once

#include "parser.hpp"

namespace quembra {

void info_body(const ParsedCommand& parsed);
void run_body(const ParsedCommand& parsed);
void mcp_body(const ParsedCommand& parsed);

}  // namespace quembra
