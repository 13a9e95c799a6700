/*
 * Splits text into words, tests and extracts digits, and doubles quotes, each in a single pass
 * that depends on no locale and keeps no state.
 */
#include "site/services/address_text.hpp"

namespace quembra::site {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing white space ends the scan with an empty piece, which is dropped here.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

bool all_digits(std::string_view text) {
  // Without this, empty text would pass as a number.
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return std::string(text.substr(0, n));
}

// O'BRIEN becomes O''BRIEN; the enclosing quotes are left to the caller.
std::string sql_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

}  // namespace quembra::site
