/*
 * Gathers fills and legend texts as requests in memory, then creates them in Archicad and stamps
 * the fills with Element IDs. draw_assessment prepares and clears the layer first, then appends
 * apartment fills, balcony fills and legend swatches, in that order, to one PlanFills. The order
 * matters: the report's counts and the swatches handed to the legend extent are found by their
 * position in that list. What was left undrawn, or drawn with a caveat, is mostly collected on the
 * way and put into words by DrawReport::describe.
 */
#include "studies/apartments/band_diagram.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>

#include "studies/drawing/attributes.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/drawing/storey_room.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

std::string first_five(const std::vector<std::string>& items) {
  // The minimum keeps the end iterator inside a list shorter than five. The cut is not marked in
  // the text, so callers print the full count beside it.
  const std::vector<std::string> shown(
      items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, items.size())));
  return core::join(shown, ", ");
}

archicad::Json hatch(const std::vector<archicad::PlanPoint>& ring, const BandStyle& band, int layer,
                     std::optional<long long> storey) {
  archicad::Json coordinates = archicad::Json::array();
  for (const auto& [x, y] : ring) coordinates.push_back({{"x", x}, {"y", y}});
  archicad::Json out = {{"coordinates", coordinates},
                        {"layerIndex", layer},
                        {"fillPenIndex", band.fill_pen()},
                        {"fillBackgroundPenIndex", band.background_pen()},
                        {"contourPenIndex", band.outline_pen()},
                        {"showArea", false}};
  // Without a storey the key is left out altogether rather than sent as null; the legend swatches
  // take this path.
  if (storey) out["floorInd"] = *storey;
  return out;
}

archicad::Json text(double x, double y, const std::string& words) {
  return text_request(x, y, words, TEXT_HEIGHT, "Left");
}

// The right edge and the top of the box round all Zone outlines, moved right by the gap: outlines
// reaching x 20 and y 12 give {25, 12}.
std::array<double, 2> clear_of(const std::vector<archicad::ArchicadZone>& zones) {
  // Starting from minus infinity lets plans that lie wholly at negative coordinates work, and an x
  // still infinite afterwards means no Zone had a point.
  double x = -std::numeric_limits<double>::infinity(), y = x;
  for (const archicad::ArchicadZone& zone : zones)
    for (const auto& [px, py] : zone.outline()) x = std::max(x, px), y = std::max(y, py);
  if (std::isinf(x)) return {0.0, 0.0};
  return {x + LEGEND_GAP_M, y};
}

// Beside the Zones, then clear of every fill and text on the storeys (the legend
// carries no storey of its own), this drawing's fills and what the run will draw next.
std::array<double, 2> legend_clear_of_storeys(archicad::ArchicadConnection& connection,
                                              const std::vector<archicad::ArchicadZone>& zones,
                                              const archicad::Json& fills, const DiagramRequest& request, double step) {
  // The room needed is measured from the legend's origin, the lower left corner of its top swatch.
  // It must follow the layout in add_legend: a change to the row step, label offset or title rise
  // there has to be matched here.
  double widest = 0.0;
  for (const BandStyle& band : request.bands) widest = std::max(widest, legend_text_width_m(band.label(), TEXT_HEIGHT));
  double above = LEGEND_SWATCH_M;
  if (request.title) {
    above = TITLE_RISE_M + legend_text_height_m(TEXT_HEIGHT);
    // The title starts at the origin, not at the labels' offset. That offset is taken off here
    // because the reach adds it back for whichever text is widest.
    widest = std::max(widest, legend_text_width_m(*request.title, TEXT_HEIGHT) - LEGEND_LABEL_OFFSET * LEGEND_SWATCH_M);
  }
  // The first row stands at the origin, so n bands reach n - 1 steps down: four bands at a step of
  // 1.5 m need 4.5 m. The test for no bands keeps the unsigned size from wrapping round below
  // zero.
  const Reach reach{.left = 0.0,
                    .below = step * static_cast<double>(request.bands.empty() ? 0 : request.bands.size() - 1),
                    .right = LEGEND_LABEL_OFFSET * LEGEND_SWATCH_M + widest,
                    .above = above};
  std::vector<PlanBox> taken = taken_on_storey(connection, std::nullopt);
  // This drawing's fills are still only requests at this point, so the look at the storeys cannot
  // find them and their boxes are added by hand.
  for (const PlanBox& box : boxes_of_fills(fills)) taken.push_back(box);
  taken.insert(taken.end(), request.keep_clear.begin(), request.keep_clear.end());
  const auto [x, y] = clear_of(zones);
  const core::Point2 origin = clear_origin(taken, {x, y}, reach);
  return {origin[0], origin[1]};
}

// The fills to create, each with its Element ID (none for a legend swatch),
// and the storeys they are drawn on.
struct PlanFills {
  archicad::Json fills = archicad::Json::array();
  std::vector<std::optional<std::string>> ids;
  std::set<long long> storeys;

  // Appends to both lists together, since fills and ids are paired by index when stamping. A Zone
  // without a storey is still drawn but adds none to the report.
  void add(const archicad::ArchicadZone& zone, const BandStyle& band, int layer, std::string id) {
    fills.push_back(hatch(zone.outline(), band, layer, zone.storey_index()));
    ids.emplace_back(std::move(id));
    if (zone.storey_index()) storeys.insert(*zone.storey_index());
  }
};

// Each Zone by its GUID, and its label told apart from any other Zone's.
struct ZoneIndex {
  // Points into the caller's vector of Zones, which must outlive the index and must not be resized
  // while it is in use.
  std::map<std::string, const archicad::ArchicadZone*> by_guid;
  std::map<std::string, std::string> labels;
};

ZoneIndex index_zones(const std::vector<archicad::ArchicadZone>& zones) {
  std::map<std::string, std::string> labels_by_guid;
  ZoneIndex out;
  for (const archicad::ArchicadZone& zone : zones) {
    // Should two Zones share a GUID, the later one wins in both maps.
    labels_by_guid[zone.guid()] = zone.label();
    out.by_guid[zone.guid()] = &zone;
  }
  out.labels = archicad::disambiguated(labels_by_guid);
  return out;
}

// The apartments left undrawn and the Zones drawn with a caveat, by their labels.
struct ApartmentMisses {
  std::vector<std::string> unmatched, without_outline, with_holes, with_arcs;
};

// One fill per assessed apartment with a Zone, in its band's pen, into `out`;
// answers those drawn with a caveat or not at all.
ApartmentMisses add_apartment_fills(const rules::BuildingAssessment& assessment, const ZoneIndex& index,
                                    const std::map<std::string, std::string>& match, const DiagramRequest& request,
                                    int layer, PlanFills& out) {
  ApartmentMisses misses;
  for (const rules::ApartmentResult& apartment : assessment.apartments()) {
    const auto matched = match.find(apartment.apartment_id());
    // The end iterator stands for both misses, an apartment with no match and a match whose GUID
    // is not among the Zones, so one test below covers them.
    const auto zone_at = matched == match.end() ? index.by_guid.end() : index.by_guid.find(matched->second);
    if (zone_at == index.by_guid.end()) {
      // With no Zone there is no Zone label to report, so the apartment's own name is used, or its
      // id when the name is empty.
      misses.unmatched.push_back(apartment.apartment_name().empty() ? apartment.apartment_id()
                                                                    : apartment.apartment_name());
      continue;
    }
    const archicad::ArchicadZone& zone = *zone_at->second;
    const std::string& label = index.labels.at(zone.guid());
    if (zone.outline().empty()) {
      misses.without_outline.push_back(label);
      continue;
    }
    // Holes and arcs are only noted, and the fill is still drawn from the outline. A Zone with
    // both appears in both lists.
    if (zone.hole_count() > 0) misses.with_holes.push_back(label);
    if (zone.arc_count() > 0) misses.with_arcs.push_back(label);
    const BandStyle& band = band_for(apartment.governing_minutes(), request.bands);
    out.add(zone, band, layer, archicad::fill_id(archicad::SOLAR, {band.label()}));
  }
  return misses;
}

// One fill per balcony of an apartment with open-space minutes, into `out`.
void add_balcony_fills(const rules::BuildingAssessment& assessment, const ZoneIndex& index,
                       const DiagramRequest& request, int layer, PlanFills& out) {
  for (const auto& [balcony_guid, apartment_id] : request.balconies) {
    const auto zone_at = index.by_guid.find(balcony_guid);
    // Balconies that cannot be drawn are passed over without entering the misses, so the report
    // shows only how many were drawn.
    if (zone_at == index.by_guid.end() || zone_at->second->outline().empty()) continue;
    const auto apartment = std::ranges::find_if(
        assessment.apartments(), [&](const rules::ApartmentResult& a) { return a.apartment_id() == apartment_id; });
    // Absent minutes skip the balcony, while zero minutes are a result and are drawn in the band
    // for zero.
    if (apartment == assessment.apartments().end() || !apartment->open_space_minutes()) continue;
    const BandStyle& band = band_for(*apartment->open_space_minutes(), request.bands);
    out.add(*zone_at->second, band, layer, archicad::fill_id(archicad::SOLAR, {"OPEN SPACE", band.label()}));
  }
}

// The legend at (ox, oy): a swatch per band, highest first, into `out`;
// answers the title and the bands' labels.
archicad::Json add_legend(double ox, double oy, double step, const DiagramRequest& request, int layer, PlanFills& out) {
  archicad::Json texts = archicad::Json::array();
  if (request.title) texts.push_back(text(ox, oy + TITLE_RISE_M, *request.title));
  int row = 0;
  // Walks the bands backwards, so the request must hold them lowest first for the highest to head
  // the legend.
  for (auto band = request.bands.rbegin(); band != request.bands.rend(); ++band, ++row) {
    // Rows run downwards from the origin: with oy 12 and a step of 1.5, the swatches stand at 12,
    // 10.5, 9 and so on.
    const double y = oy - row * step;
    const std::vector<archicad::PlanPoint> square{
        {ox, y}, {ox + LEGEND_SWATCH_M, y}, {ox + LEGEND_SWATCH_M, y + LEGEND_SWATCH_M}, {ox, y + LEGEND_SWATCH_M}};
    out.fills.push_back(hatch(square, *band, layer, std::nullopt));
    // The empty entry keeps the ids in step with the fills; leaving it out would break the pairing
    // by position.
    out.ids.emplace_back(std::nullopt);
    // The rise is half of what the swatch's height leaves over the text's height, and turns
    // negative when the text is the taller.
    texts.push_back(text(ox + LEGEND_LABEL_OFFSET * LEGEND_SWATCH_M, y + (LEGEND_SWATCH_M - TEXT_MODEL_HEIGHT_M) / 2,
                         band->label()));
  }
  return texts;
}

// The fills created and stamped with their IDs, then the legend's labels moved
// onto the layer; answers the stamping, an ArchicadError when a label stays off it.
archicad::StampReport create_drawing(archicad::ArchicadConnection& connection, const PlanFills& drawn,
                                     const archicad::Json& texts, const archicad::LayerState& layer,
                                     const std::string& layer_name) {
  archicad::StampReport stamped = archicad::NOT_STAMPED;
  if (!drawn.fills.empty()) {
    const archicad::Json made = create_elements(connection, "CreateHatches", "hatchesData", drawn.fills);
    // Stamping pairs the created elements with the IDs by order alone, so neither list may be
    // sorted or filtered before this.
    stamped = stamp_in_order(connection, made, drawn.ids);
  }
  if (!texts.empty()) {
    const int placed = place_texts(connection, texts, layer.index());
    // By now the fills are created and stamped, so this error leaves them in the plan along with
    // the labels.
    if (placed < static_cast<int>(texts.size()))
      throw archicad::ArchicadError(
          fmt::format("{} of {} legend labels would not move onto layer {}. They are still on the Text "
                      "tool's default layer, which is where a Text is created; that layer or this one "
                      "is locked.",
                      texts.size() - static_cast<std::size_t>(placed), texts.size(), core::quoted(layer_name)));
  }
  return stamped;
}

}  // namespace

std::string default_layer_name() { return cli::layer("Results"); }

std::string DrawReport::describe() const {
  std::vector<std::string> lines;
  // Clauses with a zero count are dropped. A full line reads "drew 12 apartment fills, 3 balcony
  // fills and a 5 item legend on layer index 7, replacing 20 from a previous run".
  std::string first = fmt::format("drew {} apartment fills", fills_drawn_);
  if (open_space_drawn_ > 0) first += fmt::format(", {} balcony fills", open_space_drawn_);
  first += fmt::format(" and a {} item legend on layer index {}", legend_items_, layer_.index());
  if (fills_removed_ > 0) first += fmt::format(", replacing {} from a previous run", fills_removed_);
  lines.push_back(first);
  if (layer_.hidden())
    lines.push_back(
        "  THE LAYER IS HIDDEN, so none of this is on screen. Show it in Layer Settings, or in the layer "
        "combination you are working in.");
  if (layer_.locked()) lines.push_back("  The layer is locked, so the fills cannot be selected or edited.");
  if (!storeys_.empty()) {
    std::vector<std::string> indices;
    for (const long long s : storeys_) indices.push_back(std::to_string(s));
    lines.push_back("  drawn on storey index " + core::join(indices, ", ") +
                    " -- a plan on any other storey shows nothing");
  }
  if (!unmatched_.empty())
    lines.push_back(
        fmt::format("  {} assessed apartments had no zone to draw: {}", unmatched_.size(), first_five(unmatched_)));
  if (!zones_without_outline_.empty())
    lines.push_back(fmt::format("  {} zones reported no outline and were skipped: {}", zones_without_outline_.size(),
                                first_five(zones_without_outline_)));
  if (!zones_with_holes_.empty())
    lines.push_back(
        fmt::format("  {} zones have holes -- a lift core or light well -- and were drawn solid over them: {}",
                    zones_with_holes_.size(), first_five(zones_with_holes_)));
  if (!zones_with_arcs_.empty())
    lines.push_back(fmt::format("  {} zones have curved edges, drawn as straight segments between their nodes",
                                zones_with_arcs_.size()));
  // An incomplete stamping is told last, in the stamp report's own words; a complete one adds no
  // line.
  if (!stamped_.complete()) lines.push_back(stamped_.describe());
  return core::join(lines, "\n");
}

DrawReport draw_assessment(archicad::ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                           const std::vector<archicad::ArchicadZone>& zones,
                           const std::map<std::string, std::string>& match, const DiagramRequest& request) {
  // Checked before the layer is touched, so a Tapir that is too old ends the run with the previous
  // drawing still in place.
  connection.require_tapir_at_least(DRAWING_MINIMUM_TAPIR_VERSION, "CreateHatches, which draws the result fills,");
  const std::string layer_name = request.layer.value_or(default_layer_name());
  const archicad::LayerState layer = ensure_layer(connection, layer_name);
  // Must come before the legend looks for room, or the previous run's fills and texts would count
  // as taken and push the new legend aside.
  const int removed = clear_layer(connection, layer.index());
  // A band's colour is its meaning: no fill is left to the Fill tool's pattern.
  const std::optional<FillAttribute> solid = solid_fill(connection);

  const ZoneIndex index = index_zones(zones);
  PlanFills drawn;
  ApartmentMisses misses = add_apartment_fills(assessment, index, match, request, layer.index(), drawn);
  // Taken before the balconies are appended, since both counts come from the list's length: 12
  // fills here and 15 after the balconies give 3 balcony fills.
  const int apartment_fills = static_cast<int>(drawn.fills.size());
  add_balcony_fills(assessment, index, request, layer.index(), drawn);
  const int balcony_fills = static_cast<int>(drawn.fills.size()) - apartment_fills;

  // Half as much again as the taller of swatch and label, so neighbouring rows keep a gap
  // whichever is larger.
  const double step = std::max(LEGEND_SWATCH_M, TEXT_MODEL_HEIGHT_M) * 1.5;
  // value_or asks for the clear place even when an origin is given.
  const auto [ox, oy] = request.legend_origin.value_or(
      legend_clear_of_storeys(connection, zones, drawn.fills, request, step));
  const archicad::Json texts = add_legend(ox, oy, step, request, layer.index(), drawn);
  if (request.legend) {
    request.legend->add_texts(texts);
    archicad::Json swatches = archicad::Json::array();
    // The swatches are the last fills in the list, one per band: with 20 fills and 5 bands they
    // are 15 to 19. Nothing may be appended between add_legend and this loop.
    for (std::size_t i = drawn.fills.size() - request.bands.size(); i < drawn.fills.size(); ++i)
      swatches.push_back(drawn.fills[i]);
    request.legend->add_fills(swatches);
  }
  // Runs once the list is complete, so that apartment, balcony and swatch fills are all handed
  // over together.
  name_fills(drawn.fills, solid);
  archicad::StampReport stamped = create_drawing(connection, drawn, texts, layer, layer_name);
  // The four lists of names share one type, so the compiler would accept them in the wrong order;
  // they must follow the constructor: without outline, holes, arcs, unmatched.
  return {apartment_fills,
          removed,
          static_cast<int>(request.bands.size()),
          layer,
          {drawn.storeys.begin(), drawn.storeys.end()},
          std::move(misses.without_outline),
          std::move(misses.with_holes),
          std::move(misses.with_arcs),
          std::move(misses.unmatched),
          std::move(stamped),
          archicad::NOT_GROUPED,
          balcony_fills};
}

}  // namespace quembra::studies
