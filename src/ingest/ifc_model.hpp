// The one in-memory building model every study runs on, whichever file it came from.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bounds.hpp"
#include "core/mesh.hpp"
#include "core/orientation.hpp"

namespace quembra::ingest {

// Spaces and openings never cast shadows: a Zone treated as solid shades its own
// apartment, and an opening treated as solid plugs the hole it cuts.
inline const std::vector<std::string> VOID_CLASSES = {"IfcSpace", "IfcOpeningElement"};
inline const std::vector<std::string> GLAZING_CLASSES = {"IfcWindow", "IfcDoor", "IfcPlate", "IfcCurtainWall"};
inline const std::vector<std::string> OCCLUDER_CLASSES = {
    "IfcWall",  "IfcSlab",   "IfcRoof", "IfcColumn", "IfcRailing", "IfcCurtainWall", "IfcBuildingElementProxy",
    "IfcPlate", "IfcMember", "IfcBeam"};

// One product of the model with its geometry in the model's world frame, metres.
class IfcElement {
 public:
  IfcElement(std::string global_id, std::string ifc_class, std::string name, std::string long_name,
             std::string predefined_type, std::optional<std::string> storey, core::TriangleMesh mesh,
             std::string layer = {});

  const std::string& global_id() const { return global_id_; }
  const std::string& ifc_class() const { return ifc_class_; }
  const std::string& name() const { return name_; }
  const std::string& long_name() const { return long_name_; }
  const std::string& predefined_type() const { return predefined_type_; }
  const std::optional<std::string>& storey() const { return storey_; }
  const core::TriangleMesh& mesh() const { return mesh_; }
  const std::string& layer() const { return layer_; }

  // Mean of the vertices (not area-weighted); none for an element without vertices.
  std::optional<core::Point3> centroid() const;
  // The box of the vertices; none without vertices.
  std::optional<core::Bounds3> bounds() const;

 private:
  std::string global_id_;
  std::string ifc_class_;
  std::string name_;
  std::string long_name_;
  std::string predefined_type_;
  std::optional<std::string> storey_;
  core::TriangleMesh mesh_;
  std::string layer_;
};

// Which elements cast shadows: everything but the voids and the classes named transparent.
struct OccluderOptions {
  bool include_spaces = false;  // takes "IfcSpace" (never "IfcOpeningElement") out of the skip set
  std::vector<std::string> transparent = {};
};

// The one check of where a model file puts its site, for both readers: a
// GeoreferencingError naming `shown` for a latitude outside [-90, 90] or a
// longitude outside [-180, 180].
void check_site_location(const std::string& shown, double latitude_deg, double longitude_deg);

class IfcModel {
 public:
  IfcModel(std::filesystem::path path, std::string schema, double latitude_deg, double longitude_deg,
           double true_north_bearing_deg, double site_elevation_m, double length_unit_scale,
           std::vector<IfcElement> elements, std::map<std::string, std::string> space_boundaries = {},
           double site_rotation_deg = 0.0, std::vector<std::string> warnings = {});

  const std::filesystem::path& path() const { return path_; }
  const std::string& schema() const { return schema_; }
  double latitude_deg() const { return latitude_deg_; }
  double longitude_deg() const { return longitude_deg_; }
  // Compass bearing of model +Y, clockwise from true north; not folded into a range.
  double true_north_bearing_deg() const { return true_north_bearing_deg_; }
  double site_elevation_m() const { return site_elevation_m_; }
  // File length unit to metres; applies to attributes only, geometry is already in metres.
  double length_unit_scale() const { return length_unit_scale_; }
  const std::vector<IfcElement>& elements() const { return elements_; }
  // Opening (window or door) GlobalId to the GlobalId of the space it bounds.
  const std::map<std::string, std::string>& space_boundaries() const { return space_boundaries_; }
  // How far the site's own placement turns the project frame, degrees anticlockwise.
  double site_rotation_deg() const { return site_rotation_deg_; }
  // What the reader could not carry over whole (such as products it could not tessellate).
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The site from the model's latitude, longitude and north with the caller's zone;
  // the model carries no zone of its own.
  core::SiteOrientation orientation(std::string timezone) const;

  // Elements whose class is one of the names, in model order.
  std::vector<const IfcElement*> of_class(std::span<const std::string> classes) const;
  std::vector<const IfcElement*> of_class(std::initializer_list<std::string_view> classes) const;
  // The first element with that GlobalId, or null.
  const IfcElement* by_id(std::string_view global_id) const;
  // The one place that decides what casts a shadow; filters by distance or layer start here.
  std::vector<const IfcElement*> occluders(const OccluderOptions& options = {}) const;
  // The meshes of `occluders` merged into one, vertices not welded.
  core::TriangleMesh occluder_mesh(const OccluderOptions& options = {}) const;

  // The three-line summary (a line more per warning), lines joined by "\n"; with a
  // zone the second line is the site orientation's own.
  std::string describe(std::string_view timezone = {}) const;

 private:
  std::filesystem::path path_;
  std::string schema_;
  double latitude_deg_;
  double longitude_deg_;
  double true_north_bearing_deg_;
  double site_elevation_m_;
  double length_unit_scale_;
  std::vector<IfcElement> elements_;
  std::map<std::string, std::string> space_boundaries_;
  double site_rotation_deg_;
  std::vector<std::string> warnings_;
  // GlobalId to the position of its first element: a study looks up every flat.
  std::unordered_map<std::string, std::size_t> position_of_;
};

}  // namespace quembra::ingest
