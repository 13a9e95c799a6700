// JSON text in the one form every results file uses: two-space indent, every
// character outside ASCII as a lower-case \u escape, reals in their shortest
// round-trip form keeping ".0", one line end at the close.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quembra::report {

// Documents keep their members in the order they were built.
using Document = nlohmann::ordered_json;

// The document's text, ending with "\n".
std::string json_text(const Document& document);

// A string as a JSON literal, quotes included, ASCII only.
std::string json_string(const std::string& text);

}  // namespace quembra::report
