// The site sheets' vocabulary: sheet words, sizes on paper, colours and the layer
// groups a person switches a sheet's parts on and off by.
#pragma once

#include <optional>
#include <string_view>

namespace quembra::sheets {

inline constexpr std::string_view CONTEXT_WORD = "Context Analysis";
inline constexpr std::string_view SITE_WORD = "Site Analysis";
inline constexpr std::string_view SUMMARY_WORD = "Summary of Controls";
// The View Map folder of the site views.
inline constexpr std::string_view FOLDER_WORD = "Site Analysis";

// Paper millimetres.
inline constexpr double TITLE_MM = 3.0;
inline constexpr double LEGEND_MM = 3.0;
inline constexpr double SWATCH_MM = 6.5;  // height of a legend's swatch
inline constexpr double STREET_MM = 3.0;
inline constexpr double LABEL_MM = 3.0;
inline constexpr double ROUNDEL_MM = 3.0;  // a roundel's radius
inline constexpr double ROUNDEL_TEXT_MM = 3.0;
inline constexpr double BAND_MM = 5.5;   // height of a street-name band
inline constexpr double HATCH_MM = 2.5;  // spacing of hatch lines
inline constexpr double SMALL_MM = 3.0;
inline constexpr double CREDIT_MM = 2.0;
inline constexpr double NEIGHBOUR_MM = 3.0;
inline constexpr double SUN_MM = 3.0;

inline constexpr std::string_view INK = "#111111";
inline constexpr std::string_view SITE_RED = "#e30613";
inline constexpr std::string_view DIMENSION_BLUE = "#2456c4";
inline constexpr std::string_view WIND_BLUE = "#2f9fd6";
inline constexpr std::string_view SUN_YELLOW = "#feefab";
inline constexpr std::string_view CADASTRE_GREY = "#6f6f6f";
inline constexpr std::string_view ROAD_GREY = "#8a8a8a";
inline constexpr std::string_view FUTURE_MAGENTA = "#c2189a";
inline constexpr std::string_view RAIL_BLACK = "#3b3b3b";
inline constexpr std::string_view TRAM_PINK = "#d5006d";
inline constexpr std::string_view POLE_GREY = "#333333";
inline constexpr std::string_view DRIVEWAY_YELLOW = "#f5e400";
inline constexpr std::string_view BUS_BLUE = "#2f7fd6";
inline constexpr std::string_view WALK_5 = "#e6007e";
inline constexpr std::string_view WALK_10 = "#b5379b";
inline constexpr std::string_view CONTOUR_BROWN = "#a07c3f";
inline constexpr std::string_view NOISE_BLUE = "#3b4fd8";
inline constexpr std::string_view TREE_GREEN = "#7dbb57";
inline constexpr std::string_view TREE_EDGE = "#4e8c33";
inline constexpr std::string_view TRUNK_GREEN = "#2f5e20";
inline constexpr std::string_view HYDRANT_BLUE = "#1f78d1";
inline constexpr std::string_view LAMP_YELLOW = "#f0c020";
inline constexpr std::string_view PARKING_PLUM = "#9b5b6e";

// The colour of a utility kind (power, water, sewer, gas), none for another kind.
std::optional<std::string_view> utility_colour(std::string_view kind);

// The layer group of a drawing part on a sheet of this word; a part the table
// does not list for the word is its own group.
std::string_view layer_group(std::string_view word, std::string_view part);

}  // namespace quembra::sheets
