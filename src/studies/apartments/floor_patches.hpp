// Floor cells drawn on the project's plan: the sun patch of each apartment at
// chosen instants, its assessed-area outline and a label of its lit areas, one
// layer per instant. The cells live in the export's frame, so the drawing first
// fits that frame onto the project's and refuses when the fit is out. The
// shapes, the fills and the report are shared with the banded floor cells.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "studies/drawing/attributes.hpp"
#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "archicad/ids.hpp"
#include "studies/drawing/paper_sink.hpp"
#include "studies/drawing/plan_fit.hpp"
#include "archicad/zones.hpp"
#include "core/edges.hpp"

namespace quembra::studies {

inline const BandStyle PATCH_STYLE{"in sun",      std::numeric_limits<double>::infinity(), 124, 19, std::nullopt,
                                   {255, 213, 79}};
inline const BandStyle OUTLINE_STYLE{"assessed", std::numeric_limits<double>::infinity(), 28, 19, std::nullopt,
                                     {0, 200, 0}};
inline constexpr double DEFAULT_CAPTION_HEIGHT_MM = 2.5;
inline constexpr double DEFAULT_PATCH_DRAWING_SCALE = 200.0;

// One moment ready to draw: its clock label, one flag per floor cell, and
// optionally the exact in-sun test of plan points with heights.
struct PlanInstant {
  std::string label;
  std::vector<bool> lit;
  core::InsideTest lit_at = nullptr;
};

class PenetrationReport {
 public:
  PenetrationReport(std::vector<std::string> instants, std::vector<std::string> layers, int patches, int outlines,
                    int labels, int removed, double fit_residual_m, int fit_pairs, std::vector<std::string> unmatched,
                    std::vector<int> storeys, std::vector<std::string> hidden_layers,
                    archicad::StampReport stamped = archicad::NOT_STAMPED,
                    archicad::GroupReport grouped = archicad::NOT_GROUPED, bool on_paper = false)
      : instants_(std::move(instants)),
        layers_(std::move(layers)),
        patches_(patches),
        outlines_(outlines),
        labels_(labels),
        removed_(removed),
        fit_residual_m_(fit_residual_m),
        fit_pairs_(fit_pairs),
        unmatched_(std::move(unmatched)),
        storeys_(std::move(storeys)),
        hidden_layers_(std::move(hidden_layers)),
        stamped_(std::move(stamped)),
        grouped_(std::move(grouped)),
        on_paper_(on_paper) {}
  const std::vector<std::string>& instants() const { return instants_; }
  const std::vector<std::string>& layers() const { return layers_; }
  int patches() const { return patches_; }
  int outlines() const { return outlines_; }
  int labels() const { return labels_; }
  int removed() const { return removed_; }
  double fit_residual_m() const { return fit_residual_m_; }
  int fit_pairs() const { return fit_pairs_; }
  const std::vector<std::string>& unmatched() const { return unmatched_; }
  const std::vector<int>& storeys() const { return storeys_; }
  const std::vector<std::string>& hidden_layers() const { return hidden_layers_; }
  const archicad::StampReport& stamped() const { return stamped_; }
  const archicad::GroupReport& grouped() const { return grouped_; }
  bool on_paper() const { return on_paper_; }
  bool complete() const { return unmatched_.empty() && hidden_layers_.empty(); }
  std::string describe() const;

 private:
  std::vector<std::string> instants_, layers_;
  int patches_, outlines_, labels_, removed_;
  double fit_residual_m_;
  int fit_pairs_;
  std::vector<std::string> unmatched_;
  std::vector<int> storeys_;
  std::vector<std::string> hidden_layers_;
  archicad::StampReport stamped_;
  archicad::GroupReport grouped_;
  bool on_paper_;
};

// The floor cells and the project they are drawn into.
struct FloorCells {
  std::span<const core::Point3> positions;
  std::span<const std::string> parent_ids;  // owner per cell
  double spacing_m = 0.0;
  std::map<std::string, std::string> zone_by_apartment;
  std::vector<archicad::ArchicadZone> zones;
  ExportExtents export_extents;
  double turn_deg = 0.0;
};

struct PatchSettings {
  BandStyle patch_style = PATCH_STYLE;
  BandStyle outline_style = OUTLINE_STYLE;
  std::optional<FillAttribute> fill = std::nullopt;  // none: the project's solid fill
  bool patch_outline = false;
  double caption_height_mm = DEFAULT_CAPTION_HEIGHT_MM;
  PaperSink* paper = nullptr;                          // the sheet route: elements held, nothing created
  double drawing_scale = DEFAULT_PATCH_DRAWING_SCALE;  // the views' scale, which sizes the labels
};

// Instant label to the text lines per apartment.
using Annotations = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

// Shapes of the lit cells, each an unclosed ring: with an exact test, each grid
// the cells were laid as (a floor, a balcony) traced to the true edge on its own
// lattice; else, or where a grid will not trace, along cell edges.
std::vector<core::Ring> patch_shapes(std::span<const core::Point3> positions, const std::vector<bool>& lit,
                                     double spacing_m, const core::InsideTest& lit_at = nullptr,
                                     double tolerance_m = core::DEFAULT_TOLERANCE_M);

// One patch fill in Tapir's hatch shape, the ring mapped through the transform.
archicad::Json patch_fill(const core::Ring& ring, const core::PlanTransform& transform, int layer_index,
                          const BandStyle& style, const std::optional<FillAttribute>& fill, bool outline,
                          std::optional<long long> storey);

// The Zone's outline closed, in the project frame already; pen the style's fill pen.
archicad::Json outline_polyline(const archicad::ArchicadZone& zone, int layer_index, const BandStyle& style);

// The lines at the mean of the outline's vertices, centred.
archicad::Json zone_caption(const archicad::ArchicadZone& zone, const std::vector<std::string>& lines,
                            double height_mm);

// The Zones matched by apartment in map order, and the apartments whose Zone is absent, sorted.
struct ZoneMatch {
  std::map<std::string, const archicad::ArchicadZone*> matched;
  std::vector<std::string> unmatched;
};
ZoneMatch match_zones(const FloorCells& cells);

// The fit, refused past `limit_m` with `refusal` (fmt-formatted with pairs,
// residual, limit) followed by the disagreement.
core::PlanTransform checked_fit(const FloorCells& cells, const ZoneMatch& match, double limit_m,
                                const std::string& refusal);

// Creates the fills (add-on without outline), writes their IDs in creation
// order and groups the first `measured` by their keys when at least that many came back.
std::pair<archicad::StampReport, archicad::GroupReport> create_and_stamp(
    archicad::ArchicadConnection& connection, const archicad::Json& fills,
    const std::vector<std::optional<std::string>>& ids, const std::vector<std::optional<std::string>>& group_keys,
    std::size_t measured, bool outline, const std::optional<FillAttribute>& fill);

// Summed group reports: counts added, distinct problems sorted, the first three.
archicad::GroupReport summed(std::span<const archicad::GroupReport> reports);

// The layer a study draws on, made and emptied of an earlier run's elements:
// its index, how many went and whether it is hidden. Untouched on paper, where
// nothing is created: index 0, nothing removed.
struct StudyLayer {
  int index = 0;
  int removed = 0;
  bool hidden = false;
};
StudyLayer prepare_study_layer(archicad::ArchicadConnection& connection, const std::string& layer_name, bool paper);

PenetrationReport draw_penetration(archicad::ArchicadConnection& connection, const std::vector<PlanInstant>& instants,
                                   const FloorCells& cells, const Annotations& annotations,
                                   const std::string& layer_prefix, const PatchSettings& settings = {});

}  // namespace quembra::studies
