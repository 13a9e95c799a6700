// The info command: its signature and its body.

#include <optional>
#include <string>

#include "command_table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "cli/stop_listener.hpp"
#include "cli/study_steps.hpp"
#include "ingest/ifc_reader.hpp"

namespace quembra::cli::commands {

namespace {

// Reads one model file and prints the description the model gives of itself, with no ruleset or
// study day involved. The time zone only affects that description, so it may be left out.
CommandSpec signature() {
  return command("info", "Read a model and echo its georeferencing and contents, without assessing.",
                 {argument("IFC", OptionKind::path, true, MODEL_FILE_HELP)},
                 {alias(text_none("--timezone",
                                  "The IANA zone the site line is described in; without it the "
                                  "site line says the zone is not yet supplied."),
                        "-z")});
}

void body(const ParsedCommand& parsed) {
  banner();
  // A missing zone becomes an empty string, which describe() receives as it is.
  const std::string timezone = parsed.text("--timezone").value_or("");
  std::optional<ingest::IfcModel> model;
  // The dereference relies on IFC being declared required in the signature. The optional outside
  // the lambda lets the model outlive the call that fills it.
  reporting_input_errors([&] { model.emplace(ingest::read_model(*parsed.text("IFC"), check_stop)); });
  print_lines(model->describe(timezone));
}

}  // namespace

Command info_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
