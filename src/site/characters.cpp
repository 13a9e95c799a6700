/*
 * Cuts UTF-8 text after a number of code points by stepping over lead bytes and the continuation
 * bytes that follow.
 */
#include "site/characters.hpp"

namespace quembra::site {

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string{text.substr(0, at)};
}

}  // namespace quembra::site
