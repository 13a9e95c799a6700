// How the studies compare the names people type with the names a model carries:
// layers, Zones and storeys are matched after collapsing whitespace and folding
// case, so "01 |  Walls" typed with a doubled blank still finds "01 | Walls".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::ingest {

// Full Unicode case folding ("Straße" and "STRASSE" fold alike). Bytes that are
// not valid UTF-8 become U+FFFD.
std::string case_fold(std::string_view text);

// Runs of whitespace become one blank, leading and trailing whitespace goes,
// then the text is case folded.
std::string normalise_name(std::string_view text);

// The text with every character that is neither a letter nor a number of any
// script, nor one of the ASCII characters in `also_kept`, removed. Bytes that are
// not valid UTF-8 are removed too.
std::string letters_digits_and(std::string_view text, std::string_view also_kept);

// A list of names as asked for, normalised once so that testing many elements
// against it does not fold the list again for each.
class NameFilter {
 public:
  NameFilter() = default;
  explicit NameFilter(std::span<const std::string> names);

  // True when no names were given.
  bool empty() const { return normalised_.empty(); }
  // True when `text`, normalised, equals one of the names, normalised.
  bool matches(std::string_view text) const;

 private:
  std::vector<std::string> normalised_;
};

}  // namespace quembra::ingest
