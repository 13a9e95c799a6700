/*
 * Describes what arguments a tool takes and checks what a client sends against that description. A
 * Field gathers its rules through chained calls, and the same rules feed both schema(), which
 * publishes them as JSON Schema, and read(), which enforces them. ArgumentModel::validated() reads
 * each declared field, fills in defaults and refuses unknown names. Problems are collected with
 * their paths and thrown together at the end, so a client can mend them all in one go. A rule
 * added to Field needs its place in both the schema and the reading.
 */
#include "agent/arguments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/text.hpp"
#include "rules/days.hpp"

namespace quembra::agent {

namespace {

// Largest magnitude a double holds that still converts to a 64-bit integer.
constexpr double INTEGER_LIMIT = 9.2e18;

// Both list kinds give "array"; schema() tells them apart by the type it states for their items.
std::string type_word(FieldKind kind) {
  switch (kind) {
    case FieldKind::integer: return "integer";
    case FieldKind::number: return "number";
    case FieldKind::text: return "string";
    case FieldKind::boolean: return "boolean";
    case FieldKind::legend_rows: return "object";
    case FieldKind::text_list:
    case FieldKind::integer_list: return "array";
  }
  return "null";
}

// Each phrase is worded to follow "must be " in wrong_type().
std::string wanted(FieldKind kind) {
  switch (kind) {
    case FieldKind::integer: return "an integer";
    case FieldKind::number: return "a number";
    case FieldKind::text: return "text";
    case FieldKind::boolean: return "true or false";
    case FieldKind::text_list: return "a list of text";
    case FieldKind::integer_list: return "a list of integers";
    case FieldKind::legend_rows: return "an object from row names to lists of layers";
  }
  return "";
}

// A value as a problem names it. Lists and objects by their kind alone: a client's
// value may nest deeper than a recursive printer should go.
std::string shown(const Json& value) {
  if (value.is_string()) return core::quoted(value.get_ref<const std::string&>());
  if (value.is_array()) return "a list";
  if (value.is_object()) return "an object";
  return value.dump();
}

std::string number_text(double value) { return core::general(value); }

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The two
// bytes of "é", C3 and A9, therefore count as one, in line with how JSON Schema measures
// minLength.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char byte : text) count += (byte & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

// A whole number, from an integer or from a real with no fraction.
std::optional<std::int64_t> as_integer(const Json& value) {
  // Must come before the plain integer test, which is also true for unsigned values. Without it a
  // number above the signed maximum would wrap to a negative one.
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double real = value.get<double>();
    // The limit lies just under 2^63, about 9.223e18, so the cast cannot overflow. 9.0 becomes 9,
    // while 9.5, infinity and NaN give nothing.
    if (std::isfinite(real) && std::floor(real) == real && std::fabs(real) < INTEGER_LIMIT)
      return static_cast<std::int64_t>(real);
  }
  return std::nullopt;
}

// A value being read, with where its problems go.
struct Reading {
  // Three references and no copies, so a Reading must not outlive the call that made it.
  const Json& value;
  const std::string& path;
  std::vector<std::string>& problems;

  // Records the problem and returns the empty result, so a reader can refuse and leave in one
  // statement. It can be const because the list it appends to is only referred to.
  std::optional<Json> refuse(const std::string& problem) const {
    problems.push_back(path + ": " + problem);
    return std::nullopt;
  }
};

std::optional<Json> wrong_type(const Field& field, const Reading& r) {
  const std::string or_null = field.is_nullable() ? " or null" : "";
  return r.refuse("must be " + wanted(field.kind()) + or_null + ", not " + shown(r.value));
}

// refuse() always returns an empty optional, so has_value() turns it into the false this function
// needs. Only the first broken bound is reported.
bool within_bounds(const Field& field, double number, const Reading& r) {
  if (field.minimum() && number < *field.minimum())
    return r.refuse("must be at least " + number_text(*field.minimum()) + ", not " + r.value.dump()).has_value();
  if (field.exclusive_minimum() && number <= *field.exclusive_minimum())
    return r.refuse("must be greater than " + number_text(*field.exclusive_minimum()) + ", not " + r.value.dump())
        .has_value();
  if (field.maximum() && number > *field.maximum())
    return r.refuse("must be at most " + number_text(*field.maximum()) + ", not " + r.value.dump()).has_value();
  return true;
}

std::optional<Json> read_integer(const Field& field, const Reading& r) {
  const auto whole = as_integer(r.value);
  // The only integers as_integer() turns down are those above the signed 64-bit range, so they are
  // called too large. A fraction such as 2.5, or something that is no number, is reported as the
  // wrong type.
  if (!whole)
    return r.value.is_number() && !r.value.is_number_float() ? r.refuse("is too large: " + r.value.dump())
                                                             : wrong_type(field, r);
  if (!within_bounds(field, static_cast<double>(*whole), r)) return std::nullopt;
  // The value is handed on as an integer even when it arrived as 3.0.
  return Json(*whole);
}

std::optional<Json> read_number(const Field& field, const Reading& r) {
  if (!r.value.is_number()) return wrong_type(field, r);
  const double number = r.value.get<double>();
  if (!within_bounds(field, number, r)) return std::nullopt;
  // The value is handed on as a real number even when it arrived as 5, so readers meet one numeric
  // kind.
  return Json(number);
}

std::optional<Json> read_text(const Field& field, const Reading& r) {
  if (!r.value.is_string()) return wrong_type(field, r);
  const auto& text = r.value.get_ref<const std::string&>();
  const auto& words = field.words();
  // The match is exact, so case and surrounding blanks matter. An empty word list means any text
  // will do.
  if (!words.empty() && std::find(words.begin(), words.end(), text) == words.end()) {
    std::vector<std::string> quoted;
    for (const std::string& word : words) quoted.push_back(core::quoted(word));
    const std::string last = field.is_nullable() ? " or null" : "";
    return r.refuse("must be one of " + core::join(quoted, ", ") + last + ", not " + shown(r.value));
  }
  if (characters(text) < field.min_characters())
    return r.refuse("must be at least " + std::to_string(field.min_characters()) + " characters long, not " +
                    shown(r.value));
  return r.value;
}

// A list's items each of the list's kind; their bounds and repeats are not yet looked at.
std::optional<Json> read_items(const Field& field, const Reading& r) {
  if (!r.value.is_array()) return wrong_type(field, r);
  // A list that is too short is refused at once, without looking at its items.
  if (r.value.size() < field.min_items())
    return r.refuse("must hold at least " + std::to_string(field.min_items()) +
                    (field.min_items() == 1 ? " item" : " items"));
  Json out = Json::array();
  bool fits = true;
  for (std::size_t k = 0; k < r.value.size(); ++k) {
    const Json& item = r.value[k];
    // Items are named by their position from zero, so the second hour is "hours.1".
    const std::string at = r.path + "." + std::to_string(k);
    if (field.kind() == FieldKind::text_list) {
      if (item.is_string()) out.push_back(item);
      else fits = false, r.problems.push_back(at + ": must be text, not " + shown(item));
    } else if (const auto whole = as_integer(item)) {
      // Stored in integer form, so 9 and 9.0 look the same when items_fit() compares items for
      // repeats.
      out.push_back(*whole);
    } else {
      fits = false;
      r.problems.push_back(at + ": must be an integer, not " + shown(item));
    }
  }
  // The loop runs to the end first so that each bad item gets its own problem. Returning nothing
  // here keeps mistyped items away from items_fit(), which relies on their types.
  if (!fits) return std::nullopt;
  return out;
}

// Checks shape alone: each row must be a list and each layer in it text. Empty rows and an empty
// object pass. Problems carry the row's name and the position, such as "sources.EXISTING.0".
std::optional<Json> read_legend_rows(const Field& field, const Reading& r) {
  if (!r.value.is_object()) return wrong_type(field, r);
  Json out = Json::object();
  bool fits = true;
  for (const auto& [row, layers] : r.value.items()) {
    const std::string at = r.path + "." + row;
    if (!layers.is_array()) {
      fits = false;
      r.problems.push_back(at + ": must be a list of layers, not " + shown(layers));
      continue;
    }
    Json kept = Json::array();
    for (std::size_t k = 0; k < layers.size(); ++k) {
      if (layers[k].is_string()) kept.push_back(layers[k]);
      else fits = false, r.problems.push_back(at + "." + std::to_string(k) + ": must be text, not " + shown(layers[k]));
    }
    out[row] = std::move(kept);
  }
  if (!fits) return std::nullopt;
  return out;
}

}  // namespace

Field::Field(std::string name, FieldKind kind, std::string description)
    : name_(std::move(name)), kind_(kind), description_(std::move(description)) {}

// The default becomes a JSON null, which is a real default and not the absence of one. Calling
// this after otherwise() therefore replaces the earlier default with null; calling otherwise()
// afterwards keeps null acceptable but changes the default.
Field Field::nullable() const {
  Field out = *this;
  out.nullable_ = true;
  out.default_ = nullptr;
  return out;
}

// The value is not checked against the field's rules here or in validated(), so whoever writes the
// table must give one that satisfies them.
Field Field::otherwise(Json value) const {
  Field out = *this;
  out.default_ = std::move(value);
  return out;
}

Field Field::at_least(double bound) const {
  Field out = *this;
  out.minimum_ = bound;
  return out;
}

Field Field::above(double bound) const {
  Field out = *this;
  out.exclusive_minimum_ = bound;
  return out;
}

Field Field::at_most(double bound) const {
  Field out = *this;
  out.maximum_ = bound;
  return out;
}

// A count of 0 means no minimum, and schema() then leaves minItems out.
Field Field::at_least_items(std::size_t count) const {
  Field out = *this;
  out.min_items_ = count;
  return out;
}

Field Field::at_least_characters(std::size_t count) const {
  Field out = *this;
  out.min_characters_ = count;
  return out;
}

Field Field::one_of(std::vector<std::string> words) const {
  Field out = *this;
  out.words_ = std::move(words);
  return out;
}

Field Field::distinct() const {
  Field out = *this;
  out.distinct_ = true;
  return out;
}

Field Field::items_within(double least, double most) const {
  Field out = *this;
  out.item_minimum_ = least;
  out.item_maximum_ = most;
  return out;
}

// Starts from distinct(), so a list of days also refuses repeats. Meant for text lists, because
// items_fit() reads every item of such a field as a string.
Field Field::days() const {
  Field out = distinct();
  out.days_ = true;
  return out;
}

Json Field::schema() const {
  Json out = Json::object();
  if (nullable_) out["type"] = Json::array({type_word(kind_), "null"});
  else out["type"] = type_word(kind_);
  if (!words_.empty()) {
    out["enum"] = Json::array();
    for (const std::string& word : words_) out["enum"].push_back(word);
    // An enum restricts every value whatever its type, so null has to be listed too or a
    // schema-checking client would refuse it.
    if (nullable_) out["enum"].push_back(nullptr);
  }
  if (kind_ == FieldKind::text_list || kind_ == FieldKind::integer_list) {
    out["items"] = Json::object();
    out["items"]["type"] = kind_ == FieldKind::text_list ? "string" : "integer";
    if (item_minimum_) out["items"]["minimum"] = *item_minimum_;
    if (item_maximum_) out["items"]["maximum"] = *item_maximum_;
    // uniqueItems catches only items that are equal as JSON. Two spellings of one day pass a
    // schema check and are caught later by items_fit().
    if (distinct_) out["uniqueItems"] = true;
  }
  if (kind_ == FieldKind::legend_rows) {
    Json rows = Json::object();
    rows["type"] = "array";
    rows["items"] = Json::object();
    rows["items"]["type"] = "string";
    out["additionalProperties"] = std::move(rows);
  }
  if (minimum_) out["minimum"] = *minimum_;
  if (exclusive_minimum_) out["exclusiveMinimum"] = *exclusive_minimum_;
  if (maximum_) out["maximum"] = *maximum_;
  if (min_items_ > 0) out["minItems"] = min_items_;
  if (min_characters_ > 0) out["minLength"] = min_characters_;
  // Tests whether a default exists, not whether it is null, so nullable fields are published with
  // "default": null.
  if (default_) out["default"] = *default_;
  out["description"] = description_;
  return out;
}

// Expects items that read_items() has already typed. It checks bounds, days and repeats in one
// pass, adding a problem for each failure instead of stopping at the first.
bool Field::items_fit(const Json& items, const std::string& path, std::vector<std::string>& problems) const {
  bool fits = true;
  // Each item as it is compared for repeats: a day by its MM-DD.
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Json& item = items[k];
    const std::string at = path + "." + std::to_string(k);
    std::string key = item.dump();
    if (item.is_number()) {
      const double number = item.get<double>();
      if (item_minimum_ && number < *item_minimum_) {
        problems.push_back(at + ": must be at least " + number_text(*item_minimum_) + ", not " + item.dump());
        fits = false;
      } else if (item_maximum_ && number > *item_maximum_) {
        problems.push_back(at + ": must be at most " + number_text(*item_maximum_) + ", not " + item.dump());
        fits = false;
      }
    }
    if (days_) {
      std::optional<std::string> month_day = rules::read_day(item.get_ref<const std::string&>());
      if (!month_day) {
        problems.push_back(at + ": not a day: " + shown(item) + " (winter, equinox, summer, or MM-DD)");
        fits = false;
        // An empty key holds the place of an unreadable day, so that positions in keys still match
        // positions in items when a repeat is named below.
        keys.emplace_back();
        continue;
      }
      key = *std::move(month_day);
    }
    if (distinct_) {
      const auto earlier = std::find(keys.begin(), keys.end(), key);
      if (earlier != keys.end()) {
        const std::size_t first = static_cast<std::size_t>(earlier - keys.begin());
        // The earlier item is spelled out only when it was written differently. For hours [9, 12,
        // 9] the third item is reported as the same as hours.0, with nothing in brackets.
        problems.push_back(at + ": " + shown(item) + " is the same as " + path + "." + std::to_string(first) +
                           (items[first] == item ? "" : " (" + shown(items[first]) + ")") + "; give each once");
        fits = false;
      }
    }
    keys.push_back(std::move(key));
  }
  return fits;
}

std::optional<Json> Field::read(const Json& value, const std::string& path, std::vector<std::string>& problems) const {
  // Null is settled here for every kind, so the readers below meet it only when the field does not
  // allow it, and then refuse it as a wrong type.
  if (value.is_null() && nullable_) return Json{};
  const Reading reading{value, path, problems};
  switch (kind_) {
    case FieldKind::integer: return read_integer(*this, reading);
    case FieldKind::number: return read_number(*this, reading);
    case FieldKind::text: return read_text(*this, reading);
    case FieldKind::boolean:
      if (!value.is_boolean()) return wrong_type(*this, reading);
      return value;
    case FieldKind::text_list:
    case FieldKind::integer_list: {
      std::optional<Json> items = read_items(*this, reading);
      // The order matters: items_fit() runs only on a list whose items all had the right type.
      if (!items || !items_fit(*items, path, problems)) return std::nullopt;
      return items;
    }
    case FieldKind::legend_rows: return read_legend_rows(*this, reading);
  }
  return wrong_type(*this, reading);
}

ArgumentModel::ArgumentModel(std::string name, std::vector<Field> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

// Copies the base's fields ahead of the new ones, so the two models share nothing afterwards. The
// order shows in the list of names given for an unknown argument.
ArgumentModel::ArgumentModel(std::string name, const ArgumentModel& base, std::vector<Field> more)
    : name_(std::move(name)), fields_(base.fields()) {
  for (Field& field : more) fields_.push_back(std::move(field));
}

Json ArgumentModel::schema() const {
  Json out = Json::object();
  out["title"] = name_;
  out["type"] = "object";
  // Tells clients what validated() enforces: a name that is not declared is refused, not ignored.
  out["additionalProperties"] = false;
  out["properties"] = Json::object();
  Json required = Json::array();
  for (const Field& field : fields_) {
    out["properties"][field.name()] = field.schema();
    if (field.required()) required.push_back(field.name());
  }
  if (!required.empty()) out["required"] = std::move(required);
  return out;
}

// On success the result holds every declared field, given or defaulted, so callers can look up any
// of them without testing for its presence.
Json ArgumentModel::validated(const Json& arguments) const {
  if (!arguments.is_object()) throw InvalidArgumentsError{"arguments: must be an object, not " + shown(arguments)};
  std::vector<std::string> problems;
  Json out = Json::object();
  for (const Field& field : fields_) {
    const auto given = arguments.find(field.name());
    if (given == arguments.end()) {
      if (field.required()) problems.push_back(field.name() + ": required, and missing");
      else out[field.name()] = *field.default_value();
      continue;
    }
    // A refused value leaves its name out of the result, which does no harm because the recorded
    // problem makes the function throw before returning.
    if (auto value = field.read(*given, field.name(), problems)) out[field.name()] = std::move(*value);
  }
  // Runs even when fields have already failed, so a misspelt name is reported alongside the
  // required one it left missing.
  for (const auto& [name, value] : arguments.items()) {
    const bool declared = std::any_of(fields_.begin(), fields_.end(),
                                      [&](const Field& field) { return field.name() == name; });
    if (declared) continue;
    std::vector<std::string> names;
    for (const Field& field : fields_) names.push_back(field.name());
    problems.push_back(name + ": not an argument of this tool; " +
                       (names.empty() ? std::string{"it takes none"} : "it takes " + core::join(names, ", ")));
  }
  if (!problems.empty()) throw InvalidArgumentsError{core::join(problems, "; ")};
  return out;
}

}  // namespace quembra::agent
