/*
 * Turns site bundles into sheets in the open Archicad project. The context and site sheets are
 * first composed as a function of scale, then handed to draw_worksheet, which enters and clears
 * the worksheet, settles the page, sends the drawing and makes the view and layout in that order.
 * One working drawing passes through these steps by reference: page planning may swap it for one
 * at another scale and sending may strip its pictures, so later steps must read the changed
 * drawing. The summary skips worksheets and goes straight onto a new layout. A view or layout that
 * Archicad refuses costs a note, while a worksheet that cannot be re-entered throws.
 */
#include "sheets/commands/site_sheets.hpp"

#include <regex>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "studies/drawing/attributes.hpp"
#include "sheets/context/context_drawing.hpp"
#include "archicad/databases.hpp"
#include "sheets/drawing/drawing_flush.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "sheets/placement/map_field.hpp"
#include "archicad/navigator.hpp"
#include "sheets/site/site_drawing.hpp"
#include "sheets/drawing/site_layouts.hpp"
#include "sheets/summary/summary_sheet.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "studies/drawing/worksheet_series.hpp"
#include "core/text.hpp"

namespace quembra::sheets {

namespace {

// Matched against the whole name, so "aerial_3_12.jpg" is a tile while "aerial_3.jpg" and "old
// aerial_3_12.jpg" are not; this keeps drawings with other names out of the deletion.
const std::regex TILE_NAME{R"(aerial_\d+_\d+\.jpg)"};

// Pictures placed as Drawings outlive a clearing: the tool's tiles among them go.
int delete_tile_drawings(archicad::ArchicadConnection& connection) {
  const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", "Drawing"}});
  const archicad::Json* elements = archicad::list_in(listed, "elements");
  if (!elements || elements->empty()) return 0;
  const archicad::Json details = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
  const archicad::Json* rows = archicad::list_in(details, "detailsOfElements");
  // Rows are tied to elements by position alone. With a different number of rows, index i could
  // point at another drawing, so nothing is deleted.
  if (!rows || rows->size() != elements->size()) return 0;
  archicad::Json tiles = archicad::Json::array();
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const archicad::Json& row = (*rows)[i];
    // The fields may sit under "details" or directly in the row; both shapes are read.
    const archicad::Json& d = row.is_object() && row.contains("details") ? row["details"] : row;
    if (std::regex_match(archicad::text_in(d, "customName"), TILE_NAME)) tiles.push_back((*elements)[i]);
  }
  if (tiles.empty()) return 0;
  connection.run_tapir("DeleteElements", {{"elements", tiles}});
  return static_cast<int>(tiles.size());
}

// `dashed_too` switches the solid-fill note as well as the dashed one. Worksheets pass true; the
// summary, made of rules and texts, passes false and can only get the pen note.
std::vector<std::string> attribute_notes(const studies::Attributes& attributes, bool dashed_too) {
  std::vector<std::string> notes;
  if (dashed_too && !attributes.solid_fill()) notes.emplace_back(studies::NO_SOLID_FILL_NOTE);
  if (dashed_too && !attributes.dashed())
    notes.emplace_back("no line type named 'Dashed'; dashed lines are drawn solid.");
  if (attributes.pens().empty())
    notes.emplace_back("the pen table could not be read; lines take the tool's current pen.");
  return notes;
}

// flush_sheet looks for this name in an error's text to tell a lacking picture command from other
// failures, so it has to match the command named there. Anything but "drawing" counts as figures.
const char* picture_command(const std::string& pictures_as) {
  return pictures_as == "drawing" ? "PlaceDrawings" : "PlaceFigures";
}

void add_notes(std::vector<std::string>& notes, std::vector<std::string> more) {
  for (std::string& note : more) notes.push_back(std::move(note));
}

// The worksheet found or made and entered: the entry, and for a reused one the
// count cleared of the last run, with a note on what could not be deleted. A
// worksheet the clearing moved Archicad off is entered again.
struct EnteredSheet {
  studies::WorksheetEntry entry;
  int cleared = 0;
  std::vector<std::string> notes;
};

EnteredSheet enter_cleared(archicad::ArchicadConnection& connection, const std::string& name,
                           const WorksheetOptions& options) {
  EnteredSheet out{studies::ensure_worksheet(connection, name, options.wait_s, options.say, options.stop), 0, {}};
  if (!out.entry.reused) return out;
  const auto [deleted, left] = studies::clear_database(connection);
  // Tile drawings survive clear_database, so they are removed separately and added to the same
  // count.
  out.cleared = deleted + delete_tile_drawings(connection);
  if (left > 0)
    out.notes.push_back(std::to_string(left) + " elements from the last run could not be deleted and are still there.");
  const archicad::Standing here = standing_in(connection);
  // Drawing goes to whichever database is current, so carrying on after a silent switch would put
  // the sheet in the wrong place. An empty id means the current database is not known, and the
  // worksheet is then taken as still entered. The re-entry is tried only when the ids differ, and
  // the throw follows only when it fails.
  if (!here.database_id.empty() && here.database_id != out.entry.database_id &&
      !studies::enter_worksheet(connection, out.entry.database_id))
    throw archicad::ArchicadError(
        "The worksheet " + core::quoted(name) +
        " stopped being current after it was cleared and could not be entered again. Open it and run "
        "again.");
  return out;
}

// The page the sheet's layout will be printed on, with notes on a scale or a
// master other than the one asked; `drawing` is composed again at the scale of
// the series that fits when its own does not. None when Archicad fails: placing
// the sheet meets the same fault and notes it.
struct PagePlan {
  std::optional<SheetPlan> plan;
  std::vector<std::string> notes;
};

PagePlan plan_page(archicad::ArchicadConnection& connection, const Drawing& sheet, Drawing& drawing,
                   const WorksheetOptions& options, const Composer& compose) {
  PagePlan out;
  try {
    // A recomposed drawing is built afresh and lacks the picture mode draw_worksheet set on the
    // first one, so it is set again here. Without a composer a null one is passed on, not a
    // wrapper that would call an empty function.
    const Composer again = compose ? Composer([&](double scale) {
      Drawing composed = compose(scale);
      composed.set_pictures_as(options.pictures_as);
      return composed;
    })
                                   : nullptr;
    auto [printed, planned] = plan_sheet(connection, drawing, options.master_layout, options.title_block_mm, again);
    drawing = std::move(printed);
    // `sheet` still holds the scale asked for, since only `drawing` is replaced. Asked at 1:500
    // and returned at 1:1000, the note names 1:500 as not fitting and 1:1000 as drawn.
    if (compose && drawing.scale() != sheet.scale())
      out.notes.push_back(
          fmt::format("at 1:{:g} the sheet does not fit the room beside the title block of its master; "
                      "it is drawn at 1:{:g}, the next scale of the series that fits, its texts at "
                      "their paper sizes. Use a larger master (--master-layout) for 1:{:g}.",
                      sheet.scale(), drawing.scale(), sheet.scale()));
    if (planned.note) out.notes.push_back(*planned.note);
    if (planned.assumed) out.notes.emplace_back(PAGE_ASSUMED);
    out.plan = planned;
  } catch (const archicad::ArchicadError&) {
    // Placing the sheet meets the same fault and notes it.
  }
  return out;
}

// The drawing sent into the worksheet; when the add-on lacks the picture
// command, `drawing` loses its pictures and is sent again. The counts, with
// notes on what Archicad refused or what was left out.
struct FlushedSheet {
  FlushCounts counts;
  std::vector<std::string> notes;
};

FlushedSheet flush_sheet(archicad::ArchicadConnection& connection, Drawing& drawing, const studies::Attributes& attrs) {
  FlushedSheet out;
  // Counted before sending, because the fallback below empties the drawing's figures.
  const int wanted = static_cast<int>(drawing.figures().size());
  try {
    out.counts = flush(connection, drawing, attrs);
  } catch (const archicad::ArchicadError& error) {
    const std::string message = error.what();
    // Only a failure that names the picture command, for a drawing that has pictures, is worth a
    // second try without them. Other errors go on to the caller, as does a failure of the second
    // sending.
    if (wanted == 0 || message.find(picture_command(drawing.pictures_as())) == std::string::npos) throw;
    out.notes.push_back(message);
    drawing = drawing.without_figures();
    out.counts = flush(connection, drawing, attrs);
  }
  for (const std::string& note : out.counts.notes) out.notes.push_back(note);
  if (out.counts.fills_refused > 0)
    out.notes.push_back("Archicad refused " + std::to_string(out.counts.fills_refused) +
                        " fills; they are left out of the sheet.");
  // With 12 tiles wanted and 9 placed this reports 3 of 12. After the fallback the figures are
  // empty and the error message is already among the notes, so the loss is not reported twice.
  if (out.counts.pictures < wanted && !drawing.figures().empty())
    out.notes.push_back(std::to_string(wanted - out.counts.pictures) + " of " + std::to_string(wanted) +
                        " orthophoto tiles were not placed; their files are missing from the run folder, or "
                        "Archicad refused them.");
  return out;
}

// Under --view the worksheet's view in the View Map, and under --layout that
// view on a layout of its own: their names, how and at what scale the sheet
// stands, and a note for either that failed.
struct PlacedSheet {
  std::string view, layout, placement;
  double scale = 0.0;
  std::vector<std::string> notes;
};

PlacedSheet place_sheet(archicad::ArchicadConnection& connection, const studies::WorksheetEntry& entry,
                        const std::string& name, const Drawing& drawing, const WorksheetOptions& options,
                        const std::optional<SheetPlan>& plan) {
  PlacedSheet out;
  // Stands for the sheet's scale until a layout reports its own, so draw_worksheet has a scale to
  // compare even when the view or the layout is not made.
  out.scale = drawing.scale();
  if (!options.view) return out;
  std::optional<archicad::StoreyView> view;
  try {
    view = view_of(connection, entry.navigator_id, name, drawing);
  } catch (const archicad::ArchicadError& error) {
    out.notes.push_back(std::string("the worksheet is drawn; its view is not: ") + error.what());
  }
  if (!view) return out;
  out.view = view->name();
  if (!options.layout) return out;
  try {
    // The master the page was planned on goes before the one asked for, as the plan may have
    // settled on another and its measures belong to that page. The view and the layout have
    // separate handlers so that the note tells how far the work got.
    PlacedLayout placed = place_on_layout(connection, *view, drawing,
                                          plan && plan->master ? plan->master : options.master_layout,
                                          options.title_block_mm, plan);
    out.layout = placed.name;
    out.placement = placed.placement;
    out.scale = placed.scale;
    if (placed.note) out.notes.push_back(*placed.note);
  } catch (const archicad::ArchicadError& error) {
    out.notes.push_back(std::string("the view is made; its sheet is not: ") + error.what());
  }
  return out;
}

}  // namespace

std::string WorksheetReport::describe() const {
  std::string out = "  worksheet " + core::quoted(name_) + " (" +
                    (reused_ ? "reused, cleared " + std::to_string(cleared_) + " elements" : std::string("created")) +
                    "): " + std::to_string(fills_) + " fills, " + std::to_string(lines_) + " polylines, " +
                    std::to_string(texts_) + " texts";
  if (figures_ > 0) out += ", " + std::to_string(figures_) + " orthophoto tiles";
  out += " on " + std::to_string(layers_.size()) + " layers";
  // With 40 texts of which 37 reached the study's layer, the line reads 3 of 40.
  if (texts_on_layer_ < texts_)
    out += "\n    " + std::to_string(texts_ - texts_on_layer_) + " of " + std::to_string(texts_) +
           " texts stayed on the Text tool's default layer; the study's layer or that one is hidden or locked.";
  if (!view_.empty()) out += "\n    view " + core::quoted(view_) + " in the View Map";
  if (!layout_.empty()) out += "\n    layout " + core::quoted(layout_) + " in the Layout Book, " + placement_;
  for (const std::string& note : notes_) out += "\n    " + note;
  return out;
}

std::string SheetLayoutReport::describe() const {
  std::string out = "  layout " + core::quoted(name_) + " on " + core::quoted(master_) + ": " + std::to_string(lines_) +
                    " rules and " + std::to_string(texts_) + " texts, drawn on the sheet itself";
  for (const std::string& note : notes_) out += "\n    " + note;
  return out;
}

WorksheetReport draw_worksheet(archicad::ArchicadConnection& connection, const Drawing& sheet, const std::string& name,
                               const WorksheetOptions& options, const Composer& compose) {
  // `sheet` is kept as the record of the scale asked for; all changes go to this copy.
  Drawing drawing = sheet;
  drawing.set_pictures_as(options.pictures_as);
  const studies::Attributes attrs = studies::attributes(connection);
  std::vector<std::string> notes = attribute_notes(attrs, true);
  EnteredSheet entered = enter_cleared(connection, name, options);
  add_notes(notes, std::move(entered.notes));
  if (!drawing.figures().empty() && !attrs.wash_fill())
    notes.emplace_back("no percentage fill named '50%'; the zoning is drawn solid over the aerial.");

  // The sheet's page is settled before it is drawn, so that its title states the scale it is printed at.
  std::optional<SheetPlan> plan;
  // A layout shows the view, so place_sheet makes none without it and there is no page to plan
  // unless both are asked for.
  if (options.view && options.layout) {
    PagePlan page = plan_page(connection, sheet, drawing, options, compose);
    plan = std::move(page.plan);
    add_notes(notes, std::move(page.notes));
  }
  FlushedSheet flushed = flush_sheet(connection, drawing, attrs);
  add_notes(notes, std::move(flushed.notes));
  PlacedSheet placed = place_sheet(connection, entered.entry, name, drawing, options, plan);
  add_notes(notes, std::move(placed.notes));
  // Speaks up when the page was planned at a scale other than the drawing's and the sheet did not
  // end up at it. Drawn at 1:500 and planned for 1:1000, a layout that fails leaves placed.scale
  // at 500, and the note says the title states 1:1000 while the sheet stands at 1:500.
  if (plan && plan->printed != drawing.scale() && placed.scale != plan->printed)
    notes.push_back(fmt::format("its title states 1:{:g}, the scale it was to be printed at; it stands at 1:{:g}.",
                                plan->printed, placed.scale));
  const FlushCounts& counts = flushed.counts;
  return WorksheetReport(name, entered.entry.database_id, entered.entry.reused, entered.cleared, counts.fills,
                         counts.polylines, counts.texts, counts.texts_on_layer, counts.pictures, drawing.layers(),
                         placed.view, std::move(notes), placed.layout, placed.placement);
}

WorksheetReport draw_context(archicad::ArchicadConnection& connection, const site::ContextBundle& bundle,
                             const Frame& frame, const WorksheetOptions& options) {
  // Serves both for the first drawing and as the composer for another scale. The bundle is copied
  // so the caller's keeps its scale, and the clipping rectangle comes from the extent, so a new
  // scale shows the same ground. It holds references to the arguments and must not outlive this
  // call.
  const auto at = [&](double scale) {
    site::ContextBundle scaled = bundle;
    scaled.scale = scale;
    return clipped_to_field(context_drawing(scaled, frame), map_rectangle(bundle.extent, frame));
  };
  return draw_worksheet(connection, at(bundle.scale), cli::named(CONTEXT_SHEET_WORD), options, at);
}

WorksheetReport draw_site(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle, const Frame& frame,
                          const WorksheetOptions& options, std::optional<std::span<const site::Envelope>> future) {
  // Works as in draw_context; the `future` envelopes are passed on at each scale, so a recomposed
  // sheet keeps them.
  const auto at = [&](double scale) {
    site::SiteBundle scaled = bundle;
    scaled.scale = scale;
    return clipped_to_field(site_drawing(scaled, frame, future), map_rectangle(bundle.extent, frame));
  };
  return draw_worksheet(connection, at(bundle.scale), cli::named(SITE_SHEET_WORD), options, at);
}

SheetLayoutReport draw_summary(archicad::ArchicadConnection& connection, const site::SummaryBundle& bundle,
                               const std::optional<std::string>& master_layout, double margin_mm,
                               const archicad::Say& say) {
  const std::string name = cli::named(SUMMARY_SHEET_WORD);
  // The last run's layout goes first so that the new one can take its name.
  remove_layout(connection, name);
  const archicad::NavigatorItem master = master_named(master_layouts(connection),
                                                      master_layout.value_or(std::string(archicad::A1_MASTER)));
  const std::string layout = create_layout(connection, name, master.identifier());
  std::vector<std::string> notes;
  const auto [sheet, assumed] = layout_sheet(connection, layout, master.identifier());
  if (assumed) notes.emplace_back(std::string(PAGE_ASSUMED));
  // flush_on_paper is not told which layout to draw on, so the new one must be current before
  // anything is sent.
  if (!studies::enter_layout_checked(connection, layout))
    throw archicad::ArchicadError(
        "the layout " + core::quoted(name) +
        " was made but could not be entered to draw on; open it in the Layout Book and run again.");
  // Composed at 1:1, so its units are metres on paper. The offset puts it inside the sheet's
  // margins, with y counted up from the bottom edge: on a page 594 mm high with a 10 mm top margin
  // and `margin_mm` 15, y is (594 - 10 - 15) / 1000 = 0.569 m.
  const Drawing table = summary_drawing(bundle, 1.0)
                            .moved((sheet.left_mm() + margin_mm) / archicad::MM_PER_M,
                                   (sheet.height_mm() - sheet.top_mm() - margin_mm) / archicad::MM_PER_M);
  const studies::Attributes attrs = studies::attributes(connection);
  for (std::string& note : attribute_notes(attrs, false)) notes.push_back(std::move(note));
  const auto [lines, texts] = flush_on_paper(connection, table, attrs);
  if (say) say("  " + std::to_string(lines) + " rules and " + std::to_string(texts) + " texts on the layout");
  return SheetLayoutReport(name, layout, master.name(), lines, texts, std::move(notes));
}

}  // namespace quembra::sheets
