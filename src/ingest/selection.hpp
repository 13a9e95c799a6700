// The rules every scene uses to pick elements out of a model: the tolerant matching
// of layer, Zone and storey names, the height band that drops parked geometry, and
// the distance from a point to an element's box.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/mesh.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/names.hpp"

namespace quembra::ingest {

// On one of the layers, compared normalised. An empty list never matches, so a
// layer filter that was not given selects nothing; callers wanting any layer skip it.
bool on_layer(const IfcElement& element, const NameFilter& layers);
bool on_layer(const IfcElement& element, std::span<const std::string> layers);

// Name or long name (each only when non-empty) equals one of the names, normalised;
// an empty list matches everything. Both fields are tried because which holds the
// Zone's name depends on the IFC translator.
bool named_one_of(const IfcElement& element, const NameFilter& names);
bool named_one_of(const IfcElement& element, std::span<const std::string> names);

// On one of the storeys (an absent storey reads as empty text); an empty list
// matches everything.
bool on_storey(const IfcElement& element, const NameFilter& storeys);
bool on_storey(const IfcElement& element, std::span<const std::string> storeys);

// Elements by GlobalId, the first of each id winning (as `IfcModel::by_id` does),
// for lookups in loops over a whole model. Refers to the elements; they must outlive it.
class ElementIndex {
 public:
  explicit ElementIndex(std::span<const IfcElement* const> elements);
  explicit ElementIndex(const IfcModel& model);
  // Null when no element has that id.
  const IfcElement* find(std::string_view global_id) const;

 private:
  std::unordered_map<std::string_view, const IfcElement*> by_id_;
};

// The elements' meshes merged in order, vertices not welded.
core::TriangleMesh merged_mesh(std::span<const IfcElement* const> elements);

// A model with the height band applied, and how many elements the band dropped.
struct HeightCut {
  IfcModel model;
  std::size_t elements_above_cut;
};

// Applied to the model before anything is selected, because a parked copy of
// unit-type masters brings its Zones as well as its walls: cutting once keeps the
// apartments and the occluders from disagreeing.
HeightCut cut_above(const IfcModel& model, std::optional<double> ceiling, std::optional<double> floor);

// Length of the per-axis amounts by which `point` lies outside the box; 0 inside.
double distance_to_box(const core::Point3& point, const core::Point3& low, const core::Point3& high);

// Whether the height band keeps an element with this mesh: a mesh without vertices
// always stays; otherwise its lowest z must be at or below the ceiling and its
// highest z at or above the floor. An element crossing a limit is kept whole.
bool within_band(const core::TriangleMesh& mesh, std::optional<double> ceiling, std::optional<double> floor);

// The band as the settings lines state it, "" when neither limit is set, else
// ending in " | " ("geometry above 30 m dropped | ").
std::string describe_band(std::optional<double> ceiling, std::optional<double> floor);

}  // namespace quembra::ingest
