// The command line's one table: every command with its whole signature and its
// body. The parser, the help, the window and the agent all read this table, so
// names, kinds and defaults here are an interface. The rows themselves are in
// command_table.hpp, one file per command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quembra::cli {

enum class OptionKind {
  text,        // the option, then its value
  whole,       // the option, then a whole number
  real,        // the option, then a number
  path,        // the option, then a path; never checked for existence here
  flag,        // the option alone turns it on
  flag_pair,   // the option turns it on, its negative form off
  repeatable,  // text given any number of times, kept in order
};

// A value as a body receives it. monostate is "none", distinct from empty text;
// a flag pair with a third state defaults to none as well.
using OptionValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, std::vector<std::string>>;

struct OptionSpec {
  std::string name;                  // "--timezone"
  std::vector<std::string> aliases;  // "-z", "--day"
  OptionKind kind = OptionKind::text;
  std::string negative;  // a flag pair's off form: "--no-draw", "--on-plan"
  OptionValue default_value;
  bool required = false;
  std::string help;
  // How the help shows a default that is a rule rather than a value
  // ("the ruleset's own day"); empty shows the value itself.
  std::string default_note;
  // Why a value of the right kind still cannot be used, given the value and the
  // text as written; empty when it can. The parser raises it as a usage error.
  std::string (*refuse)(const OptionValue& value, const std::string& written) = nullptr;
};

struct ArgumentSpec {
  std::string name;  // "IFC", "ADDRESS"
  OptionKind kind = OptionKind::path;
  bool required = false;
  std::string help;
};

struct CommandSpec {
  std::string name;
  std::vector<std::string> hidden_aliases;
  std::string description;
  std::vector<ArgumentSpec> arguments;
  std::vector<OptionSpec> options;

  const OptionSpec* option(std::string_view option_name) const;
};

class ParsedCommand;

// A body ends with exit code 0 by returning, early by throwing ExitRequest,
// and with a usage error by throwing UsageError against the option at fault.
using CommandBody = void (*)(const ParsedCommand&);

// One row of the registry: a command is never declared without its body.
struct Command {
  Command(CommandSpec command_spec, CommandBody command_body) : spec(std::move(command_spec)), body(command_body) {}

  CommandSpec spec;
  CommandBody body;
};

// Every command, in registry order.
std::span<const Command> registry();

// The command a first word names (its name or a hidden alias), or null.
const Command* find_command(std::string_view word);

}  // namespace quembra::cli
