// UTF-8 as files hand it over: possibly broken, always read the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quembra::core {

// The sequence starting at text[at]: a well-formed one's length and code point, or
// for a broken one the length of its longest well-formed prefix (at least 1), which
// is what one U+FFFD stands for.
struct Utf8Unit {
  std::size_t length;
  bool valid;
  char32_t code_point;  // U+FFFD when not valid
};
Utf8Unit utf8_unit(std::string_view text, std::size_t at);

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD, so a
// damaged name still reads and the bytes after it keep their meaning.
std::string utf8_replacing(std::string_view bytes);

// The offset of the first byte that breaks UTF-8, or npos.
std::size_t utf8_fault(std::string_view text);

// Appends one code point as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Code points of valid UTF-8: the bytes that do not continue a sequence.
std::size_t code_point_count(std::string_view text);
// The first `count` code points of valid UTF-8, never half a character.
std::string first_code_points(std::string_view text, std::size_t count);

}  // namespace quembra::core
