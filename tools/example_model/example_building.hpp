// The example apartment building shipped in examples/: three storeys of four
// flats at the corners of a 24 x 12 m plate in Sydney, model +Y turned 20 degrees
// east of true north, with a tall neighbour to the north-west that overshadows
// the lower north-west flats. A larger building repeats the plate: more storeys
// stacked, more blocks on a grid to the east and south of the first.
#pragma once

#include <string>
#include <string_view>

#include "ifc_writer.hpp"

namespace quembra::example {

inline constexpr double STOREY_HEIGHT_M = 3.0;
inline constexpr int FLATS_PER_PLATE = 4;

struct ExampleSize {
  int blocks = 1;
  int storeys = 3;
  int flats() const { return FLATS_PER_PLATE * blocks * storeys; }
};

// The most of each a size may ask for: 4 flats x 400 x 100 is 160,000 flats.
inline constexpr int MAX_BLOCKS = 400;
inline constexpr int MAX_STOREYS = 100;

// "BLOCKSxSTOREYS", as "20x10"; refuses anything else, naming the text and the form.
ExampleSize example_size(std::string_view text);

// Writes the building into `writer`; the caller finishes it. The default size is
// the shipped example.
void build_example(IfcWriter& writer, const ExampleSize& size = {});

// The whole example IFC file.
std::string example_ifc(const ExampleSize& size = {});

}  // namespace quembra::example
