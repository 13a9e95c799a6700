// Intel Embree as a reference any-hit caster for the benchmarks: the only place
// its headers are seen. One thread, single rays, float geometry as Embree keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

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
  // The same for rays of one direction: rtcOccluded16 on each run of sixteen
  // origins (in spatial order, a 4 x 4 tile), or rtcOccluded1M over them all as a
  // coherent stream. hits[i] is origin i's answer.
  void any_hit_16(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                  std::span<std::uint8_t> hits) const;
  void any_hit_stream(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                      std::span<std::uint8_t> hits) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quembra::bench
