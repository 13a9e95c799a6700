/*
 * Fits a site drawing to an Archicad layout and puts it there. plan_sheet settles master page and
 * printed scale, view_of prepares the view the layout is made from, and place_on_layout makes the
 * layout anew and sets the drawing in its frame. Planning and placing measure through the same
 * framed_extent and sheet_frame, so a plan handed on to place_on_layout is met again there. Ground
 * metres, paper metres and paper millimetres all occur: dividing by the scale leads from ground to
 * paper. Pens, view settings and magnification may be refused without stopping the work; a missing
 * layout or drawing throws.
 */
#include "sheets/drawing/site_layouts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "studies/drawing/paper_sheets.hpp"
#include "archicad/per_item.hpp"
#include "sheets/drawing/sheet_furniture.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view VIEW_FOLDER_WORD = "Site Analysis";

// Starts inside out, so the first point added sets all four sides and x0 > x1 means that nothing
// was added. The initialisers read x0, which must therefore stay the first member.
struct Extent {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  void add(const Point2& p) { add(p[0], p[1]); }
};

void set_view(archicad::ArchicadConnection& connection, const std::string& view_id, const archicad::Json& settings) {
  archicad::check_results(
      connection.run_tapir(
          "SetViewSettings",
          {{"navigatorItemIdsWithViewSettings",
            archicad::Json::array({{{"navigatorItemId", archicad::guid_ref(view_id)}, {"viewSettings", settings}}})}}),
      "SetViewSettings");
}

}  // namespace

// Removes the layouts of this name so that a new one can take its place. Names are compared after
// tidying on both sides, and several matches all go. An answer without a tree is taken as nothing
// to remove.
void remove_layout(archicad::ArchicadConnection& connection, const std::string& name) {
  const archicad::Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}});
  if (!answer.is_object() || !answer.contains("navigatorItemTree") || !answer["navigatorItemTree"].is_object()) return;
  const std::string wanted = studies::tidied_name(name);
  std::vector<archicad::NavigatorItem> stale;
  // Matches are gathered first and deleted together, after the walk over the tree has ended.
  for (const archicad::NavigatorItem& item : archicad::walk(answer["navigatorItemTree"]))
    if (item.kind() == "LayoutItem" && studies::tidied_name(item.name()) == wanted) stale.push_back(item);
  delete_navigator_items(connection, stale);
}

// The box round all fills, lines, texts and figures in the drawing's own ground coordinates. Texts
// count with their turned lettering box, not just their anchor, and empty ones are passed over. A
// drawing with nothing in it gives four zeros.
std::array<double, 4> drawing_extent(const Drawing& drawing) {
  Extent e;
  for (const Fill& f : drawing.fills())
    for (const PlaneRing& ring : f.rings)
      for (const Point2& p : ring) e.add(p);
  for (const Line& l : drawing.lines())
    for (const Point2& p : l.points) e.add(p);
  for (const Text& t : drawing.texts())
    if (!t.text.empty())
      for (const Point2& p : text_corners(drawing, t)) e.add(p);
  for (const Figure& f : drawing.figures()) {
    // A figure turns about its `at` corner, not its centre: at 90 degrees the far end of a 4 m
    // wide base lies 4 m above `at`.
    const double c = std::cos(f.angle_rad), s = std::sin(f.angle_rad);
    for (const auto& [dx, dy] :
         {std::pair{0.0, 0.0}, std::pair{f.width_m, 0.0}, std::pair{f.width_m, f.height_m}, std::pair{0.0, f.height_m}})
      e.add(f.at[0] + dx * c - dy * s, f.at[1] + dx * s + dy * c);
  }
  if (!(e.x0 <= e.x1)) return {0.0, 0.0, 0.0, 0.0};
  return {e.x0, e.y0, e.x1, e.y1};
}

// Centres a sheet in the room left of the title block and shrinks it when it is too large. width_m
// and height_m are metres of paper at `scale`, not of ground; at_least is the smallest scale
// denominator accepted, 0 for none. A sheet that fits keeps magnification 1 and has no note; it is
// never enlarged.
SheetFrame sheet_frame(const archicad::LayoutSheet& sheet, double width_m, double height_m, double scale,
                       double title_block_mm, double at_least) {
  const archicad::Usable u = sheet.usable();
  // At least 1 mm of width remains, so a title block wider than the page cannot bring a zero or
  // negative divisor below.
  const double room_w = std::max(u.width_mm - title_block_mm, 1.0), room_h = u.height_mm;
  double w = width_m * archicad::MM_PER_M, h = height_m * archicad::MM_PER_M;
  SheetFrame out{.frame = {}, .magnification = 1.0, .scale = scale, .note = std::nullopt};
  if ((w > room_w || h > room_h || at_least > scale) && scale > 0.0) {
    // The next scale of the series, so the shrunk sheet is never wider than the room and is printed at a
    // scale an architect reads.
    const double needed = std::max(scale * std::max(w / room_w, h / room_h), std::max(at_least, scale));
    // A sheet 900 mm wide at 1:500 in a room of 700 needs about 1:643 and goes up to the next step
    // of the series; were that 1:1000, the magnification would be 0.5 and the width 450 mm. When
    // at_least decides, it is used as given, so a scale already planned comes back unchanged.
    out.scale = needed > at_least && needed > scale ? archicad::series_scale_at_least(needed) : needed;
    out.magnification = scale / out.scale;
    // Written before w and h are shrunk, so the note tells the size at the scale asked for.
    out.note = fmt::format(
        "the sheet is {:.0f} x {:.0f} mm at 1:{:g} and the room beside the title block {:.0f} x {:.0f} mm; it is "
        "placed at 1:{:g}. Use a larger master (--master-layout) or a narrower --title-block-mm for 1:{:g}.",
        w, h, scale, room_w, room_h, out.scale, scale);
    w *= out.magnification, h *= out.magnification;
  }
  // Layout y runs up: the room's lower edge is the bottom margin.
  const double x0 = u.left_mm + (room_w - w) / 2.0, y0 = sheet.bottom_mm() + (room_h - h) / 2.0;
  // The frame is in metres of the layout: with a left margin of 10 mm, a room of 700 and a sheet
  // of 450, the left edge is 10 + 125 = 135 mm, or 0.135.
  out.frame = {x0 / archicad::MM_PER_M, y0 / archicad::MM_PER_M, (x0 + w) / archicad::MM_PER_M,
               (y0 + h) / archicad::MM_PER_M};
  return out;
}

// The frame for a drawing that stays at magnification 1 whatever its size. One that fits is
// centred as in sheet_frame; a larger one is held at the room's top left corner, so that it runs
// over to the right and downward.
SheetFrame full_size_frame(const archicad::LayoutSheet& sheet, double width_m, double height_m, double scale,
                           double title_block_mm) {
  const archicad::Usable u = sheet.usable();
  const double room_w = std::max(u.width_mm - title_block_mm, 1.0), room_h = u.height_mm;
  const double w = width_m * archicad::MM_PER_M, h = height_m * archicad::MM_PER_M;
  if (w <= room_w && h <= room_h) return sheet_frame(sheet, width_m, height_m, scale, title_block_mm);
  const double x0 = u.left_mm, y1 = sheet.bottom_mm() + room_h;
  return {
      {x0 / archicad::MM_PER_M, (y1 - h) / archicad::MM_PER_M, (x0 + w) / archicad::MM_PER_M, y1 / archicad::MM_PER_M},
      1.0,
      scale,
      fmt::format("the sheet is {:.0f} x {:.0f} mm and the room beside the title block {:.0f} x {:.0f} mm; it runs "
                  "into the title block, as Archicad would not shrink it. Use a larger master (--master-layout) or "
                  "a narrower --title-block-mm.",
                  w, h, room_w, room_h)};
}

namespace {

// What is drawn with a margin of paper round it, so no lettering stands at the frame's edge.
std::array<double, 4> framed_extent(const Drawing& drawing) {
  const auto [x0, y0, x1, y1] = drawing_extent(drawing);
  // The margin is fixed on paper and so grows on the ground with the scale denominator.
  const double m = drawing.mm(FRAME_MARGIN_MM);
  return {x0 - m, y0 - m, x1 + m, y1 + m};
}

SheetFrame frame_of(const Drawing& drawing, const archicad::LayoutSheet& page, double title_block_mm,
                    double at_least = 0.0) {
  const auto [x0, y0, x1, y1] = framed_extent(drawing);
  const double scale = drawing.scale();
  // Ground over scale gives paper: 250 m at 1:500 is 0.5 m, which sheet_frame takes as 500 mm.
  return sheet_frame(page, (x1 - x0) / scale, (y1 - y0) / scale, scale, title_block_mm, at_least);
}

}  // namespace

// Finds the scale at which the drawing fits the page, and the drawing made for it. With a composer
// the drawing is composed anew at that scale and its own scale is the answer; without one the
// drawing goes through printed_at and the printed scale is returned beside it.
std::pair<Drawing, double> printed_on(const Drawing& drawing, const archicad::LayoutSheet& page, double title_block_mm,
                                      const Composer& compose) {
  // Composed again at the scale it needs, its furniture grows against the map, so the fit is taken again.
  constexpr int TRIES = 4;
  Drawing out = drawing;
  double printed = drawing.scale();
  for (int i = 0; i < TRIES; ++i) {
    // Without a composer the scale reached so far is the floor, so the denominator cannot fall
    // back between rounds. With one, a drawing composed at 1:1000 is measured at its own scale,
    // and the loop ends once sheet_frame leaves that scale alone.
    const double needed = frame_of(out, page, title_block_mm, compose ? 0.0 : printed).scale;
    if (needed == (compose ? out.scale() : printed)) break;
    printed = needed;
    // Each round starts from the original `drawing`, not from `out`, so changes for one scale do
    // not pile up on those for another.
    out = compose ? compose(printed) : printed_at(drawing, printed);
  }
  return {std::move(out), compose ? out.scale() : printed};
}

namespace {

// The smallest master with a larger page than `page` whose room holds the drawing at its own
// scale; one marked for another scale is passed over, as its title block would print that scale.
std::optional<SheetPlan> larger_master(archicad::ArchicadConnection& connection,
                                       const std::vector<archicad::NavigatorItem>& masters,
                                       const archicad::NavigatorItem& chosen, const archicad::LayoutSheet& page,
                                       const Drawing& drawing, double title_block_mm) {
  const std::string own = "1:" + core::general(drawing.scale());
  const double area = page.width_mm() * page.height_mm();
  std::optional<SheetPlan> best;
  std::string best_name;
  for (const archicad::NavigatorItem& m : masters) {
    if (m.identifier() == chosen.identifier()) continue;
    if (m.name().find("1:") != std::string::npos && m.name().find(own) == std::string::npos) continue;
    const auto [sheet, assumed] = master_sheet(connection, m.identifier());
    // A page size that is merely assumed cannot show that the master is larger, and one of equal
    // area is no gain.
    if (assumed || !(sheet.width_mm() * sheet.height_mm() > area)) continue;
    // Exact comparison works here because sheet_frame hands the scale back untouched when the
    // sheet fits.
    if (frame_of(drawing, sheet, title_block_mm).scale != drawing.scale()) continue;
    // Only a strictly smaller page replaces the best so far, so of two equal ones the first listed
    // stays.
    if (best && !(sheet.width_mm() * sheet.height_mm() < best->page.width_mm() * best->page.height_mm())) continue;
    best = SheetPlan{sheet, false, drawing.scale(), m.name()};
  }
  return best;
}

}  // namespace

// Chooses page and scale before anything is placed. The returned drawing, not the one passed in,
// belongs with the plan. place_on_layout reads the plan's page and printed scale but neither its
// master nor its note, so the caller has to pass a master named here as master_layout and report
// the note itself.
std::pair<Drawing, SheetPlan> plan_sheet(archicad::ArchicadConnection& connection, const Drawing& drawing,
                                         const std::optional<std::string>& master_layout, double title_block_mm,
                                         const Composer& compose) {
  const std::vector<archicad::NavigatorItem> masters = master_layouts(connection);
  const archicad::NavigatorItem master = choose_master(
      masters, master_layout.value_or(std::string(archicad::A1_MASTER)), drawing.scale());
  const auto [page, assumed] = master_sheet(connection, master.identifier());
  // Another master is looked for when the caller named none, the page size is known and the sheet
  // would have to shrink. If one is found, the drawing keeps its scale and the composer is not
  // called.
  if (!assumed && !master_layout && frame_of(drawing, page, title_block_mm).scale != drawing.scale()) {
    // Before a smaller scale, a larger master the project has that holds the sheet at the scale asked.
    if (auto larger = larger_master(connection, masters, master, page, drawing, title_block_mm)) {
      larger->note = fmt::format(
          "at 1:{:g} the sheet does not fit the room beside the title block of {}; it is placed on {}, a larger "
          "master the project has.",
          drawing.scale(), core::quoted(master.name()), core::quoted(*larger->master));
      return {drawing, std::move(*larger)};
    }
  }
  auto [printed, scale] = printed_on(drawing, page, title_block_mm, compose);
  return {std::move(printed), SheetPlan{page, assumed, scale}};
}

// Maps the name of each drawing on the layout to its guid, the form in which place_on_layout looks
// its drawing up.
std::map<std::string, std::string> drawings_on_layout(archicad::ArchicadConnection& connection,
                                                      const std::string& layout_database_id) {
  try {
    return studies::layout_drawings(connection, layout_database_id);
  } catch (const archicad::ArchicadError& error) {
    // Only a missing command leads on to the slower way by elements below; any other error goes to
    // the caller.
    if (!lacks_command(error)) throw;
  }
  std::map<std::string, std::string> out;
  for (const auto& [name, element] : drawings_by_name(connection, layout_database_id)) {
    const std::string guid = archicad::guid_in(element, "elementId");
    // An element without a guid could not be arranged later and is left out; of two with the same
    // name the first stays.
    if (!guid.empty()) out.emplace(name, guid);
  }
  return out;
}

// The first pen set whose name holds SITE_PEN_SET_WORDS, in the spelling Archicad gave. The name
// is case-folded before the search, so those words must be in folded form themselves. Pens are
// optional: an ArchicadError gives none, just as a project without such a set does.
std::optional<std::string> site_pen_set(archicad::ArchicadConnection& connection) {
  try {
    const archicad::Json answer = connection.run_tapir("GetAttributesByType", {{"attributeType", "PenTable"}});
    const archicad::Json* listed = archicad::list_in(answer, "attributes");
    if (!listed) return std::nullopt;
    for (const archicad::Json& a : *listed) {
      const std::string name = archicad::text_in(a, "name");
      if (ingest::case_fold(name).find(SITE_PEN_SET_WORDS) != std::string::npos) return name;
    }
  } catch (const archicad::ArchicadError&) {
  }
  return std::nullopt;
}

std::optional<archicad::StoreyView> view_of(archicad::ArchicadConnection& connection, const std::string& navigator_id,
                                            const std::string& name, const Drawing& drawing) {
  if (navigator_id.empty()) return std::nullopt;
  // The layer combination has to exist before the view, which is made with it.
  const std::string combination = ensure_layer_combination(connection, name, drawing.layers(), {});
  const auto views = views_for_sources(connection, {{navigator_id, name}}, combination, cli::named(VIEW_FOLDER_WORD),
                                       std::round(drawing.scale()));
  if (views.empty()) return std::nullopt;
  const std::optional<std::string> pens = site_pen_set(connection);
  archicad::Json settings = {{"graphicOverrideCombination", std::string(NO_OVERRIDES)}};
  if (pens) settings["penSetName"] = *pens;
  try {
    set_view(connection, views.front().navigator_id(), settings);
  } catch (const archicad::ArchicadError&) {
    // Both settings went in one request, so a refused override could cost the pens as well; they
    // are tried once more alone. Without a pen set there is nothing left to try.
    if (pens) {
      try {
        set_view(connection, views.front().navigator_id(), {{"penSetName", *pens}});
      } catch (const archicad::ArchicadError&) {
        // The view keeps the pens it had.
      }
    }
  }
  return views.front();
}

// Makes the layout again from the view and lays the drawing in its frame. The view's name serves
// as the name of layout and drawing alike, which is how both are found. Pass the drawing the plan
// was made with, or its extent will not match the planned scale. Without a plan the page of the
// new layout is used and the scale is worked out here.
PlacedLayout place_on_layout(archicad::ArchicadConnection& connection, const archicad::StoreyView& view,
                             const Drawing& drawing, const std::optional<std::string>& master_layout,
                             double title_block_mm, const std::optional<SheetPlan>& plan) {
  const std::string name = view.name();
  // The old layout goes first, so that two of the same name do not stand side by side.
  remove_layout(connection, name);
  const archicad::LayoutReport made = layout_from_views(connection, {{view.navigator_id(), name}}, name,
                                                        drawing.scale(),
                                                        master_layout.value_or(std::string(archicad::A1_MASTER)));
  if (made.database_id().empty()) throw archicad::ArchicadError("the layout " + core::quoted(name) + " was not made");
  const std::string layout = made.database_id();
  const archicad::LayoutSheet sheet = plan ? plan->page : made.page();
  // A layout made since the last save refuses ChangeWindow; the add-on enters it.
  studies::enter_layout_checked(connection, layout);
  const auto drawings = drawings_on_layout(connection, layout);
  const auto found = drawings.find(name);
  if (found == drawings.end())
    throw archicad::ArchicadError("the drawing " + core::quoted(name) + " is not on the layout " + core::quoted(name));

  const auto [x0, y0, x1, y1] = framed_extent(drawing);
  const double scale = drawing.scale();
  // The planned scale acts as a floor: a drawing at 1:500 planned for 1:1000 gets magnification
  // 0.5 even if it would now fit larger.
  SheetFrame placed = frame_of(drawing, sheet, title_block_mm, plan ? plan->printed : 0.0);
  if (placed.magnification < 1.0) {
    // The magnification shows once Archicad has rebuilt the sheet, which a save does.
    try {
      archicad::check_results(
          connection.run_tapir(
              "SetDetailsOfElements",
              {{"elementsWithDetails",
                archicad::Json::array(
                    {{{"elementId", archicad::guid_ref(found->second)},
                      {"details",
                       {{"typeSpecificDetails", {{"ratio", placed.magnification}, {"drawingScale", scale}}}}}}})}}),
          "SetDetailsOfElements");
      connection.run_tapir("SaveProject");
    } catch (const archicad::ArchicadError&) {
      // If the change or the save is refused, the frame is reckoned again at full size, since a
      // frame for a shrunk drawing would cut off one that was not shrunk.
      placed = full_size_frame(sheet, (x1 - x0) / scale, (y1 - y0) / scale, scale, title_block_mm);
    }
  }
  // Layout metres for one ground metre: magnification 0.5 at 1:500 gives 0.001, so 250 m take up
  // 0.25 m.
  const double k = placed.magnification / scale;
  const auto& [fx0, fy0, fx1, fy1] = placed.frame;
  // The anchor is the drawing's origin, so x and y are set back by the scaled lower left corner:
  // with x0 = 100, k = 0.001 and fx0 = 0.135 the origin goes to 0.035, and the corner falls on the
  // frame at 0.135.
  const archicad::Json answer = connection.run_quembra(
      "ArrangeDrawings",
      {{"layoutDatabaseId", archicad::guid_ref(layout)},
       {"drawings", archicad::Json::array({{{"guid", found->second},
                                            {"x", fx0 - x0 * k},
                                            {"y", fy0 - y0 * k},
                                            {"frame", {{"xMin", fx0}, {"yMin", fy0}, {"xMax", fx1}, {"yMax", fy1}}}}})},
       {"anchor", "origin"},
       {"frameRelativeToOrigin", false},
       {"autoUpdate", true}});
  if (!answer.is_object() || !archicad::flag_in(answer, "success"))
    throw archicad::ArchicadError("ArrangeDrawings answered " + archicad::answer_text(answer));
  // Read from `placed` after the fallback above, so a drawing left at full size is not reported as
  // shrunk.
  const std::string placement = placed.magnification < 1.0
                                    ? fmt::format("the sheet at 1:{:g} to fit beside the title block, not its 1:{:g}",
                                                  placed.scale, scale)
                                    : std::string("the sheet centred on the site");
  return {name, std::move(placed.note), placement, placed.scale};
}

}  // namespace quembra::sheets
