/*
 * Decodes and encodes UTF-8 by hand. One decoder judges the sequence at an offset and reports how
 * far to step; the replacing copy and the fault search both walk a text with it, so they agree on
 * what is broken. Counting and cutting by code points only look for bytes that start a character,
 * which needs valid input to be right.
 */
#include "core/utf8.hpp"

namespace quembra::core {

namespace {

bool continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// The offset must lie inside the text, since its byte is read without a check.
Utf8Unit utf8_unit(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {1, true, lead};
  // Length, leading bits and the allowed range of the second byte, which rules out
  // overlong forms, surrogates and code points past U+10FFFF (the Unicode table of
  // well-formed sequences).
  std::size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false, 0xFFFD};
  }
  std::size_t good = 1;
  for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
    const unsigned char b = byte(at + k);
    // Stops at the first byte that cannot belong and leaves it for the next call: E2 82 41 gives
    // an invalid unit of length 2, then 41 reads as A. A text that ends in mid-sequence also comes
    // out with too few good bytes.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) break;
    code = (code << 6) | (b & 0x3F);
    ++good;
  }
  if (good < length) return {good, false, 0xFFFD};
  return {length, true, code};
}

std::string utf8_replacing(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Unit unit = utf8_unit(bytes, i);
    if (unit.valid) {
      out.append(bytes.substr(i, unit.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += unit.length;
  }
  return out;
}

std::size_t utf8_fault(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit unit = utf8_unit(text, i);
    if (!unit.valid) return i;
    i += unit.length;
  }
  return std::string_view::npos;
}

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += !continues(static_cast<unsigned char>(c));
  return count;
}

std::string first_code_points(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Only bytes that start a character raise the tally, and the cut falls where the first
    // unwanted one starts: two code points of a€b end at offset 4, after the three bytes of the
    // euro sign.
    if (!continues(static_cast<unsigned char>(text[k])) && seen++ == count) return std::string(text.substr(0, k));
  }
  return std::string(text);
}

}  // namespace quembra::core
