/*
 * Finds commands and options by linear search on exact, case-sensitive names; the first match
 * wins, and the pointer returned points into the searched table, so it must not outlive it.
 */
#include "cli/registry.hpp"

#include <algorithm>
#include <vector>

namespace quembra::cli {

const OptionSpec* CommandSpec::option(std::string_view option_name) const {
  for (const OptionSpec& spec : options)
    if (spec.name == option_name) return &spec;
  return nullptr;
}

const Command* find_command(std::string_view word) {
  for (const Command& command : registry()) {
    const CommandSpec& spec = command.spec;
    if (spec.name == word) return &command;
    if (std::ranges::find(spec.hidden_aliases, word) != spec.hidden_aliases.end()) return &command;
  }
  return nullptr;
}

}  // namespace quembra::cli
