#include "archicad/navigator.hpp"

#include <charconv>

namespace quembra::archicad {

namespace {

std::string text_of(const Json& node, const char* key) {
  return node.is_object() && node.contains(key) && node[key].is_string() ? node[key].get<std::string>() : "";
}

void walk_into(const Json& node, int depth, std::vector<NavigatorItem>& out) {
  if (!node.is_object() || depth > NAVIGATOR_DEPTH_BOUND) return;
  if (node.contains("navigatorItemId") && node["navigatorItemId"].is_object()) {
    const std::string id = text_of(node["navigatorItemId"], "guid");
    if (!id.empty()) out.emplace_back(id, text_of(node, "name"), text_of(node, "type"), text_of(node, "prefix"));
  }
  if (!node.contains("children") || !node["children"].is_array()) return;
  for (const Json& child : node["children"]) {
    if (child.is_object() && child.contains("navigatorItem")) walk_into(child["navigatorItem"], depth + 1, out);
  }
}

}  // namespace

std::optional<int> NavigatorItem::storey_index() const {
  if (kind_ != "StoryItem") return std::nullopt;
  const auto first = prefix_.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = prefix_.find_last_not_of(" \t");
  std::string_view digits(prefix_.data() + first, last - first + 1);
  if (digits.front() == '+') digits.remove_prefix(1);
  int index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

std::vector<NavigatorItem> walk(const Json& node) {
  std::vector<NavigatorItem> out;
  walk_into(node, 0, out);
  return out;
}

}  // namespace quembra::archicad
