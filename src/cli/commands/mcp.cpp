// The mcp command: its signature, and the hand-over to the agent face.

#include <stdexcept>

#include "cli/entry.hpp"
#include "cli/option_groups.hpp"
#include "command_table.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("mcp", "Serve the studies to an AI agent over standard input and output.", {}, {});
}

void body(const ParsedCommand&) {
  const AgentFace serve = agent_face();
  if (serve == nullptr) throw std::logic_error{"this program was built without the agent server"};
  serve();
}

}  // namespace

Command mcp_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
