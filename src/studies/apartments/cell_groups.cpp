/*
 * Turns bands of sample cells into plan fills with a matching legend, and finds the storey nearest
 * a height. A drawing run matches apartments to Zones and checks the fit first, then prepares the
 * layer, which clears it, so a refused fit leaves the previous drawing standing. The patches are
 * collected with their IDs in two parallel lists, and the legend's swatches are appended behind
 * them, so the patch count taken beforehand marks where measured fills end. On paper the run stops
 * after the patches: they go to the sink, and no legend is built or element created.
 */
#include "studies/apartments/cell_groups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

#include "archicad/answer_fields.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/drawing/storey_room.hpp"
#include "archicad/errors.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// checked_fit fills the named placeholders through fmt::runtime, so a name it does not supply
// throws when the fit is refused instead of failing to compile.
constexpr const char* GROUP_REFUSAL =
    "The export and the project disagree about where the Zones are: fitting {pairs} of them leaves {residual:.2f} m "
    "of residual, over the {limit:g} m limit. This is a plan check and not a vertical one -- height is discarded "
    "before fitting -- and it is relative: a whole export shifted or rotated fits perfectly, so what this measures is "
    "the Zones disagreeing with each other.";

archicad::Json legend_text(double x, double y, const std::string& words, double height,
                           std::optional<long long> storey) {
  return text_request(x, y, words, height, "Left", storey);
}

// Both legend_reach and legend_elements take their words from here, so the width reserved for a
// row is measured on the very text that is drawn.
std::string legend_words(const CellGroup& group) {
  return fmt::format("{}   {:.1f} m\u00b2   {}", group.label(), group.area_m2(), core::percent(group.share(), 1));
}

// How far the legend reaches from its origin, the bottom-left of its first swatch.
Reach legend_reach(const std::vector<CellGroup>& groups, const GroupSettings& settings) {
  const double caption = legend_text_height_m(settings.caption_height_mm);
  double widest = 0.0;
  for (const CellGroup& group : groups)
    widest = std::max(widest, legend_text_width_m(legend_words(group), settings.caption_height_mm));
  // Captions are allowed for on both sides of a row's base line: here against the swatch height,
  // and below the last row in full.
  double above = std::max(LEGEND_SWATCH_SIDE_M, caption);
  if (!settings.title.empty()) {
    const double title_mm = LEGEND_TITLE_SCALE * settings.caption_height_mm;
    above = LEGEND_ROW_STEP_M + legend_text_height_m(title_mm);
    // The title starts at the origin while the captions start one label offset further right. That
    // offset is added to `widest` at the end, so it is taken off the title here: a 10 m title with
    // an offset of d gives 10 - d, and the final sum returns 10.
    widest = std::max(widest,
                      legend_text_width_m(settings.title, title_mm) - LEGEND_LABEL_OFFSET * LEGEND_SWATCH_SIDE_M);
  }
  // The last of n rows stands n - 1 steps down, so three groups reach 3.6 m plus a caption. The
  // empty case is tested apart because size() is unsigned and 0 - 1 would wrap to a huge number.
  return {.left = 0.0,
          .below = LEGEND_ROW_STEP_M * static_cast<double>(groups.empty() ? 0 : groups.size() - 1) + caption,
          .right = LEGEND_LABEL_OFFSET * LEGEND_SWATCH_SIDE_M + widest,
          .above = above};
}

}  // namespace

core::Point2 legend_origin(const ZoneMatch& match, const archicad::Json& fills) {
  // Starting from minus infinity lets plans at negative coordinates work and leaves a value that
  // shows no point was seen. The two maxima are independent, so the corner need not be a real
  // vertex: fills reaching (10, 2) and (4, 8) give the origin (15, 8).
  double right = -std::numeric_limits<double>::infinity(), top = right;
  if (fills.is_array())
    for (const archicad::Json& fill : fills)
      for (const archicad::Json& p : fill.value("coordinates", archicad::Json::array()))
        right = std::max(right, p.value("x", right)), top = std::max(top, p.value("y", top));
  if (std::isfinite(right) && std::isfinite(top)) return {right + LEGEND_BESIDE_FILLS_M, top};
  right = top = -std::numeric_limits<double>::infinity();
  for (const auto& [apartment, zone] : match.matched)
    for (const auto& [x, y] : zone->outline()) right = std::max(right, x), top = std::max(top, y);
  // Testing `right` is enough, because an outline point sets both values together.
  if (!std::isfinite(right)) return {0.0, 0.0};
  return {right + LEGEND_CLEARANCE_M, top};
}

std::pair<archicad::Json, archicad::Json> legend_elements(const std::vector<CellGroup>& groups, core::Point2 origin,
                                                          int layer_index, const GroupSettings& settings,
                                                          std::optional<long long> storey) {
  const auto [x, y] = origin;
  archicad::Json swatches = archicad::Json::array(), texts = archicad::Json::array();
  if (!settings.title.empty())
    texts.push_back(
        legend_text(x, y + LEGEND_ROW_STEP_M, settings.title, LEGEND_TITLE_SCALE * settings.caption_height_mm, storey));
  for (std::size_t r = 0; r < groups.size(); ++r) {
    const CellGroup& group = groups[r];
    const double bottom = y - LEGEND_ROW_STEP_M * static_cast<double>(r);
    const double side = LEGEND_SWATCH_SIDE_M;
    archicad::Json square = archicad::Json::array({{{"x", x}, {"y", bottom}},
                                                   {{"x", x + side}, {"y", bottom}},
                                                   {{"x", x + side}, {"y", bottom + side}},
                                                   {{"x", x}, {"y", bottom + side}}});
    archicad::Json swatch = {{"coordinates", square},
                             {"layerIndex", layer_index},
                             {"fillPenIndex", group.style().fill_pen()},
                             {"fillBackgroundPenIndex", group.style().background_pen()},
                             {"showArea", false}};
    // Same rule as patch_fill, outline in the band's own fill pen, so a swatch is edged the way
    // its patches are.
    if (settings.outline) swatch["contourPenIndex"] = group.style().fill_pen();
    if (storey) swatch["floorInd"] = *storey;
    swatches.push_back(swatch);
    texts.push_back(
        legend_text(x + LEGEND_LABEL_OFFSET * side, bottom, legend_words(group), settings.caption_height_mm, storey));
  }
  return {swatches, texts};
}

namespace {

// The bands' fills before any is created, each with its Element ID, and the
// storeys they are drawn on.
struct GroupFills {
  // `ids[i]` belongs to `fills[i]`, so whatever appends to one must append to the other. The set
  // keeps the storeys sorted and free of duplicates, which later gives one legend per storey.
  archicad::Json fills = archicad::Json::array();
  std::vector<std::optional<std::string>> ids;
  std::set<long long> storeys;
};

// The shapes of each band's cells, on the one storey asked for or on each
// matched apartment's Zone's storey.
GroupFills group_fills(const std::vector<CellGroup>& groups, const FloorCells& cells, const ZoneMatch& match,
                       const core::PlanTransform& fit, int layer_index, const GroupSettings& settings,
                       const std::optional<FillAttribute>& fill) {
  // The indices found here are used on `positions` as well, so that list must be at least as long
  // as `parent_ids`.
  std::unordered_map<std::string, std::vector<std::size_t>> owned;
  for (std::size_t i = 0; i < cells.parent_ids.size(); ++i) owned[cells.parent_ids[i]].push_back(i);
  GroupFills out;
  auto add_shapes = [&](const CellGroup& group, const std::vector<std::size_t>& chosen,
                        std::optional<long long> storey) {
    // Leaving before the storey is recorded keeps a storey where no band has cells from getting a
    // legend of its own.
    if (chosen.empty()) return;
    std::vector<core::Point3> positions;
    for (const std::size_t i : chosen) positions.push_back(cells.positions[i]);
    // The chosen cells are already the band's own, so the mask is all true, and without a light
    // test patch_shapes takes its plain contour path.
    for (const core::Ring& ring : patch_shapes(positions, std::vector<bool>(positions.size(), true), cells.spacing_m)) {
      out.fills.push_back(patch_fill(ring, fit, layer_index, group.style(), fill, settings.outline, storey));
      // The ID carries the band's label and no apartment, so a band's fills share it across flats
      // and storeys. It serves as the grouping key too.
      out.ids.emplace_back(archicad::fill_id(archicad::SOLAR, {group.label()}));
    }
    if (storey) out.storeys.insert(*storey);
  };
  for (const CellGroup& group : groups) {
    const std::vector<bool>& mask = group.mask();
    // With a fixed storey the owners are ignored and a band is traced over all its cells at once,
    // which suits ground belonging to no dwelling.
    if (settings.on_storey) {
      if (match.matched.empty()) continue;
      std::vector<std::size_t> chosen;
      for (std::size_t i = 0; i < std::min(mask.size(), cells.positions.size()); ++i)
        if (mask[i]) chosen.push_back(i);
      add_shapes(group, chosen, settings.on_storey);
      continue;
    }
    // Cells are traced apartment by apartment, so a contour cannot run across from one flat into
    // its neighbour even where both lie in the same band.
    for (const auto& [owner, zone] : match.matched) {
      const auto mine = owned.find(owner);
      if (mine == owned.end()) continue;
      std::vector<std::size_t> chosen;
      for (const std::size_t i : mine->second)
        if (i < mask.size() && mask[i]) chosen.push_back(i);
      add_shapes(group, chosen, zone->storey_index());
    }
  }
  return out;
}

// Beside this drawing's own fills, then clear of whatever else stands on any of
// its storeys: one place on all of them, so each storey's view frames it alike.
// A legend per storey drawn on (or one on none) goes into `drawn`; answers the texts.
archicad::Json add_legends(archicad::ArchicadConnection& connection, const std::vector<CellGroup>& groups,
                           const ZoneMatch& match, int layer_index, const GroupSettings& settings, GroupFills& drawn) {
  std::vector<std::optional<long long>> legend_storeys(drawn.storeys.begin(), drawn.storeys.end());
  // Fills drawn without a storey still need a key, so one legend is made that names no storey
  // either.
  if (legend_storeys.empty()) legend_storeys.emplace_back(std::nullopt);
  // The boxes are taken before any swatch is appended, so the legend does not have to dodge
  // itself. Boxes from all the storeys are pooled, which is what makes the one origin clear on
  // each of them.
  std::vector<PlanBox> taken = boxes_of_fills(drawn.fills);
  for (const std::optional<long long>& storey : legend_storeys) {
    const std::vector<PlanBox> there = taken_on_storey(connection, storey);
    taken.insert(taken.end(), there.begin(), there.end());
  }
  const core::Point2 origin = clear_origin(taken, legend_origin(match, drawn.fills), legend_reach(groups, settings));
  archicad::Json texts = archicad::Json::array();
  for (const std::optional<long long>& storey : legend_storeys) {
    const auto [swatches, words] = legend_elements(groups, origin, layer_index, settings, storey);
    // Swatches get an empty ID to keep the two lists level, and they go behind the patches because
    // create_and_stamp treats the first `measured` fills as the patches.
    for (const archicad::Json& s : swatches) drawn.fills.push_back(s), drawn.ids.emplace_back(std::nullopt);
    for (const archicad::Json& t : words) texts.push_back(t);
  }
  return texts;
}

}  // namespace

PenetrationReport draw_cell_groups(archicad::ArchicadConnection& connection, const std::vector<CellGroup>& groups,
                                   const FloorCells& cells, const std::string& layer_name,
                                   const GroupSettings& settings) {
  connection.require_tapir_at_least(DRAWING_MINIMUM_TAPIR_VERSION, "CreateHatches, which draws the bands,");
  if (groups.empty()) throw archicad::ArchicadError("No bands to draw.");
  const ZoneMatch match = match_zones(cells);
  // This must come before the layer is prepared: it throws on a poor fit, and preparing the layer
  // removes what is on it.
  const core::PlanTransform fit = checked_fit(cells, match, settings.max_residual_m, GROUP_REFUSAL);
  const StudyLayer layer = prepare_study_layer(connection, layer_name, settings.paper != nullptr);
  std::vector<std::string> hidden;
  if (layer.hidden) hidden.push_back(layer_name);
  // The conditional covers the whole `||`: a given fill wins, `tool_fill` alone leaves this empty,
  // and the project's solid fill is looked up when neither is set.
  const std::optional<FillAttribute> fill = settings.fill || settings.tool_fill ? settings.fill
                                                                                : solid_fill(connection);

  GroupFills drawn = group_fills(groups, cells, match, fit, layer.index, settings, fill);
  const std::vector<int> drawn_on(drawn.storeys.begin(), drawn.storeys.end());
  const std::string instant = settings.title.empty() ? layer_name : settings.title;
  // Counted before the legend adds its swatches, so the report speaks of band patches alone.
  const int patches = static_cast<int>(drawn.fills.size());
  if (settings.paper) {
    settings.paper->add(layer_name, drawn.fills, archicad::Json::array(), archicad::Json::array(), settings.outline);
    return PenetrationReport({instant}, {layer_name}, patches, 0, 0, 0, fit.rmse_m(),
                             static_cast<int>(match.matched.size()), match.unmatched, drawn_on, {},
                             archicad::NOT_STAMPED, archicad::NOT_GROUPED, true);
  }

  // With five patches and three swatches, eight fills are created but the first five alone are
  // stamped and grouped.
  const std::size_t measured = drawn.fills.size();
  const archicad::Json texts = add_legends(connection, groups, match, layer.index, settings, drawn);
  if (settings.drawn) settings.drawn->add_fills(drawn.fills), settings.drawn->add_texts(texts);
  // The swatches take the patches' fill type, so each looks like what it keys.
  name_fills(drawn.fills, fill);
  // The IDs are passed twice, as the stamp and as the group key, so the patches of one band form
  // one group.
  const auto [stamped, grouped] = create_and_stamp(connection, drawn.fills, drawn.ids, drawn.ids, measured,
                                                   settings.outline, fill);
  if (!texts.empty()) place_texts(connection, texts, layer.index);
  return PenetrationReport({instant}, {layer_name}, patches, 0, static_cast<int>(texts.size()), layer.removed,
                           fit.rmse_m(), static_cast<int>(match.matched.size()), match.unmatched, drawn_on, hidden,
                           stamped, grouped);
}

// With storeys at 0, 3 and 6 m and a height of 4.4 m the gaps are 4.4, 1.4 and 1.6, so the storey
// at 3 m is chosen. Callers have to handle an empty result, as a refused request is not passed on
// as an error.
std::optional<long long> storey_at(archicad::ArchicadConnection& connection, double level_m) {
  archicad::Json answer;
  try {
    answer = connection.run_tapir("GetStories", archicad::Json::object());
  } catch (const archicad::ArchicadError&) {
    return std::nullopt;
  }
  const archicad::Json* stories = archicad::list_in(answer, "stories");
  if (stories == nullptr || stories->empty()) return std::nullopt;
  const archicad::Json* best = nullptr;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const archicad::Json& row : *stories) {
    // Rows without a numeric level are passed over, so one malformed storey does not spoil the
    // search.
    if (!row.is_object() || !row.contains("level") || !row["level"].is_number()) continue;
    const double gap = std::abs(row["level"].get<double>() - level_m);
    if (gap < best_gap) best = &row, best_gap = gap;
  }
  // If the nearest storey has no usable index the answer is none; the next nearest is not tried,
  // since it would put the drawing on a different floor.
  if (best == nullptr || !best->contains("index") || !(*best)["index"].is_number()) return std::nullopt;
  return std::llround((*best)["index"].get<double>());
}

}  // namespace quembra::studies
