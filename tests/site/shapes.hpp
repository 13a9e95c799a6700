// The plane shapes the site tests build their cases from.
#pragma once

#include "core/edges.hpp"

namespace quembra::site::test_support {

// A square of side `side` with its lower-left corner at (x, y), anticlockwise.
inline core::Ring square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

}  // namespace quembra::site::test_support
