// Plane shapes and a comma locale the sheet tests build their cases from.
#pragma once

#include <cmath>
#include <locale>
#include <numbers>
#include <string>

#include "core/edges.hpp"

namespace quembra::sheets::test_support {

// A rectangle with its lower-left corner at (x, y), anticlockwise.
inline core::Ring box(double x, double y, double w = 10.0, double h = 10.0) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

inline core::Ring square(double x, double y, double side = 10.0) { return box(x, y, side, side); }

// `p` turned anticlockwise by `degrees` about the origin, then moved by `shift`.
inline core::PlanPoint turned(const core::PlanPoint& p, double degrees, const core::PlanPoint& shift = {0.0, 0.0}) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {p[0] * std::cos(a) - p[1] * std::sin(a) + shift[0], p[0] * std::sin(a) + p[1] * std::cos(a) + shift[1]};
}

// A locale that writes 1.234,5, for checking that numbers ignore the process locale.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

}  // namespace quembra::sheets::test_support
