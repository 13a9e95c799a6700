// The length unit an IFC file declares, checked as written. The IFC library
// reads an unknown SI prefix as the first of the list (EXA, 10^18) and any
// unit under LENGTHUNIT as metres, so a damaged unit would silently rescale the
// whole model; and a scale that is valid but absurd (EXA) would reach the
// sampling grids as a building a million kilometres wide.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ingest/step_scan.hpp"

namespace quembra::ingest {

// The widest model accepted, in metres across any axis; a city district is a
// few thousand.
inline constexpr double MAX_MODEL_EXTENT_M = 1e6;

struct DeclaredLengthUnit {
  int id = 0;                    // the IFCSIUNIT instance
  std::string prefix;            // as written without its dots ("MILLI"); empty for none
  std::string name;              // "METRE"
  std::string describe() const;  // "#12 IFCSIUNIT(.MILLI. .METRE.)"
};

// The first IFCSIUNIT whose type is LENGTHUNIT, or none. Throws IfcFileError
// naming the instance and `shown` for a prefix that is not an SI prefix or a
// name that is not METRE.
std::optional<DeclaredLengthUnit> declared_length_unit(std::string_view text, const StepScan& scan,
                                                       const std::string& shown);

}  // namespace quembra::ingest
