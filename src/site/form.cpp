/*
 * Builds query strings and form bodies in one growing string, escaping names and values byte by
 * byte.
 */
#include "site/form.hpp"

namespace quembra::site {
namespace {

void append_encoded(std::string& out, const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    // Plain char may be signed; uncast, the UTF-8 byte 0xC3 would be negative and index hex out of
    // bounds.
    const auto byte = static_cast<unsigned char>(ch);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '_' || byte == '.' || byte == '-' || byte == '~';
    if (plain) {
      out += ch;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0f];
    }
  }
}

}  // namespace

std::string form_encode(const Params& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    // Even an empty name leaves "=" behind, so an empty string means the first pair.
    if (!out.empty()) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

}  // namespace quembra::site
