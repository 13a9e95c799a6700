/*
 * Builds the help and usage texts from the command descriptions. label and default_text turn an
 * option into a name and a default, rows sets such pairs in two columns, and command_help and
 * top_help assemble the pages. The width comes in as a column count, which help_columns reads from
 * the environment. Text is measured in bytes, not in characters shown.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/text.hpp"
#include "package/disclaimer.hpp"
#include "cli/parser.hpp"

namespace quembra::cli {

namespace {

// Caps the second column, so one long label does not push the help of its neighbours to the right.
constexpr std::size_t MAX_LABEL_COLUMN = 30;

// Fills each line as far as it goes. Runs of blanks and line breaks in the text collapse to one
// blank, a word longer than the width stays whole on its own line, and empty text gives no lines.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream words{text};
  std::string word;
  std::string line;
  while (words >> word) {
    // The 1 is the blank between words: at width 10 a line of 6 takes a word of 3 but not one of
    // 4. The empty test keeps an overlong first word from pushing out a blank line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string metavar(OptionKind kind) {
  switch (kind) {
    case OptionKind::whole: return "INTEGER";
    case OptionKind::real: return "FLOAT";
    case OptionKind::path: return "PATH";
    case OptionKind::flag:
    case OptionKind::flag_pair: return "";
    default: return "TEXT";
  }
}

// A pair shows both names, as "--aerial / --no-aerial"; an option with a value ends in its type,
// as "--scale FLOAT".
std::string label(const OptionSpec& spec) {
  std::string names;
  for (const std::string& other : spec.aliases)
    if (other.size() == 2) names += other + ", ";  // short forms first: "-z, --timezone"
  names += spec.name;
  for (const std::string& other : spec.aliases)
    if (other.size() != 2) names += ", " + other;
  if (!spec.negative.empty()) names += " / " + spec.negative;
  const std::string var = metavar(spec.kind);
  return var.empty() ? names : names + " " + var;
}

std::string default_text(const OptionSpec& spec) {
  if (spec.required) return "[required]";
  // Tested before the value, so a note replaces whatever default is stored.
  if (!spec.default_note.empty()) return "[default: " + spec.default_note + "]";
  const OptionValue& value = spec.default_value;
  if (const auto* text = std::get_if<std::string>(&value)) return text->empty() ? "" : "[default: " + *text + "]";
  if (const auto* number = std::get_if<std::int64_t>(&value)) return "[default: " + std::to_string(*number) + "]";
  if (const auto* number = std::get_if<double>(&value)) return "[default: " + core::real_text(*number) + "]";
  if (const auto* on = std::get_if<bool>(&value)) {
    // A plain flag shows no default. A pair names the side that holds by default, so --model,
    // which is off, shows "[default: --no-model]".
    if (spec.kind != OptionKind::flag_pair) return "";
    return "[default: " + (*on ? spec.name : spec.negative) + "]";
  }
  return "";
}

// Two-column rows: the label at two blanks, the help wrapped in the second column.
void rows(std::ostringstream& out, const std::vector<std::pair<std::string, std::string>>& entries, int columns) {
  std::size_t label_width = 0;
  for (const auto& [name, help] : entries) label_width = std::max(label_width, name.size());
  // The 4 is two blanks before the label and two after it. A longest label of 12 puts the help at
  // column 16; one of 40 is capped at 30 and gives 34.
  const std::size_t column = std::min(label_width, MAX_LABEL_COLUMN) + 4;
  // Raising columns to 40 first keeps the unsigned subtraction from wrapping, since column is at
  // most 34. 40 - 34 leaves 6, which is lifted to 20, so on a narrow console lines can run past
  // the edge.
  const std::size_t width = std::max<std::size_t>(20, static_cast<std::size_t>(std::max(columns, 40)) - column);
  for (const auto& [name, help] : entries) {
    const std::vector<std::string> lines = wrapped(help, width);
    std::string first = "  " + name;
    // At column 34 a label of 30 still shares its line with the help, as 32 + 2 is not above 34;
    // one of 31 gets a line of its own. A label without help is printed here too, as the loop
    // below then has nothing to do.
    if (first.size() + 2 > column || lines.empty()) {
      out << first << '\n';
      first.clear();
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::string start = (k == 0 && !first.empty()) ? first : std::string{};
      // Only pads and does not cut the label, because the test above leaves at least two blanks
      // before the column.
      start.resize(column, ' ');
      out << start << lines[k] << '\n';
    }
  }
}

void paragraph(std::ostringstream& out, const std::string& text, int columns) {
  for (const std::string& line : wrapped(text, static_cast<std::size_t>(std::max(columns, 40)) - 2))
    out << "  " << line << '\n';
}

}  // namespace

std::string usage_line(const CommandSpec& command) {
  std::string usage = "Usage: orvant " + command.name;
  if (!command.options.empty()) usage += " [OPTIONS]";
  // Brackets mark an argument that may be left out, so the site command shows [ADDRESS].
  for (const ArgumentSpec& spec : command.arguments) usage += " " + (spec.required ? spec.name : "[" + spec.name + "]");
  return usage;
}

std::string command_help(const CommandSpec& command, int columns) {
  std::ostringstream out;
  out << usage_line(command) << "\n\n";
  paragraph(out, command.description, columns);
  if (!command.arguments.empty()) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const ArgumentSpec& spec : command.arguments)
      entries.emplace_back(spec.name, spec.help + (spec.required ? " [required]" : ""));
    out << "\nArguments:\n";
    rows(out, entries, columns);
  }
  std::vector<std::pair<std::string, std::string>> entries;
  for (const OptionSpec& spec : command.options) {
    const std::string shown = default_text(spec);
    entries.emplace_back(label(spec), shown.empty() ? spec.help : spec.help + " " + shown);
  }
  // Added by hand because the command descriptions do not list it among their options.
  entries.emplace_back("--help", "Show this message and exit.");
  out << "\nOptions:\n";
  rows(out, entries, columns);
  return out.str();
}

std::string top_help(int columns) {
  std::ostringstream out;
  out << "Usage: orvant [OPTIONS] COMMAND [ARGS]...\n\n";
  paragraph(out, "Direct sunlight hours for every apartment, from an Archicad IFC export.", columns);
  out << '\n';
  paragraph(out, std::string{package::STATUS}, columns);
  out << "\nOptions:\n";
  rows(out, {{"--help", "Show this message and exit."}}, columns);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Command& command : registry()) entries.emplace_back(command.spec.name, command.spec.description);
  out << "\nCommands:\n";
  rows(out, entries, columns);
  return out.str();
}

int help_columns() {
  const char* columns = std::getenv("COLUMNS");
  if (columns == nullptr) return 80;
  const auto width = read_whole(columns);
  // A width out of range is replaced, not clamped: 39 gives 80, not 40. The upper bound also makes
  // the cast below fit an int.
  if (!width || *width < 40 || *width > 1000) return 80;
  return static_cast<int>(*width);
}

}  // namespace quembra::cli
