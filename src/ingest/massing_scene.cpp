/*
 * Turns a model and its settings into the scene of a massing study: one occluder mesh plus sample
 * points on facades, open ground and Zones. The height band is applied first; the remaining solids
 * are then split into subject and context. Both kinds cast shade through the merged mesh, but
 * facade samples and the extent of the ground grid come from the subject only. Zones are looked up
 * in the same reduced model. Provenance is filled in from the finished samples before they are
 * moved into the scene.
 */
#include "ingest/massing_scene.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/occluder.hpp"
#include <fmt/format.h>

#include "core/text.hpp"
#include "ingest/class_family.hpp"
#include "ingest/names.hpp"
#include "ingest/scene_config.hpp"
#include "ingest/selection.hpp"
#include "ingest/surface_grids.hpp"

namespace quembra::ingest {

namespace {

// How far above a ground sample the footprint test looks for an underside, metres.
constexpr double FOOTPRINT_LIFT_M = 1e-6;

// The samples of the chosen Zones joined into one set, with the names shown for those Zones.
struct ZoneSurface {
  core::SamplePoints samples;
  std::vector<std::string> names;
};

// An ordinary massing run never sweeps in every Zone of a developed model: without
// Zone layers or names the surface is empty.
ZoneSurface zone_surface(const IfcModel& model, const MassingConfig& config) {
  if (!config.names_zones()) return {core::SamplePoints::empty(), {}};
  const NameFilter layers(config.zone_layers);
  const NameFilter names(config.zone_names);
  const NameFilter storeys(config.zone_storeys);
  std::vector<const IfcElement*> chosen;
  // A filter without names matches nothing, so an empty layer list has to be let through
  // explicitly; otherwise a run that names Zones without giving layers would find none.
  for (const IfcElement& element : model.elements())
    if (is_class(element.ifc_class(), "IfcSpace") && (layers.empty() || on_layer(element, layers)) &&
        named_one_of(element, names) && on_storey(element, storeys))
      chosen.push_back(&element);
  // Zones were asked for, so finding none is an error and not an empty surface: a mistyped name
  // would otherwise look like a run with nothing to report. The storey part of the message appears
  // only when storeys were given.
  if (chosen.empty()) {
    const std::string on_storeys = config.zone_storeys.empty()
                                       ? ""
                                       : fmt::format(" on storeys {}", core::quoted_list(config.zone_storeys));
    throw SceneConfigError(
        fmt::format("No Zone matches layers {} named {}{}. Run 'orvant archicad-info' to see the "
                    "zone names on each layer.",
                    core::quoted_list(config.zone_layers), core::quoted_list(config.zone_names), on_storeys));
  }
  std::vector<core::SamplePoints> grids;
  std::vector<std::string> zone_names;
  for (const IfcElement* zone : chosen) {
    // The grid is optional: a Zone that yields none is passed over here, and the run goes on with
    // the others. The samples are labelled with the global id, which tells apart two Zones that
    // share a name.
    if (auto grid = zone_surface_grid(*zone, zone->global_id(), config.zone_spacing_used_m(), config.zone_height_m))
      grids.push_back(std::move(*grid));
    // The first non-empty of name, long name and global id, so a Zone without either name is still
    // listed under something.
    zone_names.push_back(!zone->name().empty()        ? zone->name()
                         : !zone->long_name().empty() ? zone->long_name()
                                                      : zone->global_id());
  }
  // One gridded Zone is enough to continue: with three matched and one gridded the run proceeds,
  // and only zero grids out of three throws.
  if (grids.empty())
    throw SceneConfigError(std::to_string(chosen.size()) +
                           " Zone(s) matched but none could be gridded. A Zone needs a floor face to stand on; check "
                           "the export carries Zone geometry and not just the label.");
  return {core::SamplePoints::concatenate(grids), std::move(zone_names)};
}

// Keeps a surface that was switched off apart from one that was measured and came out empty: the
// first reads "ground not assessed", the second "0 ground samples (0.0 m2)".
std::string surface_text(bool measured, const char* what, const core::SamplePoints& samples) {
  if (!measured) return std::string(what) + " not assessed";
  return std::to_string(samples.size()) + " " + what + " samples (" + core::fixed(samples.total_area_m2(), 1) + " m2)";
}

}  // namespace

namespace {

// The context rule with its names folded once for the whole model.
class ContextRule {
 public:
  explicit ContextRule(const MassingConfig& config)
      : context_layers_(config.context_layers), subject_layers_(config.subject_layers) {
    // Prefixes are case folded but their whitespace is not collapsed, unlike the layer names held
    // by the filters. An empty prefix would make every solid context, since each name starts with
    // it.
    for (const std::string& prefix : config.context_name_prefixes) prefixes_.push_back(case_fold(prefix));
  }

  // The tests run in order of precedence, and the first that holds makes the solid context. With
  // subject layer "Tower" and prefix "Context", a solid named "CONTEXT 3" on "Tower" is context by
  // its name, one named "Slab" on "Tower" is subject, and "Slab" on another layer is context by
  // the last test.
  bool operator()(const IfcElement& solid) const {
    if (on_layer(solid, context_layers_)) return true;
    const std::string name = case_fold(solid.name());
    for (const std::string& prefix : prefixes_)
      if (name.starts_with(prefix)) return true;
    // Without subject layers this test must not apply, or every solid that passed the first two
    // would become context and leave no subject.
    return !subject_layers_.empty() && !on_layer(solid, subject_layers_);
  }

 private:
  NameFilter context_layers_;
  NameFilter subject_layers_;
  std::vector<std::string> prefixes_;
};

}  // namespace

// Members are initialised in declaration order, so `model` already holds the moved-in model when
// `solids` is filled from it. Declaring `solids` before `model` would break this. The pointers
// refer to the member, not to the parameter.
MassingSubject::MassingSubject(IfcModel reduced, std::size_t dropped, const MassingConfig& config)
    : model(std::move(reduced)), elements_above_cut(dropped), solids(model.occluders()) {
  const ContextRule rule(config);
  // Each solid goes into exactly one of the two lists, and both keep model order.
  for (const IfcElement* solid : solids) (rule(*solid) ? context : subject).push_back(solid);
}

// The cut comes before the split, so elements it removes are counted in `elements_above_cut` and
// are neither subject nor context.
MassingSubject massing_subject(const IfcModel& model, const MassingConfig& config) {
  HeightCut cut = cut_above(model, config.exclude_above_m, config.exclude_below_m);
  return MassingSubject(std::move(cut.model), cut.elements_above_cut, config);
}

// Lays a full rectangular grid first, then casts rays against the occluders to find the points to
// drop. The occluders passed by build_massing_scene include context, so ground under a
// neighbouring block is dropped as well.
core::SamplePoints open_ground_grid(const std::vector<const IfcElement*>& subject, const core::TriangleMesh& occluders,
                                    const MassingConfig& config) {
  std::optional<core::Bounds3> box;
  for (const IfcElement* element : subject) box = core::united(box, element->bounds());
  // Without a subject there is no extent to lay a grid over, for instance when the context rule
  // claimed every solid.
  if (!box) return core::SamplePoints::empty();
  const auto& [low, high] = *box;
  const double margin = config.ground_margin_m;
  // The fallback is the lowest point of the subject alone; context that reaches deeper does not
  // lower the grid.
  const double ground = config.ground_level_m.value_or(low[2]);
  // The corner is the grid's minimum corner, not its centre.
  auto grid = core::horizontal_grid({low[0] - margin, low[1] - margin, ground}, high[0] - low[0] + 2.0 * margin,
                                    high[1] - low[1] + 2.0 * margin, "ground", config.ground_sample_height_m,
                                    config.ground_spacing_m);
  if (grid.size() == 0 || occluders.triangle_count() == 0) return grid;

  const core::Occluder occluder(occluders);
  const core::Point3 up = {0.0, 0.0, 1.0}, down = {0.0, 0.0, -1.0};
  std::vector<std::uint8_t> covered(grid.size()), on_underside(grid.size()), roofed(grid.size());
  // Catches low cover: with a probe of 2.5 m, a slab 2 m above a sample drops it, while a canopy
  // at 6 m does not on this test.
  occluder.any_hit_towards(grid.positions(), up, config.footprint_probe_height_m, covered);
  // A block standing on the ground plane has its underside exactly where the samples
  // lie, where a ray starting on it cannot see it, and its roof may be far above the
  // probe. So a point just above the sample with a surface right below it and
  // anything above it is inside a footprint too. A ground slab level with the grid
  // has nothing over it and keeps its samples.
  std::vector<core::Point3> lifted = grid.positions();
  for (auto& p : lifted) p[2] += FOOTPRINT_LIFT_M;
  // The ray starts one lift above the sample and is two lifts long, so it ends one lift below it
  // and meets only surfaces practically level with the sample.
  occluder.any_hit_towards(lifted, down, 2.0 * FOOTPRINT_LIFT_M, on_underside);
  occluder.any_hit_towards(lifted, up, std::numeric_limits<double>::infinity(), roofed);
  std::vector<std::size_t> open;
  // Both flags are needed for the second case. An underside alone may be a paved slab, and a roof
  // alone may be a high canopy over open ground.
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (!covered[i] && !(on_underside[i] && roofed[i])) open.push_back(i);
  if (open.empty()) return core::SamplePoints::empty();
  return keep_samples(grid, open);
}

MassingScene build_massing_scene(const IfcModel& source, const MassingConfig& config, const core::StopProbe& stop) {
  core::SiteOrientation orientation = source.orientation(config.timezone);
  const MassingSubject reduced = massing_subject(source, config);
  // Merged from all solids, subject and context alike, so the subject also shades itself.
  core::TriangleMesh occluders = merged_mesh(reduced.solids);

  std::vector<core::SamplePoints> facades;
  if (config.measures_facade()) {
    for (const IfcElement* element : reduced.subject) {
      core::poll(stop);
      if (element->mesh().triangle_count() == 0) continue;
      const auto triangles = element->mesh().triangles();
      // One parent per triangle, all the same id, so the samples can be traced back to their
      // element.
      const std::vector<std::string> parents(triangles.size(), element->global_id());
      auto samples = core::triangle_samples(triangles, parents, config.facade_spacing_m, config.surface_offset_m,
                                            core::FaceSelection::VERTICAL, config.vertical_tolerance_deg);
      if (samples.size() > 0) facades.push_back(std::move(samples));
    }
  }
  // Stays without samples when facades are not measured, because the loop above did not run.
  core::SamplePoints facade = core::SamplePoints::concatenate(facades);
  core::SamplePoints ground = config.measures_ground() ? open_ground_grid(reduced.subject, occluders, config)
                                                       : core::SamplePoints::empty();
  // Searches the reduced model, so a Zone removed by the height band cannot be found here.
  ZoneSurface zones = zone_surface(reduced.model, config);

  const auto area = [](const core::SamplePoints& samples) { return core::round_to(samples.total_area_m2(), 3); };
  // Must be filled before the return statement below, which moves the sample sets and the mesh
  // whose sizes and areas are read here.
  Provenance provenance{
      {"mode", "massing"},
      {"source", reduced.model.path().filename().string()},
      {"schema", reduced.model.schema()},
      {"length_unit_scale", reduced.model.length_unit_scale()},
      {"true_north_bearing_deg", orientation.normalised_bearing_deg()},
      {"subject_elements", reduced.subject.size()},
      {"context_elements", reduced.context.size()},
      {"elements_above_cut", reduced.elements_above_cut},
      {"occluder_triangles", occluders.triangle_count()},
      {"facade_assessed", config.measures_facade()},
      {"ground_assessed", config.measures_ground()},
      {"facade_samples", facade.size()},
      {"facade_area_m2", area(facade)},
      {"facade_spacing_m", config.facade_spacing_m},
      {"ground_samples", ground.size()},
      {"ground_area_m2", area(ground)},
      {"ground_spacing_m", config.ground_spacing_m},
      {"zones_measured", zones.names},
      {"zone_spacing_m", config.zone_spacing_used_m()},
      {"zone_samples", zones.samples.size()},
      {"zone_area_m2", area(zones.samples)},
      {"zone_height_m", config.zone_height_m},
      {"vegetation_included", false},
  };
  return MassingScene{
      .orientation = std::move(orientation),
      .occluders = std::move(occluders),
      .facade_samples = std::move(facade),
      .ground_samples = std::move(ground),
      .config = config,
      .zone_samples = std::move(zones.samples),
      .provenance = std::move(provenance),
  };
}

std::string MassingScene::describe() const {
  std::string text = orientation.describe() + "\n  " + config.describe() + "\n  occluders " +
                     std::to_string(occluders.triangle_count()) + " triangles | " +
                     surface_text(config.measures_facade(), "facade", facade_samples) + " | " +
                     surface_text(config.measures_ground(), "ground", ground_samples);
  // Zones are mentioned only when they have samples; facade and ground always get a statement,
  // even if it is "not assessed".
  if (zone_samples.size() > 0)
    text += " | " + std::to_string(zone_samples.size()) + " zone samples (" +
            core::fixed(zone_samples.total_area_m2(), 1) + " m2)";
  return text;
}

}  // namespace quembra::ingest
