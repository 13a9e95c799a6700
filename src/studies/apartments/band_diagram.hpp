// The whole-day summary of an apartment study drawn into the plan: one fill per
// apartment in its band's pen, one per balcony, and a legend, all on the results
// layer, whose previous fills, texts and lines go first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/ids.hpp"
#include "archicad/layers.hpp"
#include "archicad/layouts.hpp"
#include "archicad/write.hpp"
#include "archicad/zones.hpp"
#include "studies/drawing/plan_extent.hpp"
#include "studies/drawing/storey_room.hpp"
#include "rules/assessment.hpp"

namespace quembra::studies {

inline constexpr double TEXT_HEIGHT = 1.8;  // millimetres on paper, the least a print is read at
// How tall such a label stands in the model on the plan's sheet.
inline constexpr double TEXT_MODEL_HEIGHT_M = TEXT_HEIGHT * archicad::DEFAULT_LAYOUT_SCALE / 1000.0;
inline constexpr double LEGEND_SWATCH_M = 1.0;
inline constexpr double LEGEND_GAP_M = 5.0;  // between the Zones and the legend
inline constexpr double TITLE_RISE_M = 2.5;

// "{prefix} Solar Analysis.Results", with the day tag when there is one; formed at each call.
std::string default_layer_name();

class DrawReport {
 public:
  DrawReport(int fills_drawn, int fills_removed, int legend_items, archicad::LayerState layer,
             std::vector<long long> storeys, std::vector<std::string> zones_without_outline,
             std::vector<std::string> zones_with_holes, std::vector<std::string> zones_with_arcs,
             std::vector<std::string> unmatched, archicad::StampReport stamped = archicad::NOT_STAMPED,
             archicad::GroupReport grouped = archicad::NOT_GROUPED, int open_space_drawn = 0)
      : fills_drawn_(fills_drawn),
        fills_removed_(fills_removed),
        legend_items_(legend_items),
        layer_(std::move(layer)),
        storeys_(std::move(storeys)),
        zones_without_outline_(std::move(zones_without_outline)),
        zones_with_holes_(std::move(zones_with_holes)),
        zones_with_arcs_(std::move(zones_with_arcs)),
        unmatched_(std::move(unmatched)),
        stamped_(std::move(stamped)),
        grouped_(std::move(grouped)),
        open_space_drawn_(open_space_drawn) {}

  int fills_drawn() const { return fills_drawn_; }
  int fills_removed() const { return fills_removed_; }
  int legend_items() const { return legend_items_; }
  const archicad::LayerState& layer() const { return layer_; }
  const std::vector<long long>& storeys() const { return storeys_; }
  const std::vector<std::string>& zones_without_outline() const { return zones_without_outline_; }
  const std::vector<std::string>& zones_with_holes() const { return zones_with_holes_; }
  const std::vector<std::string>& zones_with_arcs() const { return zones_with_arcs_; }
  const std::vector<std::string>& unmatched() const { return unmatched_; }
  const archicad::StampReport& stamped() const { return stamped_; }
  const archicad::GroupReport& grouped() const { return grouped_; }
  int open_space_drawn() const { return open_space_drawn_; }

  // A fill without its Element ID is missing from every Schedule of the study.
  bool complete() const { return zones_without_outline_.empty() && unmatched_.empty() && stamped_.complete(); }
  std::string describe() const;

 private:
  int fills_drawn_;
  int fills_removed_;
  int legend_items_;
  archicad::LayerState layer_;
  std::vector<long long> storeys_;
  std::vector<std::string> zones_without_outline_;
  std::vector<std::string> zones_with_holes_;
  std::vector<std::string> zones_with_arcs_;
  std::vector<std::string> unmatched_;
  archicad::StampReport stamped_;
  archicad::GroupReport grouped_;
  int open_space_drawn_;
};

struct DiagramRequest {
  std::vector<BandStyle> bands = default_bands();
  std::optional<std::string> layer = std::nullopt;                    // default: default_layer_name()
  std::optional<std::array<double, 2>> legend_origin = std::nullopt;  // default: clear of the Zones
  std::optional<std::string> title = std::nullopt;
  std::vector<std::pair<std::string, std::string>> balconies = {};  // balcony Zone GUID to apartment id, in order
  PlanExtent* legend = nullptr;          // when given, takes in the legend, so its sheet's views can frame it
  std::vector<PlanBox> keep_clear = {};  // what the run draws later, which the legend keeps clear of too
};

// Raises an ArchicadError when Tapir is too old, a layer step fails, an element
// is refused or the legend labels will not reach the layer.
DrawReport draw_assessment(archicad::ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                           const std::vector<archicad::ArchicadZone>& zones,
                           const std::map<std::string, std::string>& match, const DiagramRequest& request = {});

}  // namespace quembra::studies
