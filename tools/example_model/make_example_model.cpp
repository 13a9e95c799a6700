// Writes the example apartment building shipped in examples/, or a larger one of
// its plate repeated: BLOCKS blocks of STOREYS storeys, four flats a storey.
//
// Usage: make_example_model [--size BLOCKSxSTOREYS] OUTPUT.ifc
#include <algorithm>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "example_building.hpp"

namespace {

constexpr const char* USAGE =
    "usage: make_example_model [--size BLOCKSxSTOREYS] OUTPUT.ifc\n"
    "Writes the example apartment building (examples/apartments.ifc) to OUTPUT.ifc, or with\n"
    "--size its plate repeated: BLOCKS blocks of STOREYS storeys, four flats a storey.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (std::find_if(args.begin(), args.end(), [](std::string_view a) { return a == "--help" || a == "-h"; }) !=
      args.end()) {
    std::cout << USAGE;
    return 0;
  }
  const auto usage = [](const std::string& why) {
    std::cerr << "make_example_model: " << why << "\n" << USAGE;
    return 2;
  };
  quembra::example::ExampleSize size;
  std::size_t next = 0;
  if (!args.empty() && args[0] == "--size") {
    if (args.size() < 2) return usage("--size needs a value such as 20x10");
    try {
      size = quembra::example::example_size(std::string(args[1]));
    } catch (const std::invalid_argument& error) {
      return usage(error.what());
    }
    next = 2;
  }
  if (args.size() != next + 1) return usage(args.size() <= next ? "no OUTPUT.ifc given" : "too many arguments");
  // An output name that reads as an option is a slip, not a file to create.
  if (args[next].starts_with("-")) return usage("unknown option " + std::string(args[next]));
  const std::string output(args[next]);
  std::ofstream out(output, std::ios::binary);
  out << quembra::example::example_ifc(size);
  if (!out) {
    std::cerr << "could not write " << output << "\n";
    return 1;
  }
  return 0;
}
