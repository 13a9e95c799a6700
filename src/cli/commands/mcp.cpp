// The mcp command: its signature and its body.

#include <cstdio>
#include <cstdlib>

#include "agent/serve.hpp"
#include "cli/commands/table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "cli/stop_listener.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("mcp", "Serve the studies to an AI agent over standard input and output.", {}, {});
}

// Standard output carries the protocol: nothing of this command's own goes there.
// A stop (signal or stop file) ends serving as the end of input does, and is then
// reported as aborted by the frame.
void body(const ParsedCommand&) {
  const agent::Served served = agent::serve([] { return stop_requested(); });
  if (served.left_running == 0) return;
  // A tool thread still running must not meet the statics torn down at exit.
  if (served.ending == agent::Server::Ending::STOP_REQUESTED)
    printer().error("aborted: stopped while a tool was still running");
  std::fflush(nullptr);
  std::_Exit(served.ending == agent::Server::Ending::STOP_REQUESTED ? EXIT_STEP_FAILED : EXIT_DONE);
}

}  // namespace

Command mcp_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
