// Per-item results inside a successful answer: Archicad answers success for the
// request and reports each item's failure in its own row.
#pragma once

#include <string>

#include "archicad/transport.hpp"

namespace quembra::archicad {

// The list under `key`; throws ArchicadError when it is missing and at the
// first row that carries an `error`.
Json check_each(const Json& answer, const std::string& key, const std::string& command);

// The object rows of the first of `navigatorItems`, `attributeIds` and
// `executionResults` that is a list (none: an empty list), checked the same way;
// an answer that is not an object is an ArchicadError.
Json check_results(const Json& answer, const std::string& command);

}  // namespace quembra::archicad
