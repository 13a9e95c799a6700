// Trees with a canopy size and the word for how it was sized: council
// inventories where they reach, OpenStreetMap's trees for the rest.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/plane/contour_cut.hpp"
#include "site/bundles/features.hpp"
#include "site/http/fetch.hpp"
#include "site/plane/frames.hpp"
#include "site/http/log.hpp"
#include "site/sources.hpp"

namespace quembra::site {

// How a canopy was sized.
inline constexpr const char* MEASURED = "measured";
inline constexpr const char* ESTIMATED = "estimated";
inline constexpr const char* NOMINAL = "nominal";
// Drawn for a street tree whose size nothing records.
inline constexpr double NOMINAL_CANOPY_M = 6.0;
inline constexpr double ROW_SPACING_M = 8.0;
// An OpenStreetMap tree this near a council tree is the same tree mapped twice.
inline constexpr double MERGE_TOLERANCE_M = 4.0;

class Tree {
 public:
  Tree(double lon, double lat, double canopy_m = NOMINAL_CANOPY_M, std::string canopy_from = NOMINAL,
       std::optional<double> height_m = std::nullopt, std::optional<double> dbh_cm = std::nullopt,
       std::optional<std::string> species = std::nullopt, std::optional<std::string> common = std::nullopt,
       std::string source = OSM);
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  Point2 point() const { return {lon_, lat_}; }
  // Crown diameter in metres.
  double canopy_m() const { return canopy_m_; }
  const std::string& canopy_from() const { return canopy_from_; }
  const std::optional<double>& height_m() const { return height_m_; }
  // Trunk diameter at breast height.
  const std::optional<double>& dbh_cm() const { return dbh_cm_; }
  const std::optional<std::string>& species() const { return species_; }
  const std::optional<std::string>& common() const { return common_; }
  // The publisher's slug.
  const std::string& source() const { return source_; }
  nlohmann::ordered_json to_json() const;
  // Also reads a bare [lon, lat], as older bundles saved a nominal OpenStreetMap tree.
  static Tree from_dict(const nlohmann::ordered_json& value);
  friend bool operator==(const Tree&, const Tree&) = default;

 private:
  double lon_;
  double lat_;
  double canopy_m_;
  std::string canopy_from_;
  std::optional<double> height_m_;
  std::optional<double> dbh_cm_;
  std::optional<std::string> species_;
  std::optional<std::string> common_;
  std::string source_;
};

// Which attribute of an inventory holds each size and name; empty when none does.
struct TreeFields {
  std::string_view height;
  std::string_view canopy;
  std::string_view dbh;
  std::string_view species;
  std::string_view common;
};

// Whether an inventory record (its attributes) is a tree to draw.
using TreeKeep = bool (*)(const nlohmann::ordered_json& properties);

// A council's tree inventory on a public ArcGIS point layer.
class TreeSource {
 public:
  TreeSource(std::string_view slug, std::string_view name, ServiceRoot root, LonLatBox bbox, TreeFields fields,
             TreeKeep test = nullptr, std::vector<std::string_view> keep_fields = {});
  std::string_view slug() const { return slug_; }
  // For the log.
  std::string_view name() const { return name_; }
  std::string layer(const ServiceSettings& settings) const { return layer_(settings); }
  // West, south, east, north in degrees.
  const LonLatBox& bbox() const { return bbox_; }
  const TreeFields& fields() const { return fields_; }
  // Nothing keeps every record.
  TreeKeep keep() const { return keep_; }
  // The attributes the keep test reads: they must be asked for too.
  const std::vector<std::string_view>& keep_fields() const { return keep_fields_; }
  // The sized and named fields in order, then the keep test's; "*" when none.
  std::string out_fields() const;

 private:
  std::string_view slug_;
  std::string_view name_;
  ServiceRoot layer_;
  LonLatBox bbox_;
  TreeFields fields_;
  TreeKeep keep_;
  std::vector<std::string_view> keep_fields_;
};

// The council's hosted feature layer Trees, layer 0.
std::string city_of_sydney_trees(const ServiceSettings& settings);

extern const std::vector<TreeSource> COUNCIL_TREES;

// The canopy to draw and its provenance word: a recorded canopy (clamped to
// 1-40 m), else 0.6 of the height, else 0.2 m a centimetre of trunk (both clamped
// to 2-25 m), else nominal.
std::pair<double, std::string> resolve_canopy(std::optional<double> canopy, std::optional<double> height,
                                              std::optional<double> dbh_cm);

// A length tag in metres: a number ("8", "8.5", "8,5") and an optional unit
// ("m", "cm", "ft", "'"); nothing for zero or any other text.
std::optional<double> parse_metres(std::string_view value);

// A natural=tree node.
Tree tree_from_osm(double lon, double lat, const nlohmann::ordered_json& tags);

// Nominal trees along a natural=tree_row line, `spacing_m` apart on the ground,
// the first half a step in.
std::vector<Tree> trees_along_row(const Line& line, double spacing_m = ROW_SPACING_M);

// The inventories whose box the extent touches, in registry order.
std::vector<TreeSource> sources_for(const Extent& extent);

// Every inventory tree in the extent; nothing asked outside every box. Logs
// "  <name>: <n> trees" per inventory. Throws FetchError when one fails.
std::vector<Tree> council_trees(const Http& http, const Extent& extent, const Log& log = {});

// The council trees in order, then the OpenStreetMap trees that no council tree
// lies strictly within `tolerance_m` of.
std::vector<Tree> merge_trees(std::span<const Tree> council, std::span<const Tree> osm,
                              double tolerance_m = MERGE_TOLERANCE_M);

}  // namespace quembra::site
