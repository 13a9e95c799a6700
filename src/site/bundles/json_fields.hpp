// Reading back the JSON objects the site records are saved as: required members
// are refused by name, lines and points are two-number arrays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/bundles/features.hpp"

namespace quembra::site {

// The member, or std::invalid_argument naming it and the record when it is
// missing or null.
const nlohmann::ordered_json& required_member(const nlohmann::ordered_json& object, std::string_view member,
                                              std::string_view record);
double required_number(const nlohmann::ordered_json& object, std::string_view member, std::string_view record);
// The member, or null when absent.
const nlohmann::ordered_json& member_or_null(const nlohmann::ordered_json& object, std::string_view member);

// The text of whatever is stored: a string as it is, anything else as JSON text.
std::string text_of(const nlohmann::ordered_json& value);

nlohmann::ordered_json line_json(const Line& line);
Line line_from_json(const nlohmann::ordered_json& value, std::string_view member, std::string_view record);

// A value or null.
nlohmann::ordered_json optional_json(const std::optional<std::string>& value);
nlohmann::ordered_json optional_json(const std::optional<double>& value);
nlohmann::ordered_json optional_json(const std::optional<int>& value);
// Null reads as nothing; anything else as its text.
std::optional<std::string> optional_text(const nlohmann::ordered_json& value);
// A number, or nothing for any other value.
std::optional<double> optional_number(const nlohmann::ordered_json& value);
// An integer member; a whole-valued real counts.
std::optional<int> optional_integer(const nlohmann::ordered_json& value);

nlohmann::ordered_json lines_json(const std::vector<Line>& lines);
// Null reads as no lines.
std::vector<Line> lines_from(const nlohmann::ordered_json& value, std::string_view member, std::string_view record);

// Each record's object, in order.
template <typename Record>
nlohmann::ordered_json dicts(const std::vector<Record>& records) {
  auto out = nlohmann::ordered_json::array();
  for (const Record& record : records) out.push_back(record.to_json());
  return out;
}

// A list member's records; empty when the member is missing or not a list.
template <typename Record>
std::vector<Record> records_from(const nlohmann::ordered_json& object, std::string_view member) {
  std::vector<Record> out;
  const nlohmann::ordered_json& value = member_or_null(object, member);
  if (!value.is_array()) return out;
  for (const auto& item : value) out.push_back(Record::from_dict(item));
  return out;
}

}  // namespace quembra::site
