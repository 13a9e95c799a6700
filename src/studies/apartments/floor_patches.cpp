/*
 * Draws where the sun falls in each flat, one layer per instant, and supplies the matching,
 * fitting, tracing and stamping steps that the band drawing also uses. A run matches apartments to
 * Zones, checks one plan fit for all instants and sorts the cells by owner once. For each instant
 * it then clears that layer, builds the patches, outlines and captions in memory, moves the
 * captions apart, and either hands everything to the paper sink or creates it. Matched Zones are
 * borrowed pointers into the caller's cells, which must therefore outlive the run.
 */
#include "studies/apartments/floor_patches.hpp"

#include "archicad/room_labels.hpp"
#include "studies/drawing/label_rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "archicad/errors.hpp"
#include "archicad/layouts.hpp"
#include "core/contours.hpp"
#include "core/patches.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// checked_fit also offers the number of pairs, which this text leaves out; fmt accepts named
// arguments that are not used.
constexpr const char* PATCH_REFUSAL =
    "The export and the project disagree about where the apartments are: fitting one onto the other leaves "
    "{residual:.2f} m of residual, over the {limit:g} m limit. A patch drawn through that lands on the wrong flat and "
    "still looks plausible. The usual cause is a stale export, or apartments matched to the wrong zones.";

// The cells of each owner, ascending.
std::unordered_map<std::string, std::vector<std::size_t>> cells_by_owner(std::span<const std::string> parents) {
  std::unordered_map<std::string, std::vector<std::size_t>> out;
  for (std::size_t i = 0; i < parents.size(); ++i) out[parents[i]].push_back(i);
  return out;
}

// The plan box of each fill, by the storey it is drawn on.
std::vector<std::pair<std::optional<long long>, Box>> fill_boxes(const archicad::Json& fills) {
  // The storey stays optional so that a fill without `floorInd` compares equal to a Zone without a
  // storey, and the two are still tested against each other.
  std::vector<std::pair<std::optional<long long>, Box>> out;
  for (const archicad::Json& fill : fills) {
    std::optional<archicad::Zoom> box;
    for (const archicad::Json& p : fill["coordinates"]) grow(box, p["x"].get<double>(), p["y"].get<double>());
    // A fill without points has no extent and cannot hide a caption, so it is dropped.
    if (!box) continue;
    std::optional<long long> storey;
    if (fill.contains("floorInd")) storey = fill["floorInd"].get<long long>();
    out.push_back({storey, Box{.left = box->x_min,
                               .bottom = box->y_min,
                               .width = box->x_max - box->x_min,
                               .height = box->y_max - box->y_min}});
  }
  return out;
}

// Whether a w x h box centred on c keeps off every box of that storey.
bool clear_of(const std::vector<std::pair<std::optional<long long>, Box>>& boxes, std::optional<long long> storey,
              const Point2& c, double w, double h) {
  // Two boxes clash when they overlap on both axes, with strict comparisons so that touching edges
  // pass: a caption 2 m wide centred on x = 3 begins at 2 and clears a patch box spanning 0 to 2.
  // The test uses a patch's bounding box, so the empty corner of an L-shaped patch counts as
  // covered.
  for (const auto& [on, b] : boxes)
    if (on == storey && c[0] - w / 2 < b.left + b.width && b.left < c[0] + w / 2 &&
        c[1] - h / 2 < b.bottom + b.height && b.bottom < c[1] + h / 2)
      return false;
  return true;
}

}  // namespace

// Built line by line, leaving out storeys, unmatched apartments and hidden layers when there are
// none. On paper the layer names and the replaced count are dropped too, because nothing was put
// on the plan.
std::string PenetrationReport::describe() const {
  std::vector<std::string> lines;
  const std::string counts = fmt::format("{} patch fills, {} assessed-area outlines and {} labels for {} instant(s)",
                                         patches_, outlines_, labels_, instants_.size());
  if (on_paper_) {
    lines.push_back("prepared " + counts + ", to be drawn on the sheets and not on the floor plan");
  } else {
    lines.push_back("drew " + counts +
                    (removed_ > 0 ? fmt::format(", replacing {} from a previous run", removed_) : ""));
    lines.push_back("  one layer per instant: " + core::join(layers_, ", "));
  }
  if (!storeys_.empty()) {
    std::vector<std::string> indices;
    for (const int s : storeys_) indices.push_back(std::to_string(s));
    lines.push_back("  on storey index " + core::join(indices, ", "));
  }
  // The residual is held in metres and shown in whole millimetres, so 0.012 reads as 12 mm.
  lines.push_back(fmt::format("  patch fitted onto the project frame from {} apartments, residual {:.0f} mm",
                              fit_pairs_, fit_residual_m_ * 1000.0));
  if (fit_pairs_ < 3)
    lines.push_back(
        "    two pairs fit perfectly by construction, so that residual confirms nothing. Check one patch "
        "against its room by eye.");
  if (!unmatched_.empty()) {
    // At most five names are listed, while the count in front still covers them all: eight
    // unmatched apartments print the number 8 and five names.
    const std::vector<std::string> first(unmatched_.begin(),
                                         unmatched_.begin() + std::min<std::size_t>(5, unmatched_.size()));
    lines.push_back(fmt::format("  {} assessed apartments had no zone to draw on: ", unmatched_.size()) +
                    core::join(first, ", "));
  }
  if (!hidden_layers_.empty())
    lines.push_back("  THE LAYER IS HIDDEN, so none of this is on screen: " + core::join(hidden_layers_, ", "));
  return core::join(lines, "\n");
}

// Without `lit_at` the outline follows the sampled cells alone. With it, each lattice piece is
// traced using the light test, and the cell contour remains as the fallback. `lit` needs a flag
// for each position, since it is indexed by the same numbers.
std::vector<core::Ring> patch_shapes(std::span<const core::Point3> positions, const std::vector<bool>& lit,
                                     double spacing_m, const core::InsideTest& lit_at, double tolerance_m) {
  if (!lit_at) return core::drawable_contours(positions, lit, spacing_m);
  // A flat's floor and its balcony were gridded apart, each on a lattice of its
  // own, so each is traced on its own.
  std::vector<core::Ring> out;
  for (const std::vector<std::size_t>& piece : core::lattice_pieces(positions, spacing_m)) {
    std::vector<core::Point3> at;
    std::vector<bool> flags;
    for (const std::size_t k : piece) at.push_back(positions[k]), flags.push_back(lit[k]);
    // A piece with no lit sample is left out before `lit_at` is consulted, so sun that falls
    // entirely between the samples draws nothing.
    if (std::find(flags.begin(), flags.end(), true) == flags.end()) continue;
    std::optional<std::vector<core::Ring>> traced;
    if (const auto lattice = core::on_lattice(at, flags, spacing_m))
      traced = core::traced_regions(lattice->positions, lattice->mask, lattice->shape, lit_at, tolerance_m);
    // Reached when the piece does not fit a lattice or the tracing finds no region. The piece has
    // at least one lit cell by now, so it falls back to the coarser contour instead of vanishing.
    if (!traced || traced->empty()) traced = core::drawable_contours(at, flags, spacing_m);
    out.insert(out.end(), traced->begin(), traced->end());
  }
  return out;
}

archicad::Json patch_fill(const core::Ring& ring, const core::PlanTransform& transform, int layer_index,
                          const BandStyle& style, const std::optional<FillAttribute>& fill, bool outline,
                          std::optional<long long> storey) {
  archicad::Json coordinates = archicad::Json::array();
  for (const core::PlanPoint& p : ring) {
    // Rings come in the export's plan frame and the hatch needs the project's, so every vertex
    // goes through the fit. Height plays no part.
    const core::Point2 q = transform.apply(core::Point2{p[0], p[1]});
    coordinates.push_back({{"x", q[0]}, {"y", q[1]}});
  }
  archicad::Json hatch = {{"coordinates", coordinates},
                          {"layerIndex", layer_index},
                          {"fillPenIndex", style.fill_pen()},
                          {"fillBackgroundPenIndex", style.background_pen()},
                          {"showArea", false}};
  // An absent key, not a special value, stands for no outline, and the same goes for the storey
  // below.
  if (outline) hatch["contourPenIndex"] = style.fill_pen();
  name_fill(hatch, fill);
  if (storey) hatch["floorInd"] = *storey;
  return hatch;
}

// The Zone's outline is already in the project frame, so unlike a patch it is written without the
// fit.
archicad::Json outline_polyline(const archicad::ArchicadZone& zone, int layer_index, const BandStyle& style) {
  archicad::Json coordinates = archicad::Json::array();
  for (const auto& [x, y] : zone.outline()) coordinates.push_back({{"x", x}, {"y", y}});
  // A polyline is not closed by itself, so the first point is repeated: four corners become five
  // points. The test guards front(), which is undefined on an empty array.
  if (!zone.outline().empty()) coordinates.push_back(coordinates.front());
  archicad::Json line = {{"coordinates", coordinates}, {"layerIndex", layer_index}, {"linePenIndex", style.fill_pen()}};
  if (zone.storey_index()) line["floorInd"] = *zone.storey_index();
  return line;
}

archicad::Json zone_caption(const archicad::ArchicadZone& zone, const std::vector<std::string>& lines,
                            double height_mm) {
  // The caption starts at the mean of the outline's vertices, not at the centre of area, so a side
  // with many vertices pulls it over. A rectangle from (0, 0) to (4, 2) gives (2, 1). In a concave
  // flat the point can lie outside, which captions_apart takes up later.
  double x = 0.0, y = 0.0;
  for (const auto& [px, py] : zone.outline()) x += px, y += py;
  // The floor of 1 avoids dividing zero by zero; a Zone without an outline would get its caption
  // at (0, 0).
  const double n = static_cast<double>(std::max<std::size_t>(1, zone.outline().size()));
  return text_request(x / n, y / n, core::join(lines, "\n"), height_mm, "Center", zone.storey_index());
}

ZoneMatch match_zones(const FloorCells& cells) {
  std::map<std::string, const archicad::ArchicadZone*> by_guid;
  // The loop variable has to stay a reference, because its address is kept and a copy would be
  // gone after the pass. emplace ignores a GUID already present, so of two Zones with the same one
  // the first is used.
  for (const archicad::ArchicadZone& zone : cells.zones) by_guid.emplace(zone.guid(), &zone);
  ZoneMatch out;
  for (const auto& [apartment, guid] : cells.zone_by_apartment) {
    const auto found = by_guid.find(guid);
    // An apartment whose Zone is missing is reported and not treated as an error, so the others
    // are still drawn.
    if (found == by_guid.end()) out.unmatched.push_back(apartment);
    else out.matched.emplace(apartment, found->second);
  }
  // Sorted so that the report, which names the first five, reads the same from run to run.
  std::sort(out.unmatched.begin(), out.unmatched.end());
  return out;
}

core::PlanTransform checked_fit(const FloorCells& cells, const ZoneMatch& match, double limit_m,
                                const std::string& refusal) {
  const core::PlanTransform fit = fit_to_plan(cells.export_extents, match.matched, cells.turn_deg);
  // A residual exactly at the limit passes. Beyond it the message is completed with the fit's own
  // account of the disagreement, and the exception leaves before the callers have touched a layer.
  if (fit.rmse_m() > limit_m) {
    throw archicad::ArchicadError(fmt::format(fmt::runtime(refusal), fmt::arg("pairs", fit.per_pair_m().size()),
                                              fmt::arg("residual", fit.rmse_m()), fmt::arg("limit", limit_m)) +
                                  "\n" + fit.describe_disagreement(limit_m));
  }
  return fit;
}

// Creates all the fills but stamps and groups the first `measured` of them, relying on the answer
// coming back in the order sent. `ids` and `group_keys` must each hold at least `measured`
// entries; anything past that, such as a legend swatch, is created and left alone.
std::pair<archicad::StampReport, archicad::GroupReport> create_and_stamp(
    archicad::ArchicadConnection& connection, const archicad::Json& fills,
    const std::vector<std::optional<std::string>>& ids, const std::vector<std::optional<std::string>>& group_keys,
    std::size_t measured, bool outline, const std::optional<FillAttribute>& fill) {
  if (fills.empty()) return {archicad::NOT_STAMPED, archicad::NOT_GROUPED};
  // Worked on as a copy because name_fills changes the fills and the caller's list is const.
  archicad::Json sent = fills;
  name_fills(sent, fill);
  const archicad::Json made = create_fills(connection, sent, outline);
  archicad::Json measured_made = archicad::Json::array();
  for (std::size_t i = 0; i < std::min<std::size_t>(made.size(), measured); ++i) measured_made.push_back(made[i]);
  const std::vector<std::optional<std::string>> measured_ids(ids.begin(), ids.begin() + static_cast<long>(measured));
  // When as many elements come back as were sent, the answer is cut to the measured ones: of eight
  // fills with five measured, five elements meet five IDs. If seven came back, all seven are
  // passed on with the five IDs, so the difference in length is not hidden by the cut.
  archicad::StampReport stamped = stamp_in_order(connection, made.size() == fills.size() ? measured_made : made,
                                                 measured_ids);
  archicad::GroupReport grouped = archicad::NOT_GROUPED;
  // Keeps `made[i]` within the answer. With too few elements returned, grouping is skipped and
  // reported as not done.
  if (made.size() >= measured && measured > 0) {
    std::vector<archicad::IdAssignment> assignments;
    for (std::size_t i = 0; i < measured; ++i) assignments.emplace_back(made[i], group_keys[i]);
    grouped = group_by_value(connection, assignments);
  }
  return {stamped, grouped};
}

archicad::GroupReport summed(std::span<const archicad::GroupReport> reports) {
  long long groups = 0, elements = 0;
  // The set folds the same problem from several instants into one entry. At most three distinct
  // ones are joined, in alphabetical order, while the group and element counts are added up in
  // full.
  std::set<std::string> problems;
  for (const archicad::GroupReport& r : reports) {
    groups += r.groups(), elements += r.elements();
    if (!r.problem().empty()) problems.insert(r.problem());
  }
  std::vector<std::string> first(problems.begin(), problems.end());
  if (first.size() > 3) first.resize(3);
  return archicad::GroupReport(groups, elements, core::join(first, "; "));
}

namespace {

// One instant's elements before any is created: the patches with their IDs, the
// assessed-area outlines, and the captions with the Zone each stands in.
struct InstantElements {
  // Two pairs of lists run in step: `ids` with `fills`, and `captioned` with `texts`.
  // captions_apart looks up a caption's flat by its position in the list, so a text added without
  // its Zone would shift the ones after it.
  archicad::Json fills = archicad::Json::array(), polylines = archicad::Json::array(), texts = archicad::Json::array();
  std::vector<std::optional<std::string>> ids;
  std::vector<const archicad::ArchicadZone*> captioned;
};

// Each matched apartment's patches at the instant, its outline and its caption;
// the storeys drawn on go into `storeys`.
InstantElements instant_elements(const PlanInstant& instant, const FloorCells& cells, const ZoneMatch& match,
                                 const std::unordered_map<std::string, std::vector<std::size_t>>& owned,
                                 const core::PlanTransform& fit, const Annotations& annotations, int layer_index,
                                 const PatchSettings& settings, const std::optional<FillAttribute>& fill,
                                 std::set<int>& storeys) {
  InstantElements out;
  const auto noted = annotations.find(instant.label);
  for (const auto& [apartment, zone] : match.matched) {
    const auto mine = owned.find(apartment);
    const std::optional<long long> storey = zone->storey_index();
    // An apartment without cells gets no patches but still goes on to its outline and caption.
    if (mine != owned.end()) {
      std::vector<core::Point3> positions;
      std::vector<bool> lit;
      for (const std::size_t i : mine->second) {
        positions.push_back(cells.positions[i]);
        // Cells past the end of a short `lit` list count as dark.
        lit.push_back(i < instant.lit.size() && instant.lit[i]);
      }
      for (const core::Ring& ring : patch_shapes(positions, lit, cells.spacing_m, instant.lit_at)) {
        out.fills.push_back(
            patch_fill(ring, fit, layer_index, settings.patch_style, fill, settings.patch_outline, storey));
        // Naming the apartment as well as the instant lets a single patch be traced back to its
        // flat; the coarser key for grouping is made in create_instant.
        out.ids.emplace_back(archicad::fill_id(archicad::SOLAR, {instant.label, apartment}));
      }
    }
    // A Zone without an outline keeps its patches but gets neither line nor caption, since the
    // caption's position is worked out from the outline.
    if (!zone->outline().empty()) {
      out.polylines.push_back(outline_polyline(*zone, layer_index, settings.outline_style));
      if (noted != annotations.end()) {
        const auto lines = noted->second.find(apartment);
        if (lines != noted->second.end() && !lines->second.empty()) {
          out.texts.push_back(zone_caption(*zone, lines->second, settings.caption_height_mm));
          out.captioned.push_back(zone);
        }
      }
    }
    // Recorded for each matched Zone that has a storey, even when no sun reaches it at this
    // instant, because the outline may be drawn there all the same.
    if (storey) storeys.insert(static_cast<int>(*storey));
  }
  return out;
}

// Each caption in its own flat and off the patches where there is room, never on another:
// a caption over a patch has its figures hidden by it. Answers the captions as placed.
archicad::Json captions_apart(const InstantElements& drawn, double drawing_scale) {
  // Lettering is sized in millimetres on paper, while the boxes are in metres on the plan: at a
  // scale of 1:100 the factor is 0.1, so text 2.5 mm high takes up 0.25 m.
  const double metres_per_mm = drawing_scale / 1000.0;
  const auto patches_drawn = fill_boxes(drawn.fills);
  const archicad::Json& wanted = drawn.texts;
  const auto in_flat = [&](std::size_t i, const Point2& c) {
    return archicad::point_in_polygon({c[0], c[1]}, drawn.captioned[i]->outline());
  };
  // Two tests are handed over: the looser one asks that the caption's centre lie in its own flat,
  // the stricter one that its whole box also keep off the patches on that storey. A flat flooded
  // with sun may fail the second everywhere, which is why the first is given separately.
  return placed_apart(wanted, metres_per_mm, in_flat, [&](std::size_t i, const Point2& c) {
    const Lettering size = lettering(wanted[i]["text"].get<std::string>(), wanted[i]["height"].get<double>());
    return in_flat(i, c) && clear_of(patches_drawn, drawn.captioned[i]->storey_index(), c,
                                     size.width_mm * metres_per_mm, size.height_mm * metres_per_mm);
  });
}

// The instant's patches created, stamped and grouped, then its outlines and
// captions; answers the stamping and the grouping.
std::pair<archicad::StampReport, archicad::GroupReport> create_instant(archicad::ArchicadConnection& connection,
                                                                       const std::string& instant,
                                                                       const InstantElements& drawn, int layer_index,
                                                                       const PatchSettings& settings,
                                                                       const std::optional<FillAttribute>& fill) {
  // Grouped by the instant alone; the IDs name the apartment too.
  std::vector<std::optional<std::string>> keys;
  for (std::size_t i = 0; i < drawn.ids.size(); ++i) keys.emplace_back(archicad::fill_id(archicad::SOLAR, {instant}));
  // There are no swatches among these fills, so the measured count is the full length and every
  // patch is stamped and grouped.
  auto made = create_and_stamp(connection, drawn.fills, drawn.ids, keys, drawn.fills.size(), settings.patch_outline,
                               fill);
  if (!drawn.polylines.empty()) create_batched(connection, "CreatePolylines", "polylinesData", drawn.polylines);
  if (!drawn.texts.empty()) place_texts(connection, drawn.texts, layer_index);
  return made;
}

}  // namespace

// On paper the project is left untouched and the defaults are returned. Otherwise the layer is
// found or made and then emptied, so whatever may refuse the drawing has to be checked before this
// is called.
StudyLayer prepare_study_layer(archicad::ArchicadConnection& connection, const std::string& layer_name, bool paper) {
  StudyLayer out;
  if (paper) return out;
  const archicad::LayerState layer = ensure_layer(connection, layer_name);
  out.hidden = layer.hidden();
  out.index = layer.index();
  out.removed = clear_layer(connection, out.index);
  return out;
}

PenetrationReport draw_penetration(archicad::ArchicadConnection& connection, const std::vector<PlanInstant>& instants,
                                   const FloorCells& cells, const Annotations& annotations,
                                   const std::string& layer_prefix, const PatchSettings& settings) {
  connection.require_tapir_at_least(DRAWING_MINIMUM_TAPIR_VERSION, "CreateHatches, which draws the patch,");
  if (instants.empty()) throw archicad::ArchicadError("No instants to draw.");
  const ZoneMatch match = match_zones(cells);
  // One fit serves all the instants, since the flats do not move between them, and it is settled
  // before the first layer is cleared.
  const core::PlanTransform fit = checked_fit(cells, match, MAX_FIT_RESIDUAL_M, PATCH_REFUSAL);
  const auto owned = cells_by_owner(cells.parent_ids);
  const std::optional<FillAttribute> fill = settings.fill ? settings.fill : solid_fill(connection);

  std::vector<std::string> labels, layers, hidden;
  int patches = 0, outlines = 0, texts_made = 0, removed = 0;
  std::set<int> storeys;
  std::vector<archicad::StampReport> stamps;
  std::vector<archicad::GroupReport> groups;
  for (const PlanInstant& instant : instants) {
    // The label alone tells the layers apart, so labels must be distinct: a second instant with
    // the same one would get the same layer and clear the patches just drawn there.
    const std::string layer_name = layer_prefix + " " + instant.label;
    labels.push_back(instant.label);
    layers.push_back(layer_name);
    const StudyLayer layer = prepare_study_layer(connection, layer_name, settings.paper != nullptr);
    if (layer.hidden) hidden.push_back(layer_name);
    removed += layer.removed;
    InstantElements drawn = instant_elements(instant, cells, match, owned, fit, annotations, layer.index, settings,
                                             fill, storeys);
    // Placed after all the instant's patches are known, since they are what the captions avoid,
    // and before the paper sink or the plan takes the texts, so both get the same positions.
    drawn.texts = captions_apart(drawn, settings.drawing_scale);
    patches += static_cast<int>(drawn.fills.size());
    outlines += static_cast<int>(drawn.polylines.size());
    texts_made += static_cast<int>(drawn.texts.size());
    if (settings.paper) {
      settings.paper->add(layer_name, drawn.fills, drawn.polylines, drawn.texts, settings.patch_outline);
      // Nothing was created, so no stamp or group report is added, and on paper both summaries
      // below are made from empty lists.
      continue;
    }
    const auto [stamped, grouped] = create_instant(connection, instant.label, drawn, layer.index, settings, fill);
    stamps.push_back(stamped);
    groups.push_back(grouped);
  }
  // The number of fitted pairs is the count of matched apartments. Storeys were gathered in one
  // set across the instants, so each index appears once and in ascending order.
  return PenetrationReport(labels, layers, patches, outlines, texts_made, removed, fit.rmse_m(),
                           static_cast<int>(match.matched.size()), match.unmatched, {storeys.begin(), storeys.end()},
                           hidden, combined(stamps), summed(groups), settings.paper != nullptr);
}

}  // namespace quembra::studies
