// The one door to the IFC library. Nothing else in the program includes its
// headers: the rest sees entity numbers, plain records and meshes in metres, so
// the library could be swapped without touching the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh.hpp"
#include "core/stop_probe.hpp"
#include "ingest/step_scan.hpp"

namespace quembra::ingest {

struct ContextRecord {
  int entity = 0;
  std::optional<std::vector<double>> true_north;  // direction ratios, when set
};

struct SiteRecord {
  int entity = 0;
  std::optional<std::vector<int>> ref_latitude;  // degrees, minutes, seconds[, millionths]
  std::optional<std::vector<int>> ref_longitude;
  std::optional<double> ref_elevation;               // in the file's length unit
  std::optional<std::vector<double>> ref_direction;  // of the site placement's relative placement
};

struct LayerRecord {
  std::string name;
  std::vector<int> items;
};

struct ProductRecord {
  int entity = 0;
  std::string global_id;
  std::string ifc_class;  // as the schema spells it: "IfcWallStandardCase"
  std::string name;
  std::string long_name;
  std::string predefined_type;
  std::vector<int> representations;  // of its product representation, in order
};

struct ShapeRecord {
  int product = 0;
  core::TriangleMesh mesh;  // world coordinates, metres
};

struct Tessellation {
  std::vector<ShapeRecord> shapes;  // in file order of the products
  std::vector<int> failed;          // products with a body that gave no triangles
  std::vector<int> uncut;           // products with an opening the kernel could not cut
  std::vector<int> bodiless;        // products with representations, none a Body of the model
};

class IfcEngine {
 public:
  // Loads STEP text that `scan` has already checked; throws IfcFileError when the
  // library reads fewer instances than the file holds.
  IfcEngine(std::string text, const StepScan& scan, const std::string& shown);
  ~IfcEngine();
  IfcEngine(IfcEngine&&) noexcept;
  IfcEngine& operator=(IfcEngine&&) noexcept;

  // What the load left out that the model should say (IFC2X3 kinds without geometry).
  const std::vector<std::string>& notes() const;

  // Factor from the project's length unit to metres.
  double length_unit_scale() const;

  // Instances of a class in file order, with or without its subtypes.
  std::vector<int> instances_of(std::string_view ifc_class, bool include_subtypes) const;
  bool is_a(int entity, std::string_view ifc_class) const;  // subtypes included
  std::string name_of(int entity) const;                    // Name, empty when absent

  std::vector<ContextRecord> representation_contexts() const;  // of exactly that class
  std::vector<SiteRecord> sites() const;
  std::vector<LayerRecord> layer_assignments() const;
  std::vector<ProductRecord> products() const;  // every IfcProduct, file order
  // The spatial element holding the product through a containment relation.
  std::optional<int> spatial_container(int product) const;
  // The wholes the product is aggregated into, in file order of the relations.
  std::vector<int> aggregated_into(int product) const;
  // (building element, space) of each space boundary naming both, file order.
  std::vector<std::pair<int, int>> space_boundaries() const;

  // Bodies of the model context, openings cut, in world coordinates and metres;
  // `include` restricts to those classes (subtypes included); empty means all.
  // The stop probe is polled before each product.
  Tessellation tessellate(const std::vector<std::string>& include = {}, const core::StopProbe& stop = {}) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quembra::ingest
