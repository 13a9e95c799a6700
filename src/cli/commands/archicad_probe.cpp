// The archicad-probe command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Offers the probe command with only the shared port and timeout options. Its body prints the
// banner and then hands over to not_built, so no property definition is tried here.
CommandSpec signature() {
  return command("archicad-probe",
                 "Probe which property definitions the project accepts for its zones.", {},
                 {port(), timeout()});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

Command archicad_probe_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
