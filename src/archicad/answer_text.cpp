/*
 * Renders JSON values and raw bytes as one-line text for messages. answer_text recurses through
 * objects and arrays, with scalars ending the recursion. byte_literal works separately: it picks
 * the quote first, then escapes byte by byte.
 */
#include "archicad/answer_text.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace quembra::archicad {

std::string answer_text(const nlohmann::ordered_json& answer) {
  switch (answer.type()) {
    case nlohmann::ordered_json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, value] : answer.items()) {
        if (!first) out += ", ";
        first = false;
        out += core::quoted(key) + ": " + answer_text(value);
      }
      return out + "}";
    }
    case nlohmann::ordered_json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < answer.size(); ++i) {
        if (i > 0) out += ", ";
        out += answer_text(answer[i]);
      }
      return out + "]";
    }
    case nlohmann::ordered_json::value_t::string: return core::quoted(answer.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean: return answer.get<bool>() ? "True" : "False";
    case nlohmann::ordered_json::value_t::null: return "None";
    case nlohmann::ordered_json::value_t::number_float: return core::real_text(answer.get<double>());
    // Integers, signed or unsigned, end up here and are written as plain digits.
    default: return answer.dump();
  }
}

std::string byte_literal(std::string_view bytes) {
  const bool single = bytes.find('\'') != std::string_view::npos;
  const bool dbl = bytes.find('"') != std::string_view::npos;
  // For it's the result is b"it's"; when both kinds of quote occur, single quotes enclose the text
  // and the inner single ones get a backslash.
  const char quote = single && !dbl ? '"' : '\'';
  std::string out = "b";
  out += quote;
  for (const char ch : bytes) {
    // Unsigned, because a negative char would be widened by the %02x below to eight digits instead
    // of two.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += ch;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      // Backslash, x, two digits and the closing null fill exactly five.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  out += quote;
  return out;
}

}  // namespace quembra::archicad
