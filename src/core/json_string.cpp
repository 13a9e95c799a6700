#include "core/json_string.hpp"

#include <cstdint>
#include <cstdio>

namespace quembra::core {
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
