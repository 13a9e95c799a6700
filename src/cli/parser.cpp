/*
 * Reads a command's words against its declared options and arguments and returns the values by
 * name. The result starts with each declared default, so a declared name can be looked up whether
 * or not it was typed. A first walk looks only for --help; if it finds none, a second walk stores
 * options and collects the remaining words, which are then matched to arguments by position.
 * Required options are checked last. Bad input throws UsageError, while asking the result for an
 * undeclared name throws std::out_of_range.
 */
#include "cli/parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "cli/frame.hpp"

namespace quembra::cli {

namespace {

std::string option_names(const OptionSpec& spec) {
  std::string names = core::quoted(spec.name);
  for (const std::string& other : spec.aliases) names += " / " + core::quoted(other);
  return names;
}

// `spec` points into the command's own option list and is null when nothing matched. `negative` is
// true when the word was the "off" half of a flag pair.
struct Match {
  const OptionSpec* spec = nullptr;
  bool negative = false;
};

// Compares complete words, so abbreviations do not match, and the first option that fits wins.
// Options without a negative word are guarded, or an empty word would match them.
Match lookup(const CommandSpec& command, std::string_view word) {
  for (const OptionSpec& spec : command.options) {
    if (spec.name == word) return {&spec, false};
    for (const std::string& other : spec.aliases)
      if (other == word) return {&spec, false};
    if (!spec.negative.empty() && spec.negative == word) return {&spec, true};
  }
  return {};
}

// `written` is the word the user typed, possibly an alias, so that messages repeat it. Kinds
// without a number format, such as text and path, keep their text unchanged.
OptionValue read_kind(const OptionSpec& spec, std::string_view written, const std::string& text) {
  switch (spec.kind) {
    case OptionKind::whole:
      if (const auto number = read_whole(text)) return *number;
      throw UsageError{std::string{written}, core::quoted(text) + " is not a whole number."};
    case OptionKind::real:
      if (const auto number = read_real(text)) return *number;
      throw UsageError{std::string{written}, core::quoted(text) + " is not a number."};
    default: return text;
  }
}

// The option's own check runs after the conversion and sees both the typed value and the original
// text. An empty answer from it means the value is accepted; anything else becomes the error
// message.
OptionValue converted(const OptionSpec& spec, std::string_view written, const std::string& text) {
  OptionValue value = read_kind(spec, written, text);
  if (spec.refuse != nullptr) {
    if (std::string why = spec.refuse(value, text); !why.empty()) throw UsageError{std::string{written}, why};
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> read_whole(std::string_view text) {
  std::string_view digits = core::trimmed_view(text);
  // std::from_chars accepts a leading minus but not a plus, so the plus is removed first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The number must use up the whole text: "12m" and "3.0" stop early and are refused. A value too
  // large for 64 bits is refused through the error code.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<double> read_real(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  const std::string written{core::trimmed_view(text)};
  if (written.empty()) return std::nullopt;
  char* end = nullptr;
  // A number too large for a double, such as "1e999", comes back as infinity and is caught by the
  // finite check below.
  const double number = std::strtod(written.c_str(), &end);
  // Every real option is a length, scale or time: infinity and NaN only ever
  // arrive by mistake and would run through a whole study unnoticed.
  if (end != written.c_str() + written.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

// Keeps a pointer to the command, not a copy, so the CommandSpec must outlive the result.
// Arguments start as std::monostate, which is how an optional one that was left out still reads.
ParsedCommand::ParsedCommand(const CommandSpec& command) : command_(&command) {
  for (const OptionSpec& spec : command.options) values_[spec.name] = spec.default_value;
  for (const ArgumentSpec& spec : command.arguments) values_[spec.name] = std::monostate{};
}

const OptionValue& ParsedCommand::value(std::string_view name) const {
  const auto found = values_.find(name);
  // This signals a mistake in the calling code, not in the user's input, so it is not a
  // UsageError.
  if (found == values_.end())
    throw std::out_of_range{"the command " + command_->name + " has no option " + std::string{name}};
  return found->second;
}

// Gives no value both when the option is unset and when it holds another type, so a whole-number
// option read through text() looks as if it had been left out.
std::optional<std::string> ParsedCommand::text(std::string_view name) const {
  if (const auto* text = std::get_if<std::string>(&value(name))) return *text;
  return std::nullopt;
}

std::optional<std::int64_t> ParsedCommand::whole(std::string_view name) const {
  if (const auto* number = std::get_if<std::int64_t>(&value(name))) return *number;
  return std::nullopt;
}

std::optional<double> ParsedCommand::real(std::string_view name) const {
  if (const auto* number = std::get_if<double>(&value(name))) return *number;
  return std::nullopt;
}

// Folds "unset" into false; code that must tell the two apart calls choice().
bool ParsedCommand::flag(std::string_view name) const { return choice(name).value_or(false); }

std::optional<bool> ParsedCommand::choice(std::string_view name) const {
  if (const auto* on = std::get_if<bool>(&value(name))) return *on;
  return std::nullopt;
}

const std::vector<std::string>& ParsedCommand::list(std::string_view name) const {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const std::vector<std::string> none;
  if (const auto* items = std::get_if<std::vector<std::string>>(&value(name))) return *items;
  return none;
}

namespace {

// Whether "--help" stands where an option name may: walked as the parse walks,
// so an option's value ("--label --help") and a word after "--" stay values. It
// is looked for before anything is checked, so help is given whatever else is wrong.
bool help_asked(const CommandSpec& command, std::span<const std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") return false;
    if (word == "--help") return true;
    // A word with "=" carries its value inside it, so the word after it must not be skipped.
    if (word.size() < 2 || word.front() != '-' || word.find('=') != std::string::npos) continue;
    const Match match = lookup(command, word);
    // This must agree with how parse_command() consumes values: if the two walks differed, a value
    // could be taken for a request for help or a real request missed.
    if (match.spec != nullptr && match.spec->kind != OptionKind::flag && match.spec->kind != OptionKind::flag_pair)
      ++i;  // its value
  }
  return false;
}

}  // namespace

ParsedCommand parse_command(const CommandSpec& command, std::span<const std::string> arguments) {
  ParsedCommand parsed{command};
  // Returns before any check, so the result may lack required values and the caller has to look at
  // the help request first.
  if (help_asked(command, arguments)) {
    parsed.help_requested_ = true;
    return parsed;
  }

  std::vector<std::string> positional;
  // Records which options were typed, because comparing values could not tell: a typed value may
  // equal the default.
  std::vector<const OptionSpec*> given;
  bool only_positional = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // A lone "-" and an empty word are positional, as is each word after "--".
    if (only_positional || word.size() < 2 || word.front() != '-') {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      only_positional = true;
      continue;
    }
    std::string_view written = word;
    std::optional<std::string> inline_value;
    // Only words with two dashes are split, and at the first "=": "--pen=0 hrs=5" gives the option
    // --pen and the value "0 hrs=5".
    if (const auto equals = written.find('='); written.starts_with("--") && equals != written.npos) {
      // Taken before `written` is shortened, which would lose it. Being optional, it keeps
      // "--csv=" (an empty value) apart from "--csv" (value in the next word).
      inline_value = std::string{written.substr(equals + 1)};
      written = written.substr(0, equals);
    }
    const Match match = lookup(command, written);
    if (match.spec == nullptr) throw UsageError{"", "No such option: " + std::string{written}};
    const OptionSpec& spec = *match.spec;
    given.push_back(&spec);

    if (spec.kind == OptionKind::flag || spec.kind == OptionKind::flag_pair) {
      if (inline_value) throw UsageError{"", "Option " + core::quoted(written) + " does not take a value."};
      parsed.values_[spec.name] = !match.negative;
      continue;
    }
    std::string text;
    if (inline_value) {
      text = *inline_value;
    } else if (i + 1 < arguments.size()) {
      // The next word is taken whatever it looks like, so "--offset -0.5" reads a negative number
      // instead of an unknown option.
      text = arguments[++i];
    } else {
      throw UsageError{"", "Option " + core::quoted(written) + " requires an argument."};
    }
    if (spec.kind == OptionKind::repeatable) {
      // std::get throws unless the value is already a list, which the default from many()
      // provides.
      std::get<std::vector<std::string>>(parsed.values_[spec.name]).push_back(text);
    } else {
      // Typing such an option again replaces the earlier value, though each value is still
      // converted and checked.
      parsed.values_[spec.name] = converted(spec, written, text);
    }
  }

  // With one declared argument and the words "a b c", the extras reported are "b c".
  if (positional.size() > command.arguments.size()) {
    const auto extra = std::span<const std::string>(positional).subspan(command.arguments.size());
    throw UsageError{
        "", fmt::format("Got unexpected extra argument{} ({})", extra.size() > 1 ? "s" : "", core::join(extra, " "))};
  }
  for (std::size_t k = 0; k < command.arguments.size(); ++k) {
    const ArgumentSpec& spec = command.arguments[k];
    if (k < positional.size()) {
      parsed.values_[spec.name] = positional[k];
    } else if (spec.required) {
      throw UsageError{"", "Missing argument " + core::quoted(spec.name) + "."};
    }
  }
  for (const OptionSpec& spec : command.options) {
    if (!spec.required) continue;
    bool present = false;
    // Compares addresses within the command's option list, so an option typed under an alias
    // counts as present.
    for (const OptionSpec* seen : given) present = present || seen == &spec;
    if (!present) throw UsageError{"", "Missing option " + option_names(spec) + "."};
  }
  return parsed;
}

}  // namespace quembra::cli
