// Small synthetic models for the scene tests, built in memory.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/mesh.hpp"
#include "core/primitives.hpp"
#include "ingest/ifc_model.hpp"
#include "native_writer.hpp"

namespace quembra::testing {

inline core::TriangleMesh box_mesh(const core::Point3& lo, const core::Point3& hi) { return core::box(lo, hi); }

// An aggregate, so tests fill it with a brace list and drop trailing fields. The order matters:
// name, long name, layer, then storey, with the mesh ahead of them all.
struct ElementSpec {
  std::string id;
  std::string ifc_class;
  core::TriangleMesh mesh;
  std::string name = "";
  std::string long_name = "";
  std::string layer = "";
  std::optional<std::string> storey = std::nullopt;
};

// Collects elements and builds models from copies of them. As build is const, a test can build,
// add more and build again, and the earlier model is unaffected.
class ModelBuilder {
 public:
  // Returns an lvalue reference even when called on a temporary, so a function that returns a
  // whole chain by value needs std::move to avoid a copy.
  ModelBuilder& add(ElementSpec spec) {
    elements_.emplace_back(spec.id, spec.ifc_class, spec.name, spec.long_name, "", spec.storey, spec.mesh, spec.layer);
    return *this;
  }
  ModelBuilder& boundary(const std::string& opening, const std::string& space) {
    // A second call for the same opening replaces its space.
    boundaries_[opening] = space;
    return *this;
  }
  ingest::IfcModel build(const std::string& file = "fixture.qmb") const {
    return ingest::IfcModel(file, "QUEMBRA", -33.9, 151.1, 0.0, 0.0, 1.0, elements_, boundaries_);
  }

 private:
  std::vector<ingest::IfcElement> elements_;
  std::map<std::string, std::string> boundaries_;
};

// The model as the add-on would write it (corners narrowed to f32, no space boundaries).
inline void write_as_native(const ingest::IfcModel& model, const std::filesystem::path& path) {
  std::vector<NativeElementSpec> specs;
  // A missing storey is written as an empty string, so the file does not tell the two apart.
  for (const auto& e : model.elements())
    specs.push_back({e.global_id(), e.layer(), e.ifc_class(), e.name(), e.long_name(), e.storey().value_or(""),
                     triangles_of(e.mesh())});
  write_native_model(path,
                     {.latitude_deg = model.latitude_deg(),
                      .longitude_deg = model.longitude_deg(),
                      .true_north_bearing_deg = model.true_north_bearing_deg(),
                      .site_elevation_m = model.site_elevation_m()},
                     specs);
}

}  // namespace quembra::testing
