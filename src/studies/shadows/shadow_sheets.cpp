/*
 * Turns a shadow series into Archicad views and layouts, working a day at a time. The instants are
 * grouped by day label, and that grouping drives the box the views share, the dealing onto sheets
 * and the sheet names. A build makes the views first, lays them out, then saves so that the placed
 * drawings can be measured and tiled, and only then removes stale sheets and files the new ones.
 * The views and sheets made are gathered in one record that the later steps read by position.
 * Choosing a scale that fits is a separate query, which makes no views or sheets.
 */
#include "studies/shadows/shadow_sheets.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "cli/naming.hpp"
#include "archicad/databases.hpp"
#include "archicad/navigator.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "archicad/sheet_geometry.hpp"
#include "archicad/sheet_modes.hpp"
#include "archicad/views.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// Sheet naming and the removal of stale sheets both build on this text, so a change here also
// changes which earlier sheets a rerun recognises as its own.
std::string stem(std::string_view day) { return std::string{cli::SHADOW_WORD} + "s - " + std::string{day}; }

// The days of the series in order of first appearance, each with its instants.
std::pair<std::vector<std::string>, std::vector<std::vector<std::size_t>>> by_day(const core::ShadowSeries& series) {
  // The two vectors run in parallel, and the members are indices into series.instants. Instants of
  // one day need not be adjacent: labels A, B, A give days {A, B} and members {{0, 2}, {1}}.
  std::vector<std::string> days;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < series.instants.size(); ++i) {
    const std::string day = day_label(series.instants[i]);
    const auto it = std::find(days.begin(), days.end(), day);
    if (it == days.end()) days.push_back(day), members.push_back({i});
    else members[static_cast<std::size_t>(it - days.begin())].push_back(i);
  }
  return {days, members};
}

}  // namespace

// Tries the asked scale, then the larger ones of the series, and stops at the first where each
// day's fullest sheet fits. build_shadow_sheets does not call this; it draws at
// options.drawing_scale as given, so the result has to be put there beforehand.
ShadowScale shadow_sheet_scale(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                               const ShadowSheetOptions& options) {
  const double asked = options.drawing_scale;
  const auto [days, members] = by_day(series);
  // Each day's box and the cells of its fullest sheet.
  std::vector<std::pair<archicad::Zoom, int>> wanted;
  // A day without a box is left out of the test, as it has no extent to fit. A zoom given in the
  // options stands in for every day's own box.
  for (std::size_t d = 0; d < days.size(); ++d) {
    const std::optional<archicad::Zoom> box = options.zoom ? options.zoom
                                                           : day_zoom(series, days[d], options.transform);
    if (box)
      wanted.emplace_back(
          *box, archicad::cells_for(archicad::sheet_chunks(static_cast<int>(members[d].size()), options.sheets)));
  }
  // Written as a negation so that a NaN scale is turned back along with zero and negative ones,
  // before Archicad is asked for its masters.
  if (wanted.empty() || !(asked > 0.0)) return {asked, {}};
  std::vector<double> candidates{asked};
  // The small tolerance keeps the asked scale from being listed a second time when the series
  // holds it too.
  for (const double s : archicad::SERIES_SCALES)
    if (s > asked + 1e-9) candidates.push_back(s);
  const std::vector<archicad::NavigatorItem> masters = master_layouts(connection);
  // Pages are kept by master identifier, because several scales may choose the same master and its
  // sheet then needs reading only once.
  std::map<std::string, archicad::LayoutSheet> pages;
  std::string first_master;
  int fullest = 0;
  for (const double scale : candidates) {
    const archicad::NavigatorItem master = choose_master(masters, options.master_layout, scale);
    auto page = pages.find(master.identifier());
    if (page == pages.end())
      page = pages.emplace(master.identifier(), master_sheet(connection, master.identifier()).first).first;
    // The name kept is that of the master chosen for the asked scale, since the note explains why
    // that scale did not fit.
    if (first_master.empty()) first_master = master.name();
    // As the tiling lays them: clear of the title block, a gap between.
    const archicad::LayoutSheet& p = page->second;
    const archicad::LayoutSheet room(p.width_mm(), p.height_mm(), p.left_mm(), p.top_mm(),
                                     p.right_mm() + archicad::TITLE_BLOCK_MM, p.bottom_mm());
    bool fits = true;
    // The box is divided by the scale to get its size on paper: 200 wide at 1:1000 becomes 0.2.
    // Once one day fails, the remaining days skip the tiling but still count towards `fullest`,
    // which the note quotes.
    for (const auto& [box, cells] : wanted) {
      fullest = std::max(fullest, cells);
      fits = fits &&
             tile_positions(room, cells, {(box.x_max - box.x_min) / scale, (box.y_max - box.y_min) / scale}).fits();
    }
    // The last candidate is taken even when it does not fit, and the note then ends with "the last
    // of the series".
    if (!fits && scale != candidates.back()) continue;
    if (scale == asked) return {asked, {}};
    return {scale,
            fmt::format("at 1:{:g} a day's {} drawings do not fit beside the title block of {}, so the shadows "
                        "are drawn at 1:{:g}{}. Use a larger master (--master-layout) for 1:{:g}.",
                        asked, fullest, core::quoted(first_master), scale,
                        fits ? ", the next scale of the series at which they do" : ", the last of the series", asked)};
  }
  return {asked, {}};
}

std::string sheet_name(std::string_view day, int part, int parts, const std::vector<std::string>& hours) {
  const std::string base = cli::named(stem(day));
  if (parts <= 1) return base;
  // The hours matter only once a day is split: the third of three sheets holding just "3PM" ends
  // in " 3PM", while one holding two hours ends in " (3 of 3)".
  if (hours.size() == 1) return base + " " + hours.front();
  return base + fmt::format(" ({} of {})", part, parts);
}

std::optional<archicad::Zoom> day_zoom(const core::ShadowSeries& series, std::string_view day,
                                       const std::optional<core::PlanTransform>& transform, double margin) {
  std::optional<archicad::Zoom> box;
  const auto take = [&](const std::vector<core::Ring>& rings) {
    for (const auto& ring : rings)
      for (const auto& p : ring) {
        // Points are transformed one by one before the box grows, so a turned plan gets a box
        // drawn round its turned points and not a turned box.
        const core::Point2 q = transform ? transform->apply(core::Point2{p[0], p[1]}) : core::Point2{p[0], p[1]};
        grow(box, q[0], q[1]);
      }
  };
  for (const auto& instant : series.instants) {
    // Both the instants' regions and their outlines are taken, so the same box serves the day's
    // hourly views and its every-hour view.
    if (day_label(instant) != day) continue;
    for (const auto& [key, rings] : instant.regions) take(rings);
    for (const auto& [key, rings] : instant.outlines) take(rings);
  }
  // The margin is added once, after all points are in. With no points the box stays empty and
  // there is nothing to widen.
  if (box) *box = widened(*box, margin);
  return box;
}

namespace {

// The storey the site plan is drawn at; an ArchicadError when the Project Map has none.
std::vector<archicad::NavigatorItem> site_plan_storey(archicad::ArchicadConnection& connection, int storey_index) {
  auto [items, missing] = storey_items(connection, {storey_index});
  if (!missing.empty() || items.empty())
    throw archicad::ArchicadError(
        fmt::format("No storey with index {} in the Project Map, so there is no site plan to draw the "
                    "shadows on. Choose the storey the site plan is drawn at with --shadow-storey.",
                    storey_index));
  // A structured binding is not moved implicitly on return, so without std::move the vector would
  // be copied.
  return std::move(items);
}

// The views made so far and the sheets laid out of them, in the order made.
struct LaidSheets {
  // `sheets` and `laid` must grow together, one entry each per layout, because the straightening
  // results are matched to the sheet names by index.
  std::vector<std::string> view_names;
  std::vector<std::string> sheets;
  std::vector<std::pair<std::string, int>> laid;  // each sheet's layout and its cell count
  int drawings = 0;
};

// One view per instant, pinned to its day's box; answers the drawings to place.
std::vector<archicad::ViewDrawing> instant_views(archicad::ArchicadConnection& connection,
                                                 const core::ShadowSeries& series,
                                                 const std::vector<archicad::NavigatorItem>& items,
                                                 const ShadowSheetOptions& options,
                                                 std::map<std::string, std::optional<archicad::Zoom>>& zooms,
                                                 LaidSheets& out) {
  // Holds one entry per instant in series order; deal_day_sheets looks views up by the instant's
  // index, so no instant may be skipped here.
  std::vector<archicad::ViewDrawing> views;
  for (const auto& instant : series.instants) {
    const std::string key = day_hour_key(instant);
    // The items were found for a single storey index, so the front view is the one placed. The
    // day's zoom entry was filled in by build_shadow_sheets; an empty one means the day has no
    // box.
    const auto made = views_for_storeys(connection, items, combination_name(key), "Shadow " + key,
                                        options.drawing_scale, zooms[day_label(instant)]);
    out.view_names.push_back(instant.caption());
    views.emplace_back(made.front().navigator_id(), instant.caption());
  }
  return views;
}

// Each day's views dealt onto its own sheets, into `out`.
void deal_day_sheets(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                     const std::vector<std::string>& days, const std::vector<std::vector<std::size_t>>& members,
                     const std::vector<archicad::ViewDrawing>& views, const ShadowSheetOptions& options,
                     LaidSheets& out) {
  for (std::size_t d = 0; d < days.size(); ++d) {
    const archicad::Deal deal = archicad::sheet_chunks(static_cast<int>(members[d].size()), options.sheets);
    // The cell count comes from the whole deal, so each sheet of a day is laid out on the same
    // grid, including one that carries fewer drawings.
    const int cells = archicad::cells_for(deal);
    for (std::size_t s = 0; s < deal.size(); ++s) {
      std::vector<archicad::ViewDrawing> on_sheet;
      std::vector<std::string> hours;
      // Each chunk is a half-open range of positions within the day, which `members` turns into
      // series indices. With chunks {0, 2} and {2, 3}, the first sheet takes positions 0 and 1 and
      // is named "(1 of 2)"; the second takes position 2 alone and is named by its hour.
      for (int k = deal[s].first; k < deal[s].second; ++k) {
        const std::size_t i = members[d][static_cast<std::size_t>(k)];
        on_sheet.push_back(views[i]);
        hours.push_back(series.instants[i].label);
      }
      out.sheets.push_back(sheet_name(days[d], static_cast<int>(s) + 1, static_cast<int>(deal.size()), hours));
      const archicad::LayoutReport made = layout_from_views(connection, on_sheet, out.sheets.back(),
                                                            options.drawing_scale, options.master_layout, cells);
      // The cell count travels with the layout's id so that straightening later tiles on the grid
      // the sheet was laid out for.
      out.laid.emplace_back(made.database_id(), cells);
      out.drawings += static_cast<int>(on_sheet.size());
    }
  }
}

// Each day's every-hour outline as a view of its own on a sheet of its own, into `out`.
void add_all_hours_sheets(archicad::ArchicadConnection& connection, const std::vector<std::string>& days,
                          const std::vector<archicad::NavigatorItem>& items, const ShadowSheetOptions& options,
                          std::map<std::string, std::optional<archicad::Zoom>>& zooms, LaidSheets& out) {
  for (const auto& day : days) {
    const std::string drawing = day + " " + std::string{ALL_HOURS_WORD};
    const auto made = views_for_storeys(connection, items, all_hours_combination_name(day), "Shadow " + drawing,
                                        options.drawing_scale, zooms[day]);
    out.view_names.push_back(drawing);
    // Recording the name here also protects the sheet, since it starts with the day's stem and the
    // stale removal is given this list of sheets made.
    out.sheets.push_back(cli::named(stem(day) + " " + std::string{ALL_HOURS_WORD}));
    const archicad::LayoutReport layout = layout_from_views(connection, {{made.front().navigator_id(), drawing}},
                                                            out.sheets.back(), options.drawing_scale,
                                                            options.master_layout, 1);
    out.laid.emplace_back(layout.database_id(), 1);
    ++out.drawings;
  }
}

// Per sheet, how its drawings were straightened and tiled or why not, and the
// note when Archicad would not save, which leaves them all as placed.
struct Straightened {
  std::vector<std::string> tiled;
  std::string note;
};

// Archicad places a Drawing turned by its tool's angle and at its view's
// size; its size is readable only once the layout has been saved.
Straightened straighten_sheets(archicad::ArchicadConnection& connection,
                               const std::vector<std::pair<std::string, int>>& laid) {
  // One result per laid sheet, all blank at first; a sheet that is passed over keeps its blank,
  // and describe() prints no line for it.
  Straightened out{std::vector<std::string>(laid.size()), {}};
  try {
    connection.run_tapir("SaveProject");
  } catch (const archicad::ArchicadError& error) {
    out.note = fmt::format(
        "the sheets are made, but Archicad would not save ({}), so their drawings stand as Archicad placed them: a "
        "drawing's size is only readable once its layout has been saved. Save in Archicad and run again.",
        error.what());
  }
  bool shrunk = false;
  // A note set by the failed save ends the loop before its first pass, as no drawing size could be
  // read.
  for (std::size_t i = 0; out.note.empty() && i < laid.size(); ++i) {
    const auto& [database, cells] = laid[i];
    if (database.empty()) continue;
    // Errors are caught sheet by sheet, so one that cannot be tiled reports its reason and the
    // rest are still handled.
    try {
      const archicad::LayoutSheet page = layout_sheet(connection, database).first;
      const SheetReport report = straighten_and_tile(connection, database, page, archicad::DEFAULT_TILE_GAP_M,
                                                     STRAIGHT_TOLERANCE_RAD, cells);
      out.tiled[i] = report.describe();
      // Stays true once any sheet had its drawings reduced, as one save after the loop serves them
      // all.
      shrunk = shrunk || report.shrunk_to() < 1.0;
    } catch (const archicad::ArchicadError& error) {
      out.tiled[i] = std::string("the sheet is made; its drawings are still crooked: ") + error.what();
    }
  }
  // A drawing shows a new magnification once Archicad regenerates it, which a save does.
  if (shrunk) {
    // Reached only if the first save succeeded, so no earlier note is overwritten. A failure here
    // leaves the tiling results standing.
    try {
      connection.run_tapir("SaveProject");
    } catch (const archicad::ArchicadError& error) {
      out.note = fmt::format(
          "the sheets are tiled, but Archicad would not save ({}), so a drawing set smaller may show at its old size "
          "until it does. Save in Archicad.",
          error.what());
    }
  }
  return out;
}

// Only sheets of the days drawn go: an earlier run's summer sheets stay when
// this run draws winter alone. Answers the names removed.
std::vector<std::string> remove_stale_day_sheets(archicad::ArchicadConnection& connection,
                                                 const std::vector<std::string>& days,
                                                 const std::vector<std::string>& sheets) {
  std::vector<std::string> removed;
  for (const auto& day : days)
    for (const auto& name : remove_stale_layouts(connection, cli::named(stem(day)), sheets)) removed.push_back(name);
  return removed;
}

}  // namespace

ShadowSheetReport build_shadow_sheets(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                                      const ShadowSheetOptions& options) {
  // Looked up first, so a missing storey throws before any view or layout has been made.
  const std::vector<archicad::NavigatorItem> items = site_plan_storey(connection, options.storey_index);
  const auto [days, members] = by_day(series);
  // A day's drawings are read against each other, so its views share one box.
  std::map<std::string, std::optional<archicad::Zoom>> zooms;
  // Every day gets an entry, even an empty one, because the later steps read this map by day
  // label.
  for (const auto& day : days) zooms[day] = options.zoom ? options.zoom : day_zoom(series, day, options.transform);

  LaidSheets made;
  const std::vector<archicad::ViewDrawing> views = instant_views(connection, series, items, options, zooms, made);
  deal_day_sheets(connection, series, days, members, views, options, made);
  if (options.all_hours) add_all_hours_sheets(connection, days, items, options, zooms, made);
  // Runs after the every-hour sheets are added, so those are straightened in the same pass and
  // under the same save.
  Straightened straightened = straighten_sheets(connection, made.laid);
  try {
    ensure_model_database(connection);
  } catch (const archicad::ArchicadError&) {
    // The stale sheets' removal below moves off a sheet in front itself.
  }
  // Comes after the new sheets exist, since their names are what tells current sheets from stale
  // ones.
  std::vector<std::string> removed = remove_stale_day_sheets(connection, days, made.sheets);
  std::optional<archicad::Filing> filing;
  if (options.subset) filing = file_under_subset(connection, made.sheets, *options.subset, "--shadow-subset");
  // The lists are moved out only here, after the removal and the filing have read the sheet names.
  return ShadowSheetReport(std::move(made.view_names), std::move(made.sheets), made.drawings, filing,
                           std::move(removed), std::move(straightened.tiled), std::move(straightened.note));
}

std::string ShadowSheetReport::describe() const {
  std::vector<std::string> lines{
      fmt::format("made {} views and {} sheets carrying {} drawings", views_.size(), sheets_.size(), drawings_)};
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    lines.push_back("  " + sheets_[i]);
    // The tiling lines are optional in the constructor, so there may be fewer of them than sheets.
    // The note is not printed here; callers read it through note().
    if (i < tiled_.size() && !tiled_[i].empty()) lines.push_back("    " + tiled_[i]);
  }
  for (const auto& name : removed_) lines.push_back("  removed " + core::quoted(name) + ", a sheet of an earlier run");
  if (filing_) lines.push_back(filing_->describe());  // indented by its own describe
  return core::join(lines, "\n");
}

}  // namespace quembra::studies
