/*
 * Turns YAML text into one tree of typed nodes and throws YamlError, with a position in the text,
 * when the input is refused. The parse function pulls libyaml events one at a time and hands them
 * to Builder, which keeps the open collections on a stack and attaches a finished node to the
 * collection above it. Scalars are typed on arrival: a matcher checks the spelling first, and a
 * converter then relies on that check. Mappings can be assembled only when they close, because
 * merge keys and duplicates need the full list of children. Size and depth are counted along the
 * way so that aliases cannot blow up the result.
 */
#include "rules/yaml_doc.hpp"

#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "core/text.hpp"

namespace quembra::rules::yaml {

std::string_view type_name(Type type) {
  switch (type) {
    case Type::NUL: return "null";
    case Type::BOOL: return "boolean";
    case Type::INT: return "whole number";
    case Type::FLOAT: return "real number";
    case Type::STR: return "text";
    case Type::TIMESTAMP: return "timestamp";
    case Type::BINARY: return "binary data";
    case Type::SEQ: return "sequence";
    case Type::MAP: return "mapping";
    case Type::SET: return "set";
  }
  return "value";
}

namespace {

constexpr std::string_view TAG_PREFIX = "tag:yaml.org,2002:";

// ---- YAML 1.1 implicit typing of plain scalars, as the type repository gives it.

// A cursor for the hand-written patterns below; std::regex recurses per
// character and a long scalar would exhaust the stack.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool done() const { return at_ == text_.size(); }
  // The end test comes first, so the index never passes the last character, and a pattern that
  // runs out of text simply fails to match.
  bool peek_in(std::string_view set) const { return !done() && set.find(text_[at_]) != std::string_view::npos; }
  bool one_of(std::string_view set) {
    if (!peek_in(set)) return false;
    ++at_;
    return true;
  }
  // Greedy, and it may match nothing. The count is returned so a caller can demand at least one
  // character, as the binary and hexadecimal patterns do.
  std::size_t many_of(std::string_view set) {
    std::size_t n = 0;
    while (one_of(set)) ++n;
    return n;
  }
  // Moves only on a full match, so alternatives can be tried one after another from the same place
  // without a reset.
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  void sign() { one_of("+-"); }
  std::size_t at() const { return at_; }
  // Takes a position from an earlier at() and steps back to it, for patterns that must retry a
  // stretch of text in another way.
  void reset(std::size_t at) { at_ = at; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

constexpr std::string_view DIGITS = "0123456789";
// The underscore is a digit separator. Whole number patterns take their first digit from a set
// without it, so 1_000 is a number while _1 stays text.
constexpr std::string_view DIGITS_ = "0123456789_";

bool is_bool_word(std::string_view s) {
  static const std::set<std::string_view> words{"yes",   "Yes",   "YES",   "no", "No", "NO", "true", "True", "TRUE",
                                                "false", "False", "FALSE", "on", "On", "ON", "off",  "Off",  "OFF"};
  return words.contains(s);
}

// Expects a word is_bool_word has accepted. For such a word, not being one of the three true words
// means false.
bool bool_value(std::string_view s) {
  const std::string lower = core::ascii_lower(s);
  return lower == "yes" || lower == "true" || lower == "on";
}

bool is_null_word(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// (':' [0-5]?[0-9])+
bool sexagesimal_tail(Cursor& c) {
  std::size_t parts = 0;
  // Takes 1:5 and 1:59 but not 1:75. In 1:123 the part ends after 12, and the leftover 3 makes the
  // caller's own check of what follows fail.
  while (c.word(":")) {
    const std::size_t start = c.at();
    // [0-5]?[0-9]: one digit, or two with the first at most 5.
    if (!c.one_of(DIGITS)) return false;
    const std::size_t after_one = c.at();
    if (c.one_of(DIGITS)) {
      // A second digit is present, so the part is read again from its start, now holding the first
      // digit to 0 through 5.
      c.reset(start);
      if (!c.one_of("012345") || !c.one_of(DIGITS)) return false;
    } else {
      c.reset(after_one);
    }
    ++parts;
  }
  return parts > 0;
}

// A missing exponent counts as success. One that has begun must carry a sign and a digit, so
// 1.5e+3 is a real number but 1.5e3 is left as text.
bool exponent_opt(Cursor& c) {
  const std::size_t start = c.at();
  if (c.one_of("eE")) {
    if (!c.one_of("+-") || c.many_of(DIGITS) == 0) {
      c.reset(start);
      return false;
    }
  }
  return true;
}

// Tries the spellings one by one, each on a fresh cursor that must reach the end of the text.
// Apart from the special words, every form needs a dot, so 12 falls through to is_int.
bool is_float(std::string_view s) {
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return true;
  {
    Cursor c(s);
    c.sign();
    if ((c.word(".inf") || c.word(".Inf") || c.word(".INF")) && c.done()) return true;
  }
  {  // [-+]?[0-9][0-9_]*\.[0-9_]*([eE][-+][0-9]+)?
    Cursor c(s);
    c.sign();
    if (c.one_of(DIGITS)) {
      c.many_of(DIGITS_);
      if (c.word(".")) {
        c.many_of(DIGITS_);
        if (exponent_opt(c) && c.done()) return true;
      }
    }
  }
  {  // \.[0-9_]+([eE][-+][0-9]+)?
    Cursor c(s);
    if (c.word(".") && c.many_of(DIGITS_) > 0 && exponent_opt(c) && c.done()) return true;
  }
  {  // [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*
    Cursor c(s);
    c.sign();
    if (c.one_of(DIGITS)) {
      c.many_of(DIGITS_);
      if (sexagesimal_tail(c) && c.word(".")) {
        c.many_of(DIGITS_);
        if (c.done()) return true;
      }
    }
  }
  return false;
}

bool is_int(std::string_view s) {
  // Each alternative starts over with its own cursor, an optional sign and a demand to use up the
  // whole text, so a failed attempt leaves nothing behind for the next.
  auto whole = [&](auto&& body) {
    Cursor c(s);
    c.sign();
    return body(c) && c.done();
  };
  if (whole([](Cursor& c) { return c.word("0b") && c.many_of("01_") > 0; })) return true;
  if (whole([](Cursor& c) { return c.word("0x") && c.many_of("0123456789abcdefABCDEF_") > 0; })) return true;
  // A leading zero means octal: 010 is eight. 08 matches no pattern here and ends up as text.
  if (whole([](Cursor& c) { return c.word("0") && c.many_of("01234567_") > 0; })) return true;
  if (whole([](Cursor& c) { return c.word("0"); })) return true;
  if (whole([](Cursor& c) {
        if (!c.one_of("123456789")) return false;
        c.many_of(DIGITS_);
        return true;
      })) {
    return true;
  }
  // Base 60 heads start with 1 to 9, so 1:30 is the number 90 while 0:30 is text.
  return whole([](Cursor& c) {
    if (!c.one_of("123456789")) return false;
    c.many_of(DIGITS_);
    return sexagesimal_tail(c);
  });
}

// Tests only the shape, by counting digits and separators; the fields are not compared with
// calendar or clock ranges. Accepts a bare date such as 2024-01-05, or a looser date followed by a
// time, such as 2024-1-5 1:02:03.
bool is_timestamp(std::string_view s) {
  Cursor c(s);
  // Takes as many digits as it can up to max. With fewer than min it goes back to where it began.
  auto digits = [&](std::size_t min, std::size_t max) {
    const std::size_t start = c.at();
    std::size_t n = 0;
    while (n < max && c.one_of(DIGITS)) ++n;
    if (n < min) c.reset(start);
    return n >= min;
  };
  if (!digits(4, 4) || !c.word("-")) return false;
  const std::size_t month_at = c.at();
  // The date alone takes exactly two digits for month and day.
  if (digits(2, 2) && c.word("-") && digits(2, 2) && c.done()) return true;
  // The strict date may have consumed part of the text before failing, so the looser form begins
  // again at the month.
  c.reset(month_at);
  if (!digits(1, 2) || !c.word("-") || !digits(1, 2)) return false;
  if (!c.one_of("Tt") && c.many_of(" \t") == 0) return false;
  if (!digits(1, 2) || !c.word(":") || !digits(2, 2) || !c.word(":") || !digits(2, 2)) return false;
  if (c.word(".")) c.many_of(DIGITS);
  const std::size_t zone_at = c.at();
  // Blanks may stand before the zone. The zone is optional and is either Z or a signed hour with
  // optional minutes, as in -5 or +05:30.
  c.many_of(" \t");
  if (c.done()) return true;
  if (c.word("Z")) return c.done();
  if (!c.one_of("+-")) {
    c.reset(zone_at);
    return false;
  }
  if (!digits(1, 2)) return false;
  if (c.word(":") && !digits(2, 2)) return false;
  return c.done();
}

std::string without_underscores(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// Reads a whole number in the syntax is_int accepts.
void construct_int(Node& node) {
  std::string text = without_underscores(node.source);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  // Accumulate in long double for the approximate value and in unsigned 64 bits
  // with an overflow flag for the exact one.
  std::uint64_t exact = 0;
  // Keeps growing after the exact count has overflowed, so node.real still holds a usable
  // approximation of a huge number.
  long double approx = 0.0L;
  bool overflow = false;
  auto push = [&](unsigned base, unsigned digit) {
    approx = approx * base + digit;
    if (overflow) return;
    // Tests before multiplying, since unsigned arithmetic would wrap silently. In base 10, with
    // exact at 1844674407370955161, a digit 5 gives the largest 64-bit value and passes, while a
    // digit 6 sets the flag.
    if (exact > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
      overflow = true;
      return;
    }
    exact = exact * base + digit;
  };
  // Has no error result: it is given only digits that is_int accepted, so whatever is left after
  // the first two tests is an uppercase hexadecimal letter.
  auto digit_of = [](char c) -> unsigned {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
  };
  if (text.find(':') != std::string::npos) {
    // Base 60: each part is a decimal number.
    // Base 60: a decimal head, then parts of at most two digits each.
    const std::size_t first = text.find(':');
    // Worked through for 190:20:30, the head gives 190, then 190 * 60 + 20 = 11420, then 11420 *
    // 60 + 30 = 685230.
    for (const char c : text.substr(0, first)) push(10, digit_of(c));
    std::size_t start = first + 1;
    while (true) {
      const std::size_t colon = text.find(':', start);
      const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      unsigned value = 0;
      for (const char c : part) value = value * 10 + digit_of(c);
      push(60, value);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  } else if (text.starts_with("0b")) {
    for (const char c : text.substr(2)) push(2, digit_of(c));
  } else if (text.starts_with("0x")) {
    // The prefix tests must come before the octal one, because 0x1F and 0b11 also begin with a
    // zero.
    for (const char c : text.substr(2)) push(16, digit_of(c));
  } else if (text.size() > 1 && text[0] == '0') {
    // The size test sends a lone 0 to the decimal branch, as there would be no digits left after
    // its leading zero.
    for (const char c : text.substr(1)) push(8, digit_of(c));
  } else {
    for (const char c : text) push(10, digit_of(c));
  }
  node.type = Type::INT;
  node.real = static_cast<double>(negative ? -approx : approx);
  // The negative side reaches one further, so the limit is 2^63 - 1 for positive numbers and 2^63
  // for negative ones. Beyond it int_fits is false, integer is not assigned and only real carries
  // the value.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) +
                              (negative ? 1u : 0u);
  node.int_fits = !overflow && exact <= limit;
  if (node.int_fits) {
    // Two's complement wrap gives the most negative value for 2^63 exactly.
    node.integer = negative ? static_cast<std::int64_t>(0u - exact) : static_cast<std::int64_t>(exact);
  }
}

double decimal(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Past the largest double; the sign was taken off by the caller.
    return std::numeric_limits<double>::infinity();
  }
  return value;
}

// Expects a spelling is_float has accepted. Lowercasing folds .Inf and .INF into one case, and the
// sign is removed because from_chars does not accept a leading plus.
void construct_float(Node& node) {
  std::string text = core::ascii_lower(without_underscores(node.source));
  double sign = 1.0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    if (text[0] == '-') sign = -1.0;
    text.erase(0, 1);
  }
  node.type = Type::FLOAT;
  if (text == ".inf") {
    node.real = sign * std::numeric_limits<double>::infinity();
  } else if (text == ".nan") {
    node.real = std::numeric_limits<double>::quiet_NaN();
  } else if (text.find(':') != std::string::npos) {
    double value = 0.0;
    std::size_t start = 0;
    while (true) {
      const std::size_t colon = text.find(':', start);
      const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      // Only the last part can hold a fraction. For 1:30.5 the value goes from 1 to 1 * 60 + 30.5
      // = 90.5.
      value = value * 60.0 + decimal(part);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    node.real = sign * value;
  } else {
    node.real = sign * decimal(text);
  }
}

std::string position(std::size_t line, std::size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// libyaml counts lines and columns from zero, while messages and nodes count from one.
std::string position(const yaml_mark_t& mark) { return position(mark.line + 1, mark.column + 1); }

// Types a scalar from its tag (or its plain form when untagged).
NodePtr make_scalar(const yaml_event_t& event) {
  auto node = std::make_shared<Node>();
  const auto& scalar = event.data.scalar;
  node->source.assign(reinterpret_cast<const char*>(scalar.value), scalar.length);
  node->line = event.start_mark.line + 1;
  node->column = event.start_mark.column + 1;
  const std::string tag = scalar.tag ? reinterpret_cast<const char*>(scalar.tag) : "";
  const std::string_view s = node->source;
  const bool plain = scalar.style == YAML_PLAIN_SCALAR_STYLE;

  // Always throws, so code after a refused spelling is not reached.
  auto refuse = [&](std::string_view what) {
    throw YamlError("cannot read " + core::quoted(s) + " as " + std::string(what) + " at " +
                    position(node->line, node->column));
  };
  std::string kind;
  if (tag.empty()) {
    // Quoting or block style without a tag always gives text, so "12" and "yes" in quotes are not
    // converted.
    if (!plain) {
      kind = "str";
    } else if (is_bool_word(s)) {
      kind = "bool";
    } else if (is_float(s)) {
      kind = "float";
    } else if (is_int(s)) {
      kind = "int";
    } else if (s == "<<") {
      kind = "merge";
    } else if (is_null_word(s)) {
      kind = "null";
    } else if (is_timestamp(s)) {
      kind = "timestamp";
    } else {
      kind = "str";
    }
  } else if (tag == "!") {
    // The bare ! tag turns implicit typing off, so ! 12 is the text 12.
    kind = "str";
  } else if (tag.starts_with(TAG_PREFIX)) {
    kind = tag.substr(TAG_PREFIX.size());
  } else {
    throw YamlError("could not determine a constructor for the tag " + core::quoted(tag) + " at " +
                    position(node->line, node->column));
  }

  if (kind == "str") {
    node->type = Type::STR;
  } else if (kind == "bool") {
    if (!is_bool_word(s)) refuse("a boolean");
    node->type = Type::BOOL;
    node->boolean = bool_value(s);
  } else if (kind == "int") {
    if (!is_int(s)) refuse("a whole number");
    construct_int(*node);
  } else if (kind == "float") {
    if (is_float(s)) {
      construct_float(*node);
    } else if (is_int(s)) {
      // A whole number under an explicit float tag is allowed. construct_int sets the type to INT,
      // so the type has to be overwritten after the call, not before it.
      construct_int(*node);
      node->type = Type::FLOAT;
    } else {
      refuse("a real number");
    }
  } else if (kind == "null") {
    node->type = Type::NUL;
  } else if (kind == "timestamp") {
    if (!is_timestamp(s)) refuse("a timestamp");
    // Timestamps and binary data get only a type; their characters stay in source as written and
    // are not decoded.
    node->type = Type::TIMESTAMP;
  } else if (kind == "binary") {
    node->type = Type::BINARY;
  } else if (kind == "merge") {
    // Typed as text; the mapping that holds it recognises the merge key by `merge_key`.
    node->type = Type::STR;
  } else {
    throw YamlError("could not determine a constructor for the tag " + core::quoted(tag) + " at " +
                    position(node->line, node->column));
  }
  return node;
}

// Equal keys in the sense of the loaded values: 1 and 1.0 are one key.
std::string key_identity(const Node& key) {
  // The prefix keeps kinds apart: the number 1, the text "1" and true give num:1, str:1 and
  // bool:1. All spellings of null share one identity, and so do 16 and 0x10.
  switch (key.type) {
    case Type::NUL: return "null";
    case Type::BOOL: return key.boolean ? "bool:1" : "bool:0";
    case Type::INT:
      if (key.int_fits) return "num:" + std::to_string(key.integer);
      return "num:" + core::real_text(key.real);
    case Type::FLOAT:
      // NaN equals nothing, itself included, so the node address gives each such key its own
      // identity.
      if (std::isnan(key.real)) return "nan:" + std::to_string(reinterpret_cast<std::uintptr_t>(&key));
      // The bound lies just under 2^63, about 9.223e18, so the cast to a signed 64-bit integer
      // stays in range.
      if (key.real == std::trunc(key.real) && std::abs(key.real) < 9.2e18) {
        return "num:" + std::to_string(static_cast<std::int64_t>(key.real));
      }
      return "num:" + core::real_text(key.real);
    case Type::TIMESTAMP: return "time:" + key.source;
    case Type::BINARY: return "binary:" + key.source;
    default: return "str:" + key.source;
  }
}

std::string key_text(const Node& key) { return core::quoted(key.source); }

// Holds the state of one document and is used once. A throw leaves it half built, and it is then
// discarded along with the tree.
class Builder {
 public:
  NodePtr take_root() { return root_; }

  void on_event(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (++documents_ > 1) {
          throw YamlError("expected a single document in the stream, but found another document at " +
                          position(event.start_mark));
        }
        break;
      case YAML_SCALAR_EVENT: {
        ++written_;
        NodePtr node = make_scalar(event);
        // An unquoted, untagged << is the merge key.
        const bool merge = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && !event.data.scalar.tag &&
                           node->source == "<<";
        // The resolved merge tag counts whatever the scalar's text or quoting. This has to be read
        // from the event, since make_scalar reports both forms as plain text nodes.
        const bool tagged_merge = event.data.scalar.tag &&
                                  std::string_view(reinterpret_cast<const char*>(event.data.scalar.tag)) ==
                                      "tag:yaml.org,2002:merge";
        if (merge || tagged_merge) merge_keys_.insert(node.get());
        add(node, event.data.scalar.anchor, 1, 1);
        break;
      }
      case YAML_ALIAS_EVENT: {
        const std::string name = reinterpret_cast<const char*>(event.data.alias.anchor);
        const auto found = anchors_.find(name);
        if (found == anchors_.end()) {
          throw YamlError("found undefined alias " + core::quoted(name) + " at " + position(event.start_mark));
        }
        // The tree shares the anchored node instead of copying it, but its full weight is charged
        // again. A list of three scalars weighs 4, so a list holding two aliases to it weighs 1 +
        // 4 + 4 = 9.
        add(found->second, nullptr, weight_[found->second.get()], height_[found->second.get()]);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        open(event, event.data.sequence_start.tag, event.data.sequence_start.anchor, false);
        break;
      case YAML_MAPPING_START_EVENT:
        open(event, event.data.mapping_start.tag, event.data.mapping_start.anchor, true);
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: close(); break;
      default: break;
    }
  }

 private:
  // One collection still being read. For a mapping, children holds keys and values in turn. The
  // weight starts at 1 for the collection itself, and height is that of the tallest child so far.
  struct Frame {
    std::shared_ptr<Node> node;
    bool mapping = false;
    std::string anchor;
    std::vector<NodePtr> children;
    std::size_t weight = 1;
    std::size_t height = 1;
  };

  void open(const yaml_event_t& event, const yaml_char_t* tag_chars, const yaml_char_t* anchor, bool mapping) {
    auto node = std::make_shared<Node>();
    node->line = event.start_mark.line + 1;
    node->column = event.start_mark.column + 1;
    const std::string tag = tag_chars ? reinterpret_cast<const char*>(tag_chars) : "";
    // Reduces a standard tag such as the resolved form of !!set to its last word. Other tags stay
    // whole and are refused below, apart from the bare !.
    const std::string kind = tag.starts_with(TAG_PREFIX) ? tag.substr(TAG_PREFIX.size()) : tag;
    if (mapping) {
      if (kind.empty() || kind == "!" || kind == "map") {
        node->type = Type::MAP;
      } else if (kind == "set") {
        node->type = Type::SET;
      } else {
        throw YamlError("could not determine a constructor for the tag " + core::quoted(tag) + " on a mapping at " +
                        position(event.start_mark));
      }
    } else {
      // Ordered maps and pair lists are read as ordinary sequences of their items.
      if (kind.empty() || kind == "!" || kind == "seq" || kind == "omap" || kind == "pairs") {
        node->type = Type::SEQ;
      } else {
        throw YamlError("could not determine a constructor for the tag " + core::quoted(tag) + " on a sequence at " +
                        position(event.start_mark));
      }
    }
    if (stack_.size() >= MAX_DEPTH) {
      throw YamlError("collections nest deeper than " + std::to_string(MAX_DEPTH) + " levels at " +
                      position(event.start_mark));
    }
    ++written_;
    // The anchor is copied because the event that owns its characters is deleted before the
    // collection closes.
    stack_.push_back(Frame{node, mapping, anchor ? reinterpret_cast<const char*>(anchor) : "", {}, 1, 1});
  }

  void close() {
    // The frame leaves the stack before add runs, because add takes the top of the stack as the
    // parent.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    Node& node = *frame.node;
    if (frame.mapping) {
      build_mapping(node, frame.children);
      std::size_t weight = 1;
      // Counted after the mapping is built, so merged entries are included and the merge key
      // itself is not. A mapping with one scalar pair weighs 3.
      for (const auto& [key, value] : node.entries) weight = capped(weight + weight_[key.get()] + weight_[value.get()]);
      frame.weight = weight;
    } else {
      node.items = std::move(frame.children);
    }
    add(frame.node, frame.anchor.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(frame.anchor.c_str()),
        frame.weight, frame.height + 1);
  }

  // Stops one above the limit: still recognisably too large, yet small enough that repeated
  // doubling through aliases cannot overflow the sum.
  static std::size_t capped(std::size_t n) { return std::min(n, MAX_EXPANDED_NODES + 1); }

  void add(const NodePtr& node, const yaml_char_t* anchor, std::size_t weight, std::size_t height) {
    // Every node stays alive until the document is built: the bookkeeping below is
    // keyed by address, and a merge key dropped from its mapping must not have its
    // address handed to a later node.
    keep_.push_back(node);
    // For an alias the node is already listed, and try_emplace leaves the first figure in place.
    weight_.try_emplace(node.get(), weight);
    height_.try_emplace(node.get(), height);
    // Chained aliases can build a deep tree while the stack stays shallow, as when each list holds
    // only an alias to the one before. The nesting test in open cannot see that, so the finished
    // height is tested too.
    if (height > MAX_DEPTH) {
      throw YamlError("collections nest deeper than " + std::to_string(MAX_DEPTH) + " levels through aliases at " +
                      position(node->line, node->column));
    }
    if (anchor) {
      const std::string name = reinterpret_cast<const char*>(anchor);
      if (anchors_.contains(name)) {
        throw YamlError("found duplicate anchor " + core::quoted(name) + " at " + position(node->line, node->column));
      }
      // Collections arrive here only once closed, so an alias inside a collection to that
      // collection's own anchor is still undefined. This keeps the tree free of cycles.
      anchors_.emplace(name, node);
    }
    if (stack_.empty()) {
      check_weight(weight, *node);
      root_ = node;
      return;
    }
    Frame& parent = stack_.back();
    parent.children.push_back(node);
    parent.height = std::max(parent.height, height);
    // A sequence is weighed as it grows, which stops a runaway list early. A mapping waits for
    // close, because merging decides which entries it will hold.
    if (!parent.mapping) {
      parent.weight = capped(parent.weight + weight);
      check_weight(parent.weight, *parent.node);
    }
  }

  // Without aliases the expanded count is the written one, so the message says
  // which of the two is too large.
  void check_weight(std::size_t weight, const Node& at) const {
    if (weight <= MAX_EXPANDED_NODES) return;
    if (written_ > MAX_EXPANDED_NODES) {
      throw YamlError("the document holds more than " + std::to_string(MAX_EXPANDED_NODES) +
                      " nodes (values, lists and mappings; at " + position(at.line, at.column) +
                      "), far more than any ruleset needs");
    }
    throw YamlError("the document expands to more than " + std::to_string(MAX_EXPANDED_NODES) +
                    " nodes through its aliases (at " + position(at.line, at.column) + ")");
  }

  // Children arrive already built, so the entries of a merge source are final. Merged entries are
  // placed first and the mapping's own entries after them, each group in the order it was met.
  void build_mapping(Node& node, const std::vector<NodePtr>& children) {
    std::vector<std::pair<NodePtr, NodePtr>> explicit_entries;
    std::map<std::string, const Node*> explicit_keys;
    std::vector<std::pair<NodePtr, NodePtr>> merged;
    std::set<std::string> merged_keys;
    auto merge_from = [&](const Node& source, const Node& at) {
      if (source.type != Type::MAP) {
        throw YamlError("expected a mapping or a list of mappings for merging at " + position(at.line, at.column) +
                        ", but found a " + std::string(type_name(source.type)));
      }
      for (const auto& entry : source.entries) {
        // The first source to supply a key wins. Merging a list of {x: 1} and {x: 2, y: 3} gives
        // x: 1 and y: 3.
        if (merged_keys.insert(key_identity(*entry.first)).second) merged.push_back(entry);
      }
    };
    for (std::size_t i = 0; i + 1 < children.size(); i += 2) {
      const NodePtr& key = children[i];
      const NodePtr& value = children[i + 1];
      if (!key->is_scalar()) {
        throw YamlError("found a " + std::string(type_name(key->type)) + " as a mapping key at " +
                        position(key->line, key->column) + "; keys must be plain values");
      }
      if (merge_keys_.contains(key.get())) {
        if (value->type == Type::SEQ) {
          for (const NodePtr& item : value->items) merge_from(*item, *value);
        } else {
          merge_from(*value, *value);
        }
        // Skipping the duplicate test lets a mapping hold several merge keys, with earlier ones
        // taking precedence.
        continue;
      }
      const auto [it, fresh] = explicit_keys.emplace(key_identity(*key), key.get());
      if (!fresh) {
        throw YamlError("found duplicate key " + key_text(*key) + " at " + position(key->line, key->column) +
                        " (first at " + position(it->second->line, it->second->column) + ")");
      }
      explicit_entries.emplace_back(key, value);
    }
    for (auto& entry : merged) {
      // A key written in the mapping itself overrides a merged one, even when the merge key comes
      // later in the text. This is why merging waits until all explicit keys are known.
      if (!explicit_keys.contains(key_identity(*entry.first))) node.entries.push_back(std::move(entry));
    }
    for (auto& entry : explicit_entries) node.entries.push_back(std::move(entry));
    // A set member written without a value arrives with an empty scalar, which is typed as null.
    // Members brought in by merging are tested as well.
    if (node.type == Type::SET) {
      for (const auto& entry : node.entries) {
        if (entry.second->type != Type::NUL) {
          throw YamlError("a set holds keys only, but " + key_text(*entry.first) + " has a value at " +
                          position(entry.first->line, entry.first->column));
        }
      }
    }
  }

  std::vector<Frame> stack_;
  std::map<std::string, NodePtr> anchors_;
  // Addresses of the scalars that act as merge keys. They are consulted only for keys, so << as a
  // value is ordinary text.
  std::set<const Node*> merge_keys_;
  std::unordered_map<const Node*, std::size_t> weight_;
  std::size_t written_ = 0;  // nodes as written, aliases not expanded
  std::unordered_map<const Node*, std::size_t> height_;
  std::vector<NodePtr> keep_;
  NodePtr root_;
  int documents_ = 0;
};

std::string reader_problem(const yaml_parser_t& parser) {
  std::string problem = parser.problem ? parser.problem : "unreadable input";
  // Undecodable bytes are reported by byte offset, as the reader fails before line and column
  // marks exist for them.
  if (parser.error == YAML_READER_ERROR) {
    return problem + " at byte " + std::to_string(parser.problem_offset);
  }
  std::string out = problem + " at " + position(parser.problem_mark);
  if (parser.context) out += " (" + std::string(parser.context) + " at " + position(parser.context_mark) + ")";
  return out;
}

}  // namespace

// The result is a null pointer when the stream holds no document, for instance for empty text, so
// callers must test it. A document with empty content gives a null node instead.
NodePtr parse(std::string_view text) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) throw YamlError("the YAML reader could not start");
  // Set up only after initialisation succeeded. It releases the parser on every way out, including
  // errors thrown by the builder.
  struct ParserGuard {
    yaml_parser_t* p;
    ~ParserGuard() { yaml_parser_delete(p); }
  } parser_guard{&parser};
  // With the encoding set, libyaml would read a byte-order mark as content.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // libyaml keeps a pointer to these bytes and does not copy them, so the text must stay valid
  // until the loop ends.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);

  Builder builder;
  while (true) {
    yaml_event_t event;
    // The event guard comes after this test because a failed call leaves no event to delete. Nodes
    // copy what they need from an event, so it can be deleted at the end of each round.
    if (!yaml_parser_parse(&parser, &event)) throw YamlError(reader_problem(parser));
    struct EventGuard {
      yaml_event_t* e;
      ~EventGuard() { yaml_event_delete(e); }
    } event_guard{&event};
    if (event.type == YAML_STREAM_END_EVENT) break;
    builder.on_event(event);
  }
  return builder.take_root();
}

}  // namespace quembra::rules::yaml
