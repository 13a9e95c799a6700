// Text helpers of the address register's words and the where clauses sent to
// it: ASCII only, since the register's addresses are upper-case ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quembra::site {

// Split on single blanks, empty pieces dropped.
std::vector<std::string> words_of(std::string_view text);
bool all_digits(std::string_view text);
// The leading run of digits.
std::string leading_digits(std::string_view text);
// Every single quote doubled, for a literal in a where clause.
std::string sql_quoted(std::string_view text);

}  // namespace quembra::site
