/*
 * Turns a set of drawn labels into finished Archicad layouts. sheet_per_instant wraps make_sheets,
 * which pins a layer combination and views per label, deals the views onto planned sheets, makes a
 * layout for each, then either lays the held study over the plans or straightens the linked
 * drawings, and at last files and saves. Each stage passes on only what succeeded, so a failed
 * label or layout drops out of the later ones, while its message stays in the shared SheetsReport.
 * The order matters: views need their combination, layouts need their views, and on the plan route
 * a save must come before the drawings are measured. hide_later_layers repeats only the pinning,
 * for studies drawn afterwards.
 */
#include "studies/commands/instant_sheets.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "archicad/databases.hpp"
#include "archicad/http_transport.hpp"
#include "cli/naming.hpp"
#include "studies/drawing/paper_sheets.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/sheet_modes.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

constexpr cli::Style RED_ON_STDERR{.colour = cli::Colour::red, .to_stderr = true};
constexpr cli::Style YELLOW_ON_STDERR{.colour = cli::Colour::yellow, .to_stderr = true};

// Called on the way out of a refused save and of a stop, so an ArchicadError here must not replace
// the outcome already being reported. Other exceptions still pass through.
void back_to_a_plan(archicad::ArchicadConnection& connection) {
  try {
    archicad::ensure_model_database(connection);
  } catch (const archicad::ArchicadError&) {
    // Ignored: a layout left in front harms nothing, and the next read says where Archicad is.
  }
}

// An entry in `layers` wins as it stands; otherwise prefix, space and label are joined, so prefix
// "14 |" and label "09:00" give "14 | 09:00". Pinning and taking the study from the paper sink
// both rely on this name, so the study must have been drawn under the same one.
std::string layer_of(const InstantSheets& request, const std::string& label) {
  const auto given = request.layers.find(label);
  return given != request.layers.end() ? given->second : request.layer_prefix + " " + label;
}

// A key that is present with an empty text counts as absent and gives the fallback.
template <typename Map>
std::string text_or(const Map& map, const std::string& key, const std::string& fallback) {
  const auto found = map.find(key);
  return found != map.end() && !found->second.empty() ? found->second : fallback;
}

// Exists only for a layout that was really made, so the later stages need not ask again. The plan
// travels with it because its labels choose the table and the subset, and its cells the tiling.
struct MadeSheet {
  PlannedSheet planned;
  std::string layout_name;
  std::string database_id;
  archicad::LayoutSheet page;  // as placing the views read it, before any save
};

// Gives an empty text for no rows, so callers can append it without a test of their own.
std::string table_note(int rows) { return rows > 0 ? ", table of " + std::to_string(rows) + " rows on the sheet" : ""; }

// The tool's layers as they stand now, the request's own among them.
std::set<std::string> tool_layers_of(archicad::ArchicadConnection& connection, const InstantSheets& request) {
  // The request's own layers are added as well because `layers` may name one that does not start
  // with the prefix. The set keeps a layer found both ways from being listed twice.
  std::set<std::string> tool;
  for (const std::string& name : archicad::tool_layers(connection, request.layer_prefix)) tool.insert(name);
  for (const std::string& label : request.labels) tool.insert(layer_of(request, label));
  return tool;
}

// The label's combination: on the plan its own layer shown and every other layer
// of the tool hidden; under a study laid on paper every layer of the tool hidden.
std::string pin_combination(archicad::ArchicadConnection& connection, const InstantSheets& request,
                            const std::set<std::string>& tool, const std::string& label) {
  const std::string layer = layer_of(request, label);
  std::vector<std::string> show, hide;
  std::string combination;
  // On this route the name and the lists do not depend on the label, so every label is pinned to
  // the same combination, which shows the bare plan. The study itself comes from the paper sink,
  // and a tool layer left visible would show drawn work beneath it.
  if (request.paper) {
    combination = cli::named("Orvant Plan");
    hide.assign(tool.begin(), tool.end());
  } else {
    // With labels 09:00 and 10:00, the first combination shows the 09:00 layer and hides the 10:00
    // one, and the second does the reverse. That is what lets views of one storey show different
    // instants.
    combination = cli::named("Orvant " + label);
    show = {layer};
    for (const std::string& name : tool)
      if (name != layer) hide.push_back(name);
  }
  // Passing through a set drops names given twice in also_hide.
  const std::set<std::string> extras(request.also_hide.begin(), request.also_hide.end());
  hide.insert(hide.end(), extras.begin(), extras.end());
  archicad::ensure_layer_combination(connection, combination, show, hide, request.base_combination);
  return combination;
}

}  // namespace

// The size test leaves exactly two characters after the colon: "9:00" has its colon at 1 and size
// 4, "09:00" has it at 2 and size 5. Only the shape is checked, not the range, so "29:75" passes
// too. A second colon fails the digit test.
bool is_clock_label(const std::string& label) {
  const auto colon = label.find(':');
  if (colon == std::string::npos || colon < 1 || colon > 2 || label.size() != colon + 3) return false;
  // The cast is needed because isdigit is undefined for a negative char, which a label with
  // accented letters can hold.
  for (std::size_t i = 0; i < label.size(); ++i)
    if (i != colon && !std::isdigit(static_cast<unsigned char>(label[i]))) return false;
  return true;
}

// A null item is allowed and is treated like a blank name, so index 2 then gives "Level 2".
std::string storey_label(const archicad::NavigatorItem* item, int index) {
  const std::string name = item ? core::trimmed(item->name()) : std::string{};
  return name.empty() ? "Level " + std::to_string(index) : name;
}

// Works in two passes: the labels are first grouped into sets of units, then each set is dealt
// into sheets by the mode. A unit is never split, so all the views of a label within a set land on
// the same sheet.
std::vector<PlannedSheet> plan_sheets(const std::vector<std::string>& labels,
                                      const std::map<std::string, std::vector<archicad::StoreyView>>& views,
                                      const std::map<int, std::string>& storey_names, bool per_storey,
                                      const std::string& mode) {
  // A unit is a label with its views; a set is its name and its units.
  using Unit = std::pair<std::string, std::vector<archicad::StoreyView>>;
  std::vector<std::pair<std::string, std::vector<Unit>>> sets;
  if (per_storey) {
    // The map is ordered by index, which is what puts the storeys in ascending order. A storey
    // without views still gives a set, but an empty one that is passed over below.
    for (const auto& [index, name] : storey_names) {
      std::vector<Unit> units;
      for (const std::string& label : labels) {
        const auto found = views.find(label);
        // A label whose views could not be pinned has no entry, and is left out instead of taking
        // an empty place.
        if (found == views.end()) continue;
        // Each matching view becomes a unit of its own, so with sheets per storey most_views below
        // stays 1.
        for (const archicad::StoreyView& view : found->second)
          if (view.storey_index() == index) units.push_back({label, {view}});
      }
      sets.emplace_back(name, units);
    }
  } else {
    std::vector<Unit> units;
    for (const std::string& label : labels) {
      const auto found = views.find(label);
      if (found != views.end()) units.push_back({label, found->second});
    }
    // The single set has no name, so its sheets are titled from their labels alone.
    sets.emplace_back("", units);
  }
  std::vector<PlannedSheet> out;
  for (const auto& [set_name, units] : sets) {
    if (units.empty()) continue;
    // The deal holds half-open ranges of unit positions: a pair (0, 4) covers units 0 to 3.
    const archicad::Deal deal = archicad::sheet_chunks(static_cast<int>(units.size()), mode);
    std::size_t most_views = 1;
    // Units can differ in their number of views, and the grid has to hold the fullest of them.
    for (const Unit& unit : units) most_views = std::max(most_views, unit.second.size());
    // One count serves every sheet of the set: if cells_for gives 4 and the fullest unit has 3
    // views, each gets 12 cells. A last sheet with fewer units therefore keeps the same grid as
    // the others.
    const int cells = archicad::cells_for(deal) * static_cast<int>(most_views);
    for (const auto& [from, to] : deal) {
      PlannedSheet sheet;
      for (int u = from; u < to; ++u) {
        sheet.labels.push_back(units[static_cast<std::size_t>(u)].first);
        for (const archicad::StoreyView& view : units[static_cast<std::size_t>(u)].second)
          sheet.views.push_back({units[static_cast<std::size_t>(u)].first, view});
      }
      // A storey that fits on one sheet is called by its name alone. Once it is dealt over
      // several, the labels are added to tell them apart. For the unnamed set, trimming removes
      // the leading space.
      sheet.name = !set_name.empty() && deal.size() == 1
                       ? set_name
                       : core::trimmed(set_name + " " + archicad::sheet_title(sheet.labels));
      sheet.cells = cells;
      out.push_back(std::move(sheet));
    }
  }
  return out;
}

// The rows come from the first source that applies: the table meant for every sheet, the single
// label's table, or the labels' tables stacked. every_sheet_title, when set, overrides the title
// in all three cases.
std::pair<std::optional<std::vector<studies::TableRow>>, std::string> sheet_table(
    const std::vector<std::string>& labels, const InstantSheets& request, const std::string& sheet_name) {
  const std::string every_title = request.every_sheet_title;
  if (!request.every_sheet_table.empty())
    return {request.every_sheet_table, every_title.empty() ? sheet_name : every_title};
  // A label without a table gives no rows, but a table that is present and empty comes back as an
  // empty list. Callers therefore test both for a value and for emptiness.
  if (labels.size() == 1) {
    const std::string& label = labels.front();
    const auto table = request.tables.find(label);
    std::optional<std::vector<studies::TableRow>> rows;
    if (table != request.tables.end()) rows = table->second;
    return {rows, every_title.empty() ? text_or(request.titles, label, label) : every_title};
  }
  // With several labels the sheet's title no longer tells whose rows are whose, so each label's
  // rows follow a heading of their own. Labels without rows are skipped before the heading is
  // added, so no heading stands alone.
  std::vector<studies::TableRow> stacked;
  for (const std::string& label : labels) {
    const auto table = request.tables.find(label);
    if (table == request.tables.end() || table->second.empty()) continue;
    stacked.emplace_back(text_or(request.titles, label, label), 0.0, 0.0, std::nullopt, 19, true);
    stacked.insert(stacked.end(), table->second.begin(), table->second.end());
  }
  std::optional<std::vector<studies::TableRow>> rows;
  if (!stacked.empty()) rows = stacked;
  return {rows, every_title.empty() ? sheet_name : every_title};
}

std::string SheetsReport::describe() const {
  std::vector<std::string> texts;
  for (const Line& line : lines_) texts.push_back(line.text);
  return core::join(texts, "\n");
}

void say(const SheetsReport& report, cli::Printer& out) {
  for (const SheetsReport::Line& line : report.lines()) out.line(line.text, line.style);
}

namespace {

// Each label's combination pinned and a view of it made per storey; a failure
// skips its label.
std::map<std::string, std::vector<archicad::StoreyView>> pin_views(archicad::ArchicadConnection& connection,
                                                                   const InstantSheets& request,
                                                                   const std::set<std::string>& tool,
                                                                   const std::vector<archicad::NavigatorItem>& items,
                                                                   SheetsReport& report) {
  // An unset folder is passed on as no folder, not as a folder with an empty name.
  const std::optional<std::string> folder = request.folder.empty() ? std::nullopt
                                                                   : std::optional<std::string>(request.folder);
  std::map<std::string, std::vector<archicad::StoreyView>> views;
  for (const std::string& label : request.labels) {
    try {
      // The combination must exist before the views, which are tied to it by name.
      const std::string combination = pin_combination(connection, request, tool, label);
      const auto own = request.label_zooms.find(label);
      // The label's own zoom goes before the request's common one. The right side is evaluated
      // first, so a throw leaves no entry for the label and plan_sheets passes over it.
      views[label] = archicad::views_for_storeys(
          connection, items, combination, label, request.scale,
          own != request.label_zooms.end() ? std::optional<archicad::Zoom>(own->second) : request.zoom, folder);
      report.add("  " + label + ": views pinned to layer combination " + core::quoted(combination));
    } catch (const archicad::ArchicadError& error) {
      report.add("  " + label + ": " + error.what(), RED_ON_STDERR);
    }
  }
  return views;
}

// One layout per planned sheet with its views placed; a failure skips its sheet.
std::vector<MadeSheet> make_layouts(archicad::ArchicadConnection& connection, const InstantSheets& request,
                                    const std::vector<archicad::NavigatorItem>& items,
                                    const std::map<std::string, std::vector<archicad::StoreyView>>& views,
                                    SheetsReport& report) {
  std::map<int, std::string> storey_names;
  // emplace keeps the first name when two items share a storey index, and items without an index
  // are left out.
  for (const archicad::NavigatorItem& item : items)
    if (const auto index = item.storey_index()) storey_names.emplace(*index, storey_label(&item, *index));
  const std::string mode = archicad::parse_sheet_mode(request.sheets);
  std::vector<MadeSheet> made;
  for (const PlannedSheet& planned : plan_sheets(request.labels, views, storey_names, request.per_storey, mode)) {
    const std::string layout_name = cli::named("Orvant " + planned.name);
    std::vector<archicad::ViewDrawing> drawings;
    for (const LabelView& v : planned.views) drawings.emplace_back(v.view.navigator_id(), v.view.name());
    try {
      const archicad::LayoutReport laid = archicad::layout_from_views(connection, drawings, layout_name, request.scale,
                                                                      request.master_layout, planned.cells);
      // Only the first line of the description goes into the report. Without a line break, find
      // gives npos and substr takes the whole text.
      const std::string described = laid.describe();
      report.add("  " + planned.name + ": " + described.substr(0, described.find('\n')));
      // Reached only when the layout was made, so a failed sheet is neither filled nor filed
      // later.
      made.push_back({planned, layout_name, laid.database_id(), laid.page()});
    } catch (const archicad::ArchicadError& error) {
      report.add("  " + planned.name + ": " + error.what(), RED_ON_STDERR);
    }
  }
  return made;
}

// The sheet route: the study from the paper sink laid over each sheet's plans, then its table.
void lay_on_paper(archicad::ArchicadConnection& connection, const InstantSheets& request,
                  const std::vector<MadeSheet>& made, SheetsReport& report) {
  for (const MadeSheet& sheet : made) {
    try {
      // Tested inside the loop and its try, so each sheet reports the missing extent under its own
      // name and marks the study as short on paper.
      if (!request.zoom)
        throw archicad::ArchicadError(
            "the study cannot be laid over the plan without the extent the plans show: "
            "there is nothing to size the drawings to");
      const archicad::LayoutSheet& page = sheet.page;
      std::vector<studies::SheetDrawing> drawings;
      // The study for a view is looked up by layer and storey, so one label on two storeys gives
      // two different drawings.
      for (const LabelView& v : sheet.planned.views)
        drawings.emplace_back(v.view.name(), request.paper->take(layer_of(request, v.label), v.view.storey_index()));
      const auto [laid, placements] = studies::lay_study_on_sheet(
          connection, sheet.database_id, page, drawings, *request.zoom, request.scale, {.cells = sheet.planned.cells});
      const auto [rows, title] = sheet_table(sheet.planned.labels, request, sheet.planned.name);
      int drawn = 0;
      if (rows && !rows->empty()) {
        // Text on this route is never below 2.5 mm: the request's default of 2.2 is raised to 2.5,
        // while 3.0 stays as it is. The placements come from the laying just done, so the table
        // has to follow it.
        drawn = studies::draw_table(
            connection, sheet.database_id, title, *rows,
            {.text_height_mm = std::max(request.table_height_mm, 2.5), .beside = request.table_beside}, placements,
            studies::legend_place(page));
      }
      report.add("    " + sheet.planned.name + ": " + laid.describe() + table_note(drawn));
      // A study laid only in part still gets its table and its line in the report, but the run as
      // a whole no longer counts as complete.
      if (!laid.complete()) report.fall_short();
    } catch (const archicad::ArchicadError& error) {
      report.add("  " + sheet.planned.name + ": " + error.what(), RED_ON_STDERR);
      report.fall_short();
    }
  }
}

// The plan route: saved first, since a Drawing's size is only readable once its
// layout is, then each sheet's drawings straightened and given their table.
// False when Archicad would not save, with a plan back in front.
bool tile_on_plans(archicad::ArchicadConnection& connection, const InstantSheets& request,
                   const std::vector<MadeSheet>& made, SheetsReport& report) {
  try {
    connection.run_tapir("SaveProject");
  } catch (const archicad::ArchicadError& error) {
    report.add("  the layouts are made and the fills are drawn, but Archicad would not save: " +
                   std::string(error.what()),
               RED_ON_STDERR);
    report.add(
        "  Their drawings cannot be straightened or given their tables until it does, because a Drawing's "
        "size is only readable once the layout has been saved. Save in Archicad and re-run.",
        YELLOW_ON_STDERR);
    back_to_a_plan(connection);
    // Tells make_sheets to stop, so nothing is filed under a subset and no second save is tried.
    // The layouts already made stay in the project.
    return false;
  }
  for (const MadeSheet& sheet : made) {
    try {
      // The page is read afresh here, after the save, while the paper route uses the one kept in
      // MadeSheet.
      const auto [page, assumed] = archicad::layout_sheet(connection, sheet.database_id);
      (void)assumed;
      const studies::SheetReport tiled = studies::straighten_and_tile(
          connection, sheet.database_id, page, archicad::DEFAULT_TILE_GAP_M, studies::STRAIGHT_TOLERANCE_RAD,
          sheet.planned.cells);
      const auto [rows, title] = sheet_table(sheet.planned.labels, request, sheet.planned.name);
      int drawn = 0;
      if (rows && !rows->empty())
        drawn = studies::draw_table(connection, sheet.database_id, title, *rows,
                                    {.text_height_mm = request.table_height_mm, .beside = request.table_beside},
                                    std::nullopt, std::nullopt, page);
      report.add("    " + tiled.describe() + table_note(drawn));
    } catch (const archicad::ArchicadError& error) {
      // Shown as a warning, without fall_short: that mark belongs to the sheet route, where the
      // study itself may be missing from the paper.
      report.add("  " + sheet.planned.name + ": " + error.what(), YELLOW_ON_STDERR);
    }
  }
  return true;
}

// The clock-time sheets and the others each under their Layout Book subset.
void file_sheets(archicad::ArchicadConnection& connection, const InstantSheets& request,
                 const std::vector<MadeSheet>& made, SheetsReport& report) {
  std::vector<std::string> clock_sheets, other_sheets;
  for (const MadeSheet& sheet : made) {
    // Every label on the sheet has to be a clock time: 09:00 with 10:00 goes to the clock sheets,
    // while 09:00 with "Bands" goes to the others.
    const bool clock = std::all_of(sheet.planned.labels.begin(), sheet.planned.labels.end(), is_clock_label);
    (clock ? clock_sheets : other_sheets).push_back(sheet.layout_name);
  }
  // The members are references, which holds because the request and both name lists outlive this
  // local table.
  const struct {
    const std::string& subset;
    const std::vector<std::string>& names;
    const std::string& option;
  } filings[] = {{request.instant_subset, clock_sheets, request.instant_subset_option},
                 {request.analysis_subset, other_sheets, request.analysis_subset_option}};
  for (const auto& [subset, names, option] : filings) {
    // Without a subset named, those layouts stay where they were made.
    if (subset.empty() || names.empty()) continue;
    try {
      const archicad::Filing filing = archicad::file_under_subset(connection, names, subset, option);
      report.add(filing.describe(), filing.no_such_subset() ? cli::Style{.colour = cli::Colour::yellow} : cli::Style{});
    } catch (const archicad::ArchicadError& error) {
      report.add("  " + std::string(error.what()), YELLOW_ON_STDERR);
    }
  }
}

// A plan back in front and the project saved; a refused save loses nothing.
void save_finished(archicad::ArchicadConnection& connection, SheetsReport& report) {
  // Stands outside the try, so a refusal here goes up to sheet_per_instant and the save is not
  // tried. Coming first, it has the project saved with a plan in front.
  archicad::ensure_model_database(connection);
  try {
    connection.run_tapir("SaveProject");
  } catch (const archicad::ArchicadError& error) {
    report.add("  the sheets are finished, but Archicad would not save: " + std::string(error.what()), RED_ON_STDERR);
    report.add(
        "  Nothing is lost: the fills, the layouts and their drawings are all in the open project. Save it in "
        "Archicad to keep them.",
        YELLOW_ON_STDERR);
  }
}

// Runs the stages in their order and returns early when nothing is left to work on. On the paper
// route an early return after the first test also marks the report short, because the held study
// then reached no sheet.
void make_sheets(archicad::ArchicadConnection& connection, const InstantSheets& request, SheetsReport& report) {
  if (request.labels.empty()) {
    report.add("  nothing was drawn, so there are no sheets to make", YELLOW_ON_STDERR);
    return;
  }
  // Read once, before any pinning, so all the combinations hide layers from the same list.
  const std::set<std::string> tool = tool_layers_of(connection, request);
  const auto [items, missing] = archicad::storey_items(connection, request.storeys);
  (void)missing;
  if (items.empty()) {
    report.add("  no Project Map storey to make a view of", {.colour = cli::Colour::yellow});
    if (request.paper) report.fall_short();
    return;
  }
  // pin_views is an argument, so it finishes before make_layouts starts, and its lines come first
  // in the report.
  const std::vector<MadeSheet> made = make_layouts(connection, request, items,
                                                   pin_views(connection, request, tool, items, report), report);
  if (made.empty()) {
    if (request.paper) report.fall_short();
    return;
  }
  // A sheet that fails on the paper route does not stop the filing and saving of the others. On
  // the plan route a refused save ends the work here.
  if (request.paper) lay_on_paper(connection, request, made, report);
  else if (!tile_on_plans(connection, request, made, report)) return;
  file_sheets(connection, request, made, report);
  save_finished(connection, report);
}

}  // namespace

SheetsReport sheet_per_instant(archicad::ArchicadConnection& connection, const InstantSheets& request) {
  SheetsReport report;
  try {
    make_sheets(connection, request, report);
  } catch (const archicad::ArchicadError& error) {
    // Catches what the stages did not handle for a single label or sheet, such as a failure to
    // read the storeys. The lines gathered before it are still returned.
    report.add("  " + std::string(error.what()), RED_ON_STDERR);
    if (request.paper) report.fall_short();
  } catch (const core::Stopped&) {
    // A stop ends the run, but not with a sheet in front.
    say(report);
    // Lives until the handler is left, so it covers the calls that bring the plan back and is gone
    // once the stop is passed on.
    const archicad::StopShield shield;
    back_to_a_plan(connection);
    // Passes the same stop on to the caller. The report is lost with it, which is why it was
    // printed first.
    throw;
  }
  return report;
}

void hide_later_layers(archicad::ArchicadConnection& connection, const InstantSheets& request, cli::Printer& out) {
  if (request.labels.empty()) return;
  try {
    // Read again now, so layers made since the sheets were finished join the hidden ones. One try
    // covers all labels: after a failure the remaining ones keep the combinations they had.
    const std::set<std::string> tool = tool_layers_of(connection, request);
    for (const std::string& label : request.labels) pin_combination(connection, request, tool, label);
  } catch (const archicad::ArchicadError& error) {
    out.line("  the sheets' layer combinations may show studies drawn after them: " + std::string(error.what()),
             YELLOW_ON_STDERR);
  }
}

}  // namespace quembra::studies
