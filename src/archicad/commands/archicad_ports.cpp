// The archicad-ports command: its signature and its body.

#include <string>

#include "archicad/connection.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() { return command("archicad-ports", "List the Archicads answering on this machine.", {}, {}); }

// The scan takes the place of archicad::connect, so this command has no port or time-out option.
void body(const ParsedCommand&) {
  Printer& out = printer();
  banner();
  out.line("scanning ports " + std::to_string(archicad::PORT_FIRST) + "-" + std::to_string(archicad::PORT_LAST) +
           " on this machine...");
  const auto instances = archicad::find_instances();
  // Has to stay ahead of the hint below, since front() and back() are undefined on an empty list.
  if (instances.empty()) {
    out.line(
        "No Archicad is answering on any port. Check that it is running with a project open, and that the JSON "
        "interface is enabled in Options > Work Environment > Model Compare and JSON Interface.",
        {Colour::red});
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  for (const auto& instance : instances) {
    out.heading("  " + instance.describe() + (instance.port() == archicad::DEFAULT_PORT ? "  (the default)" : ""));
  }
  // The hint is left out in one case: a single Archicad on the default port, which commands reach
  // without --port. One instance on another port, or two or more, brings it up, with the last
  // listed port as the example.
  if (instances.size() > 1 || instances.front().port() != archicad::DEFAULT_PORT) {
    out.line("");
    out.line("Point a command at one of these with --port, e.g.:");
    out.line("  orvant archicad-info --port " + std::to_string(instances.back().port()));
  }
}

}  // namespace

Command archicad_ports_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
