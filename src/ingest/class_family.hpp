// IFC4 splits some classes into "...StandardCase" and "...ElementedCase" subtypes
// that an exporter may write instead of the class itself. Every class test in the
// scenes compares families, so an IfcWindowStandardCase is a window and an
// IfcOpeningStandardCase a void like any opening.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quembra::ingest {

// The class a subtype stands for ("IfcWallStandardCase" -> "IfcWall",
// "IfcOpeningStandardCase" -> "IfcOpeningElement"); any other name unchanged.
std::string_view class_family(std::string_view ifc_class);

// Whether `ifc_class` belongs to the family of `wanted`.
bool is_class(std::string_view ifc_class, std::string_view wanted);

// Whether `ifc_class` belongs to the family of one of `wanted`.
bool is_one_of(std::string_view ifc_class, std::span<const std::string> wanted);

}  // namespace quembra::ingest
