// The one reader of JSON text from outside, and the nesting limit it keeps. The
// parser keeps its own stack, but copying, comparing or printing a value recurses
// once a level (and an ordered object copies its members as it grows, during the
// parse too), so a value a hundred thousand levels deep from outside overflows
// the stack wherever it is next used. The reader refuses such text before parsing
// it (or cuts the deep members, for a reader that must answer the rest), and text
// with anything but whitespace after its one document; each caller words the
// refusal for its own input.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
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

// The byte offset of the first byte after the text's first document that is not
// whitespace; none when nothing follows it, or when the text holds no whole
// document to follow (the parser says what is wrong with it). The parser stops at
// a NUL byte as at the end of its input and would take whatever follows; here a
// NUL is content like any other. One pass, no recursion.
std::optional<std::size_t> json_trailing_at(std::string_view text);

// The line, counted from 1, of the byte at `offset`.
std::size_t json_line_at(std::string_view text, std::size_t offset);

// Why read_json refused a text: its clause, and the line it was refused at.
class JsonRefusal : public std::invalid_argument {
 public:
  enum class Kind { too_deep, trailing, not_json };
  JsonRefusal(Kind kind, std::size_t line, const std::string& what);
  Kind kind() const { return kind_; }
  std::size_t line() const { return line_; }

 private:
  Kind kind_;
  std::size_t line_;
};

// "a NUL byte follows the JSON document at line 3; nothing but whitespace may follow it"
JsonRefusal json_trailing_refusal(std::string_view text, std::size_t at);

enum class TooDeep { refuse, cut };

// One document of `text` as a nlohmann-json value, whitespace around it allowed.
// Throws JsonRefusal: too_deep (what() is json_depth_refusal()) unless deep
// members are to be cut; trailing, for anything after the document; not_json
// with the parser's own message.
template <class Json>
Json read_json(std::string_view text, TooDeep deep = TooDeep::refuse) {
  std::string cut;
  if (const auto at = json_too_deep_at(text)) {
    if (deep == TooDeep::refuse)
      throw JsonRefusal(JsonRefusal::Kind::too_deep, json_line_at(text, *at), json_depth_refusal());
    cut = json_cut_to_depth(text);
  }
  const std::string_view whole = cut.empty() ? text : std::string_view{cut};
  const auto trailing = json_trailing_at(whole);
  try {
    // With something after it, the document alone must parse before the rest is blamed.
    Json value = Json::parse(trailing ? whole.substr(0, *trailing) : whole);
    if (trailing) throw json_trailing_refusal(whole, *trailing);
    return value;
  } catch (const typename Json::parse_error& error) {
    throw JsonRefusal(JsonRefusal::Kind::not_json, json_line_at(whole, error.byte > 0 ? error.byte - 1 : 0),
                      error.what());
  } catch (const typename Json::exception& error) {
    throw JsonRefusal(JsonRefusal::Kind::not_json, 1, error.what());
  }
}

}  // namespace quembra::io
