/*
 * Maps a case subtype to its base class through a fixed table, and both tests compare classes
 * after that mapping. Names match exactly, letter case included, so an upper-case STEP keyword
 * passes through unmapped.
 */
#include "ingest/class_family.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quembra::ingest {

std::string_view class_family(std::string_view ifc_class) {
  // The complete list of such subtypes in IFC2X3 and IFC4.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> subtypes{{
      {"IfcBeamStandardCase", "IfcBeam"},
      {"IfcColumnStandardCase", "IfcColumn"},
      {"IfcDoorStandardCase", "IfcDoor"},
      {"IfcMemberStandardCase", "IfcMember"},
      {"IfcOpeningStandardCase", "IfcOpeningElement"},
      {"IfcPlateStandardCase", "IfcPlate"},
      {"IfcSlabElementedCase", "IfcSlab"},
      {"IfcSlabStandardCase", "IfcSlab"},
      {"IfcWallElementedCase", "IfcWall"},
      {"IfcWallStandardCase", "IfcWall"},
      {"IfcWindowStandardCase", "IfcWindow"},
  }};
  const auto* found = std::find_if(subtypes.begin(), subtypes.end(),
                                   [&](const auto& entry) { return entry.first == ifc_class; });
  // An unlisted name comes back as the caller's own view, so the result must not outlive the text
  // passed in.
  return found == subtypes.end() ? ifc_class : found->second;
}

bool is_class(std::string_view ifc_class, std::string_view wanted) {
  // Both sides are mapped, so a wanted IfcWallStandardCase also accepts a plain IfcWall.
  return class_family(ifc_class) == class_family(wanted);
}

bool is_one_of(std::string_view ifc_class, std::span<const std::string> wanted) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& name) { return is_class(ifc_class, name); });
}

}  // namespace quembra::ingest
