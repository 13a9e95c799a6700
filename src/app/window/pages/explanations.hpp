// The longer explanation each control of the pages gives in the information band,
// by its settings key.
#pragma once

#include <string_view>

namespace quembra::app::window::pages {

// Empty for a text the table does not have.
std::string_view detail_of(std::string_view key);

}  // namespace quembra::app::window::pages
