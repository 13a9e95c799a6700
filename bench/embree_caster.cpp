#include "embree_caster.hpp"

#include <embree3/rtcore.h>

#include <stdexcept>
#include <string>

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

bool EmbreeCaster::any_hit(const core::Point3& o, const core::Point3& d, double max_t) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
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
  rtcOccluded1(state_->scene, &context, &ray);
  return ray.tfar < 0.0f;  // Embree marks an occluded ray with tfar = -inf
}

}  // namespace quembra::bench
