// The bodies the command line runs itself, and the interim bodies of the
// commands whose work is not in this build yet: those read their whole option
// set and make the checks this frame owns, then say so and end with code 2.
#include <optional>
#include <string>

#include "archicad/naming.hpp"
#include "core/text.hpp"
#include "commands.hpp"
#include "frame.hpp"
#include "options.hpp"
#include "own_commands.hpp"
#include "printer.hpp"
#include "rules/ruleset.hpp"

namespace quembra {

namespace {

[[noreturn]] void not_built(const ParsedCommand& parsed) {
  printer().error("The " + parsed.command().name + " command is not built into this orvant yet.");
  throw ExitRequest{EXIT_BAD_INPUT};
}

[[noreturn]] void no_instants() {
  printer().error("No instants to draw.");
  throw ExitRequest{EXIT_BAD_INPUT};
}

void with_banner(const ParsedCommand& parsed) {
  banner();
  not_built(parsed);
}

// The banner, then the prefix a naming command files its work under (none for
// the commands that create nothing), then the study day when it takes one.
void opening(const ParsedCommand& parsed, std::optional<std::string_view> default_prefix) {
  banner();
  if (default_prefix) apply_layer_prefix(parsed, *default_prefix);
  if (parsed.command().option("--date") != nullptr) read_study_day(parsed);
}

void shadow_instants(const ParsedCommand& parsed) {
  if (read_shadow_instants(*parsed.text("--shadow-date"), *parsed.text("--shadow-hour")).empty())
    no_instants();
}

// A built-in ruleset that fails to load is a fault of this build: left uncaught (code 1).
void rulesets_body(const ParsedCommand&) {
  banner();
  Printer& out = printer();
  for (const std::string_view name : rules::BUILTIN_RULESETS) {
    const rules::Ruleset ruleset = rules::load_ruleset(name);
    out.heading(ruleset.identifier() + "  " + ruleset.title());
    const rules::Source& source = ruleset.source();
    out.line("  source: " + source.document() + " (" + source.publisher() + ")");
    if (source.url()) out.line("  url:    " + *source.url());
    for (const auto& [key, area] : ruleset.areas())
      out.line("  area " + key + ": " + core::general(area.minimum_sunlight_minutes()) + " min -- " +
               area.label());
    out.line("");
  }
}

void massing_body(const ParsedCommand& parsed) {
  opening(parsed, archicad::SOLAR_PREFIX);
  // Given as an empty default so the refusal can name the fix, not the parser's words.
  if (parsed.text("--timezone").value_or("").empty()) {
    printer().error("--timezone is required, e.g. --timezone Australia/Sydney.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  not_built(parsed);
}

void archicad_run_body(const ParsedCommand& parsed) {
  opening(parsed, archicad::SOLAR_PREFIX);
  not_built(parsed);
}

void archicad_selftest_body(const ParsedCommand& parsed) {
  banner();
  read_pen_overrides(parsed.list("--pen"));
  not_built(parsed);
}

void shadows_body(const ParsedCommand& parsed) {
  apply_layer_prefix(parsed, archicad::SHADOW_PREFIX);
  const std::string route = parsed.text("--export").value_or("");
  if (route != "auto" && route != "ifc" && route != "native")
    throw UsageError{"--export", "takes auto, ifc or native"};
  shadow_instants(parsed);
  read_legend_rows(parsed.list("--shadow-source"), parsed.list("--shadow-scenario"));
  not_built(parsed);
}

void sun_views_body(const ParsedCommand& parsed) {
  opening(parsed, archicad::SUN_VIEW_PREFIX);
  not_built(parsed);
}

void shadow_plans_body(const ParsedCommand& parsed) {
  opening(parsed, archicad::SHADOW_PREFIX);
  shadow_instants(parsed);
  not_built(parsed);
}

void site_body(const ParsedCommand& parsed) {
  banner();
  check_site_options(parsed);
  check_site_drawing_options(parsed);
  not_built(parsed);
}

void yield_body(const ParsedCommand& parsed) {
  opening(parsed, archicad::YIELD_PREFIX);
  not_built(parsed);
}

}  // namespace

CommandBody body_for(std::string_view command_name) {
  if (command_name == "info") return info_body;
  if (command_name == "run") return run_body;
  if (command_name == "rulesets") return rulesets_body;
  if (command_name == "massing") return massing_body;
  if (command_name == "archicad-run") return archicad_run_body;
  if (command_name == "archicad-selftest") return archicad_selftest_body;
  if (command_name == "shadows") return shadows_body;
  if (command_name == "sun-views") return sun_views_body;
  if (command_name == "shadow-plans") return shadow_plans_body;
  if (command_name == "site") return site_body;
  if (command_name == "yield") return yield_body;
  if (command_name == "mcp") return mcp_body;
  return with_banner;
}

}  // namespace quembra
