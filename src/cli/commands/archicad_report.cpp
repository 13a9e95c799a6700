// The archicad-report command: its signature and its body.

#include <string>
#include <utility>

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Offers the report command with a port, a timeout and an output path. The body prints the banner
// and stops in not_built, before --out is read.
CommandSpec signature() {
  OptionSpec out = path("--out", "Where the report text file is written.");
  // Set on the finished spec because path() is given only the name and help here.
  out.default_value = std::string{"orvant-report.txt"};
  return command("archicad-report", "Write one text report of the project for sending on.", {},
                 {port(), timeout(), std::move(out)});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

Command archicad_report_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
