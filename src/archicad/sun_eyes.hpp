// What the sun-eye views share with the rest of the program: the graphic
// override combinations the project's saved views already use.
#pragma once

#include <string>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

// The graphic override combination of every saved view of the View Map,
// trimmed, empty ones dropped, distinct and sorted. An override no view uses is
// not found this way.
std::vector<std::string> overrides_in_views(ArchicadConnection& connection);

}  // namespace quembra::archicad
