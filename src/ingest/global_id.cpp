/*
 * Rewrites a GlobalId as a hyphenated GUID: characters are read in groups as base-64 numbers,
 * packed into 16 bytes, then printed as hexadecimal. A wrong length, a foreign character or an
 * overlarge first group ends it with no result.
 */
#include "ingest/global_id.hpp"

#include <array>
#include <cstdint>

namespace quembra::ingest {

namespace {

// IFC's own base-64 alphabet, which is not the MIME one.
constexpr std::string_view ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

int digit_of(char c) {
  const std::size_t at = ALPHABET.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::optional<std::string> expanded_ifc_guid(std::string_view ifc_id) {
  if (ifc_id.size() != 22) return std::nullopt;
  // One group of 2 characters (one byte) and five of 4 characters (three bytes each).
  std::array<std::uint8_t, 16> bytes{};
  std::size_t at = 0;
  std::size_t out = 0;
  for (int group = 0; group < 6; ++group) {
    const std::size_t length = group == 0 ? 2 : 4;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const int d = digit_of(ifc_id[at++]);
      if (d < 0) return std::nullopt;
      value = value * 64 + static_cast<std::uint32_t>(d);
    }
    if (group == 0) {
      // Two characters carry 12 bits where one byte takes 8: 3$ is 3 * 64 + 63 = 255 and passes,
      // 40 is 4 * 64 = 256 and is refused.
      if (value > 0xFF) return std::nullopt;  // more than 128 bits
      bytes[out++] = static_cast<std::uint8_t>(value);
    } else {
      // Four characters fill exactly 24 bits, stored high byte first.
      bytes[out++] = static_cast<std::uint8_t>(value >> 16);
      bytes[out++] = static_cast<std::uint8_t>(value >> 8);
      bytes[out++] = static_cast<std::uint8_t>(value);
    }
  }
  constexpr std::string_view HEX = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += HEX[bytes[i] >> 4];
    text += HEX[bytes[i] & 0xF];
  }
  return text;
}

}  // namespace quembra::ingest
