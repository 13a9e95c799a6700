/*
 * Turns wanted names and colours into the index numbers of one project's attributes. Name lookups
 * all pass through `attribute_entry`, which fetches the attribute list of a kind and compares
 * case-folded names; the other functions narrow its answer to an index or write it into a hatch
 * request. `attributes` gathers the pen table and four lookups into one object, whose `pen` then
 * matches colours without the connection.
 */
#include "studies/drawing/attributes.hpp"

#include <cmath>
#include <utility>

#include "archicad/answer_fields.hpp"
#include "ingest/names.hpp"
#include "site/categories.hpp"

namespace quembra::studies {

std::optional<FillAttribute> attribute_entry(archicad::ArchicadConnection& connection, std::string_view kind,
                                             std::span<const std::string> wanted, bool exact) {
  if (wanted.empty()) return std::nullopt;
  archicad::Json answer;
  try {
    answer = connection.run_tapir("GetAttributesByType", {{"attributeType", std::string{kind}}});
  } catch (const archicad::ArchicadError&) {
    return std::nullopt;
  }
  const archicad::Json* listed = archicad::list_in(answer, "attributes");
  if (listed == nullptr) return std::nullopt;
  // Listing order kept; the first of two attributes sharing a name keeps it.
  std::vector<std::pair<std::string, FillAttribute>> named;
  for (const archicad::Json& entry : *listed) {
    // An entry with no numeric index is dropped before its name counts as taken, so a later entry
    // of the same name can still be found.
    if (!entry.is_object() || !entry.contains("index") || !entry["index"].is_number()) continue;
    const std::string name = ingest::case_fold(archicad::text_in(entry, "name"));
    bool taken = false;
    for (const auto& [seen, found] : named) taken = taken || seen == name;
    if (!taken)
      named.emplace_back(name, FillAttribute{static_cast<int>(std::lround(entry["index"].get<double>())),
                                             archicad::guid_in(entry, "attributeId")});
  }
  std::vector<std::string> folded;
  for (const std::string& name : wanted) folded.push_back(ingest::case_fold(name));
  // The wanted names form the outer loop, so preference beats listing order: with "Solid" listed
  // before "Solid Fill", SOLID_FILL_NAMES still finds "Solid Fill".
  for (const std::string& name : folded)
    for (const auto& [seen, found] : named)
      if (seen == name) return found;
  if (exact) return std::nullopt;
  // Here the listed name has to contain the wanted one, not the other way round: "dash" finds
  // "long dash 2".
  for (const std::string& name : folded)
    for (const auto& [seen, found] : named)
      if (seen.find(name) != std::string::npos) return found;
  return std::nullopt;
}

std::optional<int> attribute_index(archicad::ArchicadConnection& connection, std::string_view kind,
                                   std::span<const std::string> wanted, bool exact) {
  const auto found = attribute_entry(connection, kind, wanted, exact);
  if (!found) return std::nullopt;
  return found->index;
}

std::optional<FillAttribute> solid_fill(archicad::ArchicadConnection& connection) {
  return attribute_entry(connection, FILL_KIND, SOLID_FILL_NAMES);
}

void name_fill(archicad::Json& hatch, const std::optional<FillAttribute>& fill) {
  // Either key counts as a fill already chosen, so a caller's own choice is never overwritten or
  // mixed with this one.
  if (!fill || !hatch.is_object() || hatch.contains("fillIndex") || hatch.contains("fillId")) return;
  hatch["fillIndex"] = fill->index;
  if (!fill->guid.empty()) hatch["fillId"] = {{"guid", fill->guid}};
}

void name_fills(archicad::Json& hatches, const std::optional<FillAttribute>& fill) {
  for (archicad::Json& hatch : hatches) name_fill(hatch, fill);
}

std::optional<int> Attributes::pen(std::string_view colour) const {
  if (pens_.empty()) return std::nullopt;
  const std::array<double, 3> channels = site::rgb(colour);
  Rgb wanted{};
  // Scales each channel to 0 to 255 to compare with the pens' colours; a channel of 0.5 gives
  // 127.5, which rounds to 128.
  for (std::size_t i = 0; i < 3; ++i) wanted[i] = static_cast<int>(std::nearbyint(channels[i] * 255.0));
  const Pen* best = &pens_.front();
  double best_likeness = looks_like(wanted, best->rgb());
  for (const Pen& candidate : pens_) {
    const double likeness = looks_like(wanted, candidate.rgb());
    // The comma joins both assignments under the one `if`, so the best pen and its likeness change
    // together.
    if (likeness < best_likeness) best = &candidate, best_likeness = likeness;
  }
  return best->index();
}

Attributes attributes(archicad::ArchicadConnection& connection) {
  std::vector<Pen> pens;
  try {
    pens = pen_table(connection);
  } catch (const archicad::ArchicadError&) {
    // With no pens, `pen` answers none for each colour, while the name lookups below still run.
    pens.clear();
  }
  std::optional<int> solid;
  if (const auto found = solid_fill(connection)) solid = found->index;
  // Each of these lookups sends its own request, and one that finds nothing leaves the others
  // unaffected.
  const std::optional<int> dashed = attribute_index(connection, LINE_KIND, DASHED_LINE_NAMES);
  const std::optional<int> wash = attribute_index(connection, FILL_KIND, WASH_FILL_NAMES);
  const std::optional<int> empty = attribute_index(connection, FILL_KIND, EMPTY_FILL_NAMES);
  return Attributes(solid, dashed, std::move(pens), wash, empty);
}

}  // namespace quembra::studies
