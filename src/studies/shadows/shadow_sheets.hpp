// The shadow diagram's views and sheets: a view per instant pinned to its layer
// combination and to a box taking in the whole of its day's shadows, dealt onto
// layouts a day at a time, since drawings of different days are not compared
// with each other; each sheet's drawings are then straightened and tiled clear
// of the title block. Sheets an earlier run made under the same stem and this
// run does not are removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "core/plan_transform.hpp"
#include "core/shadow.hpp"

namespace quembra::studies {

inline constexpr std::string_view DEFAULT_SHEETS = "two";
inline constexpr double SHADOW_ZOOM_MARGIN_M = 10.0;  // ground shown around a day's shadows

class ShadowSheetReport {
 public:
  ShadowSheetReport(std::vector<std::string> views, std::vector<std::string> sheets, int drawings,
                    std::optional<archicad::Filing> filing, std::vector<std::string> removed = {},
                    std::vector<std::string> tiled = {}, std::string note = {})
      : views_(std::move(views)),
        sheets_(std::move(sheets)),
        drawings_(drawings),
        filing_(std::move(filing)),
        removed_(std::move(removed)),
        tiled_(std::move(tiled)),
        note_(std::move(note)) {}
  const std::vector<std::string>& views() const { return views_; }
  const std::vector<std::string>& sheets() const { return sheets_; }
  int drawings() const { return drawings_; }
  const std::optional<archicad::Filing>& filing() const { return filing_; }
  const std::vector<std::string>& removed() const { return removed_; }
  // Per sheet, how its drawings were straightened and tiled, or why not.
  const std::vector<std::string>& tiled() const { return tiled_; }
  // Why no sheet was straightened (Archicad would not save); empty when they were.
  const std::string& note() const { return note_; }
  std::string describe() const;

 private:
  std::vector<std::string> views_;
  std::vector<std::string> sheets_;
  int drawings_;
  std::optional<archicad::Filing> filing_;
  std::vector<std::string> removed_;
  std::vector<std::string> tiled_;
  std::string note_;
};

// "{P} Shadow Diagrams - JUNE 21" for a day on one sheet; a lone drawing of a
// split day adds its hour label, any other sheet of one " ({part} of {parts})".
std::string sheet_name(std::string_view day, int part, int parts, const std::vector<std::string>& hours);

struct ShadowSheetOptions {
  int storey_index = 0;
  double drawing_scale = 1000.0;
  std::optional<std::string> master_layout{};
  std::optional<std::string> subset{};
  std::string sheets{DEFAULT_SHEETS};
  std::optional<archicad::Zoom> zoom{};  // pinned on every view; none: each day's views take in that day's shadows
  bool all_hours = false;
  std::optional<core::PlanTransform> transform{};  // from the series' plan onto the project's
};

// The box of every shadow and every-hour outline of the day, carried onto the
// project's plan and widened by the margin; none when the day casts nothing.
std::optional<archicad::Zoom> day_zoom(const core::ShadowSeries& series, std::string_view day,
                                       const std::optional<core::PlanTransform>& transform,
                                       double margin = SHADOW_ZOOM_MARGIN_M);

// The scale the shadows are drawn and laid out at: the one asked for when a
// day's fullest sheet of drawings fits beside its master's title block, else
// the first scale of the series beyond it at which every day's does, so no
// drawing is shrunk to a scale nobody prints at or its labels below their
// height. `note` says why when it is not the one asked for.
struct ShadowScale {
  double scale = 1000.0;
  std::string note{};
};
ShadowScale shadow_sheet_scale(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                               const ShadowSheetOptions& options = {});

ShadowSheetReport build_shadow_sheets(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                                      const ShadowSheetOptions& options = {});

}  // namespace quembra::studies
