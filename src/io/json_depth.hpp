// The nesting limit of every JSON reader. The parser keeps its own stack, but
// copying, comparing or printing a value recurses once a level (and an ordered
// object copies its members as it grows, during the parse too), so a value a
// hundred thousand levels deep from outside overflows the stack wherever it is
// next used. Each reader refuses such text before parsing it, or such a member,
// with its own error and this one clause.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::io {

// Far beyond any document the program reads or writes (a navigator tree is the
// deepest, at tens of levels).
inline constexpr std::size_t JSON_DEPTH_LIMIT = 512;

// "nested deeper than 512 levels"
std::string json_depth_refusal();

// The byte offset of the first bracket that opens a level beyond the limit,
// brackets inside strings not counted; none when the text never goes that deep.
// One pass, no recursion, whether or not the text is JSON.
std::optional<std::size_t> json_too_deep_at(std::string_view text);

// What stands in, after json_cut_to_depth, for a value that went too deep.
inline constexpr std::string_view JSON_TOO_DEEP_MARK = "\x01nested too deep";

// The text with every array or object that opens beyond the limit replaced by
// the string JSON_TOO_DEEP_MARK, for a reader that must answer the rest: even
// parsing such text is not safe with an ordered object type, which copies a
// member, recursively, each time a later member makes it grow.
std::string json_cut_to_depth(std::string_view text);

// Whether a parsed value (a nlohmann-json type) nests beyond the limit or holds
// the mark of a cut, walked with a stack of its own. A top-level array or
// object is level 1.
template <class Json>
bool json_too_deep(const Json& value) {
  std::vector<std::pair<const Json*, std::size_t>> open{{&value, 0}};
  while (!open.empty()) {
    const auto [node, level] = open.back();
    open.pop_back();
    if (node->is_string() && node->template get_ref<const std::string&>() == JSON_TOO_DEEP_MARK) return true;
    if (!node->is_structured()) continue;
    if (level + 1 > JSON_DEPTH_LIMIT) return true;
    for (const Json& child : *node) open.emplace_back(&child, level + 1);
  }
  return false;
}

}  // namespace quembra::io
