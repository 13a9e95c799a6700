/*
 * Expands the command rows into one table, built on the first call and shared by later calls.
 */
#include "command_table.hpp"

#include <vector>

namespace quembra::cli {

std::span<const Command> registry() {
#define QUEMBRA_TABLE_ENTRY(name) commands::name##_command(),
  static const std::vector<Command> table{QUEMBRA_COMMAND_ROWS(QUEMBRA_TABLE_ENTRY)};
#undef QUEMBRA_TABLE_ENTRY
  return table;
}

}  // namespace quembra::cli
