/*
 * Composes the area calculation sheet as a Drawing of texts and lines in paper metres, then puts
 * it on an Archicad layout made anew. area_drawing needs no connection: it walks one y downwards
 * from the top left corner through title, rows, notes and legend. draw_area_sheet settles the
 * layout first, from a view when one is named, enters it, moves the drawing to the sheet's usable
 * corner and flushes it. Only then is a placed view fitted into the space view_frame leaves.
 * Trouble with the view becomes a note in the AreaSheetReport, so the table is still drawn.
 */
#include "sheets/area/area_sheet.hpp"

#include <array>
#include <cmath>

#include "studies/drawing/attributes.hpp"
#include "studies/drawing/cell_sheets.hpp"
#include "sheets/drawing/drawing_flush.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "sheets/drawing/site_layouts.hpp"
#include "archicad/views.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "core/text.hpp"
#include "report/area_table.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view PART = "Table";
constexpr double AREA_TITLE_MM = 9.0;
constexpr double SUBTITLE_DROP = 1.25;  // of the title's height
// Negative because y is 0 at the title and falls down the sheet; the subtitle sits at -9 * 1.25 =
// -11.25 mm, so the rows start clear of it.
constexpr double FIRST_ROW_MM = -34.0;
constexpr double ROW_MM = 3.5;
// The x of label, count, proposed and target, in the order area_drawing lists a row's cells; the
// two arrays must keep the same length and order.
constexpr std::array<double, 4> COLUMNS_MM = {0.0, 32.0, 56.0, 98.0};
constexpr double ROW_STEP_MM = 5.2;
constexpr double GAP_STEP_MM = 2.6;
constexpr double NOTES_DROP_MM = 10.0;
constexpr double NOTE_MM = 3.2;
constexpr double NOTE_STEP = 1.55;  // of the note's height
constexpr double LEGEND_DROP_MM = 14.0;
constexpr double LEGEND_TITLE_MM = 5.0;
constexpr double LEGEND_STEP_MM = 9.0;
constexpr double SWATCH_W_MM = 8.0;
constexpr double SWATCH_DROP_MM = 1.0;
constexpr double LEGEND_LABEL_X_MM = 12.0;
constexpr double LEGEND_LABEL_RISE_MM = 0.8;
constexpr double SWATCH_LINE_MM = 0.35;

const TextStyle LEFT_JUSTIFIED{.justification = "Left"};

// Gaps of about 0.35 mm: the height over 0.35 rounded half to even, at least one.
int swatch_gaps(double height_mm) { return std::max(1, static_cast<int>(std::nearbyint(height_mm / SWATCH_LINE_MM))); }

}  // namespace

// The colour is built from gaps + 1 horizontal lines, since both edges get one. A height of 5 mm
// gives 5 / 0.35 = 14.3, so 14 gaps and 15 lines.
void swatch(Drawing& d, std::string_view part, double x_mm, double bottom_mm, double width_mm, double height_mm,
            std::string_view colour) {
  const auto at = [&](double x, double y) { return Point2{d.mm(x), d.mm(y)}; };
  // At least 1, which keeps the division by gaps below valid for a very low box.
  const int gaps = swatch_gaps(height_mm);
  for (int i = 0; i <= gaps; ++i) {
    // Spaced by height over gaps and not by 0.35 itself, so the last line falls exactly on the top
    // edge: 5 mm over 14 gaps steps by 0.357 mm.
    const double y = bottom_mm + height_mm * i / gaps;
    const std::array<Point2, 2> across{at(x_mm, y), at(x_mm + width_mm, y)};
    d.line(part, across, {.colour = std::string(colour), .weight_mm = SWATCH_LINE_MM});
  }
  const std::array<Point2, 4> box{at(x_mm, bottom_mm), at(x_mm + width_mm, bottom_mm),
                                  at(x_mm + width_mm, bottom_mm + height_mm), at(x_mm, bottom_mm + height_mm)};
  // Drawn after the fill lines; closed joins the fourth corner back to the first, so four points
  // are enough.
  d.line(part, box, {.closed = true});
}

Drawing area_drawing(const rules::AreaSchedule& schedule, std::span<const std::string> source_lines) {
  Drawing d(1.0, std::string(AREA_WORD));
  const auto text = [&](const std::string& words, double x_mm, double y_mm, double height_mm) {
    d.text(PART, words, {d.mm(x_mm), d.mm(y_mm)}, height_mm, LEFT_JUSTIFIED);
  };
  text(std::string(report::TITLE), 0.0, 0.0, AREA_TITLE_MM);
  text(std::string(report::SUBTITLE), 0.0, -AREA_TITLE_MM * SUBTITLE_DROP, AREA_TITLE_MM);

  // From here y is the place of the next text: a row writes at y and then lowers it, so rows at
  // -34 and -39.2 leave y at -44.4.
  double y = FIRST_ROW_MM;
  for (const report::TableRow& row : report::rows(schedule)) {
    // A gap writes nothing and lowers y by 2.6 mm, half a row's step.
    if (row.kind == report::RowKind::GAP) {
      y -= GAP_STEP_MM;
      continue;
    }
    const std::array<const std::string*, 4> cells{&row.label, &row.count, &row.proposed, &row.target};
    for (std::size_t c = 0; c < cells.size(); ++c) text(*cells[c], COLUMNS_MM[c], y, ROW_MM);
    y -= ROW_STEP_MM;
  }

  // y already stands one row step below the last row, so after a text row the heading comes 5.2 +
  // 10 = 15.2 mm under it.
  y -= NOTES_DROP_MM;
  text("Notes:", 0.0, y, NOTE_MM);
  for (const std::string& note : report::notes(schedule, source_lines)) {
    // Lowered before writing, unlike the rows, so y ends on the last note, or on the heading when
    // there are no notes, and the legend's drop counts from there.
    y -= NOTE_MM * NOTE_STEP;
    text(note, 0.0, y, NOTE_MM);
  }

  y -= LEGEND_DROP_MM;
  text("Legend", 0.0, y, LEGEND_TITLE_MM);
  const std::array<std::pair<std::string_view, std::string_view>, 2> legend{
      {{"Residential", RESIDENTIAL_COLOUR}, {"Non-Residential", NON_RESIDENTIAL_COLOUR}}};
  for (const auto& [label, colour] : legend) {
    y -= LEGEND_STEP_MM;
    // The box starts 1 mm below y and the label 0.8 mm above it, which sets the text against the
    // box and not on its bottom edge.
    swatch(d, PART, 0.0, y - SWATCH_DROP_MM, SWATCH_W_MM, SWATCH_MM, colour);
    text(std::string(label), LEGEND_LABEL_X_MM, y + LEGEND_LABEL_RISE_MM, ROW_MM);
  }
  return d;
}

// With a left margin of 10 mm the frame starts at 10 + 15 + 150 + 15 = 190 mm, returned as 0.19 m.
// The title block is taken off the right side only.
std::optional<std::array<double, 4>> view_frame(const archicad::LayoutSheet& sheet, double title_block_mm) {
  const double left = sheet.left_mm() + AREA_MARGIN_MM + TABLE_WIDTH_MM + VIEW_GAP_MM;
  const double right = sheet.width_mm() - sheet.right_mm() - title_block_mm - AREA_MARGIN_MM;
  const double bottom = sheet.bottom_mm() + AREA_MARGIN_MM;
  const double top = sheet.height_mm() - sheet.top_mm() - AREA_MARGIN_MM;
  // Written as negated comparisons so that a NaN size is refused too; exactly LEAST_VIEW_MM is
  // still accepted.
  if (!(right - left >= LEAST_VIEW_MM) || !(top - bottom >= LEAST_VIEW_MM)) return std::nullopt;
  return std::array<double, 4>{left / archicad::MM_PER_M, bottom / archicad::MM_PER_M, right / archicad::MM_PER_M,
                               top / archicad::MM_PER_M};
}

std::string AreaSheetReport::describe() const {
  std::string out = "  layout " + core::quoted(name_) + " on " + core::quoted(master_) + ": " + std::to_string(texts_) +
                    " texts and " + std::to_string(lines_) + " lines";
  if (!view_.empty()) out += ", with the view " + core::quoted(view_) + " beside the table";
  for (const std::string& note : notes_) out += "\n    " + note;
  return out;
}

namespace {

// The View Map item whose tidied name is the wanted one's: (id, its own name).
std::optional<std::pair<std::string, std::string>> view_named(archicad::ArchicadConnection& connection,
                                                              const std::string& wanted) {
  // Both names are tidied before they are compared, folders are passed over, and the first match
  // wins. The item's own name is returned because the drawing on the layout is looked up by it
  // later.
  const std::string folded = studies::tidied_name(wanted);
  for (const auto& [name, item] : by_name(connection, "PublicViewMap"))
    if (item.kind() != "FolderItem" && studies::tidied_name(name) == folded) return std::pair{item.identifier(), name};
  return std::nullopt;
}

}  // namespace

AreaSheetReport draw_area_sheet(archicad::ArchicadConnection& connection, const rules::AreaSchedule& schedule,
                                std::span<const std::string> source_lines,
                                const std::optional<std::string>& master_layout, const std::optional<std::string>& view,
                                double title_block_mm, const archicad::Say& say) {
  const std::string name = cli::named(AREA_WORD);
  // Comes before any placement, so a layout found under this name after a failed placement is from
  // this run and not an earlier one.
  remove_layout(connection, name);
  const archicad::NavigatorItem master = master_named(master_layouts(connection),
                                                      master_layout.value_or(std::string(archicad::A1_MASTER)));
  std::vector<std::string> notes;
  // An empty layout means none has been made yet; an empty placed means there is no view to frame
  // at the end.
  std::string layout, placed;
  if (view) {
    const auto found = view_named(connection, *view);
    if (!found) {
      notes.push_back("no view called " + core::quoted(*view) + " in the View Map; the sheet has the table alone.");
    } else {
      try {
        layout = layout_from_views(connection, {{found->first, found->second}}, name, archicad::DEFAULT_LAYOUT_SCALE,
                                   master.name())
                     .database_id();
        // Set only when the placement gave back a layout, so after a failure the framing step is
        // skipped.
        if (!layout.empty()) placed = found->second;
      } catch (const archicad::ArchicadError& error) {
        notes.push_back("the view " + core::quoted(*view) + " could not be placed: " + error.what());
      }
    }
  }
  // A placement that failed may have made the layout before it failed: that one is used.
  if (layout.empty() && view) layout = layout_named(connection, name).value_or("");
  // Reached without a view, with a view that was not found, or when the placement left no layout
  // behind.
  if (layout.empty()) layout = create_layout(connection, name, master.identifier());
  const auto [sheet, assumed] = layout_sheet(connection, layout, master.identifier());
  if (assumed) notes.emplace_back(PAGE_ASSUMED);
  // The layout has to be entered before the flush draws on it, so a refusal ends the run here.
  if (!studies::enter_layout_checked(connection, layout))
    throw archicad::ArchicadError(
        "the layout " + core::quoted(name) +
        " was made but could not be entered to draw on; open it in the Layout Book and run again.");
  // Moves the drawing's top left origin to the usable corner, 15 mm in. Sheet heights count from
  // the bottom: 594 mm high with a 10 mm top margin puts the title at 594 - 10 - 15 = 569 mm, or
  // 0.569 m.
  const Drawing drawing = area_drawing(schedule, source_lines)
                              .moved((sheet.left_mm() + AREA_MARGIN_MM) / archicad::MM_PER_M,
                                     (sheet.height_mm() - sheet.top_mm() - AREA_MARGIN_MM) / archicad::MM_PER_M);
  const studies::Attributes attrs = studies::attributes(connection);
  if (attrs.pens().empty()) notes.emplace_back("the pen table could not be read; lines take the tool's current pen.");
  const auto [lines, texts] = flush_on_paper(connection, drawing, attrs);
  if (say) say("  " + std::to_string(texts) + " texts and " + std::to_string(lines) + " lines on the layout");

  if (!placed.empty()) {
    const auto frame = view_frame(sheet, title_block_mm);
    const auto drawings = drawings_on_layout(connection, layout);
    const auto at = drawings.find(placed);
    if (!frame) {
      notes.emplace_back("the sheet has no room right of the table; the view is where it landed.");
    } else if (at == drawings.end()) {
      notes.push_back("the view " + core::quoted(placed) + " is not on the sheet after all.");
    } else {
      // The table is already on the sheet by now, so a refusal to frame the view is noted and the
      // report is still returned.
      try {
        const auto& [x0, y0, x1, y1] = *frame;
        studies::arrange_drawings(connection, layout, {{at->second, studies::Cell{x0, y0, x1, y1}}});
      } catch (const archicad::ArchicadError& error) {
        notes.push_back(std::string("the view is on the sheet but could not be framed: ") + error.what());
      }
    }
  }
  return AreaSheetReport(name, layout, master.name(), lines, texts, placed, std::move(notes));
}

}  // namespace quembra::sheets
