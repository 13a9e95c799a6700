// How a series of drawings is dealt onto layouts: all on one, split in two on
// one grid, or a sheet each; read once from what a person typed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::archicad {

inline constexpr std::array<std::string_view, 3> SHEET_MODES = {"one", "two", "each"};
inline constexpr std::string_view DEFAULT_SHEET_MODE = "two";
inline constexpr const char* SHEETS_HELP =
    "How the drawings are dealt onto layouts: 'one' puts them all on one sheet, 'two' splits them across two sheets "
    "on the same grid (seven is four and three), 'each' makes a sheet per drawing.";

// Half-open ranges of drawing positions, one per sheet in order.
using Deal = std::vector<std::pair<int, int>>;

// The mode a spelling names; none or blank gives the default. Throws
// std::invalid_argument for a spelling it does not know.
std::string parse_sheet_mode(const std::optional<std::string>& text);
// The same, with no value for a spelling it does not know.
std::optional<std::string> read_sheet_mode(const std::optional<std::string>& text);

Deal sheet_chunks(int count, const std::optional<std::string>& mode);

// The cells every sheet of the set is laid out for: the fullest sheet's count.
int cells_for(const Deal& deal);

// "first-last" of the sheet's drawing labels, the one label, or empty text.
std::string sheet_title(const std::vector<std::string>& labels);

}  // namespace quembra::archicad
