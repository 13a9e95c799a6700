// Writes the example apartment building shipped in examples/.
//
// Usage: make_example_model OUTPUT.ifc
#include <fstream>
#include <iostream>

#include "example_building.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example_model OUTPUT.ifc\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << quembra::example::example_ifc();
  if (!out) {
    std::cerr << "could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
