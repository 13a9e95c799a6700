/*
 * Looks up fixed tables for the colour of a utility and the layer group of a drawing part. Both
 * are short linear searches by exact, case-sensitive comparison, and neither fails on an unknown
 * word: one answers with nothing, the other with the part itself. No state is kept between calls.
 */
#include "sheets/drawing/sheet_words.hpp"

#include <array>
#include <utility>

namespace quembra::sheets {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<Pair, 4> UTILITY{{
    {"power", "#f2c200"},
    {"water", "#2f7fd6"},
    {"sewer", "#7db87d"},
    {"gas", "#e6007e"},
}};

struct GroupRow {
  std::string_view word;
  std::string_view part;
  std::string_view group;
};

// The key is word and part together, as a part may change group between sheets: Zoning is in Land
// Use on the context sheet and in Context on the site sheet. Keep the array's size in step with
// its rows; a size too large would add empty rows.
constexpr std::array<GroupRow, 42> LAYER_GROUPS{{
    {CONTEXT_WORD, "Aerial", "Aerial"},
    {CONTEXT_WORD, "Zoning", "Land Use"},
    {CONTEXT_WORD, "Institutions", "Land Use"},
    {CONTEXT_WORD, "Railway", "Land Use"},
    {CONTEXT_WORD, "Heritage", "Land Use"},
    {CONTEXT_WORD, "Site", "Land Use"},
    {CONTEXT_WORD, "Cadastre", "Lines"},
    {CONTEXT_WORD, "Roads", "Lines"},
    {CONTEXT_WORD, "Bus routes", "Lines"},
    {CONTEXT_WORD, "Walking catchment", "Lines"},
    {CONTEXT_WORD, "Bus stops", "Labels"},
    {CONTEXT_WORD, "Stations", "Labels"},
    {CONTEXT_WORD, "Labels", "Labels"},
    {CONTEXT_WORD, "Road names", "Labels"},
    {CONTEXT_WORD, "Frame", "Sheet"},
    {CONTEXT_WORD, "Legend", "Sheet"},
    {SITE_WORD, "Aerial", "Aerial"},
    {SITE_WORD, "Site", "Site"},
    {SITE_WORD, "Site lots", "Site"},
    {SITE_WORD, "Dimensions", "Site"},
    {SITE_WORD, "Levels", "Site"},
    {SITE_WORD, "Cadastre", "Context"},
    {SITE_WORD, "Zoning", "Context"},
    {SITE_WORD, "Contours", "Context"},
    {SITE_WORD, "Roads", "Context"},
    {SITE_WORD, "Buildings", "Context"},
    {SITE_WORD, "Future", "Context"},
    {SITE_WORD, "Noise", "Furniture"},
    {SITE_WORD, "Traffic", "Furniture"},
    {SITE_WORD, "Utilities", "Furniture"},
    {SITE_WORD, "Parking", "Furniture"},
    {SITE_WORD, "Access", "Furniture"},
    {SITE_WORD, "Trees", "Furniture"},
    {SITE_WORD, "Services", "Furniture"},
    {SITE_WORD, "Bus stops", "Furniture"},
    {SITE_WORD, "Neighbours", "Furniture"},
    {SITE_WORD, "Road names", "Furniture"},
    {SITE_WORD, "Sun path", "Sheet"},
    {SITE_WORD, "Winds", "Sheet"},
    {SITE_WORD, "Frame", "Sheet"},
    {SITE_WORD, "Legend", "Sheet"},
    {SUMMARY_WORD, "Table", "Table"},
}};

}  // namespace

std::optional<std::string_view> utility_colour(std::string_view kind) {
  for (const auto& [name, colour] : UTILITY)
    if (name == kind) return colour;
  return std::nullopt;
}

std::string_view layer_group(std::string_view word, std::string_view part) {
  for (const GroupRow& row : LAYER_GROUPS)
    if (row.word == word && row.part == part) return row.group;
  // This view points into the caller's own string, unlike a group from the table, so it lasts no
  // longer than that string.
  return part;
}

}  // namespace quembra::sheets
