/*
 * Turns strings, numbers and shapes into text and does small ASCII string work, with no shared
 * state, so calls may come in any order. Quoting runs through one escaper whose callers differ
 * only in how they treat high bytes. Besides the six-digit form, numbers rest on two conversions:
 * a shortest round-trip form, which the trimmed and tuple forms reuse, and a fixed-decimals form,
 * which grouping, percentages and decimal rounding reuse. Non-finite values are caught before any
 * conversion.
 */
#include "core/text.hpp"

#include <algorithm>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quembra::core {

namespace {

// Text holding both kinds of quote falls back to single quotes, so a'b"c becomes 'a\'b"c'.
std::string quoted_text(std::string_view text, bool escape_high_bytes) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20, so
    // they would be escaped even when high bytes are to be kept.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == quote) {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f || (escape_high_bytes && byte >= 0x80)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
      out += buffer;
    } else {
      out += ch;
    }
  }
  out += quote;
  return out;
}

}  // namespace

std::string quoted(std::string_view text) { return quoted_text(text, false); }

std::string quoted_bytes(std::string_view bytes) { return quoted_text(bytes, true); }

std::string quoted_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(items[i]);
  }
  return out + "]";
}

std::string quoted_list(std::initializer_list<std::string_view> items) {
  std::vector<std::string> copy(items.begin(), items.end());
  return quoted_list(std::span<const std::string>(copy));
}

std::string shape_text(std::span<const std::size_t> dims) {
  std::string out = "(";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(dims[i]);
  }
  if (dims.size() == 1) out += ",";
  return out + ")";
}

std::string shape_text(std::initializer_list<std::size_t> dims) {
  return shape_text(std::span<const std::size_t>(dims.begin(), dims.size()));
}

namespace {

std::string non_finite(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string general(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string real_text(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  char buffer[64];
  // Scientific first: its exponent decides which form is wanted.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string sci(buffer, end);
  const auto e_at = sci.find('e');
  // atoi takes the sign and skips leading zeros: 1536.0 gives 1.536e+03 and so 3, while 0.00001
  // gives 1e-05 and so -5, which keeps the exponent form.
  const int exponent = std::atoi(sci.c_str() + e_at + 1);
  if (exponent < -4 || exponent >= 16) {
    // to_chars writes at least two exponent digits, as the general form does.
    return sci;
  }
  auto [fend, fec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, fend);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string shortest(double value) {
  std::string text = real_text(value);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::string real_tuple(std::span<const double> values) {
  std::string out = "(";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += real_text(values[i]);
  }
  return out + ")";
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite(value);
  // to_chars converts the exact binary value, rounds ties to even and, unlike
  // printf, writes "." whatever the process locale.
  // A double has at most 309 integer digits; the decimals are capped to keep the buffer fixed.
  const int places = decimals < 0 ? 0 : (decimals > 340 ? 340 : decimals);
  // Sign, 309 integer digits, point and 340 decimals make 651 characters, so the conversion cannot
  // run out of room.
  char buffer[720];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
  return std::string(buffer, end);
}

std::string grouped(double value, int decimals) {
  std::string text = fixed(value, decimals);
  if (!std::isfinite(value)) return text;
  const std::size_t digits_from = (text[0] == '-') ? 1 : 0;
  std::size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  // Works leftwards from the point, so an inserted comma never shifts a position still to be
  // visited. For 1234567 the commas go in at 4 and then at 1; the strict test keeps 123456 from
  // getting a leading one.
  for (std::size_t at = point; at > digits_from + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

// Rounds through decimal text because scaling by a power of ten rounds on its own account: 2.675 *
// 100 comes out as exactly 267.5 and would give 2.68, while the text gives 2.67. Negative decimals
// count as 0.
double round_to(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals == 0) return std::nearbyint(value);
  return std::strtod(fixed(value, decimals).c_str(), nullptr);
}

std::string percent(double share, int decimals) { return fixed(share * 100.0, decimals) + "%"; }

std::string collapse_whitespace(std::string_view text) {
  std::string result;
  bool blank = false;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      // A run of whitespace is only noted here and written when the next visible character
      // arrives. Leading blanks are not noted, as the result is still empty, and trailing ones are
      // never written.
      blank = !result.empty();
      continue;
    }
    if (blank) result += ' ';
    blank = false;
    result += c;
  }
  return result;
}

namespace {

constexpr std::string_view ASCII_BLANKS = " \t\n\r\f\v";

// Plain range tests ignore the locale and leave bytes from 0x80 up alone, so UTF-8 text passes
// through case changes intact.
char lower_of(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_of(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view trimmed_view(std::string_view text) {
  const auto first = text.find_first_not_of(ASCII_BLANKS);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(ASCII_BLANKS) - first + 1);
}

std::string trimmed(std::string_view text) { return std::string(trimmed_view(text)); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_of(c);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_of(c);
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_of(x) == lower_of(y); });
}

std::string join(std::span<const std::string> items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace quembra::core
