/*
 * Stops a bad command line early and sets the cli prefixes on the way, so the first function
 * changes state as well as checking it. Faults in a prefix, the placement or the datum leave as a
 * UsageError naming the option; the others are printed and leave as an ExitRequest.
 */
#include "sheets/commands/site_options.hpp"

#include <stdexcept>
#include <string>

#include "cli/frame.hpp"
#include "cli/naming.hpp"
#include "cli/options.hpp"
#include "core/text.hpp"
#include "sheets/placement/datum.hpp"

namespace quembra::sheets {

void check_site_options(const cli::ParsedCommand& parsed, cli::Printer& out) {
  cli::apply_layer_prefix(parsed, cli::SITE_PREFIX);
  try {
    cli::set_context_prefix(parsed.text("--context-prefix"));
  } catch (const std::invalid_argument& refusal) {
    throw cli::UsageError{"--context-prefix", refusal.what()};
  }
  // Always throws after printing, so only the first failing check is reported.
  const auto refuse = [&out](std::string_view message) {
    out.error(message);
    throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
  };
  // An absent option becomes empty text, which matches neither word and is refused; so is "True",
  // as case counts.
  const std::string north = parsed.text("--north").value_or("");
  if (north != "true" && north != "grid") refuse("  --north takes 'true' or 'grid'.");
  const std::string anchor = parsed.text("--anchor").value_or("");
  if (anchor != "location" && anchor != "site") refuse("  --anchor takes 'location' or 'site'.");
  const std::string address{core::trimmed_view(parsed.text("ADDRESS").value_or(""))};
  if (address.empty() && !parsed.text("--from")) refuse("  Give an address, or --from a folder of saved bundles.");
  if (!parsed.flag("--context") && !parsed.flag("--site") && !parsed.flag("--summary") && !parsed.flag("--model") &&
      !parsed.flag("--future"))
    refuse("  Nothing to do: every sheet, the model and the future context are switched off.");
}

void check_site_drawing_options(const cli::ParsedCommand& parsed) {
  const std::string placement = parsed.text("--aerial-as").value_or("");
  if (placement != "figure" && placement != "drawing")
    throw cli::UsageError{"--aerial-as", "--aerial-as takes 'figure' or 'drawing'."};
  try {
    // Parsed only for its throw; the result is dropped.
    parse_datum(parsed.text("--datum"));
  } catch (const std::invalid_argument& refusal) {
    throw cli::UsageError{"--datum", refusal.what()};
  }
}

}  // namespace quembra::sheets
