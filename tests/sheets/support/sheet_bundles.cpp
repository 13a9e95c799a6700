/*
 * Turns shapes given in project metres into the longitude and latitude rings and GeoJSON that
 * bundles hold, and reads finished drawings back for the tests to check. The building half goes
 * from points through the frame to rings, features and collections. The reading half picks
 * elements by layer, colour, ID or wording and keeps the order they were drawn in, except for the
 * sorted IDs. Several readers return pointers into the drawing, so it has to stay alive and
 * unchanged while they are used.
 */
#include "support/sheet_bundles.hpp"

#include <algorithm>

#include "sheets/drawing/sheet_words.hpp"

namespace quembra::sheets::test_support {

Frame test_frame() { return frame_for(nullptr, {LON, LAT}, "site"); }

Point2 lonlat(const Frame& frame, double x, double y) { return frame.unproject(x, y); }

// Converts point for point and does not close the ring; a caller who needs it closed repeats the
// first point, as rectangle() does.
site::Ring lonlat_ring(const Frame& frame, const std::vector<Point2>& xy) {
  site::Ring out;
  for (const Point2& p : xy) out.push_back(lonlat(frame, p[0], p[1]));
  return out;
}

std::vector<Point2> rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// In GeoJSON the first ring is the outline and later ones are holes. The order is kept as given,
// and nothing checks it or the closing point.
site::Feature polygon_feature(std::vector<site::Ring> rings, nlohmann::ordered_json properties) {
  nlohmann::ordered_json coordinates = nlohmann::ordered_json::array();
  for (const site::Ring& ring : rings) {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const Point2& p : ring) points.push_back({p[0], p[1]});
    coordinates.push_back(std::move(points));
  }
  return {{"type", "Feature"},
          {"geometry", {{"type", "Polygon"}, {"coordinates", std::move(coordinates)}}},
          {"properties", std::move(properties)}};
}

site::FeatureCollection collection(std::vector<site::Feature> features) {
  return {{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

std::map<std::string, Counts> counts_by_layer(const Drawing& d) {
  std::map<std::string, Counts> out;
  // The map makes a zeroed entry on first use, so a layer with nothing on it is absent from the
  // result, not listed with zeros.
  for (const Fill& f : d.fills()) ++out[f.layer].fills;
  for (const Line& l : d.lines()) ++out[l.layer].lines;
  for (const Text& t : d.texts()) ++out[t.layer].texts;
  for (const Figure& f : d.figures()) ++out[f.layer].figures;
  return out;
}

// Repeated IDs stay in, so a test also notices an element drawn twice.
std::vector<std::string> sorted_ids(const Drawing& d) {
  std::vector<std::string> ids;
  for (const Fill& f : d.fills()) ids.push_back(f.element_id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<const Text*> texts_on(const Drawing& d, std::string_view part) {
  std::vector<const Text*> out;
  for (const Text& t : d.texts())
    if (t.layer == d.layer(part)) out.push_back(&t);
  return out;
}

std::vector<const Fill*> fills_on(const Drawing& d, std::string_view part) {
  std::vector<const Fill*> out;
  for (const Fill& f : d.fills())
    if (f.layer == d.layer(part)) out.push_back(&f);
  return out;
}

std::vector<const Line*> lines_on(const Drawing& d, std::string_view part) {
  std::vector<const Line*> out;
  for (const Line& l : d.lines())
    if (l.layer == d.layer(part)) out.push_back(&l);
  return out;
}

std::vector<const Fill*> fills_with(const Drawing& d, std::string_view id_prefix) {
  return kept(d.fills(), [&](const Fill& f) { return f.element_id.starts_with(id_prefix); });
}

std::vector<const Line*> lines_in(const Drawing& d, std::string_view colour) {
  // The comparison is by layer, so lines of another part that shares the legend's layer are left
  // out as well.
  const std::string sheet = d.layer("Legend");
  return kept(d.lines(), [&](const Line& l) { return l.colour == colour && l.layer != sheet; });
}

std::vector<std::string> texts_from(const Drawing& d, std::string_view prefix) {
  std::vector<std::string> out;
  for (const Text& t : d.texts())
    if (t.text.starts_with(prefix)) out.push_back(t.text);
  return out;
}

std::vector<std::string> legend_labels(const Drawing& d, std::string_view title) {
  // The legend is drawn last: its title is the last text of that wording, and
  // each row ends with its label beside the swatch, right of the title's edge.
  const auto& texts = d.texts();
  // The size stands for "not found", and the loop runs to the end so that a later match replaces
  // an earlier one.
  std::size_t start = texts.size();
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i].text == title) start = i;
  std::vector<std::string> out;
  if (start == texts.size()) return out;
  const double x = texts[start].at[0];
  // The small margin drops texts that start level with the title, such as a second heading.
  for (std::size_t i = start + 1; i < texts.size(); ++i)
    if (texts[i].at[0] > x + 1e-9) out.push_back(texts[i].text);
  return out;
}

}  // namespace quembra::sheets::test_support
