// The message of the ArchicadError a call raises, "no error" when it raises none.
#pragma once

#include <string>

#include "archicad/errors.hpp"

namespace quembra::testing {

template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const archicad::ArchicadError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace quembra::testing
