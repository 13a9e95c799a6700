#include "report/json_text.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/text.hpp"

namespace quembra::report {

namespace {

void append_escape(std::string& out, std::uint32_t unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
  out += buffer;
}

// The code point starting at text[at], advancing `at`; a broken sequence reads
// as U+FFFD one byte at a time, so nothing invalid reaches the file.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  std::uint32_t code = 0;
  if (lead >= 0xf0 && lead <= 0xf4) {
    extra = 3;
    code = lead & 0x07u;
  } else if (lead >= 0xe0) {
    extra = lead <= 0xef ? 2 : -1;
    code = lead & 0x0fu;
  } else if (lead >= 0xc2) {
    extra = 1;
    code = lead & 0x1fu;
  } else {
    extra = -1;
  }
  if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) {
    ++at;
    return 0xfffd;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((byte & 0xc0u) != 0x80u) {
      ++at;
      return 0xfffd;
    }
    code = (code << 6) | (byte & 0x3fu);
  }
  const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
  if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    ++at;
    return 0xfffd;
  }
  at += static_cast<std::size_t>(extra) + 1;
  return code;
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      ++at;
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (byte < 0x20) {
            append_escape(out, byte);
          } else {
            out += static_cast<char>(byte);
          }
      }
      continue;
    }
    const std::uint32_t code = next_code_point(text, at);
    if (code > 0xffff) {
      const std::uint32_t offset = code - 0x10000;
      append_escape(out, 0xd800 + (offset >> 10));
      append_escape(out, 0xdc00 + (offset & 0x3ffu));
    } else {
      append_escape(out, code);
    }
  }
  out += '"';
}

void append_value(std::string& out, const Document& value, int depth) {
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
  switch (value.type()) {
    case Document::value_t::object: {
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
        append_string(out, key);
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
    case Document::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    case Document::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Document::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return;
    case Document::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return;
    case Document::value_t::number_float:
      out += core::real_text(value.get<double>());
      return;
    default:
      out += "null";
  }
}

}  // namespace

std::string json_string(const std::string& text) {
  std::string out;
  append_string(out, text);
  return out;
}

std::string json_text(const Document& document) {
  std::string out;
  append_value(out, document, 0);
  out += '\n';
  return out;
}

}  // namespace quembra::report
