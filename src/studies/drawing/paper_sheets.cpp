/*
 * Lays a study over its drawings on one layout: finds them by name, gives each a grid cell, moves
 * them there and draws fills, outlines and texts on top in paper coordinates. The magnification is
 * settled first, because the frames built from it supply both the drawings' origins and the
 * positions of the study's elements, and that shared source keeps the two in register. Elements
 * are created in the current database, so the layout is entered before the first of them. The
 * counts and any left-out items end in a report.
 */
#include "studies/drawing/paper_sheets.hpp"

#include <algorithm>
#include <map>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/drawing/label_rows.hpp"
#include "archicad/errors.hpp"
#include "archicad/per_item.hpp"
#include "core/contours.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// Asked after placement, when near repeats have already dropped out, so it counts the points that
// remain on paper. An element without a coordinates list counts as 0.
std::size_t points_of(const archicad::Json& element) {
  return element.contains("coordinates") && element["coordinates"].is_array() ? element["coordinates"].size() : 0;
}

// A cell that is a fill on the plan can be a sliver at the sheet's scale.
bool too_thin_on_paper(const archicad::Json& fill) {
  // The member is indexed without a check, so the caller must first make sure it is there;
  // draw_over_plans does so by asking for three points. These are already metres of paper, as is
  // the limit.
  core::Ring ring;
  for (const archicad::Json& p : fill["coordinates"]) ring.push_back({p.value("x", 0.0), p.value("y", 0.0)});
  return core::thickness(ring) < LEAST_PAPER_THICKNESS_M;
}

// The shared magnification, or none when Archicad refused it.
bool shrink(archicad::ArchicadConnection& connection, const std::vector<std::string>& guids, double fit, double scale) {
  archicad::Json items = archicad::Json::array();
  for (const auto& guid : guids) {
    items.push_back({{"elementId", archicad::guid_ref(guid)},
                     {"details", {{"typeSpecificDetails", {{"ratio", fit}, {"drawingScale", scale}}}}}});
  }
  // Any Archicad error here, from the call or from one of its items, becomes false and does not
  // stop the sheet, since the caller can crop the plans instead.
  try {
    archicad::check_results(connection.run_tapir("SetDetailsOfElements", {{"elementsWithDetails", items}}),
                            "SetDetailsOfElements");
    return true;
  } catch (const archicad::ArchicadError&) {
    return false;
  }
}

archicad::Json box_json(double x0, double y0, double x1, double y1) {
  return {{"xMin", x0}, {"yMin", y0}, {"xMax", x1}, {"yMax", y1}};
}

}  // namespace

// The first sentence is always given and the rest only when it applies, so a sheet at full size
// with nothing missing or left out reads as plain counts.
std::string PaperReport::describe() const {
  std::string text = std::to_string(drawings_) +
                     " drawing(s) placed by their origin, and on the sheet over them: " + std::to_string(fills_) +
                     " fills, " + std::to_string(polylines_) + " outlines, " + std::to_string(texts_) + " texts";
  if (ratio_ < 1.0) text += "; shrunk to " + core::percent(ratio_, 0) + " to fit";
  if (ratio_refused_) text += " -- Archicad refused the shrink, so the frames crop the plans instead";
  if (!missing_.empty()) text += "; not found on the layout: " + core::join(missing_, ", ");
  if (slivers_ > 0)
    text += "; " + std::to_string(slivers_) + " fill(s) left out, thinner than 1 mm on paper, which Archicad refuses";
  return text;
}

std::map<std::string, std::string> layout_drawings(archicad::ArchicadConnection& connection,
                                                   const std::string& layout) {
  const archicad::Json answer = connection.run_quembra("GetDrawings",
                                                       {{"layoutDatabaseId", archicad::guid_ref(layout)}});
  if (!answer.is_object() || !answer.contains("drawings") || !answer["drawings"].is_array())
    throw archicad::ArchicadError("GetDrawings answered " + archicad::answer_text(answer));
  std::map<std::string, std::string> out;
  // emplace keeps the entry already there, so of two drawings with the same name the first one
  // listed is used. Entries without a text name and guid are passed over.
  for (const archicad::Json& d : answer["drawings"])
    if (d.is_object() && d.contains("name") && d["name"].is_string() && d.contains("guid") && d["guid"].is_string())
      out.emplace(d["name"].get<std::string>(), d["guid"].get<std::string>());
  return out;
}

void enter_layout(archicad::ArchicadConnection& connection, const std::string& layout_database_id) {
  archicad::Json answer;
  try {
    answer = connection.run_quembra("SetCurrentDatabase",
                                    {{"databaseId", archicad::guid_ref(layout_database_id)}, {"windowType", "Layout"}});
  } catch (const archicad::CommandFailedError& refused) {
    // A failed command may still carry its answer. Using it lets the check below report the
    // failure as a layout that could not be entered; without one the original error goes on.
    if (!refused.answer()) throw;
    answer = *refused.answer();
  }
  // Only a literal true counts as entered. Drawing on after anything else would put the elements
  // into whichever database is current.
  if (!answer.is_object() || !answer.contains("success") || answer["success"] != true)
    throw archicad::ArchicadError("the layout could not be entered to draw on: " + archicad::answer_text(answer));
}

namespace {

// The drawings asked for that the layout holds, by their place in the request
// with their element guids, and the names of those it does not.
struct Listed {
  // present[n] and guids[n] belong to the same drawing, while the value in present is its place in
  // the request.
  std::vector<std::size_t> present;
  std::vector<std::string> guids, missing;
};

// For A, B and C with B not on the layout, present is {0, 2}, guids holds those of A and C, and
// missing is {B}.
Listed find_on_layout(const std::map<std::string, std::string>& listed, const std::vector<SheetDrawing>& drawings) {
  Listed out;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const auto at = listed.find(drawings[i].first);
    if (at == listed.end()) {
      out.missing.push_back(drawings[i].first);
      continue;
    }
    out.present.push_back(i);
    out.guids.push_back(at->second);
  }
  return out;
}

// Where each present drawing goes: its origin and clip frame for the add-on,
// its frame onto the sheet and its placement for the figures table.
struct Arrangement {
  // The three lists run parallel, one entry for each present drawing, in the order of
  // Listed::present.
  archicad::Json drawings = archicad::Json::array();
  std::vector<PaperFrame> frames;
  std::vector<DrawingPlacement> placements;
};

// Each present drawing centred in its cell at the shared magnification.
// Refused: the plan stays at full size and the frame crops it to the cell.
Arrangement arrange_in_cells(const Listed& found, const archicad::Tiling& grid, const archicad::Zoom& zoom,
                             double scale, double magnification, bool refused) {
  const double tile_w = (zoom.x_max - zoom.x_min) / scale, tile_h = (zoom.y_max - zoom.y_min) / scale;
  // Metres of paper per project metre, the same factor the PaperFrame below works out from its
  // ratio and scale.
  const double k = magnification / scale;
  Arrangement out;
  for (std::size_t n = 0; n < found.present.size(); ++n) {
    // Cells are looked up by place in the request, so a missing drawing leaves its cell empty and
    // the others do not shift.
    const auto [cx, cy] = grid.positions()[found.present[n]];
    const double w = (zoom.x_max - zoom.x_min) * k, h = (zoom.y_max - zoom.y_min) * k;
    const double left = cx - w / 2.0, bottom = cy - h / 2.0;
    // The origin is chosen so that the zoom's lower left corner falls on left and bottom. With
    // x_min = 10, k = 0.01 and left = 0.05 it is -0.05, and the frame then puts x = 10 at -0.05 +
    // 0.1 = 0.05. An origin off the sheet is therefore normal.
    out.frames.emplace_back(std::pair{left - zoom.x_min * k, bottom - zoom.y_min * k}, scale, magnification);
    // After a refusal w and h are full size, so the frame takes the reduced cell instead: a tile
    // 0.4 wide with a fit of 0.8 shows its middle 0.32. Otherwise w and h are already shrunk and
    // the frame shows the whole zoom box.
    const double cw = refused ? tile_w * grid.fit() : w, ch = refused ? tile_h * grid.fit() : h;
    const archicad::Json clip = box_json(cx - cw / 2.0, cy - ch / 2.0, cx + cw / 2.0, cy + ch / 2.0);
    out.drawings.push_back({{"guid", found.guids[n]},
                            {"x", out.frames.back().origin().first},
                            {"y", out.frames.back().origin().second},
                            {"frame", clip}});
    // The same clip bounds sent to the add-on are recorded here, so the figures table works from
    // the frame as arranged.
    out.placements.emplace_back(archicad::Json{{"elementId", archicad::guid_ref(found.guids[n])}}, 0.0,
                                clip["xMin"].get<double>(), clip["yMin"].get<double>(), clip["xMax"].get<double>(),
                                clip["yMax"].get<double>(), magnification);
  }
  return out;
}

// The drawings moved as arranged; an ArchicadError when any is refused.
void send_arrangement(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                      const archicad::Json& arrangement) {
  if (arrangement.empty()) return;
  // These options have to agree with arrange_in_cells, which gives x and y as the drawing's origin
  // and the frame in sheet coordinates, not as offsets from that origin.
  const archicad::Json answer = connection.run_quembra("ArrangeDrawings",
                                                       {{"layoutDatabaseId", archicad::guid_ref(layout_database_id)},
                                                        {"drawings", arrangement},
                                                        {"anchor", "origin"},
                                                        {"frameRelativeToOrigin", false},
                                                        {"autoUpdate", true}});
  // A success of true is not enough, since single drawings can still be listed under failures. One
  // of them stops the sheet before anything is drawn over a plan that did not move.
  const bool failed = !answer.is_object() || !answer.contains("success") || answer["success"] != true ||
                      (answer.contains("failures") && answer["failures"].is_array() && !answer["failures"].empty());
  if (failed) throw archicad::ArchicadError("ArrangeDrawings answered " + archicad::answer_text(answer));
}

// What was drawn over the plans, and the fills left out as slivers.
struct OverPlans {
  int fills = 0, polylines = 0, texts = 0, slivers = 0;
};

// Each present drawing's study carried onto the sheet through its frame and
// created on the layout, the texts last and all at once.
OverPlans draw_over_plans(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                          const std::vector<SheetDrawing>& drawings, const Listed& found,
                          const std::vector<PaperFrame>& frames) {
  OverPlans out;
  // Entered once for all drawings, and not at all when none of them is on the layout.
  if (!found.present.empty()) enter_layout(connection, layout_database_id);
  // Labels keep their paper height while a shrink brings the plans closer: they are kept apart on the sheet.
  archicad::Json paper_texts = archicad::Json::array();
  for (std::size_t n = 0; n < found.present.size(); ++n) {
    const StudyElements& study = drawings[found.present[n]].second;
    archicad::Json paper_fills = archicad::Json::array(), paper_lines = archicad::Json::array();
    for (const archicad::Json& f : study.fills) {
      archicad::Json p = onto_paper(f, frames[n]);
      // A ring that collapses below three points at this scale is dropped without being counted;
      // only rings that are still rings but too thin count as slivers. A strip 0.05 m wide at
      // 1:100 is 0.5 mm on paper, under the 1 mm the report names.
      if (points_of(p) < 3) continue;
      if (too_thin_on_paper(p)) ++out.slivers;
      else paper_fills.push_back(std::move(p));
    }
    // A line needs two points left after placement; one that shrank to a single point is dropped.
    for (const archicad::Json& l : study.polylines)
      if (archicad::Json p = onto_paper(l, frames[n]); points_of(p) >= 2) paper_lines.push_back(std::move(p));
    // Texts are only gathered here, because labels of neighbouring drawings can collide and must
    // be kept apart together.
    for (const archicad::Json& t : study.texts) paper_texts.push_back(onto_paper(t, frames[n]));
    out.fills += static_cast<int>(create_fills(connection, paper_fills, study.outline).size());
    if (!paper_lines.empty())
      out.polylines += static_cast<int>(
          create_batched(connection, "CreatePolylines", "polylinesData", paper_lines).size());
  }
  // Positions are metres of paper and heights millimetres, hence the factor of 0.001. No spot
  // rules are passed, so any free spot within reach will do, and a label without one is missing
  // from the count.
  paper_texts = placed_apart(paper_texts, 1.0 / archicad::MM_PER_M);
  if (!paper_texts.empty())
    out.texts += static_cast<int>(
        create_texts(connection, paper_texts, std::nullopt, PaperUnit::millimetres).elements.size());
  return out;
}

}  // namespace

std::pair<PaperReport, std::vector<DrawingPlacement>> lay_study_on_sheet(
    archicad::ArchicadConnection& connection, const std::string& layout_database_id, const archicad::LayoutSheet& sheet,
    const std::vector<SheetDrawing>& drawings, const archicad::Zoom& zoom, double scale, const PaperLayout& layout) {
  const auto listed = layout_drawings(connection, layout_database_id);
  // The size one plan takes up in metres of paper at full scale: a zoom box 50 m wide at 1:100
  // needs 0.5.
  const double tile_w = (zoom.x_max - zoom.x_min) / scale, tile_h = (zoom.y_max - zoom.y_min) / scale;
  // The title block and the figures column stay clear of the plans.
  const archicad::LayoutSheet reduced(sheet.width_mm(), sheet.height_mm(), sheet.left_mm(), sheet.top_mm(),
                                      sheet.right_mm() + layout.title_block_mm + LEGEND_COLUMN_MM, sheet.bottom_mm());
  // The grid has at least layout.cells cells even when fewer drawings come: 4 cells and 3 drawings
  // leave one empty, while 5 drawings raise the count to 5.
  const int count = std::max(layout.cells, static_cast<int>(drawings.size()));
  const archicad::Tiling grid = tile_positions(reduced, count, {tile_w, tile_h}, layout.gap);

  Listed found = find_on_layout(listed, drawings);
  double magnification = 1.0;
  bool refused = false;
  // A shrink is asked for only when the tiles do not fit and there is a drawing to shrink. If it
  // is refused, magnification stays 1.0 and the frames crop.
  if (!grid.fits() && !found.present.empty()) {
    if (shrink(connection, found.guids, grid.fit(), scale)) magnification = grid.fit();
    else refused = true;
  }
  // Arranging follows the shrink because it needs the magnification Archicad accepted, and drawing
  // follows arranging because it uses the same frames.
  Arrangement arranged = arrange_in_cells(found, grid, zoom, scale, magnification, refused);
  send_arrangement(connection, layout_database_id, arranged.drawings);
  const OverPlans over = draw_over_plans(connection, layout_database_id, drawings, found, arranged.frames);
  // The names are moved out of found only here, after its last other use.
  return {PaperReport(static_cast<int>(found.present.size()), over.fills, over.polylines, over.texts,
                      std::move(found.missing), magnification, refused, over.slivers),
          std::move(arranged.placements)};
}

}  // namespace quembra::studies
