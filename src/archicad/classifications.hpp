// Classification systems and items, and which items elements carry: Archicad
// makes a custom property available by classification item, not by element type.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

// The item that means "no classification"; never counted as one.
inline constexpr const char* NULL_GUID = "00000000-0000-0000-0000-000000000000";

// Element GUID -> the classification item GUIDs it carries; unclassified elements have no entry.
using ElementItems = std::map<std::string, std::set<std::string>>;

std::vector<std::string> classification_system_ids(ArchicadConnection& connection);

// "{system} / {id name}" (or "(unnamed)") by item GUID, every level of every
// system; empty when the systems are not listed.
std::map<std::string, std::string> classification_item_names(ArchicadConnection& connection);

// Throws ArchicadError when the project has no classification system at all.
ElementItems classification_items_of(ArchicadConnection& connection, std::span<const std::string> guids);

}  // namespace quembra::archicad
