// A printer whose two streams are kept for the test to read.
#pragma once

#include <sstream>

#include "cli/printer.hpp"

namespace quembra::cli {

struct Captured {
  std::ostringstream out;
  std::ostringstream err;
  Printer printer{out, err, false, false};
};

}  // namespace quembra::cli
