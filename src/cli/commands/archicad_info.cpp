// The archicad-info command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// The unnamed namespace lets each command file have its own signature and body without a clash at
// link time.
CommandSpec signature() {
  return command(
      "archicad-info",
      "Describe the open project: zones, classifications, zone layers and names, optionally "
      "properties.",
      {},
      {port(), timeout(),
       whole("--zone-names", 20,
             "How many distinct zone names are listed, the most common first; 0 lists them all."),
       flag("--properties", "Also list the project's property groups and property names.")});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

// signature is called here, so each call builds a new spec, while body is handed over uncalled, to
// run once the options are parsed.
Command archicad_info_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
