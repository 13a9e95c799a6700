// The archicad-selftest command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// Offers a trial of the write and draw exchange that needs no study, since its numbers are
// invented. Both halves, --properties and --draw, are on by default, so a plain call asks for
// both. The body checks the pens and then ends in not_built.
CommandSpec signature() {
  return command(
      "archicad-selftest",
      "Exercise the write and draw exchange with Archicad on invented numbers.", {},
      {port(), timeout(),
       whole("--zones", 8, "How many zones receive invented results; 0 or less takes them all."),
       many("--zone-layer",
            "Test only against zones on this layer; without it the first zones of the project are "
            "used."),
       text_none("--layer", "The layer the test fills and legend are drawn on.",
                 "the tool's results layer"),
       pen(PEN_HELP),
       pair("--properties", "--no-properties", true,
            "Also create the tool's zone properties and write the invented results into them."),
       pair("--draw", "--no-draw", true, "Also draw the fills and the legend.")});
}

void body(const ParsedCommand& parsed) {
  banner();
  // Nothing is kept from this call. It stands before not_built so that a --pen entry it rejects is
  // reported first.
  read_pen_overrides(parsed.list("--pen"));
  not_built(parsed);
}

}  // namespace

Command archicad_selftest_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
