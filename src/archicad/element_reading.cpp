/*
 * Turns the loosely shaped JSON of Archicad's answers into plain values and builds the element
 * lists sent back in requests. Two levels of strictness run through it: element_guids and
 * parallel_rows throw, because a missing entry would shift the pairing of results with elements,
 * while the field readers return an empty value and leave the decision to the caller.
 */
#include "archicad/element_reading.hpp"

#include <cctype>

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"

namespace quembra::archicad {

std::vector<std::string> element_guids(const Json& answer, std::string_view command) {
  if (!answer.is_object() || !answer.contains("elements") || !answer["elements"].is_array()) {
    throw ArchicadError(std::string(command) + " returned no element list: " + answer_text(answer));
  }
  std::vector<std::string> out;
  for (const Json& item : answer["elements"]) {
    const auto guid = item.is_object() ? guid_member(item, "elementId") : std::nullopt;
    if (!guid) throw ArchicadError(std::string(command) + " returned a malformed element: " + answer_text(item));
    out.push_back(*guid);
  }
  return out;
}

Json element_ids(std::span<const std::string> guids) {
  Json out = Json::array();
  for (const std::string& g : guids) out.push_back({{"elementId", {{"guid", g}}}});
  return out;
}

// The reference points into `answer`, so the caller must keep that object alive while using the
// rows. Rows are matched to requests by position, so 3 rows for 4 elements is an error and not a
// partial result.
const Json& parallel_rows(const Json& answer, const char* key, std::size_t requested, std::string_view command,
                          std::string_view what) {
  const bool listed = answer.is_object() && answer.contains(key) && answer[key].is_array();
  if (!listed || answer[key].size() != requested) {
    const std::string n = listed ? std::to_string(answer[key].size()) : "no";
    throw ArchicadError(std::string(command) + " returned " + n + " rows for " + std::to_string(requested) + " " +
                        std::string(what) + "; the lists must be parallel.");
  }
  return answer[key];
}

// The presence of `error` decides, so a null one also marks the row as unreadable.
bool readable_row(const Json& row) { return row.is_object() && !row.contains("error"); }

std::vector<PlanPoint> outline_from(const Json& polygon) {
  if (!polygon.is_array()) return {};
  std::vector<PlanPoint> corners;
  for (const Json& p : polygon) {
    // One bad point empties the whole outline, since leaving it out would give a different shape.
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number()) return {};
    corners.push_back({p["x"].get<double>(), p["y"].get<double>()});
  }
  // A square sent as five points, the last equal to the first, becomes four corners. The size is
  // tested after this, so a closed list of three points leaves two and gives an empty outline.
  if (corners.size() >= 2 && corners.back() == corners.front()) corners.pop_back();
  if (corners.size() < 3) return {};
  return corners;
}

std::optional<long long> whole_number(const Json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (value.is_number_float()) return static_cast<long long>(value.get<double>());
  return std::nullopt;
}

std::string text_member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return "";
  return object[key].get<std::string>();
}

std::optional<std::string> guid_member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_object()) return std::nullopt;
  const Json& inner = object[key];
  if (!inner.contains("guid") || !inner["guid"].is_string()) return std::nullopt;
  return inner["guid"].get<std::string>();
}

int list_size(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_array()) return 0;
  return static_cast<int>(object[key].size());
}

std::string stripped(std::string_view text) {
  // isspace is undefined for negative char values, hence the cast.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace quembra::archicad
