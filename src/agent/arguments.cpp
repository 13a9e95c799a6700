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

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char byte : text) count += (byte & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

// A whole number, from an integer or from a real with no fraction.
std::optional<std::int64_t> as_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double real = value.get<double>();
    if (std::isfinite(real) && std::floor(real) == real && std::fabs(real) < INTEGER_LIMIT)
      return static_cast<std::int64_t>(real);
  }
  return std::nullopt;
}

}  // namespace

Field::Field(std::string name, FieldKind kind, std::string description)
    : name_(std::move(name)), kind_(kind), description_(std::move(description)) {}

Field Field::nullable() const {
  Field out = *this;
  out.nullable_ = true;
  out.default_ = nullptr;
  return out;
}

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
    if (nullable_) out["enum"].push_back(nullptr);
  }
  if (kind_ == FieldKind::text_list || kind_ == FieldKind::integer_list) {
    out["items"] = Json::object();
    out["items"]["type"] = kind_ == FieldKind::text_list ? "string" : "integer";
    if (item_minimum_) out["items"]["minimum"] = *item_minimum_;
    if (item_maximum_) out["items"]["maximum"] = *item_maximum_;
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
  if (default_) out["default"] = *default_;
  out["description"] = description_;
  return out;
}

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
        keys.emplace_back();
        continue;
      }
      key = *std::move(month_day);
    }
    if (distinct_) {
      const auto earlier = std::find(keys.begin(), keys.end(), key);
      if (earlier != keys.end()) {
        const std::size_t first = static_cast<std::size_t>(earlier - keys.begin());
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
  if (value.is_null() && nullable_) return Json{};
  const auto refuse = [&](const std::string& problem) -> std::optional<Json> {
    problems.push_back(path + ": " + problem);
    return std::nullopt;
  };
  const std::string or_null = nullable_ ? " or null" : "";
  const auto wrong_type = [&] { return refuse("must be " + wanted(kind_) + or_null + ", not " + shown(value)); };
  const auto within_bounds = [&](double number) {
    if (minimum_ && number < *minimum_)
      return refuse("must be at least " + number_text(*minimum_) + ", not " + value.dump()).has_value();
    if (exclusive_minimum_ && number <= *exclusive_minimum_)
      return refuse("must be greater than " + number_text(*exclusive_minimum_) + ", not " + value.dump()).has_value();
    if (maximum_ && number > *maximum_)
      return refuse("must be at most " + number_text(*maximum_) + ", not " + value.dump()).has_value();
    return true;
  };
  const auto list_long_enough = [&] {
    if (value.size() >= min_items_) return true;
    refuse("must hold at least " + std::to_string(min_items_) + (min_items_ == 1 ? " item" : " items"));
    return false;
  };

  switch (kind_) {
    case FieldKind::integer: {
      const auto whole = as_integer(value);
      if (!whole)
        return value.is_number() && !value.is_number_float() ? refuse("is too large: " + value.dump()) : wrong_type();
      if (!within_bounds(static_cast<double>(*whole))) return std::nullopt;
      return Json(*whole);
    }
    case FieldKind::number: {
      if (!value.is_number()) return wrong_type();
      const double number = value.get<double>();
      if (!within_bounds(number)) return std::nullopt;
      return Json(number);
    }
    case FieldKind::text: {
      if (!value.is_string()) return wrong_type();
      const auto& text = value.get_ref<const std::string&>();
      if (!words_.empty() && std::find(words_.begin(), words_.end(), text) == words_.end()) {
        std::vector<std::string> quoted;
        for (const std::string& word : words_) quoted.push_back(core::quoted(word));
        const std::string last = nullable_ ? " or null" : "";
        return refuse("must be one of " + core::join(quoted, ", ") + last + ", not " + shown(value));
      }
      if (characters(text) < min_characters_)
        return refuse("must be at least " + std::to_string(min_characters_) + " characters long, not " + shown(value));
      return value;
    }
    case FieldKind::boolean:
      if (!value.is_boolean()) return wrong_type();
      return value;
    case FieldKind::text_list:
    case FieldKind::integer_list: {
      if (!value.is_array()) return wrong_type();
      if (!list_long_enough()) return std::nullopt;
      Json out = Json::array();
      bool fits = true;
      for (std::size_t k = 0; k < value.size(); ++k) {
        const Json& item = value[k];
        const std::string at = path + "." + std::to_string(k);
        if (kind_ == FieldKind::text_list) {
          if (item.is_string()) out.push_back(item);
          else fits = false, problems.push_back(at + ": must be text, not " + shown(item));
        } else if (const auto whole = as_integer(item)) {
          out.push_back(*whole);
        } else {
          fits = false;
          problems.push_back(at + ": must be an integer, not " + shown(item));
        }
      }
      if (!fits || !items_fit(out, path, problems)) return std::nullopt;
      return out;
    }
    case FieldKind::legend_rows: {
      if (!value.is_object()) return wrong_type();
      Json out = Json::object();
      bool fits = true;
      for (const auto& [row, layers] : value.items()) {
        const std::string at = path + "." + row;
        if (!layers.is_array()) {
          fits = false;
          problems.push_back(at + ": must be a list of layers, not " + shown(layers));
          continue;
        }
        Json kept = Json::array();
        for (std::size_t k = 0; k < layers.size(); ++k) {
          if (layers[k].is_string()) kept.push_back(layers[k]);
          else
            fits = false, problems.push_back(at + "." + std::to_string(k) + ": must be text, not " + shown(layers[k]));
        }
        out[row] = std::move(kept);
      }
      if (!fits) return std::nullopt;
      return out;
    }
  }
  return wrong_type();
}

ArgumentModel::ArgumentModel(std::string name, std::vector<Field> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

ArgumentModel::ArgumentModel(std::string name, const ArgumentModel& base, std::vector<Field> more)
    : name_(std::move(name)), fields_(base.fields()) {
  for (Field& field : more) fields_.push_back(std::move(field));
}

Json ArgumentModel::schema() const {
  Json out = Json::object();
  out["title"] = name_;
  out["type"] = "object";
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
    if (auto value = field.read(*given, field.name(), problems)) out[field.name()] = std::move(*value);
  }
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
