// The example apartment building shipped in examples/: three storeys of four
// flats at the corners of a 24 x 12 m plate in Sydney, model +Y turned 20 degrees
// east of true north, with a tall neighbour to the north-west that overshadows
// the lower north-west flats.
#pragma once

#include <string>

#include "ifc_writer.hpp"

namespace quembra::example {

inline constexpr double STOREY_HEIGHT_M = 3.0;

// Writes the building into `writer`; the caller finishes it.
void build_example(IfcWriter& writer);

// The whole example IFC file.
std::string example_ifc();

}  // namespace quembra::example
