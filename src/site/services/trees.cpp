/*
 * Builds Tree records from council inventories and from OpenStreetMap tags, and joins the two sets
 * without drawing a tree twice. Both paths read whatever sizes are recorded, pass them through
 * resolve_canopy for a crown width and the word for its origin, and keep the raw height and trunk
 * figures beside it. Tree rows have no sizes, so their trees are nominal ones placed at even
 * steps. merge_trees comes last and gives council trees precedence. Distances are measured on the
 * Mercator plane, with ground metres first multiplied by scale_factor at one latitude.
 */
#include "site/services/trees.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include <fmt/format.h>

#include "core/text.hpp"
#include "site/services/arcgis.hpp"
#include "site/bundles/json_fields.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

constexpr std::string_view BLANKS = " \t\r\n\f\v";

// A tag's value as text, or nothing when it is absent or empty.
std::optional<std::string> nonempty_tag(const nlohmann::ordered_json& tags, const char* key) {
  // Tags that aren't an object count as no tags at all, so a caller may pass null.
  if (!tags.is_object()) return std::nullopt;
  const auto it = tags.find(key);
  if (it == tags.end() || it->is_null()) return std::nullopt;
  std::string text = it->is_string() ? it->get<std::string>() : it->dump();
  if (text.empty()) return std::nullopt;
  return text;
}

// Gives nothing for an absent tag and for one that can't be read, so callers can fall back to the
// next tag in either case.
std::optional<double> metres_tag(const nlohmann::ordered_json& tags, const char* key) {
  const auto text = nonempty_tag(tags, key);
  return text ? parse_metres(*text) : std::nullopt;
}

// An attribute read as a finite number above 0: a number, or text that is one.
std::optional<double> positive(const ojson& properties, std::string_view field) {
  // An empty field name means the inventory has no such attribute.
  if (field.empty()) return std::nullopt;
  const ojson& value = member_or_null(properties, field);
  double number = 0.0;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    const std::string_view text = core::trimmed_view(value.get_ref<const std::string&>());
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: "12.5" passes and "12 m" does not.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // from_chars also accepts "inf" and "nan", so text can reach this point without being finite.
  // Zero and negative figures count as not recorded, which lets resolve_canopy try the next size.
  if (!std::isfinite(number) || number <= 0.0) return std::nullopt;
  return number;
}

std::optional<std::string> nonempty_attribute(const ojson& properties, std::string_view field) {
  if (field.empty()) return std::nullopt;
  const ojson& value = member_or_null(properties, field);
  if (value.is_null()) return std::nullopt;
  // The copy is made within the same expression, while any temporary string from text_of is still
  // alive; a view kept past this statement could dangle.
  const std::string text{core::trimmed_view(text_of(value))};
  if (text.empty()) return std::nullopt;
  return text;
}

// A record with no status or an empty one is kept. Any other status must be exactly "Tree", case
// included.
bool is_standing_tree(const ojson& properties) {
  const ojson& status = member_or_null(properties, "Tree_Status");
  const std::string text = status.is_null() ? std::string{} : text_of(status);
  return text.empty() || text == "Tree";
}

}  // namespace

Tree::Tree(double lon, double lat, double canopy_m, std::string canopy_from, std::optional<double> height_m,
           std::optional<double> dbh_cm, std::optional<std::string> species, std::optional<std::string> common,
           std::string source)
    : lon_(lon),
      lat_(lat),
      canopy_m_(canopy_m),
      canopy_from_(std::move(canopy_from)),
      height_m_(height_m),
      dbh_cm_(dbh_cm),
      species_(std::move(species)),
      common_(std::move(common)),
      source_(std::move(source)) {}

ojson Tree::to_json() const {
  return {{"lon", lon_},
          {"lat", lat_},
          {"canopy_m", canopy_m_},
          {"canopy_from", canopy_from_},
          {"height_m", optional_json(height_m_)},
          {"dbh_cm", optional_json(dbh_cm_)},
          {"species", optional_json(species_)},
          {"common", optional_json(common_)},
          {"source", source_}};
}

Tree Tree::from_dict(const ojson& value) {
  if (value.is_array()) {
    // The bare position is wrapped as a line of one point so that line_from_json can read it;
    // point[0] is that position.
    const Line point = line_from_json(ojson::array({value}), "point", "tree");
    return Tree(point[0][0], point[0][1]);
  }
  const auto canopy = optional_number(member_or_null(value, "canopy_m"));
  const auto from = optional_text(member_or_null(value, "canopy_from"));
  const auto source = optional_text(member_or_null(value, "source"));
  // A missing or zero canopy becomes the nominal 6 m, and a missing or empty origin or source
  // takes the same default as the constructor. Only lon and lat are required.
  return Tree(required_number(value, "lon", "tree"), required_number(value, "lat", "tree"),
              canopy && *canopy != 0.0 ? *canopy : NOMINAL_CANOPY_M, from && !from->empty() ? *from : NOMINAL,
              optional_number(member_or_null(value, "height_m")), optional_number(member_or_null(value, "dbh_cm")),
              optional_text(member_or_null(value, "species")), optional_text(member_or_null(value, "common")),
              source && !source->empty() ? *source : OSM);
}

// The source stores views of its names and fields, not copies, so the text passed in must outlive
// it, as string literals do.
TreeSource::TreeSource(std::string_view slug, std::string_view name, ServiceRoot root, LonLatBox bbox,
                       TreeFields fields, TreeKeep test, std::vector<std::string_view> keep_fields)
    : slug_(slug),
      name_(name),
      layer_(root),
      bbox_(bbox),
      fields_(fields),
      keep_(test),
      keep_fields_(std::move(keep_fields)) {}

// A field of the keep test that already holds a size or name is not listed twice. For the City of
// Sydney the result is "TreeHeight,TreeCanopyNS,DBH_in_cm,SpeciesName,CommonName,Tree_Status".
std::string TreeSource::out_fields() const {
  std::vector<std::string> names;
  for (const std::string_view field : {fields_.height, fields_.canopy, fields_.dbh, fields_.species, fields_.common})
    if (!field.empty()) names.emplace_back(field);
  for (const std::string_view field : keep_fields_)
    if (std::find(names.begin(), names.end(), field) == names.end()) names.emplace_back(field);
  return names.empty() ? "*" : fmt::format("{}", fmt::join(names, ","));
}

std::string city_of_sydney_trees(const ServiceSettings& settings) {
  return settings.council_sydney() + "/Trees/FeatureServer/0";
}

// An attribute read by the keep test must also stand in the last argument. If Tree_Status were not
// asked for, is_standing_tree would find no status and keep every record.
const std::vector<TreeSource> COUNCIL_TREES = {
    TreeSource(CITY_OF_SYDNEY, "City of Sydney tree inventory", &city_of_sydney_trees,
               LonLatBox{151.17, -33.93, 151.24, -33.85},
               {.height = "TreeHeight",
                .canopy = "TreeCanopyNS",
                .dbh = "DBH_in_cm",
                .species = "SpeciesName",
                .common = "CommonName"},
               &is_standing_tree, {"Tree_Status"}),
};

// Tries the sizes from the most direct to the least, and a zero or negative one falls through to
// the next. A height of 10 m gives 6 m, 50 m gives 30 and is cut to 25, and 2 m gives 1.2 and is
// raised to 2. A clamped canopy figure still counts as measured.
std::pair<double, std::string> resolve_canopy(std::optional<double> canopy, std::optional<double> height,
                                              std::optional<double> dbh_cm) {
  // Figures far outside these bounds in a register are data-entry errors.
  if (canopy && *canopy > 0.0) return {std::clamp(*canopy, 1.0, 40.0), MEASURED};
  // Open-grown urban trees spread 0.5 to 0.8 of their height.
  if (height && *height > 0.0) return {std::clamp(0.6 * *height, 2.0, 25.0), ESTIMATED};
  // A 40 cm trunk under an 8 m crown.
  if (dbh_cm && *dbh_cm > 0.0) return {std::clamp(0.2 * *dbh_cm, 2.0, 25.0), ESTIMATED};
  return {NOMINAL_CANOPY_M, NOMINAL};
}

// Reads digits, an optional fraction, blanks and a unit, in that order, with nothing left over.
// "8,5 m" becomes 8.5, "250 cm" becomes 2.5 and "10 ft" becomes 3.048. A sign, a bare ".5" or a
// compound such as 5'11 gives nothing.
std::optional<double> parse_metres(std::string_view value) {
  std::string text{core::trimmed_view(value)};
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t i = 0;
  // Moves `i` past a run of digits and tells whether there was at least one.
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    // A decimal comma is overwritten with a point in the local copy, so that the number cut out
    // below has one form.
    text[i++] = '.';
    if (!digits()) return std::nullopt;
  }
  const std::string number = text.substr(0, i);
  while (i < text.size() && BLANKS.find(text[i]) != std::string_view::npos) ++i;
  const std::string_view unit = std::string_view(text).substr(i);
  double metres = std::stod(number);
  if (unit == "cm") {
    metres /= 100.0;
  } else if (unit == "ft" || unit == "'") {
    metres *= 0.3048;
  } else if (!unit.empty() && unit != "m") {
    return std::nullopt;
  }
  // Zero counts as unknown, so the caller goes on to its next tag.
  if (metres == 0.0) return std::nullopt;
  return metres;
}

Tree tree_from_osm(double lon, double lat, const nlohmann::ordered_json& tags) {
  auto height = metres_tag(tags, "height");
  if (!height) height = metres_tag(tags, "est_height");
  std::optional<double> dbh;
  // Girth over pi is the trunk's diameter in metres, and times 100 makes it centimetres: a girth
  // of 1.57 m is about 50 cm, which alone would give a crown of about 10 m.
  if (const auto girth = metres_tag(tags, "circumference")) dbh = *girth / std::numbers::pi * 100.0;
  const auto [canopy, from] = resolve_canopy(metres_tag(tags, "diameter_crown"), height, dbh);
  auto species = nonempty_tag(tags, "species");
  if (!species) species = nonempty_tag(tags, "genus");
  auto common = nonempty_tag(tags, "species:en");
  if (!common) common = nonempty_tag(tags, "genus:en");
  return Tree(lon, lat, canopy, from, height, dbh, species, common, OSM);
}

std::vector<Tree> trees_along_row(const Line& line, double spacing_m) {
  std::vector<Tree> trees;
  if (line.size() < 2) return trees;
  // Spacing is in ground metres but the walk is on the Mercator plane, so the step is stretched by
  // the scale at the first vertex and used for the whole line.
  const double step = spacing_m * scale_factor(line.front()[1]);
  // Written as a negation so that NaN is refused too. A zero or negative step would keep the loop
  // below from ending.
  if (!(step > 0.0)) return trees;
  // `carry` is the distance from the start of the current segment to the next tree, which keeps
  // the spacing even across bends. With a step of 8 and two segments of 10, the first has a tree
  // at 4 and carries 2 over; the second has trees at 2 and 10, so they stand 4, 12 and 20 along
  // the line.
  double carry = step / 2.0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point2 a = lonlat_to_mercator(line[i][0], line[i][1]);
    const Point2 b = lonlat_to_mercator(line[i + 1][0], line[i + 1][1]);
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    double at = carry;
    // The end of a segment is included. A tree that falls on a vertex is placed here, and the next
    // segment starts a full step in, so it isn't placed again.
    for (; at <= length; at += step) {
      const double t = length > 0.0 ? at / length : 0.0;
      const Point2 ll = mercator_to_lonlat(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t);
      trees.emplace_back(ll[0], ll[1]);
    }
    carry = at - length;
  }
  return trees;
}

std::vector<TreeSource> sources_for(const Extent& extent) {
  const LonLatBox box = lonlat_box(extent);
  std::vector<TreeSource> out;
  for (const TreeSource& source : COUNCIL_TREES)
    if (boxes_touch(source.bbox(), box)) out.push_back(source);
  return out;
}

std::vector<Tree> council_trees(const Http& http, const Extent& extent, const Log& log) {
  std::vector<Tree> trees;
  for (const TreeSource& source : sources_for(extent)) {
    const FeatureCollection found = query_by_extent(http, source.layer(http.settings()), extent, source.out_fields());
    const TreeFields& f = source.fields();
    std::size_t kept = 0;
    for (const Feature& feature : found.at("features")) {
      const auto point = point_of(feature.at("geometry"));
      if (!point) continue;
      const ojson& properties = feature.at("properties");
      // Runs before any size is read, so a record it refuses is neither added nor counted in the
      // log line.
      if (source.keep() != nullptr && !source.keep()(properties)) continue;
      const auto height = positive(properties, f.height);
      const auto dbh = positive(properties, f.dbh);
      const auto [canopy, from] = resolve_canopy(positive(properties, f.canopy), height, dbh);
      trees.emplace_back((*point)[0], (*point)[1], canopy, from, height, dbh, nonempty_attribute(properties, f.species),
                         nonempty_attribute(properties, f.common), std::string{source.slug()});
      ++kept;
    }
    log(fmt::format("  {}: {} trees", source.name(), kept));
  }
  return trees;
}

std::vector<Tree> merge_trees(std::span<const Tree> council, std::span<const Tree> osm, double tolerance_m) {
  // Must come first, because the scale below is taken from the first council tree. The tolerance
  // isn't checked on this path.
  if (council.empty()) return {osm.begin(), osm.end()};
  if (!(tolerance_m > 0.0) || !std::isfinite(tolerance_m))
    throw std::invalid_argument(fmt::format("merge_trees needs a tolerance above 0 m, not {}; the default is {} m.",
                                            core::real_text(tolerance_m), core::real_text(MERGE_TOLERANCE_M)));
  // The tolerance in plane units, and also the width of a grid cell. One latitude serves for all
  // the trees.
  const double reach = tolerance_m * scale_factor(council.front().lat());
  // floor, not a plain cast, keeps the cells equally wide below zero, where plane coordinates
  // south of the equator lie: -0.5 goes to cell -1, while a cast would put it in 0 with +0.5.
  const auto cell_of = [reach](double v) { return static_cast<long long>(std::floor(v / reach)); };
  struct CellHash {
    std::size_t operator()(const std::pair<long long, long long>& c) const {
      // Two cells with the same hash cost only time, since the map still compares the pairs
      // themselves.
      return std::hash<long long>{}(c.first * 73856093LL ^ c.second * 19349663LL);
    }
  };
  std::unordered_map<std::pair<long long, long long>, std::vector<Point2>, CellHash> grid;
  for (const Tree& tree : council) {
    const Point2 p = lonlat_to_mercator(tree.lon(), tree.lat());
    grid[{cell_of(p[0]), cell_of(p[1])}].push_back(p);
  }
  std::vector<Tree> merged(council.begin(), council.end());
  // OpenStreetMap trees are compared with the council's only and never enter the grid, so two of
  // them close together both stay.
  for (const Tree& tree : osm) {
    const Point2 p = lonlat_to_mercator(tree.lon(), tree.lat());
    const long long cx = cell_of(p[0]), cy = cell_of(p[1]);
    bool twice = false;
    // A cell is as wide as the reach, so a council tree near enough lies in this cell or one of
    // its eight neighbours. With a reach of 5, points at 9.9 and 10.1 fall in cells 1 and 2 but
    // are still compared.
    for (long long dx = -1; dx <= 1 && !twice; ++dx)
      for (long long dy = -1; dy <= 1 && !twice; ++dy) {
        const auto it = grid.find({cx + dx, cy + dy});
        if (it == grid.end()) continue;
        for (const Point2& q : it->second)
          if (std::hypot(q[0] - p[0], q[1] - p[1]) < reach) twice = true;
      }
    if (!twice) merged.push_back(tree);
  }
  return merged;
}

}  // namespace quembra::site
