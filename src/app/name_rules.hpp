// How the window offers names to tick: which project names are worth offering,
// how a search box finds them, and how a list of them is summed up in one line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::app {

// The names without the palette's divider layers (those holding "-----") and
// without blank names, in their order.
std::vector<std::string> pickable(std::span<const std::string> names);

// The first `most` entries joined by ", ", then " and {rest} more" when some are left out.
std::string some(std::span<const std::string> entries, std::size_t most = 5);

// The text case folded, with everything that is neither a letter nor a digit of
// any script removed: "01 | Core" -> "01core".
std::string letters_and_digits(std::string_view text);

// The names, in order, whose reduced form holds every reduced word of the query
// anywhere; a query with no letters or digits finds every name. Punctuation in
// either side never stops a match: "1| core" finds "01 | Core".
std::vector<std::string> matching(std::span<const std::string> names, std::string_view query);

// The text split at `separator`, each part trimmed, empty parts dropped.
std::vector<std::string> pieces(std::string_view text, std::string_view separator);

}  // namespace quembra::app
