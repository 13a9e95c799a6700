/*
 * Finds the layer holding the drawn site boundary and gathers the points on it. The layer name
 * from boundary_layer is meant to be passed to boundary_points, which turns it into layer indexes,
 * because element details refer to layers by index. Elements are then fetched type by type in a
 * fixed order, and their points go into one flat list with no record of which element they came
 * from.
 */
#include "sheets/placement/drawn_boundary.hpp"

#include <cmath>
#include <set>

#include "archicad/answer_fields.hpp"
#include "ingest/names.hpp"

namespace quembra::sheets {

namespace {

constexpr const char* BOUNDARY_TYPES[] = {"Object", "Line", "PolyLine", "Hatch", "Arc"};

std::vector<archicad::Json> layer_attributes(archicad::ArchicadConnection& connection) {
  const archicad::Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
  const archicad::Json* attributes = archicad::list_in(listed, "attributes");
  if (!attributes) return {};
  return {attributes->begin(), attributes->end()};
}

// Only the haystack is folded here, so the needle must be given in folded form already.
bool has_text(const std::string& haystack, const std::string& needle) {
  return ingest::case_fold(haystack).find(needle) != std::string::npos;
}

// A point with finite numeric x and y.
std::optional<Point2> point_of(const archicad::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto x = value.find("x"), y = value.find("y");
  if (x == value.end() || y == value.end() || !x->is_number() || !y->is_number()) return std::nullopt;
  const Point2 point{x->get<double>(), y->get<double>()};
  if (!std::isfinite(point[0]) || !std::isfinite(point[1])) return std::nullopt;
  return point;
}

// The keys are tried in a fixed order, and missing or malformed ones add nothing. The list is a
// loose set of points rather than an outline: a line gives its two ends, and an arc may give its
// origin as well.
void collect(const archicad::Json& details, std::vector<Point2>& out) {
  if (!details.is_object()) return;
  for (const char* key : {"origin", "begCoordinate", "endCoordinate"})
    if (const auto it = details.find(key); it != details.end())
      if (const auto point = point_of(*it)) out.push_back(*point);
  for (const char* key : {"coordinates", "polygonCoordinates"})
    if (const archicad::Json* list = archicad::list_in(details, key))
      for (const archicad::Json& item : *list)
        if (const auto point = point_of(item)) out.push_back(*point);
}

}  // namespace

std::optional<std::string> boundary_layer(archicad::ArchicadConnection& connection, const std::string& wanted) {
  const std::string folded = ingest::case_fold(wanted);
  for (const archicad::Json& attribute : layer_attributes(connection)) {
    const std::string name = archicad::text_in(attribute, "name");
    // The name is returned as the project spells it, not folded. The keyword is compared exactly,
    // so \"Auto\" looks for a layer of that name.
    if (wanted == AUTO_BOUNDARY_LAYER ? has_text(name, "boundar") : ingest::case_fold(name) == folded) return name;
  }
  return std::nullopt;
}

std::vector<Point2> boundary_points(archicad::ArchicadConnection& connection, const std::string& layer) {
  const std::string folded = ingest::case_fold(layer);
  // A set, because several layers can fold to the same name and the points of all of them are
  // wanted. If none matches it stays empty and no row passes the test below.
  std::set<double> indexes;
  for (const archicad::Json& attribute : layer_attributes(connection))
    if (ingest::case_fold(archicad::text_in(attribute, "name")) == folded && attribute.contains("index") &&
        attribute["index"].is_number())
      indexes.insert(attribute["index"].get<double>());

  std::vector<Point2> points;
  for (const char* type : BOUNDARY_TYPES) {
    // Declared outside the try because details points into an answer that ends with that block;
    // the rows are copied out before it goes.
    archicad::Json rows;
    try {
      const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
      const archicad::Json* elements = archicad::list_in(listed, "elements");
      // With no elements of this type there is nothing to ask details for, so the second command
      // is saved.
      if (!elements || elements->empty()) continue;
      const archicad::Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
      const archicad::Json* details = archicad::list_in(answer, "detailsOfElements");
      if (!details) continue;
      rows = *details;
    } catch (const archicad::CommandFailedError&) {
      continue;  // an element type this Archicad refuses
    }
    for (const archicad::Json& row : rows) {
      if (!row.is_object() || !row.contains("layerIndex") || !row["layerIndex"].is_number()) continue;
      // The element query covers the whole type, so the layer is sorted out here, row by row.
      if (!indexes.contains(row["layerIndex"].get<double>())) continue;
      if (const auto it = row.find("details"); it != row.end()) collect(*it, points);
    }
  }
  return points;
}

}  // namespace quembra::sheets
