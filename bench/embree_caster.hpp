// Intel Embree as a reference any-hit caster for the benchmarks: the only place
// its headers are seen. One thread, single rays, float geometry as Embree keeps it.
#pragma once

#include <memory>

#include "core/mesh.hpp"

namespace quembra::bench {

class EmbreeCaster {
 public:
  // Builds Embree's hierarchy over the mesh on one thread.
  explicit EmbreeCaster(const core::TriangleMesh& mesh);
  ~EmbreeCaster();
  EmbreeCaster(const EmbreeCaster&) = delete;
  EmbreeCaster& operator=(const EmbreeCaster&) = delete;

  // rtcOccluded1 of o + t d for 1e-9 < t < max_t.
  bool any_hit(const core::Point3& o, const core::Point3& d, double max_t) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quembra::bench
