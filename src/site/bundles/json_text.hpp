// JSON written on one line with a blank after every comma and colon, every
// character outside ASCII as a \u escape, and reals in the shortest form that
// reads back to the same double, keeping ".0" on whole values: the form ArcGIS
// geometry parameters and the saved site files take.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quembra::site {

std::string json_text(const nlohmann::ordered_json& value);
std::string json_text(const nlohmann::json& value);

}  // namespace quembra::site
