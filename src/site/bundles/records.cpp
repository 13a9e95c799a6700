/*
 * Converts the records to the JSON of a saved site and back. Each to_json writes every field, with
 * null for an absent optional, and the matching from_dict looks up the same keys and hands the
 * values to the constructor. Members a record cannot do without go through the required_ helpers,
 * which are also given the record's name; the others go through member_or_null. A key is spelled
 * out separately in the writer and the reader, so renaming one means changing both, and sites
 * already saved still hold the old key.
 */
#include "site/bundles/records.hpp"

#include <cmath>

#include "site/bundles/json_fields.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

}  // namespace

Road::Road(std::string name, int hierarchy, std::optional<int> lanes, Line coords)
    : name_(std::move(name)), hierarchy_(hierarchy), lanes_(lanes), coords_(std::move(coords)) {}

ojson Road::to_json() const {
  // A braced list of name and value pairs becomes a JSON object, and ordered_json keeps the keys
  // in the order written here. Both branches of the lanes choice are wrapped in ojson because the
  // conditional operator needs a common type.
  return {{"name", name_},
          {"hierarchy", hierarchy_},
          {"lanes", lanes_ ? ojson(*lanes_) : ojson(nullptr)},
          {"coords", line_json(coords_)}};
}

Road Road::from_dict(const ojson& object) {
  const std::string name = text_of(required_member(object, "name", "road"));
  const Line coords = line_from_json(required_member(object, "coords", "road"), "coords", "road");
  const auto hierarchy = optional_integer(member_or_null(object, "hierarchy"));
  // The optional is tested before it is read. A Road built with hierarchy 0 is saved as 0 but
  // comes back as 6, so that one value does not survive a round trip.
  return Road(name, hierarchy && *hierarchy != 0 ? *hierarchy : UNCLASSIFIED_HIERARCHY,
              optional_integer(member_or_null(object, "lanes")), coords);
}

NamedPoint::NamedPoint(std::string name, double lon, double lat, std::optional<std::string> category)
    : name_(std::move(name)), lon_(lon), lat_(lat), category_(std::move(category)) {}

ojson NamedPoint::to_json() const {
  return {{"name", name_}, {"lon", lon_}, {"lat", lat_}, {"category", optional_json(category_)}};
}

NamedPoint NamedPoint::from_dict(const ojson& object) {
  // The order in which these arguments are evaluated is not fixed by the language, so do not count
  // on the name being read before the coordinates.
  return NamedPoint(text_of(required_member(object, "name", "named point")),
                    required_number(object, "lon", "named point"), required_number(object, "lat", "named point"),
                    optional_text(member_or_null(object, "category")));
}

NamedArea::NamedArea(std::string name, double lon, double lat, double area_m2)
    : name_(std::move(name)), lon_(lon), lat_(lat), area_m2_(area_m2) {}

ojson NamedArea::to_json() const { return {{"name", name_}, {"lon", lon_}, {"lat", lat_}, {"area_m2", area_m2_}}; }

NamedArea NamedArea::from_dict(const ojson& object) {
  return NamedArea(text_of(required_member(object, "name", "named area")), required_number(object, "lon", "named area"),
                   required_number(object, "lat", "named area"), required_number(object, "area_m2", "named area"));
}

RailLines::RailLines(std::vector<Line> train, std::vector<Line> tram)
    : train_(std::move(train)), tram_(std::move(tram)) {}

ojson RailLines::to_json() const { return {{"train", lines_json(train_)}, {"tram", lines_json(tram_)}}; }

RailLines RailLines::from_dict(const ojson& object) {
  // Either key may be absent, in which case lines_from is handed a null; a road's or contour's
  // coords, by contrast, are required.
  return RailLines(lines_from(member_or_null(object, "train"), "train", "rail lines"),
                   lines_from(member_or_null(object, "tram"), "tram", "rail lines"));
}

Contour::Contour(double elevation, Line coords, std::string source)
    : elevation_(elevation), coords_(std::move(coords)), source_(std::move(source)) {}

ojson Contour::to_json() const {
  return {{"elevation", elevation_}, {"coords", line_json(coords_)}, {"source", source_}};
}

Contour Contour::from_dict(const ojson& object) {
  const auto& source = member_or_null(object, "source");
  // A null source must not reach text_of, so it becomes an empty text first, and the next line
  // then treats null and "" alike.
  std::string slug = source.is_null() ? std::string() : text_of(source);
  if (slug.empty()) slug = NSW_SPATIAL;
  return Contour(required_number(object, "elevation", "contour"),
                 line_from_json(required_member(object, "coords", "contour"), "coords", "contour"), slug);
}

Neighbour::Neighbour(std::string house_number, double lon, double lat)
    : house_number_(std::move(house_number)), lon_(lon), lat_(lat) {}

ojson Neighbour::to_json() const { return {{"house_number", house_number_}, {"lon", lon_}, {"lat", lat_}}; }

Neighbour Neighbour::from_dict(const ojson& object) {
  return Neighbour(text_of(required_member(object, "house_number", "neighbour")),
                   required_number(object, "lon", "neighbour"), required_number(object, "lat", "neighbour"));
}

ojson SiteControls::to_json() const {
  // Starting from an explicit array makes a site without heritage items write [] rather than null.
  // Each item becomes a two-element row, such as ["Old Mill", null] when the significance is
  // absent.
  auto heritage = ojson::array();
  for (const auto& [name, significance] : values_.heritage) heritage.push_back({name, optional_json(significance)});
  return {{"epi_name", optional_json(values_.epi_name)},
          {"lga_name", optional_json(values_.lga_name)},
          {"zone_code", optional_json(values_.zone_code)},
          {"zone_purpose", optional_json(values_.zone_purpose)},
          {"max_height_m", optional_json(values_.max_height_m)},
          {"fsr", optional_json(values_.fsr)},
          {"min_lot_size_m2", optional_json(values_.min_lot_size_m2)},
          {"heritage", std::move(heritage)}};
}

SiteControls SiteControls::from_dict(const ojson& object) {
  // Filled by member name and then moved in whole, so the three adjacent numbers cannot be mixed
  // up as positional arguments could. A new control needs a line here and one in to_json.
  Values v;
  v.epi_name = optional_text(member_or_null(object, "epi_name"));
  v.lga_name = optional_text(member_or_null(object, "lga_name"));
  v.zone_code = optional_text(member_or_null(object, "zone_code"));
  v.zone_purpose = optional_text(member_or_null(object, "zone_purpose"));
  v.max_height_m = optional_number(member_or_null(object, "max_height_m"));
  v.fsr = optional_number(member_or_null(object, "fsr"));
  v.min_lot_size_m2 = optional_number(member_or_null(object, "min_lot_size_m2"));
  const auto& heritage = member_or_null(object, "heritage");
  // Anything but an array, including the null of a missing key, leaves the list empty.
  if (heritage.is_array()) {
    for (const auto& item : heritage) {
      // Skips a row that is not an array or has no name, since item[0] below needs an element to
      // read.
      if (!item.is_array() || item.empty()) continue;
      // A row may be shorter or longer than to_json writes: ["Old Mill"] gives a name with no
      // significance, and elements after the second are ignored.
      v.heritage.emplace_back(text_of(item[0]), item.size() > 1 ? optional_text(item[1]) : std::nullopt);
    }
  }
  return SiteControls(std::move(v));
}

}  // namespace quembra::site
