// A model split into the legend rows of a shadow study, the terrain the shadows
// land on, and what the drawing side needs to place the result on the project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh.hpp"
#include "core/orientation.hpp"
#include "core/shadow.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/massing_config.hpp"
#include "ingest/provenance.hpp"
#include "ingest/shadow_source_rule.hpp"

namespace quembra::ingest {

// The target number of frame samples.
inline constexpr std::size_t FRAME_SAMPLE_LIMIT = 400;
// An element larger than this in plan is not compact.
inline constexpr double FRAME_SAMPLE_MAX_SPAN_M = 20.0;
// Beyond this plan distance from the casting box an element's layer is far.
inline constexpr double FAR_M = 500.0;

// A casting element's GlobalId and plan centre, for fitting the drawing frame.
struct FrameSample {
  std::string global_id;
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const FrameSample&, const FrameSample&) = default;
};

struct ShadowScene {
  std::vector<core::ShadowSource> sources;
  core::Bounds3 bounds;
  core::SiteOrientation orientation;
  Provenance provenance;
  core::TriangleMesh terrain{};  // never an occluder
  std::vector<FrameSample> frame_samples{};
  // Layer (or "(no layer)") and count of solids no rule claimed, most first.
  std::vector<std::pair<std::string, std::int64_t>> unmatched{};
  // Layer and the farthest plan distance of its solids from the casting box.
  std::vector<std::pair<std::string, double>> far{};

  // "{key} {triangles} | ... triangles | north {bearing} deg"
  std::string describe() const;
};

// From one model: the legend rules of the config claim its solids, or without
// rules, context against proposal.
ShadowScene build_shadow_scene(const IfcModel& model, const MassingConfig& config);

// From published views: each rule's selectors are IFC files, one per view.
ShadowScene build_shadow_scene_from_files(const std::vector<ShadowSourceRule>& rules,
                                          const std::vector<std::filesystem::path>& terrain_files,
                                          const MassingConfig& config);

// Layers of elements standing more than `beyond_m` in plan from the box of the
// casting elements, with the farthest distance, farthest first.
std::vector<std::pair<std::string, double>> far_layers(const std::vector<const IfcElement*>& everything,
                                                       const std::vector<const IfcElement*>& casting,
                                                       double beyond_m = FAR_M);

// Whether a legend row's selectors claim the element: a whole layer name, or a
// prefix of its Element ID (its Name), both compared normalised.
bool claims(const IfcElement& element, const std::vector<std::string>& selectors);

// A spread of (GlobalId, plan centre) over the elements, about FRAME_SAMPLE_LIMIT.
std::vector<FrameSample> frame_samples(const std::vector<const IfcElement*>& elements);

}  // namespace quembra::ingest
