/*
 * Assembles what a shadow drawing needs: a mesh for each legend row, the terrain that receives the
 * shadows, bounds, orientation and sample points for the frame. One route splits a single model,
 * by selector rules or else into context and proposal; the other takes each row from published
 * files. Both pass elements about as raw pointers, so the models behind them must stay alive until
 * the meshes are merged and the bounds and samples taken. A rule, proposal or requested terrain
 * without geometry raises SceneConfigError, so no sheet is drawn from it.
 */
#include "ingest/shadow_scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/text.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/massing_scene.hpp"
#include "ingest/names.hpp"
#include "ingest/scene_config.hpp"
#include "ingest/selection.hpp"

namespace quembra::ingest {

namespace {

using Elements = std::vector<const IfcElement*>;
using core::Point3;
using core::TriangleMesh;

// A named object because layer_of returns a reference, which would dangle if it were bound to a
// temporary string.
const std::string NO_LAYER = "(no layer)";

const std::string& layer_of(const IfcElement& e) { return e.layer().empty() ? NO_LAYER : e.layer(); }

TriangleMesh merged(const Elements& elements) {
  std::vector<const TriangleMesh*> meshes;
  for (const IfcElement* e : elements) meshes.push_back(&e->mesh());
  return TriangleMesh::concatenate(meshes);
}

// When there is nothing to bound the result is a zero-size box at the origin, so a caller for whom
// that would mislead has to test for an empty list first, as far_layers does.
core::Bounds3 bounds_of(const Elements& elements) {
  std::optional<core::Bounds3> box;
  for (const IfcElement* e : elements) box = core::united(box, e->bounds());
  if (!box) return {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  return *box;
}

// Brings a bearing into 0 up to 360. fmod keeps the sign of its input, so -30 stays -30 and needs
// the added turn to become 330, while 370 gives 10 directly.
double reduced(double bearing) {
  const double r = std::fmod(bearing, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

Provenance sources_provenance(const std::vector<core::ShadowSource>& sources) {
  Provenance out;
  for (const core::ShadowSource& s : sources) {
    out.emplace_back(s.key, Provenance{{"label", s.label},
                                       {"role", s.role},
                                       {"triangles", static_cast<std::int64_t>(s.mesh.triangle_count())}});
  }
  return out;
}

// Compares addresses, not GlobalIds, so both lists must point into the same model; a copy of an
// element would not be removed.
void drop(Elements& from, const Elements& taken) {
  std::erase_if(from, [&](const IfcElement* e) { return std::find(taken.begin(), taken.end(), e) != taken.end(); });
}

// The solids with triangles; a model with none has no shadow to cast.
Elements solids_of(const MassingSubject& reduction) {
  Elements out;
  for (const IfcElement* e : reduction.solids) {
    // Later steps depend on this filter: legend_by_rules tests only whether a rule claimed an
    // element, and takes that to mean the row has geometry.
    if (e->mesh().triangle_count() > 0) out.push_back(e);
  }
  if (out.empty()) {
    throw SceneConfigError(
        "No solid geometry in the model at all, so there is no shadow to cast. Check the export carries 3D "
        "elements and not only Zones.");
  }
  return out;
}

// The elements are kept beside their merged mesh so that the caller can take them out of the
// casters or add them to the bounds.
struct Terrain {
  Elements elements;
  TriangleMesh mesh;
};

Terrain claimed_terrain(const Elements& solids, const MassingConfig& config) {
  Terrain out;
  for (const IfcElement* e : solids) {
    if (claims(*e, config.shadow_terrain)) out.elements.push_back(e);
  }
  out.mesh = merged(out.elements);
  // Empty terrain is an error only when selectors were given. With none, claims() matches nothing
  // and the terrain mesh is simply empty.
  if (!config.shadow_terrain.empty() && out.mesh.triangle_count() == 0) {
    throw SceneConfigError("Nothing matches the terrain selector(s) " + core::quoted_list(config.shadow_terrain) +
                           ", so the shadows would land on a flat datum while the run says otherwise. A selector "
                           "is a layer name or an Element ID prefix.");
  }
  return out;
}

// The legend rows and the elements that cast them, with the solids no rule claimed.
struct Legend {
  std::vector<core::ShadowSource> sources;
  Elements casting;
  // Pairs of layer and number of unclaimed solids, largest first once legend_by_rules has sorted
  // them.
  std::vector<std::pair<std::string, std::int64_t>> unmatched{};
  std::int64_t unmatched_total = 0;
};

// Each solid goes to the first rule that claims it; a rule claiming nothing is refused.
Legend legend_by_rules(const Elements& casting, const std::vector<ShadowSourceRule>& rules) {
  Legend out;
  std::vector<Elements> claimed(rules.size());
  for (const IfcElement* e : casting) {
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [&](const ShadowSourceRule& r) { return claims(*e, r.selectors); });
    // Rule order decides ties. If a rule selecting BLOCK precedes one selecting BLOCK-01, the
    // first takes the BLOCK-01 elements too, and the second is refused below unless it claims
    // something else.
    if (rule != rules.end()) {
      claimed[static_cast<std::size_t>(rule - rules.begin())].push_back(e);
      continue;
    }
    // An unclaimed solid joins neither a row nor the casters; it is only counted under its layer
    // so the result can report it.
    ++out.unmatched_total;
    const std::string& layer = layer_of(*e);
    const auto found = std::find_if(out.unmatched.begin(), out.unmatched.end(),
                                    [&](const auto& p) { return p.first == layer; });
    if (found == out.unmatched.end()) {
      out.unmatched.emplace_back(layer, 1);
    } else {
      ++found->second;
    }
  }
  // All the empty rows are gathered before throwing, so one message names every rule that needs
  // attention.
  std::vector<std::string> empty_rows;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (claimed[k].empty()) empty_rows.push_back(rules[k].key);
  }
  if (!empty_rows.empty()) {
    throw SceneConfigError("Nothing in the model matches the selector(s) for " + core::quoted_list(empty_rows) +
                           ", so those legend rows would be drawn blank and the sheet would silently understate "
                           "the shadow. A selector is a layer name or an Element ID prefix; run 'orvant "
                           "archicad-info' to see the project's layers.");
  }
  // Rows follow the order of the rules, not that of the elements in the model, and the casters are
  // grouped the same way.
  for (std::size_t k = 0; k < rules.size(); ++k) {
    out.sources.push_back({rules[k].key, rules[k].label, merged(claimed[k]), rules[k].role});
    out.casting.insert(out.casting.end(), claimed[k].begin(), claimed[k].end());
  }
  // A stable sort keeps layers with equal counts in the order first met: walls 3, roofs 5, slabs 3
  // becomes roofs, walls, slabs.
  std::stable_sort(out.unmatched.begin(), out.unmatched.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// Without rules: context against proposal. Ground set apart as terrain stays
// out of both rows too: it never casts.
Legend legend_by_subject(const MassingSubject& reduction, const Elements& casting, const Elements& terrain) {
  // Copied because drop edits its list in place and the reduction is const.
  Elements subject = reduction.subject;
  Elements context = reduction.context;
  drop(subject, terrain);
  drop(context, terrain);
  const TriangleMesh proposal = merged(subject);
  // Only the proposal is tested. An empty context is accepted, as a proposal can stand on a site
  // with nothing around it.
  if (proposal.triangle_count() == 0) {
    throw SceneConfigError(
        "Nothing in the model is the proposal, so there is no additional shadow to draw and the sheets would "
        "show only what already stands. Check --subject-layer against the project's layer names.");
  }
  // Casters are the whole list passed in, and the unmatched counts stay at zero because no
  // selector rules were applied.
  return {core::default_sources(merged(context), proposal), casting};
}

// The published views a run reads: each file once, however many rows name it,
// every one agreeing on north. The first file read gives the orientation.
class PublishedViews {
 public:
  // Keeps a reference to the config, which must outlive this object.
  explicit PublishedViews(const MassingConfig& config) : config_(config) {}

  // The solids with triangles of the file within the height band.
  Elements solids(const std::filesystem::path& path) {
    // The cut is made afresh on each call, so a file named by two rows is read once but yields
    // separate element copies for each.
    const HeightCut cut = cut_above(model_at(path), config_.exclude_above_m, config_.exclude_below_m);
    // The pointers returned are taken from this stored copy, not from `cut`, which ends with the
    // call. Holding each model through a unique_ptr keeps its address fixed when the vector grows.
    cut_models_.push_back(std::make_unique<IfcModel>(cut.model));
    Elements out;
    for (const IfcElement* e : cut_models_.back()->occluders()) {
      if (e->mesh().triangle_count() > 0) out.push_back(e);
    }
    // Set once, from the first file. The lookup finds the model already read, so the file is not
    // opened again.
    if (!orientation_) orientation_ = model_at(path).orientation(config_.timezone);
    return out;
  }

  // The files read, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& [path, model] : read_) out.push_back(path);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Needs at least one file to have been read, as the optional is dereferenced unchecked. The
  // builder meets this by refusing empty rules and by reading the legend first.
  double bearing() const { return *first_bearing_; }
  // Moves the orientation out, so it may be called once and only on an object being given up,
  // after solids() has succeeded.
  core::SiteOrientation orientation() && { return std::move(*orientation_); }

 private:
  const IfcModel& model_at(const std::filesystem::path& path) {
    // The path text as given is the key, so two spellings of one path count as two files.
    const std::string key = path.string();
    if (const auto found = read_.find(key); found != read_.end()) return found->second;
    std::error_code ignored;
    // The error_code overload makes a path that cannot be examined come back false, so it gets the
    // message below instead of a filesystem exception.
    if (!std::filesystem::is_regular_file(path, ignored)) {
      throw SceneConfigError("No IFC at " + key +
                             ". Publisher writes one file per view; check the set published, and that the file "
                             "names match what was asked for.");
    }
    IfcModel model = read_model(path);
    const double bearing = reduced(model.true_north_bearing_deg());
    if (!first_bearing_) {
      first_bearing_ = bearing;
    } else {
      // Shifting by 180 lets bearings either side of north compare as neighbours. With 359.995
      // first and 0.002 now, the sum is -179.993, one turn brings it to 180.007, and the 0.007
      // left is within the 0.01 tolerance.
      double difference = std::fmod(bearing - *first_bearing_ + 180.0, 360.0);
      if (difference < 0.0) difference += 360.0;
      if (std::abs(difference - 180.0) > 0.01) {
        throw SceneConfigError(path.filename().string() + " reports north at " + core::fixed(bearing, 2) +
                               " deg while the others report " + core::fixed(*first_bearing_, 2) +
                               ". These should be one project exported several times; a file from another run has "
                               "been picked up, and one legend row would be drawn at a different north from the "
                               "rest.");
      }
    }
    // Stored only after the north check, so a refused file never enters the map. std::map does not
    // move its entries, so references returned earlier survive later insertions.
    return read_.emplace(key, std::move(model)).first->second;
  }

  const MassingConfig& config_;
  std::map<std::string, IfcModel> read_;
  std::optional<double> first_bearing_;
  std::optional<core::SiteOrientation> orientation_;
  // Cut models are kept alive here so the elements taken from them stay valid.
  std::vector<std::unique_ptr<IfcModel>> cut_models_;
};

// One legend row per rule, from the files its selectors name; a row without geometry is refused.
Legend legend_from_views(const std::vector<ShadowSourceRule>& rules, PublishedViews& views) {
  Legend out;
  for (const ShadowSourceRule& rule : rules) {
    Elements elements;
    // Here a rule's selectors are file paths, not the layer names or ID prefixes that claims()
    // expects.
    for (const std::string& file : rule.selectors) {
      const Elements solids = views.solids(file);
      elements.insert(elements.end(), solids.begin(), solids.end());
    }
    TriangleMesh mesh = merged(elements);
    // Tested on the whole row, so one file may be empty as long as another in the same row has
    // triangles.
    if (mesh.triangle_count() == 0) {
      throw SceneConfigError("The file(s) for " + core::quoted(rule.key) +
                             " carry no solid geometry, so that legend row would be drawn blank. A view that "
                             "publishes empty is usually one whose layers are all off, or whose renovation filter "
                             "excludes everything on them.");
    }
    out.sources.push_back({rule.key, rule.label, std::move(mesh), rule.role});
    // Casters are gathered across all rows, since the frame samples and the bounds are drawn from
    // this combined list.
    out.casting.insert(out.casting.end(), elements.begin(), elements.end());
  }
  return out;
}

Terrain terrain_from_views(const std::vector<std::filesystem::path>& terrain_files, PublishedViews& views) {
  Terrain out;
  for (const std::filesystem::path& file : terrain_files) {
    const Elements solids = views.solids(file);
    out.elements.insert(out.elements.end(), solids.begin(), solids.end());
  }
  out.mesh = merged(out.elements);
  // Listing no terrain files is allowed and leaves the mesh empty; listing files that yield no
  // triangles is refused.
  if (!terrain_files.empty() && out.mesh.triangle_count() == 0) {
    std::vector<std::string> paths;
    for (const auto& p : terrain_files) paths.push_back(p.string());
    throw SceneConfigError("The terrain file(s) " + core::quoted_list(paths) +
                           " carry no geometry, so the shadows would land on a flat datum while the run says "
                           "otherwise.");
  }
  return out;
}

}  // namespace

bool claims(const IfcElement& element, const std::vector<std::string>& selectors) {
  std::vector<std::string> given;
  for (const std::string& s : selectors) {
    // Blank selectors must go, because every name starts with the empty string and one of them
    // would claim the whole model.
    if (!normalise_name(s).empty()) given.push_back(s);
  }
  if (given.empty()) return false;
  // A layer must match whole (a prefix would sweep in its " 2D" sibling); an
  // Element ID by prefix, as BLOCK-01 and BLOCK-PODIUM make one massing.
  if (on_layer(element, given)) return true;
  // Both sides are normalised before the prefix test, so the comparison follows the same tolerant
  // spelling as the layer match.
  const std::string name = normalise_name(element.name());
  return std::any_of(given.begin(), given.end(),
                     [&](const std::string& s) { return name.starts_with(normalise_name(s)); });
}

std::vector<FrameSample> frame_samples(const Elements& elements) {
  Elements usable;
  Elements compact;
  for (const IfcElement* e : elements) {
    // A sample is identified by its GlobalId and placed at the centre of its box, so an element
    // lacking either an id or triangles cannot serve. The triangle test is also what the unchecked
    // bounds below rely on.
    if (e->global_id().empty() || e->mesh().triangle_count() == 0) continue;
    usable.push_back(e);
    const auto b = e->bounds();
    // The longer plan side decides, so a long thin wall is not compact however narrow it is.
    if (std::max(b->hi[0] - b->lo[0], b->hi[1] - b->lo[1]) <= FRAME_SAMPLE_MAX_SPAN_M) {
      compact.push_back(e);
    }
  }
  // Compact elements are preferred, but only when they reach a quarter of the limit. With a limit
  // of 200, say, 50 are enough, while 49 bring back all the usable elements.
  const Elements& used = compact.size() >= FRAME_SAMPLE_LIMIT / 4 ? compact : usable;
  // A stride over the whole list spreads the points across the model; its front
  // would be one storey of one building and pin the frame's rotation badly.
  const std::size_t stride = std::max<std::size_t>(1, used.size() / FRAME_SAMPLE_LIMIT);
  std::vector<FrameSample> out;
  for (std::size_t k = 0; k < used.size(); k += stride) {
    const auto b = used[k]->bounds();
    out.push_back({used[k]->global_id(), (b->lo[0] + b->hi[0]) / 2.0, (b->lo[1] + b->hi[1]) / 2.0});
  }
  return out;
}

std::vector<std::pair<std::string, double>> far_layers(const Elements& everything, const Elements& casting,
                                                       double beyond_m) {
  // Without this, the zero box that bounds_of gives for an empty list would have every distance
  // measured from the origin.
  if (casting.empty()) return {};
  const auto [lo, hi] = bounds_of(casting);
  std::vector<std::pair<std::string, double>> out;
  for (const IfcElement* e : everything) {
    const auto b = e->bounds();
    if (!b) continue;
    // Gap in plan between two boxes, 0 where they overlap on that axis. Casters spanning x 0 to 50
    // and an element spanning 80 to 90 give max(-90, 30, 0) = 30; with a y gap of 40 the distance
    // is 50.
    const double gap_x = std::max({lo[0] - b->hi[0], b->lo[0] - hi[0], 0.0});
    const double gap_y = std::max({lo[1] - b->hi[1], b->lo[1] - hi[1], 0.0});
    const double distance = std::hypot(gap_x, gap_y);
    if (distance <= beyond_m) continue;
    const std::string& layer = layer_of(*e);
    const auto found = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == layer; });
    if (found == out.end()) {
      out.emplace_back(layer, distance);
    } else {
      // A layer is reported once, with the distance of its farthest element.
      found->second = std::max(found->second, distance);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// Two rows keyed A and B would read "A 120 | B 45 triangles | north 12.5 deg".
std::string ShadowScene::describe() const {
  std::vector<std::string> rows;
  for (const core::ShadowSource& s : sources) rows.push_back(s.key + " " + std::to_string(s.mesh.triangle_count()));
  return core::join(rows, " | ") + " triangles | north " + core::fixed(orientation.normalised_bearing_deg(), 1) +
         " deg";
}

ShadowScene build_shadow_scene(const IfcModel& model, const MassingConfig& config) {
  core::SiteOrientation orientation = model.orientation(config.timezone);
  const MassingSubject reduction = massing_subject(model, config);
  Elements everything = solids_of(reduction);
  // Terrain is claimed from the full list first, so an element that both a terrain selector and a
  // legend rule would match goes to the terrain.
  const Terrain terrain = claimed_terrain(everything, config);
  // Terrain receives shadows and never casts them.
  drop(everything, terrain.elements);
  Legend legend = config.shadow_sources.empty() ? legend_by_subject(reduction, everything, terrain.elements)
                                                : legend_by_rules(everything, config.shadow_sources);

  const double bearing = reduced(model.true_north_bearing_deg());
  // Built ahead of the return because sources_provenance reads the legend rows, which are moved
  // from there.
  Provenance provenance = {
      {"mode", "shadow"},
      {"source", model.path().filename().string()},
      {"schema", model.schema()},
      {"true_north_bearing_deg", bearing},
      {"elements_above_cut", static_cast<std::int64_t>(reduction.elements_above_cut)},
      {"unmatched_elements", legend.unmatched_total},
      {"terrain_triangles", static_cast<std::int64_t>(terrain.mesh.triangle_count())},
      {"sources", sources_provenance(legend.sources)},
  };
  // Has something to report only when rules left solids unclaimed: a caster lies inside the
  // casters' own box, at distance 0, and without rules every solid here is a caster.
  auto far = far_layers(everything, legend.casting);
  auto frame = frame_samples(legend.casting);
  // Covers unclaimed solids as well as casters, but not the terrain, which was dropped above.
  const auto bounds = bounds_of(everything);
  return ShadowScene{std::move(legend.sources),   bounds,        std::move(orientation),
                     std::move(provenance),       terrain.mesh,  std::move(frame),
                     std::move(legend.unmatched), std::move(far)};
}

ShadowScene build_shadow_scene_from_files(const std::vector<ShadowSourceRule>& rules,
                                          const std::vector<std::filesystem::path>& terrain_files,
                                          const MassingConfig& config) {
  // Also guarantees a first file, without which the bearing and orientation read further down
  // would have no value.
  if (rules.empty()) throw SceneConfigError("No shadow sources given, so there is nothing to draw.");
  PublishedViews views(config);
  // The legend is read before the terrain, so the first file of the first rule sets the north that
  // every later file is checked against.
  Legend legend = legend_from_views(rules, views);
  const Terrain terrain = terrain_from_views(terrain_files, views);

  // Unlike the single-model route, the bounds here take in the terrain along with the casters.
  Elements bounded = legend.casting;
  bounded.insert(bounded.end(), terrain.elements.begin(), terrain.elements.end());
  Provenance provenance = {
      {"mode", "shadow"},
      {"source", "published views"},
      {"files", views.files()},
      {"true_north_bearing_deg", views.bearing()},
      {"terrain_triangles", static_cast<std::int64_t>(terrain.mesh.triangle_count())},
      {"sources", sources_provenance(legend.sources)},
  };
  auto frame = frame_samples(legend.casting);
  // Orientation is moved out of the views last, after the provenance has taken the file list and
  // bearing. The fields for unmatched solids and far layers keep their defaults, as no selector is
  // applied to elements on this route.
  return ShadowScene{std::move(legend.sources), bounds_of(bounded), std::move(views).orientation(),
                     std::move(provenance),     terrain.mesh,       std::move(frame)};
}

}  // namespace quembra::ingest
