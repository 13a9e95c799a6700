// The whole day of a floor in colour: each band a group of sample cells drawn
// as fills through the same frame fit and shapes as the sun patches, with a
// legend whose figures travel with the groups so the two cannot disagree. The
// cells are an apartment's floor (drawn on its Zone's storey) or ground that
// belongs to no dwelling (all drawn on one storey).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "studies/apartments/floor_patches.hpp"
#include "studies/drawing/plan_extent.hpp"

namespace quembra::studies {

inline constexpr double LEGEND_SWATCH_SIDE_M = 1.2;
inline constexpr double LEGEND_ROW_STEP_M = 1.8;
inline constexpr double LEGEND_CLEARANCE_M = 4.0;
inline constexpr double LEGEND_TITLE_SCALE = 1.4;  // of the caption height

class CellGroup {
 public:
  CellGroup(std::string label, std::vector<bool> mask, BandStyle style, double area_m2 = 0.0, double share = 0.0)
      : label_(std::move(label)), mask_(std::move(mask)), style_(std::move(style)), area_m2_(area_m2), share_(share) {}
  const std::string& label() const { return label_; }
  const std::vector<bool>& mask() const { return mask_; }
  const BandStyle& style() const { return style_; }
  double area_m2() const { return area_m2_; }
  double share() const { return share_; }

 private:
  std::string label_;
  std::vector<bool> mask_;
  BandStyle style_;
  double area_m2_;
  double share_;
};

struct GroupSettings {
  std::string title = {};
  double caption_height_mm = DEFAULT_CAPTION_HEIGHT_MM;
  std::optional<long long> on_storey = std::nullopt;
  double max_residual_m = MAX_FIT_RESIDUAL_M;
  std::optional<FillAttribute> fill = std::nullopt;  // none: the project's solid fill, unless tool_fill
  bool outline = true;
  PaperSink* paper = nullptr;
  PlanExtent* drawn = nullptr;  // given, takes in the fills, swatches and texts drawn on the plan
  bool tool_fill = false;       // without a fill: leave patches and swatches on the Fill tool's own default
};

// Beside what the drawing draws: 5 m right of the rightmost point of the fills
// (Tapir hatches' "coordinates"), at the topmost one's height, so the legend
// never lies over its bands. Without fills, 4 m right of the rightmost outline
// point of the matched Zones at the topmost one's height; (0, 0) when they have
// no outline points.
inline constexpr double LEGEND_BESIDE_FILLS_M = 5.0;
core::Point2 legend_origin(const ZoneMatch& match, const archicad::Json& fills = archicad::Json::array());

// The legend's swatches and texts for one storey (or none), in the project frame.
std::pair<archicad::Json, archicad::Json> legend_elements(const std::vector<CellGroup>& groups, core::Point2 origin,
                                                          int layer_index, const GroupSettings& settings,
                                                          std::optional<long long> storey);

PenetrationReport draw_cell_groups(archicad::ArchicadConnection& connection, const std::vector<CellGroup>& groups,
                                   const FloorCells& cells, const std::string& layer_name,
                                   const GroupSettings& settings = {});

// The storey whose level is nearest the height, the first on a tie; none when
// GetStories is refused or lists no level.
std::optional<long long> storey_at(archicad::ArchicadConnection& connection, double level_m);

}  // namespace quembra::studies
