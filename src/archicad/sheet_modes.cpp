/*
 * Turns a typed sheet mode into half-open ranges of drawing positions. read_sheet_mode()
 * normalises the spelling, parse_sheet_mode() turns an unknown one into an exception, and
 * sheet_chunks() deals the drawings by the mode it gets back. cells_for() then reads the deal to
 * size one grid for the set.
 */
#include "archicad/sheet_modes.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::archicad {

std::optional<std::string> read_sheet_mode(const std::optional<std::string>& text) {
  static const std::map<std::string, std::string, std::less<>> spellings = {
      {"1", "one"},      {"one", "one"},  {"single", "one"},       {"all", "one"},          {"2", "two"},
      {"two", "two"},    {"half", "two"}, {"halves", "two"},       {"split", "two"},        {"each", "each"},
      {"every", "each"}, {"per", "each"}, {"per-drawing", "each"}, {"per drawing", "each"}, {"separate", "each"},
  };
  if (!text) return std::string(DEFAULT_SHEET_MODE);
  std::string key = core::collapse_whitespace(*text);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (key.empty()) return std::string(DEFAULT_SHEET_MODE);
  const auto found = spellings.find(key);
  if (found == spellings.end()) return std::nullopt;
  return found->second;
}

std::string parse_sheet_mode(const std::optional<std::string>& text) {
  std::optional<std::string> mode = read_sheet_mode(text);
  // No value comes back just for text that was present, so *text can be read here.
  if (!mode) throw std::invalid_argument("Sheets are one, two or each. " + core::quoted(*text) + " is none of those.");
  return *std::move(mode);
}

Deal sheet_chunks(int count, const std::optional<std::string>& mode) {
  if (count <= 0) return {};
  const std::string m = parse_sheet_mode(mode);
  Deal deal;
  if (m == "each") {
    for (int i = 0; i < count; ++i) deal.emplace_back(i, i + 1);
  } else if (m == "two" && count >= 2) {
    // The first sheet takes the odd drawing: 7 gives half 4 and the ranges {0, 4} and {4, 7}.
    const int half = (count + 1) / 2;
    deal = {{0, half}, {half, count}};
  } else {
    // Also reached by "two" with a single drawing, which would otherwise leave an empty second
    // sheet.
    deal = {{0, count}};
  }
  return deal;
}

int cells_for(const Deal& deal) {
  int most = 0;
  for (const auto& [start, stop] : deal) most = std::max(most, stop - start);
  return most;
}

std::string sheet_title(const std::vector<std::string>& labels) {
  if (labels.empty()) return "";
  if (labels.size() == 1) return labels.front();
  return labels.front() + "-" + labels.back();
}

}  // namespace quembra::archicad
