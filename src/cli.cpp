/*
 * Prints the usage and returns 0 when --help or -h stands anywhere among the arguments, else
 * complains on stderr and returns 2.
 */
#include "cli.hpp"

#include <cstdio>
#include <string_view>

namespace quembra {

int main_entry(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts("usage: orvant [--help] COMMAND ...");
      return 0;
    }
  }
  std::fputs("orvant: no command given; see orvant --help\n", stderr);
  return 2;
}

}  // namespace quembra
