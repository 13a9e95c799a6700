// The facade skin: one Surface and Building Material per sunlight band, and one
// thin wall per merged rectangle of facade cells, standing just proud of its
// face on a layer of its own, so the massing itself reads in hours of sun.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "archicad/layers.hpp"
#include "core/facade.hpp"
#include "core/plan_transform.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::studies {

inline constexpr double SKIN_THICKNESS_M = 0.04;  // a wall's thickness, its height when it lies flat
inline constexpr double SKIN_STANDOFF_M = 0.03;   // gap between the face and the skin
inline constexpr double SKIN_AMBIENT_PERCENT = 100.0;
inline constexpr double SKIN_DIFFUSE_PERCENT = 100.0;
inline constexpr std::size_t SKIN_WALL_BATCH = 250;  // walls a create, details read or layer move
// The first Tapir whose CreateWalls takes a favourite per wall.
inline const std::vector<int> PER_ELEMENT_FAVORITE_TAPIR_VERSION{1, 5, 8};

// One band as Archicad now holds it.
struct BandMaterial {
  std::string label;
  long long surface_index = 0;
  archicad::Json material_id;  // the attribute id object as answered
};

struct ModelBandReport {
  int walls_drawn = 0;
  int walls_removed = 0;
  archicad::LayerState layer;
  std::vector<std::pair<std::string, double>> areas_m2;
  std::vector<std::string> borrowed_layers;

  double total_area_m2() const;
  std::string describe() const;
};

// The plan transform from the export's frame onto the project's, fitted on the
// export's IfcSpaces paired with the project's Zones; rotation and shift.
core::PlanTransform fit_to_project(archicad::ArchicadConnection& connection, const ingest::IfcModel& model);

// One material per band, in band order; Surfaces and Building Materials are
// overwritten by name, so a rerun reuses its own.
std::vector<BandMaterial> ensure_band_materials(archicad::ArchicadConnection& connection,
                                                const std::vector<BandStyle>& bands);

// Refuses a Wall favourite the project lists and lacks; an answer without a list passes.
void require_wall_favorite(archicad::ArchicadConnection& connection, const std::string& name);
// The favourite checked, then applied to the Wall tool's defaults (older Tapir).
void apply_favorite_to_defaults(archicad::ArchicadConnection& connection, const std::string& name);

// Deletes the walls made of one of the band materials, on the skin layer or
// stranded on any other, their layers borrowed for the while; how many went.
int clear_model_bands(archicad::ArchicadConnection& connection, const archicad::LayerState& layer,
                      const std::vector<BandMaterial>& materials);

struct SkinRequest {
  std::vector<BandStyle> bands;
  std::vector<std::vector<core::PanelRectangle>> rectangles;  // one group per band
  std::string layer_name;
  core::PlanTransform transform;
  std::optional<std::string> favorite = std::nullopt;
  double thickness_m = SKIN_THICKNESS_M;
  double standoff_m = SKIN_STANDOFF_M;
};

// The wall data of one rectangle (without favourite), in project coordinates.
archicad::Json skin_wall(const core::PanelRectangle& rectangle, const core::PlanTransform& transform,
                         const archicad::Json& material_id, double thickness_m = SKIN_THICKNESS_M,
                         double standoff_m = SKIN_STANDOFF_M);

// Builds the skin; an ArchicadError on any failure.
ModelBandReport draw_model_bands(archicad::ArchicadConnection& connection, const SkinRequest& request);

}  // namespace quembra::studies
