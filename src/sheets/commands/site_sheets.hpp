// The site sheets drawn into the open project: the Context and Site Analysis
// sheets as native elements in worksheets of their own, each with its view and,
// when asked, a layout; the Summary of Controls straight onto a layout. A rerun
// replaces its own work: worksheets are cleared and drawn again, layouts made anew.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/report_line.hpp"
#include "archicad/sheet_geometry.hpp"
#include "core/stop_probe.hpp"
#include "sheets/drawing/drawing.hpp"
#include "sheets/drawing/site_layouts.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/future.hpp"

namespace quembra::sheets {

inline constexpr std::string_view CONTEXT_SHEET_WORD = "Context Analysis";
inline constexpr std::string_view SITE_SHEET_WORD = "Site Analysis";
inline constexpr std::string_view SUMMARY_SHEET_WORD = "Summary of Controls";
inline constexpr double SUMMARY_MARGIN_MM = 15.0;

class WorksheetReport {
 public:
  WorksheetReport(std::string name, std::string database_id, bool reused, int cleared, int fills, int lines, int texts,
                  int texts_on_layer, int figures, std::vector<std::string> layers, std::string view = {},
                  std::vector<std::string> notes = {}, std::string layout = {},
                  std::string placement = "the sheet centred on the site")
      : name_(std::move(name)),
        database_id_(std::move(database_id)),
        reused_(reused),
        cleared_(cleared),
        fills_(fills),
        lines_(lines),
        texts_(texts),
        texts_on_layer_(texts_on_layer),
        figures_(figures),
        layers_(std::move(layers)),
        view_(std::move(view)),
        notes_(std::move(notes)),
        layout_(std::move(layout)),
        placement_(std::move(placement)) {}
  const std::string& name() const { return name_; }
  const std::string& database_id() const { return database_id_; }
  bool reused() const { return reused_; }
  int cleared() const { return cleared_; }
  int fills() const { return fills_; }
  int lines() const { return lines_; }
  int texts() const { return texts_; }
  int texts_on_layer() const { return texts_on_layer_; }
  int figures() const { return figures_; }
  const std::vector<std::string>& layers() const { return layers_; }
  const std::string& view() const { return view_; }
  const std::vector<std::string>& notes() const { return notes_; }
  const std::string& layout() const { return layout_; }
  std::string describe() const;

 private:
  std::string name_, database_id_;
  bool reused_;
  int cleared_, fills_, lines_, texts_, texts_on_layer_, figures_;
  std::vector<std::string> layers_;
  std::string view_;
  std::vector<std::string> notes_;
  std::string layout_;
  std::string placement_;
};

// A sheet drawn on a layout itself (the summary).
class SheetLayoutReport {
 public:
  SheetLayoutReport(std::string name, std::string database_id, std::string master, int lines, int texts,
                    std::vector<std::string> notes = {})
      : name_(std::move(name)),
        database_id_(std::move(database_id)),
        master_(std::move(master)),
        lines_(lines),
        texts_(texts),
        notes_(std::move(notes)) {}
  const std::string& name() const { return name_; }
  const std::string& database_id() const { return database_id_; }
  const std::string& master() const { return master_; }
  int lines() const { return lines_; }
  int texts() const { return texts_; }
  const std::vector<std::string>& notes() const { return notes_; }
  std::string describe() const;

 private:
  std::string name_, database_id_, master_;
  int lines_, texts_;
  std::vector<std::string> notes_;
};

struct WorksheetOptions {
  bool view = true;
  double wait_s = 0.0;  // for a person to open a new worksheet
  archicad::Say say = {};
  bool layout = false;
  std::optional<std::string> master_layout = std::nullopt;
  double title_block_mm = archicad::TITLE_BLOCK_MM;
  std::string pictures_as = "figure";  // or "drawing"
  core::StopProbe stop = {};           // polled while the run waits
};

// The drawing into the worksheet `name`, with its view and layout as asked;
// with a composer, composed again at the scale of the series its page needs.
WorksheetReport draw_worksheet(archicad::ArchicadConnection& connection, const Drawing& drawing,
                               const std::string& name, const WorksheetOptions& options = {},
                               const Composer& compose = nullptr);

WorksheetReport draw_context(archicad::ArchicadConnection& connection, const site::ContextBundle& bundle,
                             const Frame& frame, const WorksheetOptions& options = {});
WorksheetReport draw_site(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle, const Frame& frame,
                          const WorksheetOptions& options = {},
                          std::optional<std::span<const site::Envelope>> future = std::nullopt);

SheetLayoutReport draw_summary(archicad::ArchicadConnection& connection, const site::SummaryBundle& bundle,
                               const std::optional<std::string>& master_layout = std::nullopt,
                               double margin_mm = SUMMARY_MARGIN_MM, const archicad::Say& say = {});

}  // namespace quembra::sheets
