// The executable's entry and the command-line dispatcher.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quembra::cli {

// The process entry: decides the face (command line or window), prepares a
// command-line process and dispatches; gives the process's exit code.
int main_entry(int argc, char** argv);

// True when the command line is asked for: ORVANT_RUN_CLI is exactly "1"
// (marker may be null when unset), or the first argument is exactly "mcp".
bool command_line_wanted(const char* marker, std::span<const std::string> arguments);

// Selects the command by its first word, parses the rest and runs the body;
// gives the exit code. Every failure ends here with its code.
int run_command_line(std::span<const std::string> arguments);

}  // namespace quembra::cli
