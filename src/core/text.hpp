// The forms values take in messages and result files. Every message the system
// builds goes through these, so a test reads a message exactly as a user sees it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::core {

// A value written as a quoted literal: single quotes, or double quotes when the
// text holds a single quote and no double quote. Backslashes, the chosen quote and
// control characters are escaped with a backslash.
std::string quoted(std::string_view text);

// Raw bytes quoted the same way, with every byte outside printable ASCII as
// \xNN, so a cut through a multi-byte character shows what was received.
std::string quoted_bytes(std::string_view bytes);

// "[", the quoted items joined by ", ", then "]"; an empty list is "[]".
std::string quoted_list(std::span<const std::string> items);
std::string quoted_list(std::initializer_list<std::string_view> items);

// An array's dimensions: "(4, 2)", a single dimension keeping its comma "(4,)".
std::string shape_text(std::span<const std::size_t> dims);
std::string shape_text(std::initializer_list<std::size_t> dims);

// General format with six significant digits, no trailing zeros or point:
// 120, 1.5, 0.25, 1e-05.
std::string general(double value);

// The shortest text that reads back to the same double, keeping ".0" on a whole
// value and using an exponent below 1e-4 or from 1e16: -91.0, 0.05, 1e-05, 1e+16.
std::string real_text(double value);

// `real_text` without the ".0" of a whole value: 250, 1234567, 0.05, 1e+16.
std::string shortest(double value);

// Reals in the shortest round-trip form, in parentheses: "(0.0, 1.5, -2.0)".
std::string real_tuple(std::span<const double> values);

// Exactly `decimals` decimals, rounded to nearest with ties to even on the exact
// binary value (so 0.125 -> "0.12" and 2.675 -> "2.67", as 2.675 is below the tie).
std::string fixed(double value, int decimals);

// `fixed` with a comma between thousands: 1536.0 -> "1,536", -1234567.5 at 1 -> "-1,234,567.5".
std::string grouped(double value, int decimals);

// The double nearest to `value` rounded to `decimals` decimals (ties to even on
// the exact binary value); decimals == 0 rounds to a whole number.
double round_to(double value, int decimals = 0);

// A share as a percentage: share * 100 rounded to `decimals`, then "%".
std::string percent(double share, int decimals);

// Leading and trailing whitespace removed, inner runs (line ends included) made one blank.
std::string collapse_whitespace(std::string_view text);

// Leading and trailing ASCII whitespace removed, inner runs kept; the view is into `text`.
std::string_view trimmed_view(std::string_view text);
std::string trimmed(std::string_view text);

// ASCII letters only change case: names, words and schemes, never user text.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequal(std::string_view a, std::string_view b);

// Items joined by a separator.
std::string join(std::span<const std::string> items, std::string_view separator);

}  // namespace quembra::core
