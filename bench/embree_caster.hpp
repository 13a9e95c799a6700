// Intel Embree as a reference any-hit caster for the benchmarks: the only place
// its headers are seen. One thread, float geometry as Embree keeps it, and rays
// filled in place in Embree's own arrays, as its documentation feeds them.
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
  // The same for rays of one direction: rtcOccluded1 ray by ray, rtcOccluded16 on
  // each run of sixteen origins (in spatial order, a 4 x 4 tile) with the lanes
  // past the last origin masked off, or rtcOccluded1M over them all as one
  // coherent stream. hits[i] is origin i's answer. The packet and the stream are
  // the caster's own buffers, reused from call to call: one thread at a time.
  void any_hit_1(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                 std::span<std::uint8_t> hits) const;
  void any_hit_16(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                  std::span<std::uint8_t> hits) const;
  void any_hit_stream(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                      std::span<std::uint8_t> hits) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quembra::bench
