// A string as a JSON literal in ASCII: every character outside ASCII as a
// lower-case \u escape (surrogate pairs above U+FFFF), control characters escaped
// as JSON requires, and a broken UTF-8 sequence as U+FFFD one byte at a time, so
// nothing invalid reaches a file.
#pragma once

#include <string>
#include <string_view>

namespace quembra::core {

void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

// JSON text with every \u escape of a lone surrogate (a high one not followed
// by a low one, or a low one alone) written as \ufffd, so a reader that refuses
// them takes the text with U+FFFD in their place. JavaScript writes such escapes
// for a string cut inside a pair. Nothing else changes; text without a
// backslash is returned as it is.
std::string lone_surrogates_replaced(std::string_view text);

}  // namespace quembra::core
