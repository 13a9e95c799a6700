// The paper route onto a layout: the office's plans placed by their own origin
// at one size, and each plan's study drawn over it on the sheet. Nothing is
// measured, so nothing needs the save that makes a layout readable: the add-on
// enters a layout made a moment ago.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "studies/drawing/paper.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/sheet_geometry.hpp"
#include "studies/drawing/sheet_tables.hpp"

namespace quembra::studies {

// What went onto one sheet on the paper route.
class PaperReport {
 public:
  PaperReport(int drawings, int fills, int polylines, int texts, std::vector<std::string> missing = {},
              double ratio = 1.0, bool ratio_refused = false, int slivers = 0)
      : drawings_(drawings),
        fills_(fills),
        polylines_(polylines),
        texts_(texts),
        missing_(std::move(missing)),
        ratio_(ratio),
        ratio_refused_(ratio_refused),
        slivers_(slivers) {}
  int drawings() const { return drawings_; }
  int fills() const { return fills_; }
  int polylines() const { return polylines_; }
  int texts() const { return texts_; }
  const std::vector<std::string>& missing() const { return missing_; }
  double ratio() const { return ratio_; }
  bool ratio_refused() const { return ratio_refused_; }
  // Fills left out as thinner on paper than Archicad will fill.
  int slivers() const { return slivers_; }
  // Every drawing found and every fill drawn.
  bool complete() const { return missing_.empty() && slivers_ == 0; }
  std::string describe() const;

 private:
  int drawings_, fills_, polylines_, texts_;
  std::vector<std::string> missing_;
  double ratio_;
  bool ratio_refused_;
  int slivers_;
};

// Archicad refuses a fill thinner than this on paper (twice its area over its
// perimeter, in metres of paper), and with it every fill of the request.
inline constexpr double LEAST_PAPER_THICKNESS_M = 0.001;

// The layout made current through the add-on, which enters one made since the
// last save and confirms where it ended up.
void enter_layout(archicad::ArchicadConnection& connection, const std::string& layout_database_id);

// Name to element guid of the Drawings the add-on lists on the layout; it reads
// a layout made since the last save too.
std::map<std::string, std::string> layout_drawings(archicad::ArchicadConnection& connection,
                                                   const std::string& layout_database_id);

// (name of a placed Drawing, the study elements that go over it), in reading order.
using SheetDrawing = std::pair<std::string, StudyElements>;

struct PaperLayout {
  int cells = 0;
  double gap = archicad::DEFAULT_TILE_GAP_M;
  double title_block_mm = archicad::TITLE_BLOCK_MM;
};

// Places the named drawings in a grid clear of the title block and the figures
// column, one shared shrink when they do not fit (frames that crop at full size
// when Archicad refuses it), and draws each one's study over it. Answers the
// report and where each present drawing stands, for the figures table.
std::pair<PaperReport, std::vector<DrawingPlacement>> lay_study_on_sheet(archicad::ArchicadConnection& connection,
                                                                         const std::string& layout_database_id,
                                                                         const archicad::LayoutSheet& sheet,
                                                                         const std::vector<SheetDrawing>& drawings,
                                                                         const archicad::Zoom& zoom, double scale,
                                                                         const PaperLayout& layout = {});

}  // namespace quembra::studies
