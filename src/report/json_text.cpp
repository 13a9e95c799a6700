/*
 * Turns a document tree into indented JSON text by one recursive walk that appends to a single
 * string. json_text starts the walk at depth 0 and adds the final line end, and object members and
 * array elements go one level deeper. Keys and string values use the same escaping routine as
 * json_string, so a literal made alone matches the same text inside a document.
 */
#include "report/json_text.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/json_string.hpp"
#include "core/text.hpp"

namespace quembra::report {

namespace {

// Writes no indent before its own first character, because the caller has already placed it. At
// depth 1, members get 4 spaces and the closing bracket 2.
void append_value(std::string& out, const Document& value, int depth) {
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
  switch (value.type()) {
    case Document::value_t::object: {
      // Without this case an empty object would be spread over three lines with a blank one
      // between the braces.
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        out += inner;
        core::append_json_string(out, key);
        out += ": ";
        append_value(out, member, depth + 1);
      }
      out += '\n';
      out += closing;
      out += '}';
      return;
    }
    case Document::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ",\n";
        first = false;
        out += inner;
        append_value(out, element, depth + 1);
      }
      out += '\n';
      out += closing;
      out += ']';
      return;
    }
    case Document::value_t::string: core::append_json_string(out, value.get_ref<const std::string&>()); return;
    case Document::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Document::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Document::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Document::value_t::number_float: out += core::real_text(value.get<double>()); return;
    // Null ends up here, as would a type with no case above, such as binary.
    default: out += "null";
  }
}

}  // namespace

std::string json_string(const std::string& text) {
  std::string out;
  core::append_json_string(out, text);
  return out;
}

std::string json_text(const Document& document) {
  std::string out;
  append_value(out, document, 0);
  out += '\n';
  return out;
}

}  // namespace quembra::report
