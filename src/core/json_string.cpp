/*
 * Writes strings as ASCII JSON literals, and replaces the escapes of unpaired surrogates in JSON
 * text that is already written. The literal writer makes one pass over its input, byte by byte for
 * ASCII and by decoded code point beyond it, appending to the caller's string. The replacement
 * works on the escaped text itself, stepping over whole escapes so that it stays aligned with
 * them.
 */
#include "core/json_string.hpp"

#include "core/utf8.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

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

namespace {

// The UTF-16 unit of the escape "\uXXXX" at text[at], when there is one there.
std::optional<std::uint32_t> unicode_escape(std::string_view text, std::size_t at) {
  // The length test comes first, so the reads below stay inside the text; it also answers no value
  // for a position at the very end.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  std::uint32_t unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  return unit;
}

bool is_high(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string lone_surrogates_replaced(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      out += text[at++];
      continue;
    }
    const std::optional<std::uint32_t> unit = unicode_escape(text, at);
    if (!unit) {  // another escape, "\\" among them: both characters stay together
      out.append(text.substr(at, 2));
      at += 2;
      continue;
    }
    if (is_high(*unit)) {
      const std::optional<std::uint32_t> next = unicode_escape(text, at + 6);
      if (next && is_low(*next)) {
        out.append(text.substr(at, 12));
        at += 12;
        continue;
      }
    }
    if (is_high(*unit) || is_low(*unit)) {
      out += "\\ufffd";
    } else {
      out.append(text.substr(at, 6));
    }
    at += 6;
  }
  return out;
}

}  // namespace quembra::core
