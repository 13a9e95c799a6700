/*
 * Holds a finished building model in memory and answers lookups and selections on it. The
 * constructor takes over the elements and indexes them by GlobalId; the const queries then walk
 * that one vector or jump into it through the index. Selections and lookups return pointers to
 * elements the model owns, so they must not outlive it. `of_class` and `occluders` share one class
 * family test, and `occluder_mesh` merges whatever `occluders` picks. The site location check
 * stands apart: it has to run before a model is built, because the constructor checks nothing.
 */
#include "ingest/ifc_model.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "ingest/class_family.hpp"
#include "ingest/errors.hpp"

namespace quembra::ingest {

IfcElement::IfcElement(std::string global_id, std::string ifc_class, std::string name, std::string long_name,
                       std::string predefined_type, std::optional<std::string> storey, core::TriangleMesh mesh,
                       std::string layer)
    : global_id_(std::move(global_id)),
      ifc_class_(std::move(ifc_class)),
      name_(std::move(name)),
      long_name_(std::move(long_name)),
      predefined_type_(std::move(predefined_type)),
      storey_(std::move(storey)),
      mesh_(std::move(mesh)),
      layer_(std::move(layer)) {}

std::optional<core::Point3> IfcElement::centroid() const {
  const auto& vertices = mesh_.vertices();
  // Leaving here also keeps the division below from running with a count of zero.
  if (vertices.empty()) return std::nullopt;
  core::Point3 sum{0.0, 0.0, 0.0};
  for (const core::Point3& v : vertices) {
    for (int axis = 0; axis < 3; ++axis) sum[axis] += v[axis];
  }
  const auto n = static_cast<double>(vertices.size());
  return core::Point3{sum[0] / n, sum[1] / n, sum[2] / n};
}

std::optional<core::Bounds3> IfcElement::bounds() const { return core::bounds_of(mesh_.vertices()); }

void check_site_location(const std::string& shown, double latitude_deg, double longitude_deg) {
  const struct {
    const char* what;
    double value, limit;
  } coordinates[] = {{"latitude", latitude_deg, 90.0}, {"longitude", longitude_deg, 180.0}};
  for (const auto& c : coordinates) {
    // Written as "inside, so carry on" so that a NaN, which fails both comparisons, falls through
    // to the throw. The limits themselves pass: a latitude of 90 is accepted, 90.1 is not.
    if (c.value >= -c.limit && c.value <= c.limit) continue;
    throw GeoreferencingError(shown + " places its site at " + c.what + " " + core::general(c.value) + ", outside [" +
                              core::general(-c.limit) + ", " + core::general(c.limit) +
                              "]. Set the Project Location in Archicad (Options > Project Preferences > Project "
                              "Location) and re-export.");
  }
}

IfcModel::IfcModel(std::filesystem::path path, std::string schema, double latitude_deg, double longitude_deg,
                   double true_north_bearing_deg, double site_elevation_m, double length_unit_scale,
                   std::vector<IfcElement> elements, std::map<std::string, std::string> space_boundaries,
                   double site_rotation_deg, std::vector<std::string> warnings)
    : path_(std::move(path)),
      schema_(std::move(schema)),
      latitude_deg_(latitude_deg),
      longitude_deg_(longitude_deg),
      true_north_bearing_deg_(true_north_bearing_deg),
      site_elevation_m_(site_elevation_m),
      length_unit_scale_(length_unit_scale),
      elements_(std::move(elements)),
      space_boundaries_(std::move(space_boundaries)),
      site_rotation_deg_(site_rotation_deg),
      warnings_(std::move(warnings)) {
  position_of_.reserve(elements_.size());
  // try_emplace leaves an existing entry alone, so of two elements sharing a GlobalId the earlier
  // one stays the one found. The index stays right because the element vector is not changed after
  // construction.
  for (std::size_t i = 0; i < elements_.size(); ++i) position_of_.try_emplace(elements_[i].global_id(), i);
}

namespace {

// By family, so an IFC4 "...StandardCase" subtype counts as its parent class: an
// IfcOpeningStandardCase is a void like any opening, not a plug in its own hole.
template <typename Names>
bool named(const Names& names, const std::string& cls) {
  return std::any_of(std::begin(names), std::end(names), [&](const auto& n) { return is_class(cls, n); });
}

}  // namespace

std::vector<const IfcElement*> IfcModel::of_class(std::span<const std::string> classes) const {
  std::vector<const IfcElement*> out;
  for (const IfcElement& e : elements_) {
    // An element is added once even when several of the names match it, and an empty list of names
    // selects nothing.
    if (named(classes, e.ifc_class())) out.push_back(&e);
  }
  return out;
}

std::vector<const IfcElement*> IfcModel::of_class(std::initializer_list<std::string_view> classes) const {
  std::vector<const IfcElement*> out;
  for (const IfcElement& e : elements_) {
    if (named(classes, e.ifc_class())) out.push_back(&e);
  }
  return out;
}

const IfcElement* IfcModel::by_id(std::string_view global_id) const {
  // The map is keyed by std::string and has no lookup by view, hence the temporary string.
  const auto found = position_of_.find(std::string(global_id));
  return found == position_of_.end() ? nullptr : &elements_[found->second];
}

std::vector<const IfcElement*> IfcModel::occluders(const OccluderOptions& options) const {
  std::vector<std::string> skip = VOID_CLASSES;
  skip.insert(skip.end(), options.transparent.begin(), options.transparent.end());
  // Runs after the transparent classes are appended, so `include_spaces` wins over a caller who
  // also lists "IfcSpace" there. With it set and transparent {"IfcSpace", "IfcWindow"}, the skip
  // list ends as {"IfcOpeningElement", "IfcWindow"}.
  if (options.include_spaces) std::erase(skip, std::string("IfcSpace"));
  std::vector<const IfcElement*> out;
  for (const IfcElement& e : elements_) {
    if (!named(skip, e.ifc_class())) out.push_back(&e);
  }
  return out;
}

core::TriangleMesh IfcModel::occluder_mesh(const OccluderOptions& options) const {
  std::vector<const core::TriangleMesh*> meshes;
  // Borrows each mesh from its element instead of copying it; the pointers stay good because the
  // model outlives this call.
  for (const IfcElement* e : occluders(options)) meshes.push_back(&e->mesh());
  return core::TriangleMesh::concatenate(meshes);
}

core::SiteOrientation IfcModel::orientation(std::string timezone) const {
  return core::SiteOrientation(latitude_deg_, longitude_deg_, std::move(timezone), true_north_bearing_deg_);
}

std::string IfcModel::describe(std::string_view timezone) const {
  std::string text = path_.filename().string() + " [" + schema_ + "] unit scale " + core::general(length_unit_scale_) +
                     " -> m, site elevation " + core::fixed(site_elevation_m_, 3) + " m\n  ";
  if (timezone.empty()) {
    // fmod keeps the sign of its first operand, so a bearing of -90 stays -90 here and becomes 270
    // on the next line, while 450 becomes 90.
    double bearing = std::fmod(true_north_bearing_deg_, 360.0);
    if (bearing < 0) bearing += 360.0;
    // A tiny negative remainder such as -1e-20 rounds to exactly 360 when 360 is added, and this
    // brings it back to 0.
    if (bearing >= 360.0) bearing -= 360.0;
    text += "lat " + core::fixed(latitude_deg_, 6) + " lon " + core::fixed(longitude_deg_, 6) +
            " true north bearing of model +Y " + core::fixed(bearing, 3) + " deg (timezone not yet supplied)";
  } else {
    text += orientation(std::string(timezone)).describe();
  }
  // The ordered map lists the classes alphabetically, whatever the element order. Counting is by
  // exact class name, so a subtype gets its own entry here although the selections above count it
  // with its parent.
  std::map<std::string, std::size_t> counts;
  for (const IfcElement& e : elements_) ++counts[e.ifc_class()];
  std::vector<std::string> parts;
  for (const auto& [cls, n] : counts) parts.push_back(cls + " " + std::to_string(n));
  text += "\n  " + core::join(parts, ", ");
  for (const std::string& w : warnings_) text += "\n  " + w;
  return text;
}

}  // namespace quembra::ingest
