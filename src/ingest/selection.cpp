/*
 * Picks elements out of a model by layer, name, storey and height, and measures distance to a box.
 * The span overloads build a NameFilter and defer to the filter overloads, which hold the rules.
 * `cut_above` applies `within_band` to each element and rebuilds the model from those that pass.
 */
#include "ingest/selection.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"

namespace quembra::ingest {

bool on_layer(const IfcElement& element, const NameFilter& layers) {
  return !layers.empty() && layers.matches(element.layer());
}

bool on_layer(const IfcElement& element, std::span<const std::string> layers) {
  // A filter is built on every call, so a loop over many elements does better to build one
  // NameFilter outside and pass that.
  return on_layer(element, NameFilter(layers));
}

bool named_one_of(const IfcElement& element, const NameFilter& names) {
  if (names.empty()) return true;
  return (!element.name().empty() && names.matches(element.name())) ||
         (!element.long_name().empty() && names.matches(element.long_name()));
}

bool named_one_of(const IfcElement& element, std::span<const std::string> names) {
  return named_one_of(element, NameFilter(names));
}

bool on_storey(const IfcElement& element, const NameFilter& storeys) {
  return storeys.empty() || storeys.matches(element.storey().value_or(""));
}

bool on_storey(const IfcElement& element, std::span<const std::string> storeys) {
  return on_storey(element, NameFilter(storeys));
}

ElementIndex::ElementIndex(std::span<const IfcElement* const> elements) {
  // try_emplace leaves an existing entry alone, which is what makes the first element of a
  // repeated id win.
  for (const IfcElement* element : elements) by_id_.try_emplace(element->global_id(), element);
}

ElementIndex::ElementIndex(const IfcModel& model) {
  for (const IfcElement& element : model.elements()) by_id_.try_emplace(element.global_id(), &element);
}

const IfcElement* ElementIndex::find(std::string_view global_id) const {
  const auto found = by_id_.find(global_id);
  return found == by_id_.end() ? nullptr : found->second;
}

core::TriangleMesh merged_mesh(std::span<const IfcElement* const> elements) {
  std::vector<const core::TriangleMesh*> meshes;
  meshes.reserve(elements.size());
  for (const IfcElement* element : elements) meshes.push_back(&element->mesh());
  return core::TriangleMesh::concatenate(std::span<const core::TriangleMesh* const>(meshes));
}

HeightCut cut_above(const IfcModel& model, std::optional<double> ceiling, std::optional<double> floor) {
  if (!ceiling && !floor) return {model, 0};
  std::vector<IfcElement> kept;
  for (const IfcElement& element : model.elements())
    if (within_band(element.mesh(), ceiling, floor)) kept.push_back(element);
  const std::size_t dropped = model.elements().size() - kept.size();
  // Everything but the element list is carried over unchanged. The kept elements are copies, so
  // pointers into the original model do not refer to the cut one.
  return {IfcModel(model.path(), model.schema(), model.latitude_deg(), model.longitude_deg(),
                   model.true_north_bearing_deg(), model.site_elevation_m(), model.length_unit_scale(), std::move(kept),
                   model.space_boundaries(), model.site_rotation_deg(), model.warnings()),
          dropped};
}

double distance_to_box(const core::Point3& point, const core::Point3& low, const core::Point3& high) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    // For a box from 1 to 3, a point at 5 gives max(-4, 2, 0) = 2. Amounts of 3 and 4 on two axes
    // combine to a distance of 5.
    const double outside = std::max({low[axis] - point[axis], point[axis] - high[axis], 0.0});
    sum += outside * outside;
  }
  return std::sqrt(sum);
}

bool within_band(const core::TriangleMesh& mesh, std::optional<double> ceiling, std::optional<double> floor) {
  const auto& vertices = mesh.vertices();
  // Must come before the search below, whose iterators could not be dereferenced for an empty
  // list.
  if (vertices.empty()) return true;
  const auto [lowest, highest] = std::minmax_element(
      vertices.begin(), vertices.end(), [](const core::Point3& a, const core::Point3& b) { return a[2] < b[2]; });
  // With a ceiling of 30, a mesh spanning 28 to 35 stays and one spanning 31 to 35 goes. The
  // negated comparison also drops a mesh when either side is NaN.
  if (ceiling && !((*lowest)[2] <= *ceiling)) return false;
  if (floor && !((*highest)[2] >= *floor)) return false;
  return true;
}

std::string describe_band(std::optional<double> ceiling, std::optional<double> floor) {
  if (ceiling && floor)
    return "geometry outside " + core::general(*floor) + ".." + core::general(*ceiling) + " m dropped | ";
  if (ceiling) return "geometry above " + core::general(*ceiling) + " m dropped | ";
  if (floor) return "geometry below " + core::general(*floor) + " m dropped | ";
  return "";
}

}  // namespace quembra::ingest
