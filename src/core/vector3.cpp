/*
 * Scales a vector to unit length; the negated test also refuses a NaN length.
 */
#include "core/vector3.hpp"

#include <stdexcept>

namespace quembra::core {

Point3 normalised(const Point3& a) {
  const double n = length(a);
  if (!(n > 0.0)) throw std::invalid_argument("cannot normalise a zero-length vector");
  return scaled(a, 1.0 / n);
}

}  // namespace quembra::core
