// Small text helpers of the address and layer rules: ASCII only, since the
// register's addresses are upper-case ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"

namespace quembra::site {

using core::trimmed;
inline std::string upper_ascii(std::string_view text) { return core::ascii_upper(text); }
// Split on single blanks, empty pieces dropped.
std::vector<std::string> words_of(std::string_view text);
bool all_digits(std::string_view text);
// The leading run of digits.
std::string leading_digits(std::string_view text);
// Every single quote doubled, for a literal in a where clause.
std::string sql_quoted(std::string_view text);

}  // namespace quembra::site
