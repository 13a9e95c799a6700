#include "embree_caster.hpp"

#include <embree3/rtcore.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace quembra::bench {

struct EmbreeCaster::State {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
};

EmbreeCaster::EmbreeCaster(const core::TriangleMesh& mesh) : state_(std::make_unique<State>()) {
  state_->device = rtcNewDevice("threads=1");
  if (state_->device == nullptr) throw std::runtime_error("Embree device could not be made");
  state_->scene = rtcNewScene(state_->device);
  RTCGeometry geometry = rtcNewGeometry(state_->device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), mesh.vertex_count()));
  for (std::size_t i = 0; i < mesh.vertex_count(); ++i) {
    for (int k = 0; k < 3; ++k) v[3 * i + k] = static_cast<float>(mesh.vertices()[i][k]);
  }
  auto* f = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                           3 * sizeof(unsigned), mesh.triangle_count()));
  for (std::size_t i = 0; i < mesh.triangle_count(); ++i) {
    for (int k = 0; k < 3; ++k) f[3 * i + k] = static_cast<unsigned>(mesh.faces()[i][k]);
  }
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

RTCRay ray_of(const core::Point3& o, const core::Point3& d, double max_t) {
  RTCRay ray{};
  ray.org_x = static_cast<float>(o[0]);
  ray.org_y = static_cast<float>(o[1]);
  ray.org_z = static_cast<float>(o[2]);
  ray.dir_x = static_cast<float>(d[0]);
  ray.dir_y = static_cast<float>(d[1]);
  ray.dir_z = static_cast<float>(d[2]);
  ray.tnear = 1e-9f;
  ray.tfar = static_cast<float>(max_t);
  ray.mask = 0xFFFFFFFFu;
  return ray;
}

}  // namespace

bool EmbreeCaster::any_hit(const core::Point3& o, const core::Point3& d, double max_t) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray = ray_of(o, d, max_t);
  rtcOccluded1(state_->scene, &context, &ray);
  return ray.tfar < 0.0f;  // Embree marks an occluded ray with tfar = -inf
}

void EmbreeCaster::any_hit_16(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                              std::span<std::uint8_t> hits) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  for (std::size_t begin = 0; begin < origins.size(); begin += 16) {
    const std::size_t n = std::min<std::size_t>(16, origins.size() - begin);
    alignas(64) int valid[16];
    RTCRay16 rays{};
    for (std::size_t k = 0; k < 16; ++k) {
      valid[k] = k < n ? -1 : 0;
      const core::Point3& o = origins[begin + std::min(k, n - 1)];
      rays.org_x[k] = static_cast<float>(o[0]);
      rays.org_y[k] = static_cast<float>(o[1]);
      rays.org_z[k] = static_cast<float>(o[2]);
      rays.dir_x[k] = static_cast<float>(d[0]);
      rays.dir_y[k] = static_cast<float>(d[1]);
      rays.dir_z[k] = static_cast<float>(d[2]);
      rays.tnear[k] = 1e-9f;
      rays.tfar[k] = static_cast<float>(max_t);
      rays.mask[k] = 0xFFFFFFFFu;
    }
    rtcOccluded16(valid, state_->scene, &context, &rays);
    for (std::size_t k = 0; k < n; ++k) hits[begin + k] = rays.tfar[k] < 0.0f;
  }
}

void EmbreeCaster::any_hit_stream(std::span<const core::Point3> origins, const core::Point3& d, double max_t,
                                  std::span<std::uint8_t> hits) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  std::vector<RTCRay> rays(origins.size());
  for (std::size_t i = 0; i < origins.size(); ++i) rays[i] = ray_of(origins[i], d, max_t);
  rtcOccluded1M(state_->scene, &context, rays.data(), static_cast<unsigned>(rays.size()), sizeof(RTCRay));
  for (std::size_t i = 0; i < origins.size(); ++i) hits[i] = rays[i].tfar < 0.0f;
}

}  // namespace quembra::bench
