// Cutting UTF-8 text for a message without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quembra::site {

// The first `count` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace quembra::site
