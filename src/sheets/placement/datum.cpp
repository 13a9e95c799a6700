/*
 * Reads the datum option as a word or a number after collapsing whitespace and lowering ASCII
 * capitals, so \" Sea  Level \" and \"sea level\" mean the same.
 */
#include "sheets/placement/datum.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::sheets {

std::optional<double> parse_datum(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string word = core::collapse_whitespace(*text);
  for (char& ch : word) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  if (word.empty() || word == "project") return std::nullopt;
  constexpr std::array<std::string_view, 5> SEA{"sea", "ahd", "0", "sealevel", "sea level"};
  for (const std::string_view sea : SEA) {
    if (word == sea) return 0.0;
  }
  double metres = 0.0;
  const char* first = word.data();
  const char* last = first + word.size();
  // from_chars takes a leading minus but not a plus. The word is not empty here, so reading its
  // first character is valid.
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, metres);
  // Requiring the whole word to be used refuses \"12m\", and the finite test refuses \"inf\" and
  // \"nan\", which from_chars accepts.
  if (error == std::errc{} && end == last && std::isfinite(metres)) return metres;
  throw std::invalid_argument("--datum takes 'project', 'sea', or a number of metres. " + core::quoted(*text) +
                              " is none of those.");
}

}  // namespace quembra::sheets
