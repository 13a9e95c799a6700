/*
 * Lays out a grid of small plans, one column per caption and one row per cell mask, and sends it
 * to Archicad as fills and texts. find_worksheet resolves a name to a target, storey_rows can make
 * the masks, and draw_patch_series clears the current database before it fills it again. The
 * target passed to draw_patch_series supplies only the name for the report, so the worksheet must
 * already be the current database when it is called. Positions, row masks and the columns of lit
 * flags share one cell index, which ties the three together.
 */
#include "studies/drawing/worksheet_series.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "studies/drawing/attributes.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "archicad/errors.hpp"
#include "archicad/zones.hpp"
#include "core/patches.hpp"
#include "studies/apartments/floor_patches.hpp"
#include "core/contours.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

// clear_database both deletes and recounts through this list, so a type drawn here but not listed
// would outlive a rerun without showing up in the count.
const char* const CLEARED_TYPES[] = {"Hatch", "Text", "PolyLine", "Picture"};

std::string folded(const std::string& name) { return ingest::case_fold(core::collapse_whitespace(name)); }

// A worksheet that is found still has its children walked, and one without a name is kept with an
// empty name.
void walk_worksheets(const archicad::Json& node, int depth, std::vector<std::pair<std::string, std::string>>& out) {
  // The root is depth 0, so depth 32 is the last level read; the bound keeps an unexpectedly deep
  // tree from exhausting the stack.
  if (!node.is_object() || depth > WORKSHEET_DEPTH_BOUND) return;
  if (node.value("type", "") == "WorksheetDrawingItem" && node.contains("navigatorItemId") &&
      node["navigatorItemId"].is_object() && node["navigatorItemId"].contains("guid") &&
      node["navigatorItemId"]["guid"].is_string())
    out.emplace_back(node.value("name", ""), node["navigatorItemId"]["guid"].get<std::string>());
  if (!node.contains("children") || !node["children"].is_array()) return;
  // A child comes either wrapped in a "navigatorItem" object or as the bare node, and both lead to
  // the same recursion.
  for (const archicad::Json& child : node["children"])
    walk_worksheets(child.is_object() && child.contains("navigatorItem") ? child["navigatorItem"] : child, depth + 1,
                    out);
}

// The entries are kept as the JSON Archicad gave, so the array can go straight back as the
// "elements" of a details or delete request. An answer without an element list adds nothing.
archicad::Json elements_of_types(archicad::ArchicadConnection& connection) {
  archicad::Json all = archicad::Json::array();
  for (const char* type : CLEARED_TYPES) {
    const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
    if (listed.is_object() && listed.contains("elements") && listed["elements"].is_array())
      for (const archicad::Json& e : listed["elements"]) all.push_back(e);
  }
  return all;
}

// Shifts the ring from model coordinates to its tile: with dx = -10 and dy = -5, the point (12, 5)
// lands at (2, 0). The contour takes the fill pen, so the edge does not stand out from the
// surface.
archicad::Json hatch(const core::Ring& ring, double dx, double dy, const BandStyle& style, int layer) {
  archicad::Json coordinates = archicad::Json::array();
  for (const auto& [x, y] : ring) coordinates.push_back({{"x", x + dx}, {"y", y + dy}});
  return {{"coordinates", coordinates},          {"layerIndex", layer},
          {"fillPenIndex", style.fill_pen()},    {"fillBackgroundPenIndex", style.background_pen()},
          {"contourPenIndex", style.fill_pen()}, {"showArea", false}};
}

archicad::Json caption(double x, double y, const std::string& words, double height, const char* justification) {
  return text_request(x, y, words, height, justification);
}

// The lit region's true edge when the lit test can trace it, else the lit cells' outline.
std::vector<core::Ring> patch_outline(std::span<const core::Point3> cells, const std::vector<bool>& lit, double spacing,
                                      const LitTest& test, std::size_t column, double tolerance) {
  // Left null without a lit test, which is how patch_shapes learns there is nothing to trace
  // against. The lambda fixes the column, since the test covers all instants but an outline
  // belongs to one.
  core::InsideTest inside = nullptr;
  if (test) inside = [&](std::span<const core::Point3> points) { return test(points, column); };
  return patch_shapes(cells, lit, spacing, inside, tolerance);
}

}  // namespace

std::string SeriesReport::describe() const {
  std::string text = "drew " + std::to_string(tiles_) + " tiles (" + first_time_ + " to " + last_time_ +
                     ") into worksheet " + core::quoted(worksheet_) + ": " + std::to_string(fills_) + " fills, " +
                     std::to_string(captions_) + " captions, on layer index " + std::to_string(layer_index_);
  if (cleared_ > 0) text += "\n  cleared " + std::to_string(cleared_) + " elements the previous run left there";
  if (left_behind_ > 0) {
    text += "\n  WARNING: " + std::to_string(left_behind_) +
            " elements could not be deleted and are still there, under this run's. Archicad refuses to delete from a "
            "hidden layer and reports success anyway.";
  }
  // The guard matters because front() and back() need an element. The range gives the first and
  // last instants, not the extremes: areas of 10, 42 and 18 read as 10.0 to 18.0, peaking at 42.0.
  if (!lit_area_m2_.empty()) {
    text += fmt::format("\n  lit floor area runs {:.1f} to {:.1f} m2, peaking at {:.1f} m2", lit_area_m2_.front(),
                        lit_area_m2_.back(), *std::max_element(lit_area_m2_.begin(), lit_area_m2_.end()));
  }
  return text +
         "\n  the worksheet is regenerated in full on every run, so anything drawn into it by hand will not survive";
}

std::vector<std::pair<std::string, std::string>> worksheets_in(const archicad::Json& node) {
  std::vector<std::pair<std::string, std::string>> out;
  walk_worksheets(node, 0, out);
  return out;
}

// The first match in depth-first order wins when two names fold alike, and the result carries the
// project's spelling rather than the caller's.
WorksheetTarget find_worksheet(archicad::ArchicadConnection& connection, const std::string& name) {
  const archicad::Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "ProjectMap"}});
  if (!answer.is_object() || !answer.contains("navigatorItemTree") || !answer["navigatorItemTree"].is_object())
    throw archicad::ArchicadError("GetNavigatorItemTree returned no tree: " + archicad::answer_text(answer));
  const archicad::Json& tree = answer["navigatorItemTree"];
  // The tree object may hold the root under "rootItem" or be the root itself.
  const auto all = worksheets_in(tree.contains("rootItem") ? tree["rootItem"] : tree);
  for (const auto& [found, id] : all)
    if (folded(found) == folded(name)) return {found, id, database_of(connection, id)};
  std::vector<std::string> names;
  for (const auto& [found, id] : all) names.push_back(found);
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const auto& n : names) listed += "\n    " + n;
  if (names.empty()) listed = "\n    (none at all)";
  throw archicad::ArchicadError(
      "No worksheet is called " + core::quoted(name) + ". The project has:" + listed +
      "\n  Create it in Archicad first -- a worksheet made through the API cannot be opened in the same "
      "session, so this cannot make it for you.");
}

// Lists the elements, has ensure_layer prepare the layers they stand on, deletes, then lists
// again. The layers must come before the delete, or elements on a hidden one would stay.
std::pair<int, int> clear_database(archicad::ArchicadConnection& connection) {
  const archicad::Json listed = elements_of_types(connection);
  if (listed.empty()) return {0, 0};
  try {
    const archicad::Json details = connection.run_tapir("GetDetailsOfElements", {{"elements", listed}});
    // A set, so a layer holding hundreds of elements is prepared once.
    std::set<long long> indices;
    if (details.is_object() && details.contains("detailsOfElements") && details["detailsOfElements"].is_array())
      for (const archicad::Json& row : details["detailsOfElements"])
        if (row.is_object() && row.contains("layerIndex") && row["layerIndex"].is_number())
          indices.insert(row["layerIndex"].get<long long>());
    const archicad::LayerNames names = layer_names(connection);
    for (const long long index : indices) {
      const auto at = names.find(index);
      if (at == names.end()) continue;
      // Caught per layer, so one that cannot be prepared does not keep the others from being
      // tried.
      try {
        ensure_layer(connection, at->second);
      } catch (const archicad::ArchicadError&) {
      }
    }
  } catch (const archicad::ArchicadError&) {
    // Best effort: without the details the delete is tried as it stands.
  }
  connection.run_tapir("DeleteElements", {{"elements", listed}});
  // What is left is counted from a fresh listing, because the delete reports success even when it
  // did nothing. With 40 listed before and 3 after, the result is (37, 3).
  const int left = static_cast<int>(elements_of_types(connection).size());
  return {static_cast<int>(listed.size()) - left, left};
}

SeriesReport draw_patch_series(archicad::ArchicadConnection& connection, const WorksheetTarget& worksheet,
                               std::span<const core::Point3> positions, const std::vector<std::vector<bool>>& lit,
                               const std::vector<std::string>& captions, double spacing_m,
                               const std::string& layer_name, const SeriesDrawing& drawing) {
  // This check and the next come before anything is deleted, so a refused run leaves the previous
  // drawing standing.
  connection.require_tapir_at_least(DRAWING_MINIMUM_TAPIR_VERSION, "CreateHatches, which draws the patch,");
  // Also what allows captions.front() and captions.back() in the report below.
  if (captions.empty()) throw archicad::ArchicadError("No instants to draw.");
  const archicad::LayerState layer = ensure_layer(connection, layer_name);
  const auto [cleared, left] = clear_database(connection);

  // The extent is taken over all positions, not per row, so the storeys keep their place relative
  // to one another from tile to tile.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& p : positions)
    x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
  // The pitch from one tile to the next: a plan 20 m wide with a 6 m gutter gives 26 m, so column
  // 2 starts at x = 52.
  const double width = (x1 - x0) + drawing.gutter_m, height = (y1 - y0) + drawing.gutter_m;
  const std::vector<PatchRow> rows = drawing.rows.empty()
                                         ? std::vector<PatchRow>{{"", std::vector<bool>(positions.size(), true)}}
                                         : drawing.rows;

  archicad::Json hatches = archicad::Json::array(), texts = archicad::Json::array();
  std::vector<std::optional<std::string>> ids;
  std::vector<double> lit_area(captions.size(), 0.0);
  bool captioned = false;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<core::Point3> cells;
    // Maps a cell of this row back to its place in positions, which is how the lit flags are
    // indexed.
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < positions.size() && i < rows[r].mask.size(); ++i)
      if (rows[r].mask[i]) cells.push_back(positions[i]), index.push_back(i);
    // The row's vertical slot stays empty, because row_y depends on r and not on how many rows
    // were drawn.
    if (cells.empty()) continue;
    const auto floor = core::drawable_contours(cells, std::vector<bool>(cells.size(), true), spacing_m);
    // Rows run downwards from the origin: with a height of 16, row 2 has its base at y = -32.
    const double row_y = -static_cast<double>(r) * height;
    if (!rows[r].label.empty())
      texts.push_back(
          caption(-2.5 * drawing.gutter_m, row_y + height / 2.0, rows[r].label, 1.2 * drawing.caption_height, "Right"));
    for (std::size_t c = 0; c < captions.size(); ++c) {
      const double dx = -x0 + static_cast<double>(c) * width, dy = -y0 + row_y;
      for (const auto& ring : floor) {
        // hatches and ids must grow in step, since stamping and grouping pair them by position; a
        // floor fill gets an empty id.
        hatches.push_back(hatch(ring, dx, dy, drawing.floor, layer.index()));
        ids.emplace_back(std::nullopt);
      }
      std::vector<bool> flags(cells.size(), false);
      std::size_t count = 0;
      for (std::size_t k = 0; k < cells.size(); ++k) {
        // A missing column or a column that is too short reads as unlit instead of being indexed
        // past its end.
        flags[k] = c < lit.size() && index[k] < lit[c].size() && lit[c][index[k]];
        count += flags[k];
      }
      // Summed over the rows from counted cells, not from the traced outline: 120 lit cells at 0.5
      // m spacing add 30 m2.
      lit_area[c] += static_cast<double>(count) * spacing_m * spacing_m;
      if (count > 0) {
        // All patches of one tile share this id, built from the caption and, where there is one,
        // the row label, so group_by_value can put them together.
        const std::string id = rows[r].label.empty() ? archicad::fill_id(archicad::SOLAR, {captions[c]})
                                                     : archicad::fill_id(archicad::SOLAR, {captions[c], rows[r].label});
        for (const auto& ring : patch_outline(cells, flags, spacing_m, drawing.lit_test, c, drawing.tolerance_m)) {
          hatches.push_back(hatch(ring, dx, dy, drawing.sun, layer.index()));
          ids.emplace_back(id);
        }
      }
      // Above the first row: a caption at 0.6 gutters from the origin would stand on the plan itself.
      if (!captioned)
        texts.push_back(caption(static_cast<double>(c) * width, (y1 - y0) + 0.6 * drawing.gutter_m, captions[c],
                                drawing.caption_height, "Left"));
    }
    // Set by the first row that has cells, so the captions appear once even when earlier rows are
    // skipped.
    captioned = true;
  }

  archicad::StampReport stamped = archicad::NOT_STAMPED;
  archicad::GroupReport grouped = archicad::NOT_GROUPED;
  if (!hatches.empty()) {
    // The floor's grey and the sun's colour are what a tile shows: neither is left to the Fill tool's pattern.
    name_fills(hatches, solid_fill(connection));
    const archicad::Json made = create_batched(connection, "CreateHatches", "hatchesData", hatches);
    stamped = stamp_in_order(connection, made, ids);
    // Elements and ids are matched by index, so with a different number of answers the grouping is
    // left out rather than tied to the wrong fills.
    if (made.size() == hatches.size()) {
      std::vector<archicad::IdAssignment> assignments;
      for (std::size_t i = 0; i < made.size(); ++i) assignments.emplace_back(made[i], ids[i]);
      grouped = group_by_value(connection, assignments);
    }
  }
  if (!texts.empty()) place_texts(connection, texts, layer.index());
  return SeriesReport(worksheet.name, static_cast<int>(captions.size() * rows.size()), static_cast<int>(hatches.size()),
                      static_cast<int>(texts.size()), cleared, left, layer.index(), captions.front(), captions.back(),
                      lit_area, stamped, grouped);
}

// Works in two passes: the lowest z per parent id, then parents with the same rounded level merged
// into one row. Cells beyond the shorter of the two inputs belong to no row.
std::vector<PatchRow> storey_rows(std::span<const core::Point3> positions, const std::vector<std::string>& parent_ids,
                                  const std::function<std::optional<std::string>(const std::string&)>& storey_of) {
  std::vector<std::string> order;
  std::map<std::string, double> lowest;
  for (std::size_t i = 0; i < positions.size() && i < parent_ids.size(); ++i) {
    const auto [at, made] = lowest.try_emplace(parent_ids[i], positions[i][2]);
    if (made) order.push_back(parent_ids[i]);
    else at->second = std::min(at->second, positions[i][2]);
  }
  // std::greater puts the highest level first, which becomes the top row of the sheet.
  std::map<double, std::optional<std::string>, std::greater<>> levels;
  std::map<std::string, double> level_of;
  for (const auto& id : order) {
    // Cells of one floor differ in the last bits (0.05 and 0.049999...), so the
    // micrometres go first, else one storey would split at a rounding tie.
    const double level = core::round_to(core::round_to(lowest[id], 6), 1);
    level_of[id] = level;
    // Parents come in order of first appearance, and storey_of is asked again at a level only
    // while no name has been found for it.
    auto& name = levels[level];
    if (!name) name = storey_of(id);
  }
  std::vector<PatchRow> rows;
  for (const auto& [level, name] : levels) {
    PatchRow row{name.value_or(fmt::format("RL {:.1f}", level)), std::vector<bool>(positions.size(), false)};
    bool any = false;
    // Exact comparison of doubles holds here, because the level in the map and the one in level_of
    // are the same stored value.
    for (std::size_t i = 0; i < positions.size() && i < parent_ids.size(); ++i)
      if (level_of[parent_ids[i]] == level) row.mask[i] = true, any = true;
    if (any) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quembra::studies
