// UTF-8 as files hand it over: possibly broken, always repaired the same way.
#pragma once

#include <string>
#include <string_view>

namespace quembra::core {

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD, so a
// damaged name still reads and the bytes after it keep their meaning.
std::string utf8_replacing(std::string_view bytes);

// Appends one code point as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quembra::core
