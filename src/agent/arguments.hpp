// The named arguments of each agent tool. One declaration per model gives both
// the JSON Schema the client shows the agent and the validator the server runs,
// so the two cannot drift apart. Validation is strict: an undeclared field is
// refused, and no value of a near type is converted (5.0 is an integer, "5" and
// true are not).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "agent/protocol.hpp"

namespace quembra::agent {

enum class FieldKind {
  integer,
  number,
  text,
  boolean,
  text_list,
  integer_list,
  legend_rows,  // an object from a row's name to its layers
};

// One field of a model: its kind, bounds, default and description. A field
// without a default is required.
class Field {
 public:
  Field(std::string name, FieldKind kind, std::string description);

  Field nullable() const;
  Field otherwise(Json value) const;
  Field at_least(double bound) const;
  Field above(double bound) const;
  Field at_most(double bound) const;
  Field at_least_items(std::size_t count) const;
  Field at_least_characters(std::size_t count) const;
  Field one_of(std::vector<std::string> words) const;
  // A list whose items are each given once.
  Field distinct() const;
  // A list of integers each within the bounds.
  Field items_within(double least, double most) const;
  // A list of study days, each a day name or MM-DD, no day twice however spelt.
  Field days() const;

  const std::string& name() const { return name_; }
  FieldKind kind() const { return kind_; }
  const std::string& description() const { return description_; }
  bool is_nullable() const { return nullable_; }
  const std::optional<Json>& default_value() const { return default_; }
  bool required() const { return !default_.has_value(); }
  const std::optional<double>& minimum() const { return minimum_; }
  const std::optional<double>& exclusive_minimum() const { return exclusive_minimum_; }
  const std::optional<double>& maximum() const { return maximum_; }
  std::size_t min_items() const { return min_items_; }
  std::size_t min_characters() const { return min_characters_; }
  const std::vector<std::string>& words() const { return words_; }

  // The property's JSON Schema.
  Json schema() const;
  // `value` as the tool reads it, or nothing with its problems added, each
  // located at `path`.
  std::optional<Json> read(const Json& value, const std::string& path, std::vector<std::string>& problems) const;

 private:
  // The bounds, repeats and days of a list's items.
  bool items_fit(const Json& items, const std::string& path, std::vector<std::string>& problems) const;

  std::string name_;
  FieldKind kind_;
  std::string description_;
  bool nullable_ = false;
  std::optional<Json> default_;
  std::optional<double> minimum_;
  std::optional<double> exclusive_minimum_;
  std::optional<double> maximum_;
  std::size_t min_items_ = 0;
  std::size_t min_characters_ = 0;
  std::vector<std::string> words_;
  bool distinct_ = false;
  bool days_ = false;
  std::optional<double> item_minimum_;
  std::optional<double> item_maximum_;
};

class ArgumentModel {
 public:
  ArgumentModel(std::string name, std::vector<Field> fields);
  // The base's fields first, then `more`.
  ArgumentModel(std::string name, const ArgumentModel& base, std::vector<Field> more);

  const std::string& name() const { return name_; }
  const std::vector<Field>& fields() const { return fields_; }

  Json schema() const;
  // Every field in declaration order, defaults filled in, integers as integers
  // and numbers as reals. Throws InvalidArgumentsError listing every problem as
  // "{field path or arguments}: {problem}", joined by "; ".
  Json validated(const Json& arguments) const;

 private:
  std::string name_;
  std::vector<Field> fields_;
};

// The models, in the order the tools take them.
const ArgumentModel& no_arguments();
const ArgumentModel& project_arguments();
const ArgumentModel& help_arguments();
const ArgumentModel& run_arguments();
const ArgumentModel& study_arguments();
const ArgumentModel& sheeted_arguments();
const ArgumentModel& site_arguments();
const ArgumentModel& shadow_arguments();
const ArgumentModel& shadow_plan_arguments();
const ArgumentModel& sun_view_arguments();

}  // namespace quembra::agent
