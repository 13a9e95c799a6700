// Reads one command's arguments against its signature in the registry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/registry.hpp"

namespace quembra::cli {

// One value per declared option and argument, the defaults filled in.
class ParsedCommand {
 public:
  explicit ParsedCommand(const CommandSpec& command);

  const CommandSpec& command() const { return *command_; }
  bool help_requested() const { return help_requested_; }

  // By the option's name ("--timezone") or the argument's ("IFC").
  const OptionValue& value(std::string_view name) const;
  std::optional<std::string> text(std::string_view name) const;  // text and path kinds
  std::optional<std::int64_t> whole(std::string_view name) const;
  std::optional<double> real(std::string_view name) const;
  bool flag(std::string_view name) const;                   // flags and flag pairs
  std::optional<bool> choice(std::string_view name) const;  // a flag pair that may be unset
  const std::vector<std::string>& list(std::string_view name) const;

 private:
  friend ParsedCommand parse_command(const CommandSpec&, std::span<const std::string>);
  const CommandSpec* command_;
  bool help_requested_ = false;
  std::map<std::string, OptionValue, std::less<>> values_;
};

// Options may come in any order and between arguments; "--name=value" is taken
// too. Throws UsageError naming the option at fault.
ParsedCommand parse_command(const CommandSpec& command, std::span<const std::string> arguments);

// A value read as a whole number or a real number, as the parser reads it;
// nullopt when the text is not one.
std::optional<std::int64_t> read_whole(std::string_view text);
std::optional<double> read_real(std::string_view text);

}  // namespace quembra::cli
