/*
 * Reads placed objects from Archicad in up to three Tapir calls: one lists the GUIDs, one fetches
 * their details, and an optional one fetches GDL parameters. Answers carry no GUID that is checked
 * here, so rows are matched to objects purely by position, and request order must be kept
 * throughout. Details that are absent or of the wrong type fall back to zeros, empty text or no
 * value. Parameter values become display text as they are read, so later lookups by name return
 * the shortened form.
 */
#include "archicad/library_objects.hpp"

#include <algorithm>

#include "archicad/answer_text.hpp"
#include "archicad/element_reading.hpp"
#include "ingest/names.hpp"
#include "core/utf8.hpp"

namespace quembra::archicad {

namespace {

// Each axis is read on its own, so a point with only x = 2.5 gives {2.5, 0, 0}; a caller cannot
// tell a missing coordinate from a real zero.
Point3 point_of(const Json& details, const char* key) {
  Point3 p{0.0, 0.0, 0.0};
  if (!details.contains(key) || !details[key].is_object()) return p;
  const char* axes[] = {"x", "y", "z"};
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& v = details[key].contains(axes[i]) ? details[key][axes[i]] : Json();
    if (v.is_number()) p[i] = v.get<double>();
  }
  return p;
}

// Returns as many objects as it was given, in the same order, asking for parameters only for the
// first `limit`. An answer without the expected array gives the objects back unchanged.
std::vector<LibraryObject> fill_parameters(ArchicadConnection& connection, const std::vector<LibraryObject>& objects,
                                           std::size_t limit) {
  const std::size_t n = std::min(limit, objects.size());
  if (n == 0) return objects;
  std::vector<std::string> guids;
  for (std::size_t i = 0; i < n; ++i) guids.push_back(objects[i].guid());
  const Json answer = connection.run_tapir("GetGDLParametersOfElements", {{"elements", element_ids(guids)}});
  if (!answer.is_object() || !answer.contains("gdlParametersOfElements") ||
      !answer["gdlParametersOfElements"].is_array())
    return objects;
  const Json& rows = answer["gdlParametersOfElements"];
  std::vector<LibraryObject> out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // With 5 objects, a limit of 3 and 2 rows returned, objects 0 and 1 are refilled; 2 has no
    // row, 3 and 4 were not asked for, and all three pass through as they were.
    if (i >= n || i >= rows.size()) {
      out.push_back(objects[i]);
      continue;
    }
    // Stays empty when the row holds no parameter list, and then replaces whatever parameters the
    // object carried before.
    std::vector<Parameter> parameters;
    if (rows[i].is_object() && rows[i].contains("parameters") && rows[i]["parameters"].is_array()) {
      for (const Json& p : rows[i]["parameters"]) {
        if (!p.is_object()) continue;
        parameters.emplace_back(text_member(p, "name"), shown_value(p.contains("value") ? p["value"] : Json()));
      }
    }
    out.push_back(objects[i].with_parameters(std::move(parameters)));
  }
  return out;
}

}  // namespace

std::optional<std::string> LibraryObject::parameter(std::string_view name) const {
  const std::string wanted = ingest::case_fold(name);
  for (const auto& [n, value] : parameters_)
    if (ingest::case_fold(n) == wanted) return value;
  return std::nullopt;
}

LibraryObject LibraryObject::with_parameters(std::vector<Parameter> parameters) const {
  LibraryObject copy = *this;
  copy.parameters_ = std::move(parameters);
  return copy;
}

std::vector<LibraryObject> library_objects(ArchicadConnection& connection, std::size_t with_parameters) {
  const std::vector<std::string> guids = element_guids(
      connection.run_tapir("GetElementsByType", {{"elementType", "Object"}}), "GetElementsByType");
  if (guids.empty()) return {};
  const Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", element_ids(guids)}});
  const Json& rows = parallel_rows(answer, "detailsOfElements", guids.size(), "GetDetailsOfElements", "objects");
  std::vector<LibraryObject> out;
  for (std::size_t i = 0; i < guids.size(); ++i) {
    const Json& row = rows[i];
    // Skipped only after indexing, so guids[i] still belongs to rows[i]. The parameter limit
    // therefore counts the objects kept, not the GUIDs listed.
    if (!readable_row(row)) continue;
    const Json details = row.contains("details") && row["details"].is_object() ? row["details"] : Json::object();
    const std::string part = details.contains("libPart") ? text_member(details["libPart"], "name") : "";
    const double angle = details.contains("angle") && details["angle"].is_number() ? details["angle"].get<double>()
                                                                                   : 0.0;
    out.emplace_back(guids[i], part, point_of(details, "origin"), point_of(details, "dimensions"), angle,
                     row.contains("floorIndex") ? whole_number(row["floorIndex"]) : std::nullopt,
                     row.contains("layerIndex") ? whole_number(row["layerIndex"]) : std::nullopt);
  }
  return with_parameters > 0 ? fill_parameters(connection, out, with_parameters) : out;
}

std::vector<LibraryObject> gdl_parameters(ArchicadConnection& connection, const std::vector<LibraryObject>& objects) {
  return fill_parameters(connection, objects, objects.size());
}

// Comparing byte sizes is enough to detect a cut, since a prefix is shorter only if something was
// dropped: 60 characters stay whole, 61 become 57 plus the dots.
std::string shown_value(const Json& value) {
  std::string text;
  if (value.is_array()) text = "<array of " + std::to_string(value.size()) + ">";
  else if (value.is_string()) text = value.get<std::string>();
  else text = answer_text(value);
  // Characters, not bytes: a cut never splits one.
  if (core::first_code_points(text, SHOWN_VALUE_LIMIT).size() < text.size())
    text = core::first_code_points(text, SHOWN_VALUE_LIMIT - 3) + "...";
  return text;
}

}  // namespace quembra::archicad
