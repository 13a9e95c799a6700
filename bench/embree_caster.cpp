/*
 * Builds a single-threaded Embree scene from a triangle mesh and answers whether anything blocks a
 * ray, one ray at a time, in packets of sixteen, or as one stream. The constructor copies the mesh
 * into Embree's buffers and commits the scene, which every query then reads. Each query writes
 * rays with the same near limit, time and mask, runs an occlusion call and reads the answer from
 * the sign of tfar. The packet and stream queries reuse buffers held in State, so they must not
 * overlap on one caster.
 */
#include "embree_caster.hpp"

#include <embree3/rtcore.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace quembra::bench {

// The const query methods can write to packet and stream because constness of the caster does not
// reach through the unique_ptr to what it points at.
struct EmbreeCaster::State {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  RTCRay16 packet;
  std::vector<RTCRay> stream;
};

EmbreeCaster::EmbreeCaster(const core::TriangleMesh& mesh) : state_(std::make_unique<State>()) {
  state_->device = rtcNewDevice("threads=1");
  if (state_->device == nullptr) throw std::runtime_error("Embree device could not be made");
  state_->scene = rtcNewScene(state_->device);
  RTCGeometry geometry = rtcNewGeometry(state_->device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), mesh.vertex_count()));
  // Vertices narrow from double to float, so coordinates far from the origin lose fine detail:
  // near 1000 the steps are about 0.00006.
  for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
    for (int k = 0; k < 3; ++k) v[3 * i + k] = static_cast<float>(mesh.vertices()[i][k]);
  }
  auto* f = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                           3 * sizeof(unsigned), mesh.triangle_count()));
  for (std::size_t i = 0; i < mesh.triangle_count(); ++i) {
    // Face indices narrow to 32 bits, so a mesh must have fewer than 2^32 vertices.
    for (int k = 0; k < 3; ++k) f[3 * i + k] = static_cast<unsigned>(mesh.faces()[i][k]);
  }
  // The order matters: the geometry is committed once its buffers are filled, and the scene last,
  // which builds the hierarchy that rays are traced through. Releasing the geometry drops only
  // this function's reference, since the scene holds its own.
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(state_->scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(state_->scene);
}

EmbreeCaster::~EmbreeCaster() {
  if (state_->scene != nullptr) rtcReleaseScene(state_->scene);
  if (state_->device != nullptr) rtcReleaseDevice(state_->device);
}

namespace {

constexpr float TNEAR = 1e-9f;

// Every field of the ray, written where Embree reads it.
void fill(RTCRay& ray, const core::Point3& o, const core::Point3& d, float tfar, unsigned id) {
  ray.org_x = static_cast<float>(o[0]);
  ray.org_y = static_cast<float>(o[1]);
  ray.org_z = static_cast<float>(o[2]);
  ray.tnear = TNEAR;
  ray.dir_x = static_cast<float>(d[0]);
  ray.dir_y = static_cast<float>(d[1]);
  ray.dir_z = static_cast<float>(d[2]);
  ray.time = 0.0f;
  ray.tfar = tfar;
  ray.mask = 0xFFFFFFFFu;
  ray.id = id;
  ray.flags = 0;
}

// Embree marks an occluded ray with tfar = -inf.
bool occluded(float tfar) { return tfar < 0.0f; }

}  // namespace

bool EmbreeCaster::any_hit(const core::Point3& o, const core::Point3& d, double max_t) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray;
  fill(ray, o, d, static_cast<float>(max_t), 0);
  rtcOccluded1(state_->scene, &context, &ray);
  return occluded(ray.tfar);
}

void EmbreeCaster::any_hit_1(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                             std::span<std::uint8_t> hits) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  const auto tfar = static_cast<float>(max_t);
  // One ray serves all origins, but it must be refilled each time, because a hit leaves its tfar
  // at -inf.
  RTCRay ray;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    fill(ray, origins[i], d, tfar, static_cast<unsigned>(i));
    rtcOccluded1(state_->scene, &context, &ray);
    hits[i] = occluded(ray.tfar);
  }
}

void EmbreeCaster::any_hit_16(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                              std::span<std::uint8_t> hits) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  const auto tfar = static_cast<float>(max_t);
  RTCRay16& rays = state_->packet;
  // What Embree leaves alone is written once per call.
  for (int k = 0; k < 16; ++k) {
    rays.dir_x[k] = static_cast<float>(d[0]);
    rays.dir_y[k] = static_cast<float>(d[1]);
    rays.dir_z[k] = static_cast<float>(d[2]);
    rays.tnear[k] = TNEAR;
    rays.time[k] = 0.0f;
    rays.mask[k] = 0xFFFFFFFFu;
    rays.flags[k] = 0;
  }
  // Embree wants this mask aligned to 64 bytes, with -1 for a lane to trace and 0 for one to skip.
  alignas(64) int valid[16];
  for (std::size_t begin = 0; begin < origins.size(); begin += 16) {
    // With 35 origins the runs start at 0, 16 and 32 and hold 16, 16 and 3 rays.
    const std::size_t n = std::min<std::size_t>(16, origins.size() - begin);
    for (std::size_t k = 0; k < n; ++k) {
      const core::Point3& o = origins[begin + k];
      valid[k] = -1;
      rays.org_x[k] = static_cast<float>(o[0]);
      rays.org_y[k] = static_cast<float>(o[1]);
      rays.org_z[k] = static_cast<float>(o[2]);
      // Set again for every run, since the previous run's hits overwrote it with -inf.
      rays.tfar[k] = tfar;
      rays.id[k] = static_cast<unsigned>(begin + k);
    }
    for (std::size_t k = n; k < 16; ++k) valid[k] = 0;
    rtcOccluded16(valid, state_->scene, &context, &rays);
    for (std::size_t k = 0; k < n; ++k) hits[begin + k] = occluded(rays.tfar[k]);
  }
}

void EmbreeCaster::any_hit_stream(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                                  std::span<std::uint8_t> hits) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  const auto tfar = static_cast<float>(max_t);
  std::vector<RTCRay>& rays = state_->stream;
  // The buffer only grows. After a longer call its tail holds old rays, which are not traced
  // because the count passed below is origins.size().
  if (rays.size() < origins.size()) rays.resize(origins.size());
  for (std::size_t i = 0; i < origins.size(); ++i) fill(rays[i], origins[i], d, tfar, static_cast<unsigned>(i));
  rtcOccluded1M(state_->scene, &context, rays.data(), static_cast<unsigned>(origins.size()), sizeof(RTCRay));
  for (std::size_t i = 0; i < origins.size(); ++i) hits[i] = occluded(rays[i].tfar);
}

}  // namespace quembra::bench
