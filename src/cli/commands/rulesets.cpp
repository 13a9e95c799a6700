// The rulesets command: its signature and its body.

#include <string>
#include <string_view>

#include "command_table.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"
#include "rules/ruleset.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() { return command("rulesets", "List the built-in rulesets and their thresholds.", {}, {}); }

// A built-in ruleset that fails to load is a fault of this build: left uncaught (code 1).
void body(const ParsedCommand&) {
  banner();
  Printer& out = printer();
  for (const std::string_view name : rules::BUILTIN_RULESETS) {
    const rules::Ruleset ruleset = rules::load_ruleset(name);
    out.heading(ruleset.identifier() + "  " + ruleset.title());
    const rules::Source& source = ruleset.source();
    out.line("  source: " + source.document() + " (" + source.publisher() + ")");
    if (source.url()) out.line("  url:    " + *source.url());
    for (const auto& [key, area] : ruleset.areas())
      out.line("  area " + key + ": " + core::general(area.minimum_sunlight_minutes()) + " min -- " + area.label());
    out.line("");
  }
}

}  // namespace

Command rulesets_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
