// How a caller ends long work early: the work calls the probe between small
// units (a product read, an element sampled, one instant's rays) on the
// caller's thread, and the probe stops it by throwing. The exception passes
// through unchanged and nothing is left behind.
#pragma once

#include <functional>

namespace quembra::core {

using StopProbe = std::function<void()>;

inline void poll(const StopProbe& probe) {
  if (probe) probe();
}

}  // namespace quembra::core
