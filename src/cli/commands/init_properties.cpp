// The init-properties command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Offers the creation of the zone properties, with --recreate as an explicit flag because it
// discards written values. The body prints the banner and ends in not_built, so no property is
// touched here.
CommandSpec signature() {
  // The ruleset and date are taken so that the property group can match the one a later
  // archicad-run writes into.
  return command("init-properties", "Create the tool's zone properties, or recreate them.", {},
                 {port(), timeout(),
                  flag("--recreate",
                       "Delete the tool's own properties and create them again: the only way to "
                       "replace a default already in the project, and it discards every value "
                       "written so far."),
                  ruleset("The ruleset of the runs that will write into these properties; with --date "
                          "it names the group archicad-run writes into."),
                  date()});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

Command init_properties_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
