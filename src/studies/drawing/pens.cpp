/*
 * Reads the project's pens from Archicad and shares them out among bands by colour. pen_table
 * lists the tables, lets active_table choose one, and fetches the pens of that one alone.
 * match_pens then gives bands their fill pens, and indistinguishable_bands looks those pens up
 * again by index, so it has to be given the matched bands and the same pens. Matching ranks by
 * looks_like, while the check for pairs too close uses the plain RGB distance. Only the reading
 * half talks to Archicad and throws ArchicadError.
 */
#include "studies/drawing/pens.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "studies/drawing/colour_difference.hpp"

namespace quembra::studies {

namespace {

// An entry of penTables: the table under penTableAttribute, or the entry itself.
const archicad::Json* unwrapped(const archicad::Json& entry) {
  // Error entries give null like malformed ones, so callers need a single test. The pointer
  // returned looks into the caller's answer and lives no longer than it.
  if (!entry.is_object() || archicad::holds_error(entry)) return nullptr;
  if (entry.contains("penTableAttribute")) {
    const archicad::Json& inner = entry["penTableAttribute"];
    return inner.is_object() ? &inner : nullptr;
  }
  return &entry;
}

archicad::Json table_request(const std::vector<std::string>& guids, const char* field) {
  archicad::Json ids = archicad::Json::array();
  for (const std::string& guid : guids) ids.push_back({{"attributeId", archicad::guid_ref(guid)}});
  return {{"attributeIds", ids}, {"fields", archicad::Json::array({field})}};
}

// Needs at least one guid. A lone table is taken without asking; when the request throws an
// ArchicadError, or no table carries the flag, the first listed table stands in, so the pens can
// still be read.
std::string active_table(archicad::ArchicadConnection& connection, const std::vector<std::string>& guids) {
  if (guids.size() == 1) return guids.front();
  try {
    const archicad::Json answer = connection.run_tapir("GetPenTables", table_request(guids, "isActiveForModel"));
    if (const archicad::Json* tables = archicad::list_in(answer, "penTables")) {
      for (std::size_t i = 0; i < tables->size(); ++i) {
        const archicad::Json* table = unwrapped((*tables)[i]);
        if (!table || !archicad::flag_in(*table, "isActiveForModel")) continue;
        const std::string own = archicad::guid_in(*table, "attributeId");
        if (!own.empty()) return own;
        // A table that names no guid is known by its place in the answer, which relies on the
        // answer keeping the order of the request; the bound covers an answer longer than the
        // request.
        if (i < guids.size()) return guids[i];
      }
    }
  } catch (const archicad::ArchicadError&) {
  }
  return guids.front();
}

// Turns a 0 to 1 channel into 0 to 255: 0.5 gives 127.5, which rounds to the even 128 in the
// default rounding mode, and 1.2 is clamped to 255. A missing or non-numeric channel counts as 0.
int channel(const archicad::Json& colour, const char* key) {
  const double value = colour.contains(key) && colour[key].is_number() ? colour[key].get<double>() : 0.0;
  return std::clamp(static_cast<int>(std::nearbyint(value * 255.0)), 0, 255);
}

}  // namespace

std::vector<Pen> pen_table(archicad::ArchicadConnection& connection) {
  const archicad::Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "PenTable"}});
  std::vector<std::string> guids;
  if (const archicad::Json* attributes = archicad::list_in(listed, "attributes"))
    for (const archicad::Json& a : *attributes)
      if (const std::string guid = archicad::guid_in(a, "attributeId"); !guid.empty()) guids.push_back(guid);
  if (guids.empty()) throw archicad::ArchicadError("The project lists no pen tables: " + archicad::answer_text(listed));

  const std::string chosen = active_table(connection, guids);
  const archicad::Json answer = connection.run_tapir("GetPenTables", table_request({chosen}, "pens"));
  const archicad::Json* tables = archicad::list_in(answer, "penTables");
  const archicad::Json* table = tables && !tables->empty() ? unwrapped(tables->front()) : nullptr;
  if (!table)
    throw archicad::ArchicadError("GetPenTables returned no usable pen table: " + archicad::answer_text(answer));

  std::vector<Pen> pens;
  if (const archicad::Json* entries = archicad::list_in(*table, "pens"))
    for (const archicad::Json& entry : *entries) {
      // An incomplete entry costs only that pen; the table as a whole fails only when no pen is
      // left.
      if (!entry.is_object() || !entry.contains("color") || !entry["color"].is_object() || !entry.contains("index") ||
          !entry["index"].is_number())
        continue;
      const archicad::Json& colour = entry["color"];
      pens.emplace_back(static_cast<int>(entry["index"].get<double>()),
                        Rgb{channel(colour, "red"), channel(colour, "green"), channel(colour, "blue")},
                        archicad::text_in(entry, "description"));
    }
  if (pens.empty())
    throw archicad::ArchicadError("The active pen table carried no pens: " + archicad::answer_text(answer));
  return pens;
}

double looks_like(const Rgb& a, const Rgb& b) { return delta_e_2000(lab_of(a), lab_of(b)); }

// Squared channel differences are summed, so black to white is about 441.7. A difference of 17 on
// each channel gives 29.4, under INDISTINGUISHABLE_RGB, and 18 gives 31.2, over it.
double distance(const Rgb& a, const Rgb& b) {
  const double dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// Walks all pairings from closest to farthest and takes one when both its band and its pen are
// free. With A to pen 1 at 2, B to pen 1 at 3, A to pen 2 at 5 and B to pen 2 at 9, A gets pen 1
// and B is left pen 2, although the swap would have the smaller sum. When pens run out, the
// remaining bands keep the fill pen they came with.
PenMatch match_pens(std::span<const BandStyle> bands, std::span<const Pen> pens) {
  PenMatch out{{bands.begin(), bands.end()}, {}};
  if (pens.empty()) return out;
  // Tuples sort from left to right, so the order of these fields is the tie rule; moving one
  // changes which band wins.
  std::vector<std::tuple<double, std::size_t, int, std::size_t>> pairings;
  for (std::size_t b = 0; b < bands.size(); ++b)
    for (std::size_t p = 0; p < pens.size(); ++p)
      pairings.emplace_back(looks_like(bands[b].rgb(), pens[p].rgb()), b, pens[p].index(), p);
  std::ranges::sort(pairings);
  std::vector<bool> band_done(bands.size());
  // Pens are claimed by index, not by position, so two entries with the same index count as one
  // pen.
  std::vector<int> claimed;
  std::size_t left = bands.size();
  for (const auto& [likeness, b, index, p] : pairings) {
    if (left == 0) break;
    if (band_done[b] || std::ranges::find(claimed, index) != claimed.end()) continue;
    band_done[b] = true;
    claimed.push_back(index);
    --left;
    out.bands[b] = bands[b].with_fill_pen(index);
    out.likeness[bands[b].label()] = likeness;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> indistinguishable_bands(std::span<const BandStyle> bands,
                                                                         std::span<const Pen> pens) {
  auto colour_of = [&](int index) -> std::optional<Rgb> {
    for (const Pen& pen : pens)
      if (pen.index() == index) return pen.rgb();
    return std::nullopt;
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < bands.size(); ++i)
    for (std::size_t j = i + 1; j < bands.size(); ++j) {
      // A band whose pen is not among the pens has no colour here and joins no pair.
      const auto a = colour_of(bands[i].fill_pen()), b = colour_of(bands[j].fill_pen());
      if (a && b && distance(*a, *b) < INDISTINGUISHABLE_RGB) out.emplace_back(bands[i].label(), bands[j].label());
    }
  return out;
}

}  // namespace quembra::studies
