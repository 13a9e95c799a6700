// The scene an apartment assessment runs on: which Zones are apartments, which
// glazing and private open space is assessed for which of them, the sample grids,
// and everything that casts shade (the subject building included: shading by its
// own balconies, fins and reveals is what is measured).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh.hpp"
#include "core/orientation.hpp"
#include "core/sampling.hpp"
#include "core/stop_probe.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/provenance.hpp"
#include "ingest/scene_config.hpp"
#include "ingest/window_assignment.hpp"

namespace quembra::ingest {

// Occluders lying wholly more than this above the top of the apartments are reported.
inline constexpr double OVERHEAD_SUSPICION_M = 15.0;
// An occluder whose plan box comes this near the Zones' plan box is the subject
// building's own (a wall, a balcony, a fin) and stays whatever the context
// radius: the radius thins the context, never the building being measured.
inline constexpr double SUBJECT_REACH_M = 3.0;

struct Scene {
  core::SiteOrientation orientation;
  // Every non-void element after the height band, within the context radius when set.
  core::TriangleMesh occluders;
  // Each sample's parent is its apartment's GlobalId.
  core::SamplePoints window_samples;
  // Each sample's parent is the owning apartment's GlobalId.
  core::SamplePoints open_space_samples;
  // Every candidate opening's assignment, after dropping those of rooms outside the run.
  std::vector<WindowAssignment> assignments;
  SceneConfig config;
  Provenance provenance{};
  // The floor-patch grids; none when floor patches are off or none could be made.
  std::optional<core::SamplePoints> floor_samples{};
  // Parallel to `floor_samples`: true on private open space, false on apartment floors.
  std::optional<std::vector<bool>> floor_is_open_space{};
  // (open-space element GlobalId, owning apartment GlobalId).
  std::vector<std::pair<std::string, std::string>> open_space_owners{};
  // With floor patches on: the occluders less the livable opening classes (which let
  // sun through onto floors), without the context radius; otherwise none.
  std::optional<core::TriangleMesh> glazed_occluders{};

  // The multi-line summary printed before an assessment.
  std::string describe() const;
};

// Throws SceneConfigError for a setting the model cannot satisfy, and the site
// orientation's refusal for a bad time zone.
// The stop probe is polled before each element is sampled.
Scene build_scene(const IfcModel& model, const SceneConfig& config, const core::StopProbe& stop = {});

}  // namespace quembra::ingest
