/*
 * Percent-encodes text for two uses: form fields, where a space becomes "+", and other URL text,
 * where it becomes %20. Both go through one byte loop and differ in the flag and the extra
 * characters they pass.
 */
#include "site/http/form.hpp"

namespace quembra::site {
namespace {

// Letters, digits, "_.-~" and `also_plain` stay as they are.
void append_encoded(std::string& out, std::string_view text, bool space_as_plus, std::string_view also_plain = {}) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '_' || byte == '.' || byte == '-' || byte == '~' ||
                       also_plain.find(ch) != std::string_view::npos;
    // This test comes first, so a character in also_plain is kept even if it is a space.
    if (plain) {
      out += ch;
    } else if (byte == ' ' && space_as_plus) {
      out += '+';
    } else {
      out += '%';
      // The high four bits give the first digit: byte 0x2F becomes "%2F".
      out += hex[byte >> 4];
      out += hex[byte & 0x0f];
    }
  }
}

}  // namespace

std::string form_encode(const Params& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    append_encoded(out, name, true);
    out += '=';
    append_encoded(out, value, true);
  }
  return out;
}

std::string percent_encode(std::string_view text, std::string_view also_plain) {
  std::string out;
  append_encoded(out, text, false, also_plain);
  return out;
}

}  // namespace quembra::site
