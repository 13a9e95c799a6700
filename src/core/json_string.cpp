#include "core/json_string.hpp"

#include "core/utf8.hpp"

#include <cstdint>
#include <cstdio>

namespace quembra::core {
namespace {

void append_escape(std::string& out, std::uint32_t unit) {
  char buffer[12];  // room for any unsigned, though a UTF-16 unit takes four digits
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
  out += buffer;
}

// The code point starting at text[at], advancing `at`; a broken sequence reads
// as U+FFFD one byte at a time, so nothing invalid reaches the file.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const Utf8Unit unit = utf8_unit(text, at);
  at += unit.valid ? unit.length : 1;
  return unit.code_point;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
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

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace quembra::core
