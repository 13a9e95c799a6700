// Small JSON helpers the command handlers share.
#pragma once

#include <cctype>
#include <string>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

using Json = nlohmann::ordered_json;

// A window of a layout or a master layout.
inline bool is_sheet(const std::string& window_type) {
  return window_type == "Layout" || window_type == "MasterLayout";
}

inline Json ok() { return {{"success", true}}; }
inline Json failed(long long code, const std::string& message) {
  return {{"success", false}, {"error", {{"code", code}, {"message", message}}}};
}
inline Json error_item(long long code, const std::string& message) {
  return {{"error", {{"code", code}, {"message", message}}}};
}
inline Json guid_ref(const std::string& guid) { return {{"guid", guid}}; }

// The guid under `key` of an object ({"key": {"guid": ...}}), or empty text.
inline std::string guid_in(const Json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_object()) return "";
  const Json& inner = j[key];
  return inner.contains("guid") && inner["guid"].is_string() ? inner["guid"].get<std::string>() : "";
}

// A GUID (8-4-4-4-12 hexadecimal digits) in the 22-character IFC GlobalId form:
// its 128 bits as 2 bits and then 21 groups of 6, in the IFC alphabet. Text that
// is no GUID is given back as it is.
inline std::string compressed(const std::string& guid) {
  static const char* const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::string digits;
  for (char c : guid)
    if (c != '-') digits += c;
  if (digits.size() != 32 || guid.size() != 36) return guid;
  unsigned char bits[128];
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[i])));
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return guid;
    for (int b = 0; b < 4; ++b)
      bits[4 * i + static_cast<std::size_t>(b)] = static_cast<unsigned char>((v >> (3 - b)) & 1);
  }
  std::string out(1, alphabet[bits[0] * 2 + bits[1]]);
  for (std::size_t group = 0; group < 21; ++group) {
    int v = 0;
    for (std::size_t b = 0; b < 6; ++b) v = v * 2 + bits[2 + 6 * group + b];
    out += alphabet[v];
  }
  return out;
}

inline const Json& list_in(const Json& j, const char* key) {
  static const Json empty = Json::array();
  return j.is_object() && j.contains(key) && j[key].is_array() ? j[key] : empty;
}

}  // namespace quembra::archicad_sim
