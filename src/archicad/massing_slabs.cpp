/*
 * Turns the slabs of an open Archicad project into floors of residential or non-residential use.
 * read_slabs lists the slabs through Tapir, fetches their details in batches, and joins each row
 * with layer names and storeys that are fetched once; ring_from turns every outline and hole into
 * a Ring. The resulting slabs go to floors_from, which needs no connection and sorts them by
 * normalised layer name. A slab whose row or outline cannot be read is reported by GUID and the
 * rest carry on, whereas a layer named for both uses stops the assignment.
 */
#include "archicad/massing_slabs.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "archicad/element_reading.hpp"
#include "archicad/zones.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

using core::plan_area::Arc;
using core::plan_area::PlanPoint;

struct Storey {
  std::string name;
  double level;
};

// A refusal gives no storeys: slabs are then "Storey {index}" at level 0.
std::map<long long, Storey> storeys_of(ArchicadConnection& connection) {
  std::map<long long, Storey> out;
  Json answer;
  try {
    answer = connection.run_tapir("GetStories");
  } catch (const ArchicadError&) {
    return out;
  }
  if (!answer.is_object() || !answer.contains("stories") || !answer["stories"].is_array()) return out;
  for (const Json& s : answer["stories"]) {
    // Slabs find their storey by this index, so an entry without a whole-number index could never
    // be looked up and is skipped.
    if (!s.is_object() || !s.contains("index") || !s["index"].is_number_integer()) continue;
    const long long index = s["index"].get<long long>();
    std::string name = core::collapse_whitespace(text_member(s, "name"));
    // A blank name gets the same wording read_slabs uses for an index it cannot find, so an
    // unnamed storey 2 reads "Storey 2" either way.
    if (name.empty()) name = "Storey " + std::to_string(index);
    out[index] = {name, s.contains("level") && s["level"].is_number() ? s["level"].get<double>() : 0.0};
  }
  return out;
}

}  // namespace

double MassingSlab::area_m2() const { return core::plan_area::floor_area(outline_, holes_); }

// One unreadable corner rejects the whole ring, because arcs point at corners by position and
// dropping one would shift the rest. An unreadable arc is only skipped, unless that leaves two
// corners with no arc at all.
std::optional<Ring> ring_from(const Json& points, const Json& arcs) {
  if (!points.is_array()) return std::nullopt;
  std::vector<PlanPoint> corners;
  for (const Json& p : points) {
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number())
      return std::nullopt;
    corners.push_back({p["x"].get<double>(), p["y"].get<double>()});
  }
  // Tapir closes a polygon by repeating its first corner.
  if (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
  if (corners.size() < 2) return std::nullopt;
  const auto n = static_cast<long long>(corners.size());
  // The closing corner has been removed, so an arc may still point one past the end: with 4
  // corners, index 4 becomes 0. Adding n before the second remainder handles negatives, since C++
  // keeps the sign: -1 gives -1 + 4 = 3. The size check above keeps n from being 0.
  const auto wrap = [n](long long i) { return ((i % n) + n) % n; };
  std::vector<Arc> kept;
  if (arcs.is_array()) {
    for (const Json& a : arcs) {
      if (!a.is_object() || !a.contains("begIndex") || !a.contains("endIndex") || !a.contains("arcAngle")) continue;
      if (!a["begIndex"].is_number_integer() || !a["endIndex"].is_number_integer() || !a["arcAngle"].is_number())
        continue;
      kept.emplace_back(wrap(a["begIndex"].get<long long>()), wrap(a["endIndex"].get<long long>()),
                        a["arcAngle"].get<double>());
    }
  }
  // A circle may be stored as two corners and two half-circle arcs.
  if (corners.size() < 3 && kept.empty()) return std::nullopt;
  return Ring(std::move(corners), std::move(kept));
}

SlabReading read_slabs(ArchicadConnection& connection, bool renovation, bool shown_layers_only) {
  std::vector<std::string> filters;
  if (renovation) filters.emplace_back("IsVisibleByRenovation");
  if (shown_layers_only) filters.emplace_back("IsVisibleByLayer");
  Json request = {{"elementType", "Slab"}};
  if (!filters.empty()) request["filters"] = filters;
  const Json listed = connection.run_tapir("GetElementsByType", request);
  const std::vector<std::string> guids = element_guids(listed, "GetElementsByType");
  // With no slabs, the details, layers and storeys are not asked for at all.
  if (guids.empty()) return SlabReading({}, filters);
  const Json& entries = listed["elements"];
  std::vector<Json> rows;
  // Asks for at most MASSING_SLAB_BATCH slabs at a time: 650 slabs go as 300, 300 and 50.
  for (std::size_t start = 0; start < guids.size(); start += MASSING_SLAB_BATCH) {
    const std::size_t count = std::min(MASSING_SLAB_BATCH, guids.size() - start);
    Json batch = Json::array();
    for (std::size_t i = start; i < start + count; ++i) batch.push_back(entries[i]);
    const Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", batch}});
    // Rows are appended in request order, so rows[i] describes guids[i]. The loop below relies on
    // that, and therefore on each batch adding exactly count rows.
    for (const Json& row : parallel_rows(answer, "detailsOfElements", count, "GetDetailsOfElements", "slabs"))
      rows.push_back(row);
  }
  const LayerNames layers = layer_names(connection);
  const std::map<long long, Storey> storeys = storeys_of(connection);
  std::vector<MassingSlab> slabs;
  std::vector<std::string> unreadable;
  int own = 0;
  for (std::size_t i = 0; i < guids.size(); ++i) {
    const Json& row = rows[i];
    if (!readable_row(row)) {
      unreadable.push_back(guids[i]);
      continue;
    }
    const std::string element_id = text_member(row, "id");
    // rfind from position 0 tests the start only, and upper-casing makes it ignore case: "sa 12"
    // is the tool's own, "Mesa 1" is not. This comes before the outline is read, so an own slab
    // with a broken outline counts as own, not as unreadable.
    if (core::ascii_upper(element_id).rfind(OWN_ID_PREFIX, 0) == 0) {
      ++own;
      continue;
    }
    const Json details = row.contains("details") && row["details"].is_object() ? row["details"] : Json::object();
    // A missing polygon arrives in ring_from as null and gives no ring, while missing arcs simply
    // mean none.
    auto outline = ring_from(details.value("polygonOutline", Json()), details.value("polygonArcs", Json()));
    if (!outline) {
      unreadable.push_back(guids[i]);
      continue;
    }
    std::vector<Ring> holes;
    if (details.contains("holes") && details["holes"].is_array())
      for (const Json& h : details["holes"])
        if (h.is_object())
          if (auto ring = ring_from(h.value("polygonOutline", Json()), h.value("polygonArcs", Json())))
            holes.push_back(std::move(*ring));
    std::string storey;
    double level = 0.0;
    if (const auto floor = row.contains("floorIndex") ? whole_number(row["floorIndex"]) : std::nullopt) {
      const auto it = storeys.find(*floor);
      storey = it == storeys.end() ? "Storey " + std::to_string(*floor) : it->second.name;
      level = it == storeys.end() ? 0.0 : it->second.level;
    }
    std::string layer;
    if (const auto index = row.contains("layerIndex") ? whole_number(row["layerIndex"]) : std::nullopt) {
      const auto it = layers.find(*index);
      layer = it == layers.end() ? "layer " + std::to_string(*index) : it->second;
    }
    slabs.emplace_back(guids[i], element_id, layer, storey, level, std::move(*outline), std::move(holes));
  }
  return SlabReading(std::move(slabs), filters, own, std::move(unreadable));
}

Assignment floors_from(const std::vector<MassingSlab>& slabs, const std::vector<std::string>& residential,
                       const std::vector<std::string>& non_residential) {
  // Blank names are dropped, so a list holding only blanks counts as an empty one when deciding
  // whether everything is residential.
  const auto tidied = [](const std::vector<std::string>& names) {
    std::set<std::string> out;
    for (const std::string& n : names)
      if (!stripped(n).empty()) out.insert(ingest::normalise_name(n));
    return out;
  };
  const std::set<std::string> res = tidied(residential), non = tidied(non_residential);
  std::vector<std::string> both;
  for (const auto* list : {&residential, &non_residential})
    for (const std::string& n : *list)
      if (!stripped(n).empty() && res.count(ingest::normalise_name(n)) && non.count(ingest::normalise_name(n)))
        both.push_back(n);
  if (!both.empty()) {
    // Sorted so that the message names the same layer whichever order the lists came in.
    std::sort(both.begin(), both.end());
    throw std::invalid_argument(core::quoted(both.front()) +
                                " is named as both residential and non-residential; a slab on it can only be one.");
  }
  // With neither use named, every slab counts as residential, including one without a layer.
  const bool everything = res.empty() && non.empty();
  std::vector<rules::Floor> floors;
  std::vector<std::pair<std::string, LayerUse>> by_layer;
  std::vector<std::pair<std::string, int>> passed_over;
  std::set<std::string> seen;
  for (const MassingSlab& slab : slabs) {
    const std::string layer = ingest::normalise_name(slab.layer());
    // Recorded before the use is decided, so a name is reported missing only when no slab at all
    // lies on it.
    seen.insert(layer);
    std::optional<rules::Use> use;
    if (everything || res.count(layer)) use = rules::Use::RESIDENTIAL;
    else if (non.count(layer)) use = rules::Use::NON_RESIDENTIAL;
    if (!use) {
      // Matching uses the normalised name but the tallies use the layer's own spelling, so two
      // spellings that normalise alike share a use yet are listed apart. The linear search keeps
      // layers in order of first appearance.
      auto it = std::find_if(passed_over.begin(), passed_over.end(),
                             [&](const auto& e) { return e.first == slab.layer(); });
      if (it == passed_over.end()) passed_over.emplace_back(slab.layer(), 1);
      else ++it->second;
      continue;
    }
    const double area = slab.area_m2();
    floors.emplace_back(slab.storey(), *use, area, slab.level_m());
    auto it = std::find_if(by_layer.begin(), by_layer.end(), [&](const auto& e) { return e.first == slab.layer(); });
    if (it == by_layer.end()) by_layer.push_back({slab.layer(), {*use, 1, area}});
    else it->second = {*use, it->second.slabs + 1, it->second.area_m2 + area};
  }
  std::vector<std::string> missing;
  // Names are returned as the caller wrote them, residential ones first.
  for (const auto* list : {&residential, &non_residential})
    for (const std::string& n : *list)
      if (!stripped(n).empty() && !seen.count(ingest::normalise_name(n))) missing.push_back(n);
  return Assignment(std::move(floors), std::move(by_layer), std::move(passed_over), std::move(missing));
}

}  // namespace quembra::archicad
