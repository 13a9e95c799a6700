// The IFC library reads IFC2X3 files through its IFC4 classes and pads or trims
// every argument list to the IFC4 length without a word, so an IFC2X3 instance
// written one attribute short reads as one with that attribute unset (a shape
// without representations, a product that vanishes). This check holds the
// classes the studies read to their IFC2X3 attribute counts before the library
// sees the file.
#pragma once

#include <string>

#include "ingest/step_scan.hpp"

namespace quembra::ingest {

// Throws IfcFileError naming the first instance whose argument count is not its
// class's in IFC2X3, and how many more there are. Classes outside the checked
// set pass unchecked.
void check_ifc2x3_arguments(const StepScan& scan, const std::string& shown);

}  // namespace quembra::ingest
