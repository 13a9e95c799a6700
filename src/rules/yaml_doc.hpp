// The one door to libyaml: a YAML 1.1 document read into typed nodes. Plain
// scalars are typed by the 1.1 rules (yes/no/on/off are booleans, 15:00 is the
// base-60 whole number 900, 2024-05-01 a timestamp); quoted ones are always text.
// Only the standard tags construct anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::rules::yaml {

enum class Type { NUL, BOOL, INT, FLOAT, STR, TIMESTAMP, BINARY, SEQ, MAP, SET };

// "null", "boolean", "whole number", "real number", "text", "timestamp",
// "binary data", "sequence", "mapping", "set".
std::string_view type_name(Type type);

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
  Type type = Type::NUL;
  // A scalar's text as written in the file (after folding and escapes).
  std::string source;
  bool boolean = false;
  // INT: the value when it fits 64 bits (int_fits), and always as a double.
  std::int64_t integer = 0;
  bool int_fits = true;
  double real = 0.0;
  // SEQ items; MAP and SET entries in file order, merge keys applied.
  std::vector<NodePtr> items;
  std::vector<std::pair<NodePtr, NodePtr>> entries;
  // 1-based position of the node's start.
  std::size_t line = 0;
  std::size_t column = 0;

  bool is_scalar() const { return type != Type::SEQ && type != Type::MAP && type != Type::SET; }
};

// The reader's own description of why a text is no YAML it accepts.
class YamlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Aliases share nodes; the document as expanded may hold at most this many, so a
// file of nested aliases cannot grow without bound in whoever walks it.
inline constexpr std::size_t MAX_EXPANDED_NODES = 100000;
// Collections nested deeper than this are refused.
inline constexpr std::size_t MAX_DEPTH = 256;

// The single document of `text`, or null for a stream with no document (an empty
// file). Refuses more than one document, unknown tags, duplicate keys and
// collections as keys.
NodePtr parse(std::string_view text);

}  // namespace quembra::rules::yaml
