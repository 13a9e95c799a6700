/*
 * Puts views or storeys on a layout sheet as linked drawings, and finds, files and deletes such
 * sheets in the Layout Book. layout_results turns storeys into named and scaled views and hands
 * them to layout_from_views, which chooses a master, finds or creates the layout, works out the
 * positions and places what is missing. Layouts and drawings are recognised by name from run to
 * run, so renaming either makes a rerun treat it as new. Steps that only improve the result, such
 * as renaming a view, may fail without stopping the sheet.
 */
#include "archicad/layouts.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "archicad/per_item.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// One shape serves three uses: an entry in a list of views, the page reference for sheet_of, and
// the start of a clone request to which a parent folder may be added.
Json item_ref(const std::string& id) { return {{"navigatorItemId", guid_ref(id)}}; }

// None keeps an absent value apart from a real 0. sheet_of depends on that: a missing page size
// rejects the page, while a missing margin becomes 0.
std::optional<double> number(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key) || !row[key].is_number()) return std::nullopt;
  return row[key].get<double>();
}

std::string joined(const std::vector<int>& values) {
  std::vector<std::string> texts;
  for (const int v : values) texts.push_back(std::to_string(v));
  return core::join(texts, ", ");
}

// Reading the first row is enough because create_layout asks for a single layout.
std::string first_database_id(const Json& rows) {
  if (!rows.is_array() || rows.empty() || !rows[0].is_object() || !rows[0].contains("databaseId")) return "";
  const Json& id = rows[0]["databaseId"];
  return id.is_object() && id.contains("guid") && id["guid"].is_string() ? id["guid"].get<std::string>() : "";
}

// Both functions that build a sheet call this first, so an add-on that is too old stops them
// before a view is cloned or a layout made.
void require_layouts(ArchicadConnection& connection) {
  connection.require_tapir_at_least(LAYOUT_MINIMUM_TAPIR_VERSION,
                                    "CreateLayout and CreateDrawings, which put the drawings on a sheet,");
}

// The Layout Book as Archicad answers it, or none when the answer holds no tree.
std::optional<Json> layout_book(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}});
  if (!answer.is_object() || !answer.contains("navigatorItemTree") || !answer["navigatorItemTree"].is_object()) {
    return std::nullopt;
  }
  // The tree is copied into the result, so it does not depend on the answer staying alive.
  return answer["navigatorItemTree"];
}

// The parent is kept by name because file_under_subset compares it with the subset's name.
struct Indexed {
  std::string id, name, parent_name;
};

// Lists a parent before its children. For a subset "Solar" holding a sheet "A1", the sheet's entry
// has "A1" as its name and "Solar" as its parent's. The depth bound ends the recursion on a tree
// nested deeper than expected.
void index_into(const Json& node, const std::string& parent_name, int depth, std::vector<Indexed>& out) {
  if (!node.is_object() || depth > NAVIGATOR_DEPTH_BOUND) return;
  std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
  std::string id;
  if (node.contains("navigatorItemId") && node["navigatorItemId"].is_object() &&
      node["navigatorItemId"].contains("guid") && node["navigatorItemId"]["guid"].is_string()) {
    id = node["navigatorItemId"]["guid"].get<std::string>();
  }
  // A node without an identifier cannot be moved or used as a target, so it is not listed, but its
  // children are still visited with its name as their parent.
  if (!id.empty()) out.push_back({id, name, parent_name});
  if (!node.contains("children") || !node["children"].is_array()) return;
  for (const Json& child : node["children"]) {
    // A child may be the item itself or an object that wraps it in navigatorItem; both are
    // followed.
    const bool wrapped = child.is_object() && child.contains("navigatorItem");
    index_into(wrapped ? child["navigatorItem"] : child, name, depth + 1, out);
  }
}

// Every item of the book with its parent's name (empty for the root).
std::vector<Indexed> indexed(const Json& tree) {
  std::vector<Indexed> out;
  // Without a rootItem, the tree object itself is taken as the root.
  const bool rooted = tree.contains("rootItem") && tree["rootItem"].is_object();
  index_into(rooted ? tree["rootItem"] : tree, "", 0, out);
  return out;
}

// The pointer refers into `items` and is good only while that vector lives unchanged. If the name
// occurs more than once, the last in tree order is returned.
const Indexed* last_named(const std::vector<Indexed>& items, const std::string& name) {
  const Indexed* hit = nullptr;
  for (const auto& i : items)
    if (i.name == name) hit = &i;
  return hit;
}

}  // namespace

std::string LayoutReport::describe() const {
  std::string text = "placed " + std::to_string(drawings_placed_) + " drawings at 1:" + core::general(scale_) +
                     " on layout " + core::quoted(layout_name_);
  // The master is named for a new layout only, as a reused one may be on a different master.
  if (!master_name_.empty() && !reused_) text += ", on master " + core::quoted(master_name_);
  if (reused_) {
    text +=
        "\n  the layout already existed and was reused, so it is on whatever master it was made on -- which may or "
        "may not be the one asked for, and cannot be read back. Nothing here can change an existing layout's "
        "master; delete the layout to rebuild it.";
  }
  if (!storeys_.empty()) text += "\n  storey index " + joined(storeys_) + ", one drawing each";
  if (sheet_) {
    text += "\n  arranged on a " + core::general(sheet_->width_mm()) + " x " + core::general(sheet_->height_mm()) +
            " mm sheet";
    if (sheet_assumed_) text += ", which Archicad would not state and was assumed";
  }
  if (!missing_storeys_.empty()) {
    text += "\n  no Project Map storey found for index " + joined(missing_storeys_) +
            ", so those fills are drawn but not on a sheet";
  }
  return text + "\n  the drawings are linked, so re-running the study updates the sheet";
}

std::string Filing::describe() const {
  // Tested first, because a missing subset also leaves the moved and already lists empty and would
  // otherwise read as nothing to file.
  if (no_such_subset_) {
    return "  no subset called " + core::quoted(subset_) +
           " in the Layout Book, so the sheets were left at the book root. Make the subset, or name an existing one "
           "with " +
           option_ + ".";
  }
  if (moved_.empty() && already_.empty()) return "  nothing to file under " + core::quoted(subset_);
  // The count joins both lists: two sheets moved and one found in place reads as 3 filed, "1
  // already there".
  std::string text = "  filed " + std::to_string(moved_.size() + already_.size()) + " sheet(s) under " +
                     core::quoted(subset_);
  if (!already_.empty()) text += " (" + std::to_string(already_.size()) + " already there)";
  if (!missing_.empty()) text += "; not in the Layout Book: " + core::join(missing_, ", ");
  return text;
}

namespace {

// The page of the layout or master `ref` names ({databaseId} or {navigatorItemId}).
std::pair<LayoutSheet, bool> sheet_of(ArchicadConnection& connection, const Json& ref) {
  // The flag in the result is true when the page is the default and not what Archicad answered. A
  // refused request, an empty answer and an unusable size lead to the same default, so that a
  // sheet can still be laid out.
  Json answer;
  try {
    answer = connection.run_tapir("GetLayoutSettings", {{"layoutDatabaseIds", Json::array({ref})}});
  } catch (const ArchicadError&) {
    return {DEFAULT_SHEET, true};
  }
  if (!answer.is_object() || !answer.contains("layoutSettings") || !answer["layoutSettings"].is_array() ||
      answer["layoutSettings"].empty()) {
    return {DEFAULT_SHEET, true};
  }
  // One reference was sent, so the first row is the one that belongs to it.
  const Json& row = answer["layoutSettings"][0];
  const auto width = number(row, "horizontalSize"), height = number(row, "verticalSize");
  // A width or height of zero or less counts as not stated, since no drawing could be arranged on
  // it.
  if (!width || !height || *width <= 0.0 || *height <= 0.0) return {DEFAULT_SHEET, true};
  // A margin that is not given becomes 0, and the page still counts as read.
  const auto margin = [&](const char* key) { return number(row, key).value_or(0.0); };
  return {LayoutSheet(*width, *height, margin("leftMargin"), margin("topMargin"), margin("rightMargin"),
                      margin("bottomMargin")),
          false};
}

}  // namespace

// A layout is addressed by its database, whereas master_sheet below addresses a master by its
// navigator item. The two identifiers are not interchangeable.
std::pair<LayoutSheet, bool> layout_sheet(ArchicadConnection& connection, const std::string& layout_database_id) {
  return sheet_of(connection, {{"databaseId", guid_ref(layout_database_id)}});
}

std::pair<LayoutSheet, bool> master_sheet(ArchicadConnection& connection, const std::string& master_item_id) {
  return sheet_of(connection, item_ref(master_item_id));
}

std::pair<LayoutSheet, bool> layout_sheet(ArchicadConnection& connection, const std::string& layout_database_id,
                                          const std::string& master_item_id) {
  // The layout's own page comes first, and the master is asked only when that page had to be
  // assumed. The flag returned then says whether the master's page was assumed too. This suits a
  // layout known to be on that master.
  auto own = layout_sheet(connection, layout_database_id);
  if (!own.second) return own;
  return master_sheet(connection, master_item_id);
}

// Gives the width and height of each view's zoom box, not its place: x from 10 to 50 and y from 5
// to 35 gives 40 by 30. Views without a usable box are left out of the map.
std::map<std::string, PaperPoint> view_extents(ArchicadConnection& connection,
                                               const std::vector<std::string>& view_ids) {
  std::map<std::string, PaperPoint> out;
  if (view_ids.empty()) return out;
  Json ids = Json::array();
  for (const auto& id : view_ids) ids.push_back(item_ref(id));
  const Json answer = connection.run_tapir("GetViewSettings", {{"navigatorItemIds", ids}});
  // Rows are paired with views by position, so a list of another length is not used at all. The
  // empty map makes layout_from_views fall back to the plain grid.
  if (!answer.is_object() || !answer.contains("viewSettings") || !answer["viewSettings"].is_array() ||
      answer["viewSettings"].size() != view_ids.size()) {
    return out;
  }
  for (std::size_t i = 0; i < view_ids.size(); ++i) {
    const Json& row = answer["viewSettings"][i];
    if (!row.is_object() || !row.contains("zoom")) continue;
    const Json& zoom = row["zoom"];
    const auto x0 = number(zoom, "xMin"), y0 = number(zoom, "yMin"), x1 = number(zoom, "xMax"),
               y1 = number(zoom, "yMax");
    // An empty or reversed box gives no size to fit a cell to.
    if (!x0 || !y0 || !x1 || !y1 || *x1 - *x0 <= 0.0 || *y1 - *y0 <= 0.0) continue;
    out[view_ids[i]] = {*x1 - *x0, *y1 - *y0};
  }
  return out;
}

// The add-on's own command reads the drawings by layout id. Where that command is lacking, the
// older route through drawings_by_name is taken, which makes the layout current.
std::map<std::string, std::string> drawing_ids(ArchicadConnection& connection, const std::string& layout) {
  std::map<std::string, std::string> out;
  Json answer;
  try {
    answer = connection.run_quembra("GetDrawings", {{"layoutDatabaseId", guid_ref(layout)}});
  } catch (const ArchicadError& error) {
    // Only a lacking command leads to the other route; any other error is passed on, since it says
    // nothing about which drawings exist.
    if (!lacks_command(error)) throw;
    for (const auto& [name, element] : drawings_by_name(connection, layout)) {
      const std::string guid = guid_in(element, "elementId");
      // A drawing without a guid is skipped. emplace keeps the first of two drawings with the same
      // name, here and in the loop below.
      if (!guid.empty()) out.emplace(name, guid);
    }
    return out;
  }
  const Json* drawings = list_in(answer, "drawings");
  // Treating this as an empty layout would have a rerun place the drawings a second time.
  if (!drawings) throw ArchicadError("GetDrawings answered " + answer_text(answer));
  for (const Json& d : *drawings) {
    const std::string name = text_in(d, "name"), guid = text_in(d, "guid");
    if (!guid.empty()) out.emplace(name, guid);
  }
  return out;
}

LayoutReport layout_from_views(ArchicadConnection& connection, const std::vector<ViewDrawing>& views,
                               const std::string& layout_name, double scale,
                               const std::optional<std::string>& master_layout, int cells) {
  require_layouts(connection);
  // Without views the function ends here, so no empty layout is left in the book.
  if (views.empty()) return LayoutReport(layout_name, 0, {}, scale, {});
  // The master is chosen before the lookup, so a bad name stops even a rerun.
  const NavigatorItem master = choose_master(master_layouts(connection), master_layout, scale);
  // The name decides between reuse and creation, and whether one was found also settles below how
  // the page is read and whether existing drawings are looked up.
  const std::optional<std::string> found = layout_named(connection, layout_name);
  const std::string database = found ? *found : create_layout(connection, layout_name, master.identifier());
  // A layout made here has its master's page; a reused one may be on another master.
  const auto [sheet, assumed] = found ? layout_sheet(connection, database)
                                      : layout_sheet(connection, database, master.identifier());

  std::vector<std::string> ids;
  for (const auto& [view, name] : views) ids.push_back(view);
  const auto extents = view_extents(connection, ids);
  // A caller can reserve more cells than it has views: with 6 cells and 4 views, six positions are
  // asked for and the first four are used. The maximum keeps the request from falling below one
  // cell per view.
  const int count = std::max(cells, static_cast<int>(views.size()));
  std::vector<PaperPoint> positions;
  if (!extents.empty()) {
    // The greatest width and the greatest height may come from different views. Views of 40 by 20
    // and 30 by 30 at 1:100 give one cell content of 0.4 by 0.3, which is large enough for both.
    double widest = 0.0, tallest = 0.0;
    for (const auto& [id, size] : extents) {
      widest = std::max(widest, size.first);
      tallest = std::max(tallest, size.second);
    }
    positions = sheet_positions(sheet, count, {widest / scale, tallest / scale});
  } else {
    // The grid is in millimetres while the positions sent to Archicad are in metres, hence the
    // division.
    for (const auto& [x, y] : sheet.grid(count)) positions.emplace_back(x / MM_PER_M, y / MM_PER_M);
  }

  // A layout made just now holds no Drawings; a reused one is read without
  // being made current, which one made since the last save refuses.
  const std::map<std::string, std::string> already = found ? drawing_ids(connection, database)
                                                           : std::map<std::string, std::string>{};
  Json data = Json::array();
  int kept = 0;
  // The position follows the view's place in the list and not the number sent so far, so a drawing
  // that is already there does not shift the ones after it.
  for (std::size_t i = 0; i < views.size(); ++i) {
    const auto& [view, name] = views[i];
    // The match is by drawing name. A drawing found this way is not sent again, which is what
    // keeps a rerun from doubling the sheet.
    if (already.count(name)) {
      ++kept;  // its cell stays empty
      continue;
    }
    data.push_back({{"navigatorItemId", guid_ref(view)},
                    {"layoutDatabaseId", guid_ref(database)},
                    {"name", name},
                    {"position", {{"x", positions[i].first}, {"y", positions[i].second}}},
                    {"scale", DRAWING_MAGNIFICATION}});
  }
  // A rerun that finds each drawing in place has nothing to send and skips the request.
  if (!data.empty())
    check_each(connection.run_tapir("CreateDrawings", {{"drawingsData", data}}), "elements", "CreateDrawings");
  // Drawings kept from an earlier run count as placed: with three kept and one sent the report
  // says 4. The storey lists stay empty here and are filled in by layout_results.
  return LayoutReport(layout_name, static_cast<int>(data.size()) + kept, {}, scale, {}, database, master.name(), sheet,
                      assumed, found.has_value());
}

LayoutReport layout_results(ArchicadConnection& connection, const std::vector<int>& floor_indexes,
                            const std::string& layout_name, double scale,
                            const std::optional<std::string>& master_layout, const std::optional<Zoom>& zoom,
                            const std::optional<std::string>& view_folder_id,
                            const std::optional<std::string>& combination) {
  require_layouts(connection);
  if (floor_indexes.empty()) return LayoutReport(layout_name, 0, {}, scale, {});
  auto [found, missing] = storey_items(connection, floor_indexes);
  // When no storey is found, nothing is cloned and no layout is made; the report lists the
  // requested indices as missing.
  if (found.empty()) return LayoutReport(layout_name, 0, {}, scale, floor_indexes);
  // The order sets the sequence of drawings on the sheet, and it is needed by the next step, which
  // drops equal neighbours only. Both comparisons of the sort read the storey index directly, so
  // an item without one must not get this far.
  std::sort(found.begin(), found.end(),
            [](const NavigatorItem& a, const NavigatorItem& b) { return *a.storey_index() < *b.storey_index(); });
  // Two items for the same storey would otherwise become two drawings of the same name. For
  // indices 0, 1, 1, 2 three items remain.
  found.erase(
      std::unique(found.begin(), found.end(),
                  [](const NavigatorItem& a, const NavigatorItem& b) { return a.storey_index() == b.storey_index(); }),
      found.end());
  // Requests are built in the order of `found`, and the clones are matched to their storeys by
  // that order from here on.
  Json data = Json::array();
  for (const auto& storey : found) {
    Json clone = item_ref(storey.identifier());
    // Without a folder the request names no parent, and the place of the clone is left to
    // Archicad.
    if (view_folder_id) clone["parentNavigatorItemId"] = guid_ref(*view_folder_id);
    data.push_back(clone);
  }
  const Json clones = check_each(connection.run_tapir("CloneProjectMapItemToViewMap", {{"viewsData", data}}),
                                 "navigatorItems", "CloneProjectMapItemToViewMap");
  std::vector<std::string> views;
  for (const Json& row : clones) {
    // A row without a guid adds nothing to `views`, which leaves the list short and makes the
    // length check below fail.
    if (row.is_object() && row.contains("navigatorItemId") && row["navigatorItemId"].is_object() &&
        row["navigatorItemId"].value("guid", "") != "") {
      views.push_back(row["navigatorItemId"]["guid"].get<std::string>());
    }
  }
  // Both lengths count: the rows must match the storeys, and each row must have given a view.
  // Otherwise a view could be labelled with another storey's index.
  if (clones.size() != found.size() || views.size() != found.size()) {
    throw ArchicadError("CloneProjectMapItemToViewMap returned " + std::to_string(views.size()) + " views for " +
                        std::to_string(found.size()) + " storeys; the lists must be parallel.");
  }
  // A clone takes its storey's name, which a rerun's clean-up by prefix never
  // reaches; named as the run's own, the next run removes it.
  for (std::size_t i = 0; i < views.size(); ++i) {
    // The try block is inside the loop, so a view that cannot be renamed does not keep the next
    // ones from being tried.
    try {
      connection.run_tapir("RenameNavigatorItem",
                           {{"navigatorItemId", guid_ref(views[i])},
                            {"newName", cli::named(std::string(cli::GROUP_WORD) + " " + found[i].name())}});
    } catch (const ArchicadError&) {
      // A sheet whose views keep their storeys' names still beats no sheet.
    }
  }
  Json settings = Json::array();
  for (const auto& view : views) {
    Json values = {{"drawingScale", static_cast<long long>(scale)}};
    // The combination and the zoom are sent only when given; otherwise the request leaves them out
    // and does not ask for a change to them.
    if (combination) values["layerCombination"] = *combination;
    if (zoom) {
      values["zoom"] = {{"xMin", zoom->x_min}, {"yMin", zoom->y_min}, {"xMax", zoom->x_max}, {"yMax", zoom->y_max}};
      values["saveZoom"] = true;
    }
    settings.push_back({{"navigatorItemId", guid_ref(view)}, {"viewSettings", values}});
  }
  try {
    connection.run_tapir("SetViewSettings", {{"navigatorItemIdsWithViewSettings", settings}});
  } catch (const ArchicadError&) {
    // A sheet at the wrong scale still beats no sheet.
  }
  std::vector<ViewDrawing> drawings;
  std::vector<int> placed;
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The drawing's name is built from the storey index, as in "storey 2" at its end, and not from
    // the storey's own name. Renaming a storey in the project therefore does not make a rerun
    // place its drawing again.
    placed.push_back(*found[i].storey_index());
    drawings.emplace_back(views[i], std::string(cli::GROUP_WORD) + " -- storey " + std::to_string(placed.back()));
  }
  const LayoutReport report = layout_from_views(connection, drawings, layout_name, scale, master_layout);
  // The report is built anew because layout_from_views knows views and not storeys. This adds the
  // placed and missing indices and takes over the rest.
  return LayoutReport(report.layout_name(), report.drawings_placed(), placed, scale, missing, report.database_id(),
                      report.master_name(), report.sheet(), report.sheet_assumed(), report.reused());
}

// None says that no usable database was found, whether the name is absent, the book did not answer
// or the database lookup failed.
std::optional<std::string> layout_named(ArchicadConnection& connection, const std::string& name) {
  std::optional<Json> book;
  try {
    book = layout_book(connection);
  } catch (const ArchicadError&) {
    return std::nullopt;
  }
  if (!book) return std::nullopt;
  for (const auto& item : walk(*book)) {
    // The kind is checked as well as the name because other items of the book, such as subsets,
    // have names too. The name must match exactly, without tidying.
    if (item.kind() != "LayoutItem" || item.name() != name) continue;
    try {
      return database_of(connection, item.identifier());
    } catch (const ArchicadError&) {
      // The first layout of that name decides the outcome; a later one is not tried when its
      // database cannot be found.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string create_layout(ArchicadConnection& connection, const std::string& name, const std::string& master_item_id) {
  const Json answer = connection.run_tapir(
      "CreateLayout",
      {{"layoutsData", Json::array({{{"layoutName", name}, {"masterNavigatorItemId", guid_ref(master_item_id)}}})}});
  const std::string id = first_database_id(check_each(answer, "databases", "CreateLayout"));
  // The drawings are addressed to this database, so without its id there is nothing to place them
  // on.
  if (id.empty()) throw ArchicadError("CreateLayout returned no database id: " + answer_text(answer));
  return id;
}

std::map<std::string, Json> drawings_by_name(ArchicadConnection& connection, const std::string& layout_database_id) {
  // GetElementsByType is sent without a database, so the layout has to be current first. It stays
  // current afterwards, and code that goes on to read or write the project's layers has to put a
  // floor plan back before it does.
  activate(connection, layout_database_id, "Layout");
  std::map<std::string, Json> out;
  const Json listed = connection.run_tapir("GetElementsByType", {{"elementType", "Drawing"}});
  if (!listed.is_object() || !listed.contains("elements") || !listed["elements"].is_array() ||
      listed["elements"].empty()) {
    return out;
  }
  const Json& elements = listed["elements"];
  Json details;
  try {
    details = connection.run_tapir("GetDetailsOfElements", {{"elements", elements}});
  } catch (const ArchicadError&) {
    // Without the details the drawings cannot be told apart by name, so the map comes back empty,
    // as it does for a list of the wrong length.
    return out;
  }
  if (!details.is_object() || !details.contains("detailsOfElements") || !details["detailsOfElements"].is_array() ||
      details["detailsOfElements"].size() != elements.size()) {
    return out;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Json& row = details["detailsOfElements"][i];
    if (!row.is_object() || !row.contains("details") || !row["details"].is_object()) continue;
    const Json& d = row["details"];
    // A drawing without a custom name is left out. The stored value is the element entry as
    // listed, from which drawing_ids takes the elementId.
    if (d.contains("customName") && d["customName"].is_string())
      out.emplace(d["customName"].get<std::string>(), elements[i]);
  }
  return out;
}

std::vector<std::string> remove_stale_layouts(ArchicadConnection& connection, const std::string& stem,
                                              const std::vector<std::string>& keep) {
  // A blank stem would take every layout in the book, the office's too.
  if (core::collapse_whitespace(stem).empty() || !stem.starts_with(cli::prefix())) return {};
  // Hands over to the general form with a test on the stem, so the checks on ownership and on the
  // kept names are made in one place.
  return remove_stale_layouts(connection, keep, [&](const std::string& name) { return name.starts_with(stem); });
}

std::vector<std::string> remove_stale_layouts(ArchicadConnection& connection, const std::vector<std::string>& keep,
                                              const std::function<bool(const std::string&)>& stale) {
  const std::optional<Json> book = layout_book(connection);
  if (!book) return {};
  const std::set<std::string> kept(keep.begin(), keep.end());
  // The added space makes the prefix end at a word: with a prefix "AB", a layout "AB plan"
  // qualifies and "ABC plan" does not.
  const std::string own = cli::prefix() + " ";
  std::vector<std::string> names;
  std::vector<NavigatorItem> items;
  for (const auto& item : walk(*book)) {
    // The ownership test stands before the caller's predicate, so even a predicate that accepts
    // any name cannot reach a layout without the prefix. Names to keep are exempt whatever the
    // predicate says.
    if (item.kind() != "LayoutItem" || !item.name().starts_with(own) || !stale(item.name()) || kept.count(item.name()))
      continue;
    names.push_back(item.name());
    items.push_back(item);
  }
  // The names are returned after the delete call, so an error thrown by it reaches the caller
  // instead of a list of layouts.
  delete_navigator_items(connection, items);
  return names;
}

Filing file_under_subset(ArchicadConnection& connection, const std::vector<std::string>& layout_names,
                         const std::string& subset, const std::string& option) {
  // Repeats are dropped in the order given, since a name listed twice would be moved twice and
  // counted twice.
  std::vector<std::string> names;
  for (const auto& n : layout_names)
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  // With no names the book is not read at all.
  if (names.empty()) return Filing(subset, {}, {}, {}, false, option);
  const std::optional<Json> book = layout_book(connection);
  if (!book) throw ArchicadError("The Layout Book would not answer; cannot file the sheets.");
  const std::vector<Indexed> items = indexed(*book);
  const Indexed* target = nullptr;
  // The first item with the subset's name is the target, compared exactly. The pointer stays good
  // because `items` is not changed afterwards.
  for (const auto& i : items) {
    if (i.name == subset) {
      target = &i;
      break;
    }
  }
  // No subset is ever made: the Layout Book is the practice's own structure.
  if (target == nullptr) return Filing(subset, {}, {}, names, true, option);
  std::vector<std::string> moved, already, missing;
  for (const auto& name : names) {
    const Indexed* item = last_named(items, name);
    if (item == nullptr) {
      missing.push_back(name);
    } else if (item->parent_name == subset) {
      // A sheet already under the subset is not moved, so a rerun sends requests only for sheets
      // that are elsewhere.
      already.push_back(name);
    } else {
      connection.run_tapir("MoveNavigatorItem", {{"navigatorItemIdToMove", guid_ref(item->id)},
                                                 {"parentNavigatorItemId", guid_ref(target->id)}});
      moved.push_back(name);
    }
  }
  // The move's own success answer is never trusted.
  const std::optional<Json> again = layout_book(connection);
  // If the book does not answer this time, the list is empty and each sheet counts as stuck: a
  // move that cannot be confirmed is reported as a failure.
  const std::vector<Indexed> after = again ? indexed(*again) : std::vector<Indexed>{};
  std::vector<std::string> stuck;
  for (const auto& name : moved) {
    const Indexed* item = last_named(after, name);
    if (item == nullptr || item->parent_name != subset) stuck.push_back(name);
  }
  // Sheets that were in place beforehand are checked again too, as the moves around them changed
  // the tree.
  for (const auto& name : already) {
    const Indexed* item = last_named(after, name);
    if (item == nullptr || item->parent_name != subset) stuck.push_back(name);
  }
  if (!stuck.empty()) {
    throw ArchicadError(std::to_string(stuck.size()) + " sheet(s) would not move into " + core::quoted(subset) + ": " +
                        core::join(stuck, ", ") +
                        ". MoveNavigatorItem reported success and the Layout Book still holds them elsewhere.");
  }
  return Filing(subset, moved, already, missing, false, option);
}

// The first point makes a box of no size, and later ones stretch it. Starting at (2, 3) and adding
// (5, 1) gives x from 2 to 5 and y from 1 to 3. A box still unset afterwards means that there was
// no point.
void grow(std::optional<Zoom>& box, double x, double y) {
  if (!box) box = Zoom{x, y, x, y};
  box->x_min = std::min(box->x_min, x), box->y_min = std::min(box->y_min, y);
  box->x_max = std::max(box->x_max, x), box->y_max = std::max(box->y_max, y);
}

// The margin is added on each side, so both dimensions grow by twice its value: with a margin of
// 1, x from 2 to 5 becomes 1 to 6.
Zoom widened(const Zoom& box, double margin) {
  return {box.x_min - margin, box.y_min - margin, box.x_max + margin, box.y_max + margin};
}

}  // namespace quembra::archicad
