// Reading back the JSON objects the site records are saved as: required members
// are refused by name, lines and points are two-number arrays.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "site/features.hpp"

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

}  // namespace quembra::site
