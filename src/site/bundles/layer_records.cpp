/*
 * Turns the features of map layers into typed records, one function per layer, and merges the
 * answers of several point queries into one SiteControls. Each layer function walks features_of,
 * reads attributes through the lenient lookups and takes its shape from rings_of, paths_of or
 * point_of. An absent member or an unexpected type passes through as null, empty text or no value,
 * and the record is then skipped or left without that value. lot_identity supplies the key by
 * which distinct_lots removes repeats.
 */
#include "site/bundles/layer_records.hpp"

#include <charconv>
#include <cmath>
#include <set>

#include "core/text.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/bundles/json_text.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

const ojson& features_of(const FeatureCollection& collection) {
  static const ojson none = ojson::array();
  const auto& features = member_or_null(collection, "features");
  // Anything but a list reads as an empty array, so the loops over the result need no check of
  // their own.
  return features.is_array() ? features : none;
}

const ojson& properties_of(const Feature& feature) { return member_or_null(feature, "properties"); }
const ojson& geometry_of(const Feature& feature) { return member_or_null(feature, "geometry"); }

// The attribute as text; empty for null or absent.
std::string attribute_text(const ojson& properties, std::string_view name) {
  const auto& value = member_or_null(properties, name);
  return value.is_null() ? std::string() : text_of(value);
}

// Accepts a number or a string holding just a number: " 9.5 " gives 9.5, while "9.5 m" and "" give
// nothing.
std::optional<double> number_in(const ojson& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = core::trimmed(value.get<std::string>());
  double out = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end test is what rejects trailing text, because from_chars stops without an error at the
  // first character it cannot use.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<int> integer_in(const ojson& value) {
  const auto number = number_in(value);
  // The finite test is needed because from_chars also reads "inf", which equals its own floor.
  if (!number || !std::isfinite(*number) || *number != std::floor(*number)) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::vector<Road> roads_from(const FeatureCollection& collection) {
  std::vector<Road> out;
  for (const auto& feature : features_of(collection)) {
    const auto& p = properties_of(feature);
    std::string name = attribute_text(p, "roadnamebase");
    const std::string type = attribute_text(p, "roadnametype");
    // The blank goes in only between two non-empty parts, so a road with just one of them gets no
    // stray space.
    if (!name.empty() && !type.empty()) name += ' ';
    name += type;
    const auto hierarchy = integer_in(member_or_null(p, "functionhierarchy"));
    auto lanes = integer_in(member_or_null(p, "lanecount"));
    // A lane count of 0 is taken as unknown rather than as a road without lanes.
    if (lanes == 0) lanes.reset();
    for (Line& path : paths_of(geometry_of(feature))) {
      // The loop owns the list paths_of returned, so each path can be moved out; the name is
      // copied because every path of the feature carries it.
      out.emplace_back(name, hierarchy.value_or(UNCLASSIFIED_HIERARCHY), lanes, std::move(path));
    }
  }
  return out;
}

RailLines rail_lines_from(const FeatureCollection& collection) {
  std::vector<Line> train, tram;
  for (const auto& feature : features_of(collection)) {
    const auto& subtype = member_or_null(properties_of(feature), "classsubtype");
    // Only a JSON number counts here: the text "2" leaves the feature among the trains.
    const bool is_tram = subtype.is_number() && subtype.get<double>() == 2.0;
    for (Line& path : paths_of(geometry_of(feature))) (is_tram ? tram : train).push_back(std::move(path));
  }
  return RailLines(std::move(train), std::move(tram));
}

std::vector<NamedPoint> named_points_from(const FeatureCollection& collection) {
  std::vector<NamedPoint> out;
  for (const auto& feature : features_of(collection)) {
    const auto point = point_of(geometry_of(feature));
    const std::string name = attribute_text(properties_of(feature), "generalname");
    if (point && !name.empty()) out.emplace_back(name, (*point)[0], (*point)[1]);
  }
  return out;
}

std::vector<NamedArea> named_areas_from(const FeatureCollection& collection) {
  // Square degrees to square metres near Sydney: a fixed factor, not a projection.
  constexpr double M_PER_DEG_LON = 111320.0;
  constexpr double M_PER_DEG_LAT = 92400.0;
  std::vector<NamedArea> out;
  for (const auto& feature : features_of(collection)) {
    const std::string name = attribute_text(properties_of(feature), "generalname");
    const auto rings = rings_of(geometry_of(feature));
    // The first ring decides: with fewer than three points in it the feature is dropped, whatever
    // rings follow.
    if (name.empty() || rings.empty() || rings.front().size() < 3) continue;
    const Ring* largest = &rings.front();
    for (const Ring& ring : rings) {
      // Areas are compared without their sign, so the direction a ring is drawn in does not
      // matter; on a tie the earlier ring stays.
      if (std::abs(ring_area(ring)) > std::abs(ring_area(*largest))) largest = &ring;
    }
    const Point2 label = ring_centroid(*largest);
    // An area of 0.000001 square degrees comes to about 10,286 square metres.
    out.emplace_back(name, label[0], label[1], std::abs(ring_area(*largest)) * M_PER_DEG_LON * M_PER_DEG_LAT);
  }
  return out;
}

std::vector<Contour> contours_from(const FeatureCollection& collection) {
  std::vector<Contour> out;
  for (const auto& feature : features_of(collection)) {
    const auto elevation = number_in(member_or_null(properties_of(feature), "elevation"));
    if (!elevation) continue;
    for (Line& path : paths_of(geometry_of(feature))) out.emplace_back(*elevation, std::move(path), NSW_SPATIAL);
  }
  return out;
}

std::vector<Neighbour> neighbours_from(const FeatureCollection& collection) {
  std::vector<Neighbour> out;
  for (const auto& feature : features_of(collection)) {
    const auto point = point_of(geometry_of(feature));
    const std::string number = attribute_text(properties_of(feature), "housenumber");
    // A slash marks a unit's number: "3/12" is left out and "12A" is kept.
    if (point && !number.empty() && number.find('/') == std::string::npos) {
      out.emplace_back(number, (*point)[0], (*point)[1]);
    }
  }
  return out;
}

// Falls back in a fixed order: the id, the first non-empty ring, the first non-empty path, the
// point, and last the empty string. A coordinate key is JSON text such as "[151.2, -33.8]".
std::string lot_identity(const Feature& lot) {
  std::string id = attribute_text(properties_of(lot), "lotidstring");
  if (!id.empty()) return id;
  const auto& geometry = geometry_of(lot);
  for (const Ring& ring : rings_of(geometry)) {
    if (!ring.empty()) return json_text(ojson::array({ring[0][0], ring[0][1]}));
  }
  for (const Line& path : paths_of(geometry)) {
    if (!path.empty()) return json_text(ojson::array({path[0][0], path[0][1]}));
  }
  if (const auto point = point_of(geometry)) return json_text(ojson::array({(*point)[0], (*point)[1]}));
  return {};
}

FeatureCollection distinct_lots(const std::vector<Feature>& lots) {
  std::set<std::string> seen;
  std::vector<Feature> kept;
  for (const Feature& lot : lots) {
    // insert reports true only for a key not met before, so the first lot of each identity is
    // kept. Lots with neither an id nor coordinates share the empty key and count as one.
    if (seen.insert(lot_identity(lot)).second) kept.push_back(lot);
  }
  return collection_of(std::move(kept));
}

SiteControls site_controls_from(const ControlAnswers& answers) {
  static const ojson none = ojson::object();
  // With no zone answer the lookups run on an empty object, and each zone value ends up as
  // nothing.
  const ojson& zone = answers.zone ? *answers.zone : none;
  SiteControls::Values v;
  v.epi_name = non_empty(attribute_text(zone, "EPI_NAME"));
  v.lga_name = non_empty(attribute_text(zone, "LGA_NAME"));
  v.zone_code = non_empty(attribute_text(zone, "SYM_CODE"));
  std::string purpose = attribute_text(zone, "LAY_CLASS");
  if (purpose.empty()) purpose = attribute_text(zone, "PURPOSE");
  v.zone_purpose = non_empty(core::trimmed(purpose));
  const auto positive = [](const std::optional<ojson>& answer, const char* name) -> std::optional<double> {
    if (!answer) return std::nullopt;
    const auto value = number_in(member_or_null(*answer, name));
    // Zero and negative values mean that no control is set. Written as a negated comparison, the
    // test also turns away NaN, which is not greater than anything.
    if (!value || !(*value > 0.0)) return std::nullopt;
    return value;
  };
  v.max_height_m = positive(answers.height, "MAX_B_H");
  v.fsr = positive(answers.fsr, "FSR");
  v.min_lot_size_m2 = positive(answers.lot_size, "LOT_SIZE");
  for (const auto& feature : features_of(answers.heritage)) {
    const auto& p = properties_of(feature);
    std::string name = attribute_text(p, "H_NAME");
    if (name.empty()) name = attribute_text(p, "LAY_CLASS");
    name = core::trimmed(name);
    // An item without a name under either attribute is dropped, while one without a significance
    // is kept.
    if (name.empty()) continue;
    v.heritage.emplace_back(name, non_empty(attribute_text(p, "SIG")));
  }
  return SiteControls(std::move(v));
}

}  // namespace quembra::site
