/*
 * Text helpers that filter, search and shorten lists of names, keeping no state between calls.
 * matching() cuts the query into words with pieces() and puts both the words and the names through
 * letters_and_digits(), so the two sides are compared in the same reduced form.
 */
#include "app/name_rules.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app {

std::vector<std::string> pickable(std::span<const std::string> names) {
  std::vector<std::string> kept;
  for (const auto& name : names)
    if (name.find("-----") == std::string::npos && !core::trimmed_view(name).empty()) kept.push_back(name);
  return kept;
}

std::string some(std::span<const std::string> entries, std::size_t most) {
  // Limited to the list's size, since first() must not be asked for more entries than there are.
  const auto shown = std::min(most, entries.size());
  std::string line = core::join(entries.first(shown), ", ");
  if (entries.size() > shown) line += " and " + std::to_string(entries.size() - shown) + " more";
  return line;
}

std::string letters_and_digits(std::string_view text) {
  return ingest::letters_digits_and(ingest::case_fold(text), "");
}

std::vector<std::string> matching(std::span<const std::string> names, std::string_view query) {
  // normalise_name splits at every Unicode blank, not only the ASCII ones.
  std::vector<std::string> words;
  for (const auto& word : pieces(ingest::normalise_name(query), " ")) {
    // A word of punctuation alone reduces to nothing and is dropped; the words left must each
    // occur in the name, in any order.
    auto reduced = letters_and_digits(word);
    if (!reduced.empty()) words.push_back(std::move(reduced));
  }
  if (words.empty()) return {names.begin(), names.end()};
  std::vector<std::string> found;
  for (const auto& name : names) {
    const auto reduced = letters_and_digits(name);
    const bool all = std::all_of(words.begin(), words.end(),
                                 [&](const std::string& word) { return reduced.find(word) != std::string::npos; });
    if (all) found.push_back(name);
  }
  return found;
}

std::vector<std::string> pieces(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  // An empty separator would be found at `start` each time without moving it on, and the loop
  // would not end.
  if (separator.empty()) separator = "\n";
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    const auto part = core::trimmed_view(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + separator.size();
  }
  return parts;
}

}  // namespace quembra::app
