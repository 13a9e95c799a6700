// The generated help and usage texts, all from the registry.
#pragma once

#include <string>

#include "cli/registry.hpp"

namespace quembra::cli {

// "Usage: orvant run [OPTIONS] IFC"
std::string usage_line(const CommandSpec& command);

// The whole help of one command, lines joined by "\n", ending with one.
std::string command_help(const CommandSpec& command, int columns);

// The top-level help: what the tool does, its status, and the visible commands.
std::string top_help(int columns);

// The width the help is wrapped to: COLUMNS when it reads as a sensible width, else 80.
int help_columns();

}  // namespace quembra::cli
