// Small JSON helpers the command handlers share.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

using Json = nlohmann::ordered_json;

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

inline const Json& list_in(const Json& j, const char* key) {
  static const Json empty = Json::array();
  return j.is_object() && j.contains(key) && j[key].is_array() ? j[key] : empty;
}

}  // namespace quembra::archicad_sim
