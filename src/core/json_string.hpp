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

}  // namespace quembra::core
