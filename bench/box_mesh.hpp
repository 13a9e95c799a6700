// A box of 12 triangles appended to a mesh's rows, for the benchmarks' scenes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::bench {

inline void add_box(std::vector<core::Point3>& v, std::vector<core::Face>& f, core::Point3 lo, core::Point3 hi) {
  const auto b = static_cast<std::int64_t>(v.size());
  for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {1, 3, 7}, {1, 7, 5}, {0, 4, 6}, {0, 6, 2}};
  for (const auto& t : faces) f.push_back({b + t[0], b + t[1], b + t[2]});
}

}  // namespace quembra::bench
