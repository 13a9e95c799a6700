/*
 * Prints the banner, then sets the layer prefix, then checks the study day, so a bad value stops
 * the command early.
 */
#include "cli/opening.hpp"

#include <string>

#include "cli/frame.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

void opening(const ParsedCommand& parsed, std::optional<std::string_view> default_prefix) {
  banner();
  // A command that passes a default must declare --layer-prefix, since reading an undeclared
  // option throws std::out_of_range.
  if (default_prefix) apply_layer_prefix(parsed, *default_prefix);
  // The day itself is dropped here; the call serves to raise the usage error. The option is looked
  // up first because not every command needs to declare it.
  if (parsed.command().option("--date") != nullptr) read_study_day(parsed);
}

}  // namespace quembra::cli::commands
