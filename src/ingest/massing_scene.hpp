// The scene of a massing study: a scheme measured before it has apartments, on its
// facades, the open ground around it and any Zones named. The whole model, scheme
// included, is the occluder set: towers on one podium shading each other is what
// the study measures.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/mesh.hpp"
#include "core/orientation.hpp"
#include "core/sampling.hpp"
#include "core/stop_probe.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/massing_config.hpp"
#include "ingest/provenance.hpp"

namespace quembra::ingest {

// A model reduced to what a massing or shadow study is about. The element lists
// point into `model`, so the record moves but does not copy.
struct MassingSubject {
  IfcModel model;  // after the height band
  std::size_t elements_above_cut;
  std::vector<const IfcElement*> solids;   // occluding elements, in model order
  std::vector<const IfcElement*> subject;  // solids that are not context
  std::vector<const IfcElement*> context;

  MassingSubject(IfcModel model, std::size_t elements_above_cut, const MassingConfig& config);
  MassingSubject(MassingSubject&&) = default;
  MassingSubject(const MassingSubject&) = delete;
  MassingSubject& operator=(const MassingSubject&) = delete;
};

// The height band applied, the solids split by the context rule.
MassingSubject massing_subject(const IfcModel& model, const MassingConfig& config);

// A plan grid over the subject's box widened by the ground margin, without the
// points that have geometry directly above them within the probe height (which
// handles L-shaped and perforated footprints exactly); every parent is "ground".
core::SamplePoints open_ground_grid(const std::vector<const IfcElement*>& subject, const core::TriangleMesh& occluders,
                                    const MassingConfig& config);

struct MassingScene {
  core::SiteOrientation orientation;
  core::TriangleMesh occluders;
  core::SamplePoints facade_samples;
  core::SamplePoints ground_samples;
  MassingConfig config;
  const core::SamplePoints zone_samples{core::SamplePoints::empty()};
  Provenance provenance{};

  std::string describe() const;
};

// Throws SceneConfigError when the Zones named match nothing or none can be gridded.
// The stop probe is polled before each element is sampled.
MassingScene build_massing_scene(const IfcModel& model, const MassingConfig& config, const core::StopProbe& stop = {});

}  // namespace quembra::ingest
