/*
 * Recognises clock times by shape alone: one or two digits, a colon and two digits, so 9:30
 * matches and so does 99:99.
 */
#include "cli/frame.hpp"

#include <cctype>

namespace quembra::cli {

namespace {

// The cast matters because isdigit is undefined for negative values, which a plain char can hold.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Length of the clock time starting at text[i], or 0.
std::size_t clock_at(std::string_view text, std::size_t i) {
  std::size_t k = i;
  while (k < text.size() && k - i < 2 && digit(text[k])) ++k;
  if (k == i || k >= text.size() || text[k] != ':') return 0;
  if (k + 3 > text.size() || !digit(text[k + 1]) || !digit(text[k + 2])) return 0;
  return k + 3 - i;
}

}  // namespace

bool contains_clock_time(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (clock_at(text, i) != 0) return true;
  return false;
}

bool is_clock_time(std::string_view text) {
  // Without the empty test, 0 == 0 would accept empty text. 9:305 fails here, though
  // contains_clock_time finds 9:30 in it.
  return !text.empty() && clock_at(text, 0) == text.size();
}

}  // namespace quembra::cli
