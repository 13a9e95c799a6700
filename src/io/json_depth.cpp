#include "io/json_depth.hpp"

namespace quembra::io {

std::string json_depth_refusal() { return "nested deeper than " + std::to_string(JSON_DEPTH_LIMIT) + " levels"; }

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
        if (level > 0) --level;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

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
      if (c == '\\' && at + 1 < text.size()) out += text[++at];
      else if (c == '"') in_string = false;
      ++at;
      continue;
    }
    if ((c == '[' || c == '{') && level == JSON_DEPTH_LIMIT) {
      // Skip to the bracket that closes this one; to the end when none does.
      std::size_t inner = 0;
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

}  // namespace quembra::io
