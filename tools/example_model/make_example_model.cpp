// Writes the example apartment building shipped in examples/, or a larger one of
// its plate repeated: BLOCKS blocks of STOREYS storeys, four flats a storey.
//
// Usage: make_example_model [--size BLOCKSxSTOREYS] OUTPUT.ifc
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "example_building.hpp"

int main(int argc, char** argv) {
  const auto usage = [] {
    std::cerr << "usage: make_example_model [--size BLOCKSxSTOREYS] OUTPUT.ifc\n";
    return 2;
  };
  quembra::example::ExampleSize size;
  int next = 1;
  if (argc == 4 && std::string_view(argv[1]) == "--size") {
    try {
      size = quembra::example::example_size(argv[2]);
    } catch (const std::invalid_argument& error) {
      std::cerr << "make_example_model: " << error.what() << "\n";
      return 2;
    }
    next = 3;
  } else if (argc != 2) {
    return usage();
  }
  const char* output = argv[next];
  std::ofstream out(output, std::ios::binary);
  out << quembra::example::example_ifc(size);
  if (!out) {
    std::cerr << "could not write " << output << "\n";
    return 1;
  }
  return 0;
}
