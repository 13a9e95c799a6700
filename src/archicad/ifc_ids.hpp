// IFC GlobalIds joined to Archicad's element GUIDs, both ways: what ties a
// result computed from an export back to the element it came from.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

// For each id given, the GUIDs of the elements carrying it: usually one, several
// when placed IFC content repeats an id, none when nothing carries it any more.
// Each id is offered as given and in its expanded GUID form, in one request.
std::map<std::string, std::vector<std::string>> elements_by_ifc_ids(ArchicadConnection& connection,
                                                                    std::span<const std::string> ifc_ids);

// IFC id by element GUID, for each element that has one.
std::map<std::string, std::string> ifc_ids_of_elements(ArchicadConnection& connection,
                                                       std::span<const std::string> guids);

}  // namespace quembra::archicad
