/*
 * Writes a JSON value as text by walking it recursively, with one template serving both the
 * ordered and the sorted JSON class, so members come out in the order the given class holds them.
 * Strings and keys go through append_json_string and reals through real_text.
 */
#include "site/bundles/json_text.hpp"

#include "core/json_string.hpp"
#include "core/text.hpp"

namespace quembra::site {
namespace {

template <typename Json>
void append(std::string& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        core::append_json_string(out, it.key());
        out += ": ";
        append(out, it.value());
      }
      out += '}';
      break;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ", ";
        append(out, value[i]);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::string:
      core::append_json_string(out, value.template get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::number_float: out += core::real_text(value.template get<double>()); break;
    // Integers, booleans and null hold no separators or reals, so the library's own text already
    // fits.
    default: out += value.dump();
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value) {
  std::string out;
  append(out, value);
  return out;
}

std::string json_text(const nlohmann::json& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace quembra::site
