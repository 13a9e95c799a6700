// Small synthetic models for the scene tests, built in memory.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/mesh.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::testing {

// An axis-aligned box of 12 outward-wound triangles.
inline core::TriangleMesh box_mesh(const core::Point3& lo, const core::Point3& hi) {
  std::vector<core::Point3> v{{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                              {lo[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]},
                              {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
  std::vector<core::Face> f{{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7}};
  return core::TriangleMesh(std::move(v), std::move(f));
}

struct ElementSpec {
  std::string id;
  std::string ifc_class;
  core::TriangleMesh mesh;
  std::string name = "";
  std::string long_name = "";
  std::string layer = "";
  std::optional<std::string> storey = std::nullopt;
};

class ModelBuilder {
 public:
  ModelBuilder& add(ElementSpec spec) {
    elements_.emplace_back(spec.id, spec.ifc_class, spec.name, spec.long_name, "", spec.storey, spec.mesh, spec.layer);
    return *this;
  }
  ModelBuilder& boundary(const std::string& opening, const std::string& space) {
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

}  // namespace quembra::testing
