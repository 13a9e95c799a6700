// The mcp command: its signature and its body.

#include <iostream>

#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("mcp", "Serve the studies to an AI agent over standard input and output.", {}, {});
}

// Standard output carries the protocol: nothing of this command's own goes there.
// Until the agent server is part of this build, the client gets no answers and
// the command ends when the client closes its end.
void body(const ParsedCommand&) {
  std::cin.tie(nullptr);
  char buffer[4096];
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
  }
}

}  // namespace

Command mcp_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
