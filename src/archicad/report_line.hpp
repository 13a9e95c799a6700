// A run's printer as the drawing steps take it: one report line a call; an
// empty one prints nothing.
#pragma once

#include <functional>
#include <string>

namespace quembra::archicad {

using Say = std::function<void(const std::string&)>;

}  // namespace quembra::archicad
