/*
 * Checks raw JSON text without parsing it, by walking bytes while tracking bracket depth and
 * whether it is inside a string. One group of functions finds or cuts away nesting beyond the
 * limit; the other finds text after the first document and words a refusal with its line. Brackets
 * are counted without matching their kinds, so none of this proves the text valid.
 */
#include "io/json_depth.hpp"

#include <algorithm>

namespace quembra::io {

std::string json_depth_refusal() { return "nested deeper than " + std::to_string(JSON_DEPTH_LIMIT) + " levels"; }

// Returns the offset of the first bracket that exceeds the limit; exactly JSON_DEPTH_LIMIT levels
// pass. Brackets inside strings do not count.
std::optional<std::size_t> json_too_deep_at(std::string_view text) {
  std::size_t level = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (c == '\\') ++at;  // the escaped character, a quote included
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++level > JSON_DEPTH_LIMIT) return at;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned level round to a huge value.
        if (level > 0) --level;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

// Copies the text but puts one string in place of each container that would exceed the limit, so
// the result passes json_too_deep_at.
std::string json_cut_to_depth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t level = 0;
  bool in_string = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (in_string) {
      out += c;
      // The escaped character is copied along with its backslash, so an escaped quote cannot end
      // the string early.
      if (c == '\\' && at + 1 < text.size()) out += text[++at];
      else if (c == '"') in_string = false;
      ++at;
      continue;
    }
    if ((c == '[' || c == '{') && level == JSON_DEPTH_LIMIT) {
      // Skip to the bracket that closes this one; to the end when none does.
      std::size_t inner = 0;
      // The skip tracks strings by itself, since a bracket quoted inside the dropped part must not
      // end it. The first byte seen is the opening bracket, so inner is 1 before any closing one
      // lowers it.
      bool quoted = false;
      for (; at < text.size(); ++at) {
        const char d = text[at];
        if (quoted) {
          if (d == '\\') ++at;
          else if (d == '"') quoted = false;
        } else if (d == '"') {
          quoted = true;
        } else if (d == '[' || d == '{') {
          ++inner;
        } else if ((d == ']' || d == '}') && --inner == 0) {
          ++at;
          break;
        }
      }
      out += "\"\\u0001nested too deep\"";
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') ++level;
    else if ((c == ']' || c == '}') && level > 0) --level;
    out += c;
    ++at;
  }
  return out;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the string opening at `at` ends, past its closing quote; none when it never closes.
std::optional<std::size_t> string_end(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '"') return at + 1;
  }
  return std::nullopt;
}

// Where the first document, starting at `at`, ends; none when it never closes.
std::optional<std::size_t> document_end(std::string_view text, std::size_t at) {
  const char first = text[at];
  if (first == '"') return string_end(text, at);
  if (first != '[' && first != '{') {
    // A number or a literal: up to the first byte no such token holds.
    while (at < text.size() && !blank(text[at]) &&
           std::string_view("[]{},:\"").find(text[at]) == std::string_view::npos && text[at] != '\0')
      ++at;
    return at;
  }
  std::size_t level = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      const auto end = string_end(text, at);
      if (!end) return std::nullopt;
      at = *end;
      continue;
    }
    if (c == '[' || c == '{') ++level;
    else if ((c == ']' || c == '}') && --level == 0) return at + 1;
    ++at;
  }
  return std::nullopt;
}

}  // namespace

// For {"a":1} x the document ends at 7 and the result is 8. Blank text and a document that never
// closes give none, so none does not mean the text is well formed.
std::optional<std::size_t> json_trailing_at(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && blank(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  const auto end = document_end(text, at);
  if (!end) return std::nullopt;
  at = *end;
  while (at < text.size() && blank(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  return at;
}

std::size_t json_line_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

JsonRefusal::JsonRefusal(Kind kind, std::size_t line, const std::string& what)
    : std::invalid_argument(what), kind_(kind), line_(line) {}

// Expects an offset inside the text, such as json_trailing_at returns, because it reads that byte
// to choose the wording.
JsonRefusal json_trailing_refusal(std::string_view text, std::size_t at) {
  const char c = text[at];
  const std::string what = c == '\0' ? "a NUL byte" : c == '{' || c == '[' ? "a second document" : "more text";
  const std::size_t line = json_line_at(text, at);
  return JsonRefusal(JsonRefusal::Kind::trailing, line,
                     what + " follows the JSON document at line " + std::to_string(line) +
                         "; nothing but whitespace may follow it");
}

}  // namespace quembra::io
