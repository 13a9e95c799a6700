// The archicad-objects command: its signature and its body.

#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

namespace {

// --match and --parameter are declared without a default value, unlike --sample with its 3,
// because leaving out --match has a meaning of its own: parts are counted and none is opened.
CommandSpec signature() {
  return command(
      "archicad-objects", "Count library objects and dump their parameters.", {},
      {port(), timeout(),
       text_none("--match",
                 "Only library parts whose name contains this, case folded; without it every "
                 "library part is counted and none is opened."),
       whole("--sample", 3, "How many matching objects have their parameters dumped."),
       text_none("--parameter",
                 "One GDL parameter read across every matching object, reported with its values "
                 "and the storeys the objects stand on.")});
}

void body(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

}  // namespace

// The file's one function with external linkage; it ties the private signature to the private
// body, so a renamed command needs a change only in signature.
Command archicad_objects_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
