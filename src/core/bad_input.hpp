// A bad value the person gave somewhere other than the command's own options
// (a setting in the environment): the command line reports it in red as
// "Error: ..." with the exit code of bad input.
#pragma once

#include <stdexcept>

namespace quembra::core {

class BadInput : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace quembra::core
