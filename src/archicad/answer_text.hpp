// Archicad's answers as messages show them: objects as {'key': value}, arrays in
// brackets, texts quoted, true, false and null as True, False and None, reals
// keeping ".0" on a whole value; and raw bytes as a byte literal b'...'.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quembra::archicad {

std::string answer_text(const nlohmann::ordered_json& answer);

// b'...': printable ASCII as it is, backslash and the quote escaped, \t \n \r,
// every other byte as \xNN in lower case; double quotes when the bytes hold a
// single quote and no double quote.
std::string byte_literal(std::string_view bytes);

}  // namespace quembra::archicad
