// The pictured choices of each picture row, by the row's label.
#pragma once

#include <string_view>
#include <vector>

#include "app/window/tiles.hpp"

namespace quembra::app::window::pages {

struct TileRow {
  std::vector<TileChoice> choices;
  bool multi = false;
  Tiles::Aliases aliases{};
};

// The row of that label; std::out_of_range for a label no row has.
const TileRow& tile_row_of(std::string_view label);

}  // namespace quembra::app::window::pages
