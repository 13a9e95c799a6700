// The locate command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Takes one required address and an optional altitude for placing the open project. The body
// prints the banner and ends in not_built.
CommandSpec signature() {
  // An altitude left out has no value at all, which keeps it distinct from 0, a real height for
  // project zero.
  return command("locate", "Set the open project's location from a street address.",
                 {argument("ADDRESS", OptionKind::text, true, "The site's street address.")},
                 {port(), timeout(),
                  real_none("--altitude",
                            "Metres AHD that project zero stands for; without it the project's "
                            "altitude is left as it is.")});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

Command locate_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
