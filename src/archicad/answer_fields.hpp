// Reading the members of Archicad's answers the way every reader needs them:
// absent or mistyped members give the empty value, never an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archicad/transport.hpp"

namespace quembra::archicad {

// holder[key]["guid"] when it is a non-empty text, else empty text.
std::string guid_in(const Json& holder, std::string_view key);

// holder[key] when it is a text, else empty text.
std::string text_in(const Json& holder, std::string_view key);

// holder[key] when it is a boolean, else `fallback`.
bool flag_in(const Json& holder, std::string_view key, bool fallback = false);

// holder[key] when it is an array, else none.
const Json* list_in(const Json& holder, std::string_view key);

// An object holding `error` (of any value).
bool holds_error(const Json& item);

// The `message` of the item's `error`, or `fallback` when there is none.
std::string error_message(const Json& item, std::string_view fallback);

// The `code` of the item's `error` as written (a text as it is), or "none".
std::string error_code(const Json& item);

// {"guid": guid}
Json guid_ref(const std::string& guid);

}  // namespace quembra::archicad
