// What Archicad would show of a database, drawn as SVG for a reviewer and for
// the tests' checks: storeys and worksheets in model metres, layouts at their
// page size with their Drawings' sources placed through each frame and their
// titles under it, 3D Documents as the axonometric at their Drawing's scale.
// Hidden layers are left out.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

// The strip at a layout's right, inside its margins, that the master's title block takes.
inline constexpr double TITLE_BLOCK_ROOM_MM = 100.0;
// Metres of drawing per millimetre of paper where a storey or worksheet is drawn on its own (1:100).
inline constexpr double OWN_SCALE = 100.0;

// `project` is the project state as /__sim/state answers it.
// With a layer name, that layer's elements alone over the Zones.
std::string render_storey(const nlohmann::json& project, long long storey,
                          const std::optional<std::string>& layer = std::nullopt);

// Every wall on a shown layer as a box seen from the azimuth (degrees
// anticlockwise from +X) and altitude, filled with the surface colour of its
// building material's cut surface (grey without one), far faces first.
std::string render_axonometric(const nlohmann::json& project, double azimuth_deg = 225.0, double altitude_deg = 30.0);

// The database named by its GUID or, failing that, by its name: a floor plan,
// worksheet, layout, master layout or 3D Document. Nothing for a database that
// is not there or not drawn.
std::optional<std::string> render_database(const nlohmann::json& project, std::string_view database);

// The Text a placed Drawing's title shows on its layout: its name and the scale
// it prints at, under its frame.
nlohmann::json drawing_title_text(const nlohmann::json& drawing);

// What a 3D Document shows under a layer combination (by GUID or name), its
// shadows included, as (xMin, yMin, xMax, yMax) in the Document's own metres: the
// projection's right and up, the project origin at zero.
std::array<double, 4> document_extent(const nlohmann::json& project, const nlohmann::json& document,
                                      std::string_view combination);

// The colour a fill request is painted in, "#rrggbb" ("none" for an empty fill
// without a background): its own colours, else its pens', as the render paints it.
std::string fill_colour(const nlohmann::json& project, const nlohmann::json& request);

// The layer indices hidden under a layer combination named by GUID or name, else
// (an empty or unknown name) as the project's layers stand.
std::set<long long> hidden_layers(const nlohmann::json& project, std::string_view combination);
// The database of that GUID or, failing that, that name.
const nlohmann::json* database_of(const nlohmann::json& project, std::string_view id);
// The navigator item of that GUID in any of the maps.
const nlohmann::json* navigator_node(const nlohmann::json& project, const std::string& guid);

// The SVG as PNG through librsvg's rsvg-convert, scratch files under `folder`.
// Throws std::runtime_error naming the program and what it said.
std::string rasterised(const std::string& svg, const std::filesystem::path& folder);

// Where a text's coordinate sits on its box, as fractions of the box's width and
// height from its bottom-left corner: its anchor ("LeftBottom", "MiddleMiddle",
// ...), else its justification on the baseline.
std::array<double, 2> text_anchor(const nlohmann::json& request);
// A text's lines, broken at line feeds.
std::vector<std::string> text_lines(const std::string& text);
// Line pitch of a text of several lines, in heights.
inline constexpr double TEXT_LINE_PITCH = 1.5;
// Height in millimetres on paper of a text element, as it stands in the project.
double text_height_mm(const nlohmann::json& element);

}  // namespace quembra::archicad_sim
