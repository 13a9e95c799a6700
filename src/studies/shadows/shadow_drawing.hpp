// A computed shadow series drawn into the floor plan: a layer per instant with
// one fill per shadow outline of every legend row in the legend's colours, a
// layer combination per instant showing only that instant's shadow over the
// project as it is, and on request each day's design outlined at every hour.
// Layers and combinations are reused by name; every layer is emptied first.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "archicad/ids.hpp"
#include "core/plan_transform.hpp"
#include "core/shadow.hpp"

namespace quembra::studies {

inline constexpr std::size_t FILL_BATCH = 500;
inline constexpr int REFUSED_BEFORE_ANY = 3;
inline constexpr int REFUSED_IN_A_ROW = 25;
inline constexpr const char* NO_CREATE_FILLS_NOTE =
    "the installed Quembra add-on has no CreateFills, so these are pen colours with a contour, not the legend's. "
    "Install the current build.";

class ShadowDrawReport {
 public:
  ShadowDrawReport(long long fills, std::vector<core::SourceSpec> sources, std::vector<std::string> layers,
                   std::vector<std::string> combinations, long long cleared, std::vector<std::string> below_horizon,
                   double permanently_dark_share, archicad::StampReport stamped, archicad::GroupReport grouped,
                   std::vector<std::pair<std::string, core::Keyed<double>>> areas_m2, std::string note = {},
                   std::vector<std::string> all_hours = {}, std::vector<std::string> refused = {})
      : fills_(fills),
        sources_(std::move(sources)),
        layers_(std::move(layers)),
        combinations_(std::move(combinations)),
        cleared_(cleared),
        below_horizon_(std::move(below_horizon)),
        permanently_dark_share_(permanently_dark_share),
        stamped_(std::move(stamped)),
        grouped_(std::move(grouped)),
        areas_m2_(std::move(areas_m2)),
        note_(std::move(note)),
        all_hours_(std::move(all_hours)),
        refused_(std::move(refused)) {}
  long long fills() const { return fills_; }
  const std::vector<core::SourceSpec>& sources() const { return sources_; }
  const std::vector<std::string>& layers() const { return layers_; }
  const std::vector<std::string>& combinations() const { return combinations_; }
  long long cleared() const { return cleared_; }
  const std::vector<std::string>& below_horizon() const { return below_horizon_; }
  double permanently_dark_share() const { return permanently_dark_share_; }
  const archicad::StampReport& stamped() const { return stamped_; }
  const archicad::GroupReport& grouped() const { return grouped_; }
  // Day-and-hour key to source key to square metres, in series order.
  const std::vector<std::pair<std::string, core::Keyed<double>>>& areas_m2() const { return areas_m2_; }
  const std::string& note() const { return note_; }
  const std::vector<std::string>& all_hours() const { return all_hours_; }
  const std::vector<std::string>& refused() const { return refused_; }
  std::string describe() const;

 private:
  long long fills_;
  std::vector<core::SourceSpec> sources_;
  std::vector<std::string> layers_;
  std::vector<std::string> combinations_;
  long long cleared_;
  std::vector<std::string> below_horizon_;
  double permanently_dark_share_;
  archicad::StampReport stamped_;
  archicad::GroupReport grouped_;
  std::vector<std::pair<std::string, core::Keyed<double>>> areas_m2_;
  std::string note_;
  std::vector<std::string> all_hours_;
  std::vector<std::string> refused_;
};

inline constexpr double DEFAULT_SHADOW_DRAWING_SCALE = 1000.0;

struct ShadowDrawOptions {
  std::map<std::string, BandStyle> styles{};  // overrides by source key
  std::optional<int> storey_index = 0;        // none: no storey in any record
  std::optional<core::Ring> boundary{};       // a site outline on the shared layer
  int boundary_pen = 1;
  std::optional<core::PlanTransform> transform{};
  std::optional<std::string> favourite{};  // a Fill favourite instead of the legend colours
  std::optional<std::string> all_hours{};  // the source outlined at every hour
  int all_hours_pen = 1;
  double label_height_mm = 2.5;
  double drawing_scale = DEFAULT_SHADOW_DRAWING_SCALE;  // the views' scale, which sizes the labels
};

// Raises unless the project has a Fill favourite of exactly that name; an answer
// without a list passes.
void require_hatch_favourite(archicad::ArchicadConnection& connection, const std::string& name);

// One answer per record through the add-on's CreateFills in the record's colour
// (none: the boundary, drawn in pens) on the solid fill. A refused batch is halved
// down to single records; a refused record is answered null. Stops when every
// fill is refused, not one in particular. The add-on lacking CreateFills is
// raised as it came. `holes` holds, per record, further contours cut out of it.
struct LegendFills {
  archicad::Json answers;            // parallel to the records, null where refused
  std::vector<std::size_t> refused;  // record positions
};
LegendFills create_legend_fills(archicad::ArchicadConnection& connection, const archicad::Json& hatches,
                                const std::vector<std::optional<Rgb>>& colours,
                                const std::vector<archicad::Json>& holes = {});

// "{Element ID}, {n} corners around ({x}, {y})".
std::string refused_fill(const archicad::Json& hatch, const std::optional<std::string>& element_id);

// One day's every-hour outlines: closed polylines of every ring of three points
// or more, and each hour's label inside its own outline, off the footprint that
// every hour's outline shares, and clear of the other labels: by the label
// placer, from the spot of that room farthest from the day's middle (the tip of
// the hour's shadow). The labels are measured at the drawing's scale; an hour
// with no room for its label goes without.
struct AllHoursElements {
  archicad::Json polylines = archicad::Json::array();
  archicad::Json texts = archicad::Json::array();
};
AllHoursElements all_hours_elements(const std::vector<std::pair<std::string, std::vector<core::Ring>>>& hours,
                                    int layer_index, int pen, double height_mm, std::optional<int> storey_index,
                                    double drawing_scale = DEFAULT_SHADOW_DRAWING_SCALE);

ShadowDrawReport draw_shadow_series(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                                    const ShadowDrawOptions& options = {});

}  // namespace quembra::studies
