#include "cli/registry.hpp"

#include <algorithm>
#include <vector>

#include "cli/commands/table.hpp"

namespace quembra::cli {

const OptionSpec* CommandSpec::option(std::string_view option_name) const {
  for (const OptionSpec& spec : options)
    if (spec.name == option_name) return &spec;
  return nullptr;
}

std::span<const Command> registry() {
#define QUEMBRA_TABLE_ENTRY(name) commands::name##_command(),
  static const std::vector<Command> table{QUEMBRA_COMMAND_ROWS(QUEMBRA_TABLE_ENTRY)};
#undef QUEMBRA_TABLE_ENTRY
  return table;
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
