// What project zero stands for when the site's model is placed.
#pragma once

#include <optional>
#include <string_view>

namespace quembra::sheets {

inline constexpr std::string_view DATUM_HELP =
    "What project zero stands for, which is what the model is placed against: 'project' reads Project "
    "Location's altitude (the site's ground), 'sea' places at true AHD levels, or give the metres yourself.";

// None for the project's own datum ("project" or empty), 0.0 for sea level, else
// the metres given; std::invalid_argument for anything else.
std::optional<double> parse_datum(std::optional<std::string_view> text);

}  // namespace quembra::sheets
