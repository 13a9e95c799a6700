// A bad value the person gave somewhere other than the command's own options
// (a setting in the environment): the command line reports it in red as
// "Error: ..." with the exit code of bad input.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace quembra::core {

class BadInput : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Memory ran out on a thing that can be named (an answer too big to read): the
// command line reports the text in red with the exit code of bad input.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

}  // namespace quembra::core
