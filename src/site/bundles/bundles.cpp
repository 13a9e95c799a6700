/*
 * Turns the three kinds of saved bundle into JSON files and back, and refuses a file whose
 * contents could not belong to its run. Saving goes from to_json through write to a result file.
 * Loading goes through bundle_object, which parses the text and checks its "kind", then from_dict;
 * context and site bundles then pass the extent, point and aerial checks in checked, while a
 * summary has none of those to check. Reading is tolerant of absent optional members, which fall
 * back to defaults, and strict about required ones. The sources_used methods work out from the
 * filled fields which publishers to credit, and own_file keeps file names inside their folder.
 */
#include "site/bundles/bundles.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "io/json_depth.hpp"
#include "io/result_file.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/bundles/json_text.hpp"
#include "site/sources.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

// These name the record in the messages for a missing or malformed member; the "kind" written in
// the file is the shorter "context", "site" or "summary".
constexpr const char* CONTEXT = "context bundle";
constexpr const char* SITE = "site bundle";
constexpr const char* SUMMARY = "summary bundle";

// Missing, null, false, 0, "", [] and {} all read as the member's default.
const ojson* present(const ojson& object, std::string_view member) {
  // The tests run from null to the typed ones, and each checks the type before reading the value,
  // so get and get_ref never meet a type they would throw on. The pointer returned points into the
  // caller's object and is good only while that object lives.
  const ojson& value = member_or_null(object, member);
  if (value.is_null()) return nullptr;
  if (value.is_boolean() && !value.get<bool>()) return nullptr;
  if (value.is_number() && value == 0) return nullptr;
  if (value.is_string() && value.get_ref<const std::string&>().empty()) return nullptr;
  if ((value.is_array() || value.is_object()) && value.empty()) return nullptr;
  return &value;
}

std::vector<std::string> texts_from(const ojson& object, std::string_view member) {
  std::vector<std::string> out;
  // A value of another type, such as a lone string, gives an empty list rather than an error.
  // Items inside a list are each turned to text by text_of.
  if (const ojson* value = present(object, member); value && value->is_array())
    for (const auto& item : *value) out.push_back(text_of(item));
  return out;
}

ojson texts_json(const std::vector<std::string>& texts) { return ojson(texts); }

FeatureCollection collection_from(const ojson& object, std::string_view member) {
  const ojson* value = present(object, member);
  // The fallback is a whole empty collection rather than null, so later code can look for
  // "features" without first asking whether the member was saved.
  return value && value->is_object() ? *value : empty();
}

bool has_features(const FeatureCollection& collection) {
  // A collection with no "features" list counts as having none, so a publisher is credited only
  // when at least one feature came from it.
  const ojson& features = member_or_null(collection, "features");
  return features.is_array() && !features.empty();
}

Point2 centre_from(const ojson& object, std::string_view record) {
  const ojson& value = required_member(object, "centre", record);
  // The single position is wrapped as a line of one point so that the line reader does the
  // checking and names "centre" and the record in its message; front then takes that one point
  // back out.
  return line_from_json(ojson::array({value}), "centre", record).front();
}

std::optional<Aerial> aerial_from(const ojson& object) {
  const ojson* value = present(object, "aerial");
  // A bundle without a picture is saved with a null "aerial", which present treats as absent, so
  // the empty optional survives a save and a load.
  if (!value) return std::nullopt;
  return Aerial::from_dict(*value);
}

ojson aerial_json(const std::optional<Aerial>& aerial) { return aerial ? aerial->to_json() : ojson(nullptr); }

std::string generated_from(const ojson& object) {
  const ojson* value = present(object, "generated_at");
  // A file without the moment takes the time of loading, so loading such a file twice can give two
  // bundles that compare unequal.
  return value ? text_of(*value) : generated_now();
}

bool has_tiles(const std::optional<Aerial>& aerial) { return aerial && !aerial->tiles().empty(); }

// How every saved bundle opens: its kind and the address asked for.
ojson opening(std::string_view kind, const std::string& address) {
  return {{"kind", std::string(kind)}, {"address", address}};
}

// The head's members that open a context or site file; each kind places the
// other lots and the aerial picture among its own members.
ojson head_json(std::string_view kind, const BundleHead& head) {
  // Ordered JSON keeps members in the order they are assigned, so the order of these statements,
  // and of those in each to_json, is the order in the file.
  ojson out = opening(kind, head.address);
  out["matched"] = texts_json(head.matched);
  out["centre"] = ojson::array({head.centre[0], head.centre[1]});
  out["extent"] = head.extent.to_json();
  out["scale"] = head.scale;
  out["site_lots"] = head.site_lots;
  return out;
}

// The members that close a context or site file.
void close_head(ojson& out, const BundleHead& head) {
  out["warnings"] = texts_json(head.warnings);
  out["generated_at"] = head.generated_at;
}

std::string address_from(const ojson& object, const char* record) {
  return text_of(required_member(object, "address", record));
}

// The head's members bar the closing ones, read before the kind's own so a
// missing member is named in the file's order.
void read_head(const ojson& object, const char* record, BundleHead& head) {
  // The address, centre, extent and scale are required; the matched addresses and both lot
  // collections fall back to empty. The order of the calls decides which missing member is
  // reported first.
  head.address = address_from(object, record);
  head.matched = texts_from(object, "matched");
  head.centre = centre_from(object, record);
  head.extent = Extent::from_dict(required_member(object, "extent", record));
  head.scale = required_number(object, "scale", record);
  head.site_lots = collection_from(object, "site_lots");
  head.all_lots = collection_from(object, "all_lots");
}

// The aerial picture, the warnings and the moment, read after the kind's own.
void read_closing(const ojson& object, BundleHead& head) {
  head.aerial = aerial_from(object);
  head.warnings = texts_from(object, "warnings");
  head.generated_at = generated_from(object);
}

// Slugs in the order found, each once.
class Credits {
 public:
  void add(std::string slug) {
    // The search keeps first-come order, which a sorted set would lose. It must come before the
    // move, since slug is empty or unspecified afterwards.
    if (std::find(slugs_.begin(), slugs_.end(), slug) == slugs_.end()) slugs_.push_back(std::move(slug));
  }
  // Hands over the list itself and leaves this object without it, so it is called once, after the
  // last add.
  std::vector<std::string> take() { return std::move(slugs_); }

 private:
  std::vector<std::string> slugs_;
};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::invalid_argument(
        fmt::format("{} cannot be read ({}); fetch the site again or name the folder of a saved run.", path.string(),
                    std::strerror(errno)));
  // The stream-buffer iterators copy every byte, where formatted reading would skip white space;
  // binary mode keeps line endings as they are.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's object when it is a saved bundle of this kind.
ojson bundle_object(const std::filesystem::path& path, std::string_view kind) {
  ojson object;
  const std::string text = read_text(path);
  try {
    object = io::read_json<ojson>(text);
  } catch (const io::JsonRefusal& refusal) {
    // Text left over after a complete JSON value gets its own advice, because removing it can
    // rescue the file. Other refusals pass on the parser's reason with the path put in front.
    if (refusal.kind() == io::JsonRefusal::Kind::trailing)
      throw std::invalid_argument(
          fmt::format("{}: {}; remove what follows, or fetch the site again.", path.string(), refusal.what()));
    throw std::invalid_argument(fmt::format("{}: {}", path.string(), refusal.what()));
  }
  // The object test comes first, so the member is looked up only in an object. A missing "kind"
  // reads as null, which differs from the text asked for and is refused as well.
  if (!object.is_object() || member_or_null(object, "kind") != kind)
    throw std::invalid_argument(fmt::format("{} is not a saved {} bundle", path.string(), kind));
  return object;
}

// How far past its extent a saved line or point may lie, in Web Mercator metres.
constexpr double FAR_PAST_EXTENT_M = 100'000.0;
// The widest extent a bundle may have, a side in Web Mercator metres: a sheet's
// map field or a model's square is a few kilometres.
constexpr double WIDEST_EXTENT_M = 50'000.0;

// The extent of a saved bundle, when it is one a fetch can make: finite, not
// turned inside out, on the map, and a few kilometres at most.
void check_extent(const Extent& e, const std::filesystem::path& path) {
  const double corners[] = {e.xmin(), e.ymin(), e.xmax(), e.ymax()};
  // Finiteness has to be settled first: a comparison with NaN is false, so a NaN corner would slip
  // through each of the size and range tests below.
  const bool finite = std::all_of(std::begin(corners), std::end(corners), [](double v) { return std::isfinite(v); });
  // This always throws, so each test below runs only when those before it passed.
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument(
        fmt::format("{}: the extent (xmin {}, ymin {}, xmax {}, ymax {}) {}; fetch the site "
                    "again.",
                    path.string(), core::general(e.xmin()), core::general(e.ymin()), core::general(e.xmax()),
                    core::general(e.ymax()), why));
  };
  if (!finite) refuse("is not a set of finite numbers");
  // A width or height of exactly zero is accepted; only a negative one means the corners are
  // swapped. For instance, xmin 500 with xmax 200 gives a width of -300 and is refused.
  if (e.width() < 0.0 || e.height() < 0.0) refuse("is turned inside out");
  if (std::any_of(std::begin(corners), std::end(corners), [](double v) { return std::abs(v) > MERCATOR_R; }))
    refuse("is off the map");
  // The limit applies to each side separately and is itself allowed: 50,000 by 3,000 metres
  // passes, while 50,001 by 3,000 is refused and reported as kilometres.
  if (e.width() > WIDEST_EXTENT_M || e.height() > WIDEST_EXTENT_M)
    refuse(fmt::format("is {} by {} km, where a site's is a few kilometres and at most {} km a side",
                       core::general(e.width() / 1000.0), core::general(e.height() / 1000.0),
                       core::general(WIDEST_EXTENT_M / 1000.0)));
}

// Every point of a saved context or site bundle, wherever its member holds it
// (a [lon, lat] position, or an object's "lon" and "lat"), within reach of the
// extent. Services answer whole lines that cross the extent, so a line may run
// on past it, but never across the world: one such vertex sets the size of every
// grid the ground and the plan are drawn on. The centre and the extent are
// Web Mercator metres, not points of the map.
void check_points(const ojson& object, const Extent& e, const std::filesystem::path& path) {
  const auto check = [&](const std::string& where, double lon, double lat) {
    // The degree ranges are tested before projecting because Web Mercator's y grows without bound
    // towards the poles. NaN fails these comparisons too, so it is refused. The 0, 0 used for a
    // point off the range is never compared, since the next test looks at on_earth first.
    const bool on_earth = lon >= -180.0 && lon <= 180.0 && lat >= -85.1 && lat <= 85.1;
    const Point2 at = on_earth ? lonlat_to_mercator(lon, lat) : Point2{0.0, 0.0};
    // The reach is measured from each edge of the extent, in projected metres. With xmin at
    // 16,800,000, a point at x 16,700,000 is still accepted and one at 16,699,999 is refused.
    if (on_earth && at[0] >= e.xmin() - FAR_PAST_EXTENT_M && at[0] <= e.xmax() + FAR_PAST_EXTENT_M &&
        at[1] >= e.ymin() - FAR_PAST_EXTENT_M && at[1] <= e.ymax() + FAR_PAST_EXTENT_M)
      return;
    throw std::invalid_argument(fmt::format(
        "{}: {} has a point at lon {}, lat {}, more than {} km outside the "
        "bundle's extent; fetch the site again.",
        path.string(), where, core::general(lon), core::general(lat), core::general(FAR_PAST_EXTENT_M / 1000.0)));
  };
  const auto number = [](const ojson& value) { return value.is_number(); };
  // Each value with the member it is reported under: the top member, its
  // members' names down to the first list, and that list's index.
  struct Open {
    // Points into the parsed object, which the caller keeps alive and unchanged for the whole
    // walk, so no JSON is copied.
    const ojson* value;
    std::string where;
    // Once set, the name stops growing. A vertex deep in the fourth zoning feature is reported as
    // "zoning.features[3]", without the member names and indices below it.
    bool indexed;
  };
  // Pushed last to first, so the first point out of reach in the file is the one named.
  std::vector<Open> open;
  std::vector<Open> children;
  const auto push = [&] {
    // The children were gathered in file order and go on in reverse, so popping from the back
    // visits the first child, and everything under it, before the second.
    open.insert(open.end(), std::make_move_iterator(children.rbegin()), std::make_move_iterator(children.rend()));
    children.clear();
  };
  for (const auto& [key, value] : object.items())
    if (key != "centre" && key != "extent") children.push_back({&value, key, false});
  push();
  while (!open.empty()) {
    // The entry is moved out before the pop because push may reallocate the stack, which would
    // leave a reference into it dangling.
    const Open next = std::move(open.back());
    open.pop_back();
    const ojson& value = *next.value;
    if (value.is_array()) {
      // Any list of two or three numbers is taken as a position, whatever member holds it, and a
      // third number is ignored. A new member that holds a plain pair of numbers must therefore be
      // skipped like the centre and extent. Lists of other lengths are opened item by item, and
      // bare numbers found there are passed over.
      if ((value.size() == 2 || value.size() == 3) && std::all_of(value.begin(), value.end(), number)) {
        check(next.where, value[0].get<double>(), value[1].get<double>());
        continue;
      }
      for (std::size_t i = 0; i < value.size(); ++i)
        children.push_back({&value[i], next.indexed ? next.where : fmt::format("{}[{}]", next.where, i), true});
    } else if (value.is_object()) {
      const auto lon = value.find("lon"), lat = value.find("lat");
      // The object is opened even after its own point has been checked, since its other members
      // may hold further positions.
      if (lon != value.end() && lat != value.end() && lon->is_number() && lat->is_number())
        check(next.where, lon->get<double>(), lat->get<double>());
      for (const auto& [key, member] : value.items())
        children.push_back({&member, next.indexed ? next.where : next.where + "." + key, next.indexed});
    }
    push();
  }
}

// The picture read from the bundle's own data/aerial-* folder, whatever folder
// the bundle names (a run folder moved keeps its pictures), and only tiles of
// the names the fetch writes: a bundle can never point a sheet at another file.
Aerial own_aerial(const Aerial& saved, const std::filesystem::path& path) {
  // Only the last component of the saved folder counts. With the bundle at
  // /new/run/data/site.json, a saved folder of /old/run/data/aerial-a becomes
  // /new/run/data/aerial-a. A saved folder ending in a slash has an empty last component and is
  // refused.
  const std::string folder = std::filesystem::path(saved.folder()).filename().string();
  // On POSIX a backslash or colon is an ordinary character, so filename can leave one in the
  // component; the search refuses such names, which another platform could read as a path.
  if (!folder.starts_with("aerial-") || folder.find_first_of("/\\:") != std::string::npos)
    throw std::invalid_argument(
        fmt::format("{}: the aerial folder {} is not one of the run's own data/aerial-* "
                    "folders; fetch the site again.",
                    path.string(), core::quoted(saved.folder())));
  // "aerial_{row}_{column}.jpg"
  const auto fetched_name = [](std::string_view name) {
    if (!name.starts_with("aerial_") || !name.ends_with(".jpg")) return false;
    // The 7 characters of "aerial_" and the 4 of ".jpg" make 11, and the two cannot overlap, so
    // the subtraction never goes below zero. In "aerial_0_12.jpg", 15 characters long, the middle
    // is the 4 characters "0_12".
    const std::string_view middle = name.substr(7, name.size() - 11);
    const auto gap = middle.find('_');
    const auto digits = [](std::string_view part) {
      return !part.empty() && part.size() <= 4 &&
             std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The split is at the first underscore, and digits refuses a further one: "1_2_3" splits into
    // "1" and "2_3", and the second part fails. Each part needs one to four digits.
    return gap != std::string_view::npos && digits(middle.substr(0, gap)) && digits(middle.substr(gap + 1));
  };
  const std::filesystem::path data = path.parent_path();
  const auto own = [&](const std::filesystem::path& name) {
    try {
      // The refusal is caught only to add the bundle's path to it, so the message names the file
      // that holds the bad name.
      return own_file(data, name);
    } catch (const std::invalid_argument& refusal) {
      throw std::invalid_argument(fmt::format("{}: {}; fetch the site again.", path.string(), refusal.what()));
    }
  };
  // The folder is checked on its own as well, so a folder link leading out is refused even when
  // the aerial lists no tiles. The returned path is not needed here.
  own(folder);
  for (const Tile& tile : saved.tiles()) {
    if (!fetched_name(tile.file()))
      throw std::invalid_argument(
          fmt::format("{}: the aerial tile {} is not a tile the fetch writes "
                      "(aerial_ROW_COLUMN.jpg); fetch the site again.",
                      path.string(), core::quoted(tile.file())));
    own(std::filesystem::path(folder) / tile.file());
  }
  // Tiles and pixel sizes are carried over unchanged; only the folder is replaced, by the one
  // beside the bundle file.
  return Aerial(saved.tiles(), saved.px_width(), saved.px_height(), (data / folder).string());
}

// A bundle as read from its file: the pictures it names, and the lines and
// points it holds, checked against the run folder and its extent.
template <typename Bundle>
Bundle checked(const ojson& object, const std::filesystem::path& path) {
  // from_dict comes first so that a missing member is reported as such. The extent is checked
  // before the points because their reach is measured from it, and a bad extent would make that
  // test meaningless.
  Bundle bundle = Bundle::from_dict(object);
  check_extent(bundle.extent, path);
  // The walk goes over the raw JSON rather than the built bundle, so it also covers members that
  // from_dict does not read.
  check_points(object, bundle.extent, path);
  if (bundle.aerial) bundle.aerial = own_aerial(*bundle.aerial, path);
  return bundle;
}

std::filesystem::path write(const ojson& object, const std::filesystem::path& path) {
  // The save overloads all end here, so the three kinds share one text form and one way of
  // writing.
  return io::write_result_file(path, json_text(object));
}

}  // namespace

Institution::Institution(std::string category, std::string name, std::vector<Ring> rings)
    : category_(std::move(category)), name_(std::move(name)), rings_(std::move(rings)) {}

ojson Institution::to_json() const { return {{"category", category_}, {"name", name_}, {"rings", lines_json(rings_)}}; }

Institution Institution::from_dict(const ojson& object) {
  // Nothing here has a default: an institution without its category, name or rings fails the load
  // of the whole bundle.
  return Institution(text_of(required_member(object, "category", "institution")),
                     text_of(required_member(object, "name", "institution")),
                     lines_from(required_member(object, "rings", "institution"), "rings", "institution"));
}

std::string generated_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // The fields are filled in UTC, which is what makes the literal +00:00 in the format true; local
  // time would need a computed offset.
  gmtime_r(&now, &utc);
  // The text takes 25 characters and its terminating null, so it fits for four-digit years.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return text;
}

Point2 BundleHead::centre_lonlat() const { return mercator_to_lonlat(centre[0], centre[1]); }
// The zone is derived from the centre's longitude, the first of the pair. The site:: prefix is
// needed because inside the struct this method's name hides the free function.
int BundleHead::mga_zone() const { return site::mga_zone(centre_lonlat()[0]); }

std::vector<std::string> ContextBundle::sources_used() const {
  Credits credits;
  // Credited without a test, so the list is never empty. The order of the add calls is the order
  // in which credits are returned.
  credits.add(SPATIAL);
  if (has_features(zoning) || has_features(height_of_building) || has_features(heritage)) credits.add(EPLANNING);
  if (has_tiles(aerial)) credits.add(IMAGERY);
  // Routes and tram data count for OSM whichever service gave the bus stops; the stops themselves
  // count only when the flag is false. With the flag true and nothing but stops in the bus data,
  // this test adds nothing and TFNSW is added below.
  if (!bus.routes().empty() || !bus.tram_stops().empty() || !bus.tram_routes().empty() ||
      (!bus.stops().empty() && !stops_from_tfnsw))
    credits.add(OSM);
  // The catchments are walked over OpenStreetMap's streets.
  if (!isochrones.empty()) {
    credits.add(VALHALLA);
    // OSM may already have been added for the bus data; Credits then ignores the second add, and
    // its earlier place in the list stands.
    credits.add(OSM);
  }
  if (stops_from_tfnsw && !bus.stops().empty()) credits.add(TFNSW);
  return credits.take();
}

ojson ContextBundle::to_json() const {
  ojson out = head_json("context", *this);
  out["all_lots"] = all_lots;
  out["rail_corridors"] = rail_corridors;
  out["zoning"] = zoning;
  out["height_of_building"] = height_of_building;
  out["heritage"] = heritage;
  out["roads"] = dicts(roads);
  out["rail_lines"] = rail_lines.to_json();
  out["stations"] = dicts(stations);
  out["park_points"] = dicts(park_points);
  out["park_areas"] = dicts(park_areas);
  out["complexes"] = dicts(complexes);
  out["institutions"] = dicts(institutions);
  out["bus"] = bus.to_json();
  out["isochrones"] = dicts(isochrones);
  out["aerial"] = aerial_json(aerial);
  // Saved because the stops alone do not show their service, and sources_used needs to know it
  // after a reload.
  out["stops_from_tfnsw"] = stops_from_tfnsw;
  close_head(out, *this);
  return out;
}

ContextBundle ContextBundle::from_dict(const ojson& o) {
  ContextBundle b;
  // A bundle starts with its constructor's scale, but read_head requires "scale" and overwrites
  // it, so that default never stands in for a missing member.
  read_head(o, CONTEXT, b);
  b.rail_corridors = collection_from(o, "rail_corridors");
  b.zoning = collection_from(o, "zoning");
  b.height_of_building = collection_from(o, "height_of_building");
  b.heritage = collection_from(o, "heritage");
  b.roads = records_from<Road>(o, "roads");
  // When the member is absent or empty the default-built value stays, so RailLines::from_dict is
  // not called with nothing to read. The bus data below is handled the same way.
  if (const ojson* rail = present(o, "rail_lines")) b.rail_lines = RailLines::from_dict(*rail);
  b.stations = records_from<NamedPoint>(o, "stations");
  b.park_points = records_from<NamedPoint>(o, "park_points");
  b.park_areas = records_from<NamedArea>(o, "park_areas");
  b.complexes = records_from<NamedPoint>(o, "complexes");
  b.institutions = records_from<Institution>(o, "institutions");
  if (const ojson* bus = present(o, "bus")) b.bus = BusData::from_dict(*bus);
  b.isochrones = records_from<Isochrone>(o, "isochrones");
  const ojson& tfnsw = member_or_null(o, "stops_from_tfnsw");
  // Only a JSON true sets the flag. A 1 or the text "true" reads as false, as does a missing
  // member.
  b.stops_from_tfnsw = tfnsw.is_boolean() && tfnsw.get<bool>();
  read_closing(o, b);
  return b;
}

std::vector<std::string> SiteBundle::sources_used() const {
  Credits credits;
  credits.add(SPATIAL);
  if (has_features(zoning) || has_features(height_of_building) || has_features(floor_space_ratio))
    credits.add(EPLANNING);
  if (has_tiles(aerial)) credits.add(IMAGERY);
  // Contours and trees carry their own source, so the credit follows each record. A hundred
  // contours from one source still give one slug.
  for (const Contour& contour : contours) credits.add(contour.source());
  for (const Tree& tree : furniture.trees()) credits.add(tree.source());
  const Furniture& f = furniture;
  if (!f.hydrants().empty() || !f.power_poles().empty() || !f.street_lamps().empty() || !f.oneway_roads().empty() ||
      !f.buildings().empty() || !f.utilities().empty() || !f.driveways().empty() || !f.parking_lanes().empty())
    credits.add(OSM);
  if (!bus_stops.empty()) credits.add(TFNSW);
  return credits.take();
}

ojson SiteBundle::to_json() const {
  ojson out = head_json("site", *this);
  out["site_rings"] = lines_json(site_rings);
  out["all_lots"] = all_lots;
  out["roads"] = dicts(roads);
  out["rail_lines"] = rail_lines.to_json();
  out["zoning"] = zoning;
  out["height_of_building"] = height_of_building;
  out["floor_space_ratio"] = floor_space_ratio;
  out["contours"] = dicts(contours);
  out["neighbours"] = dicts(neighbours);
  out["furniture"] = furniture.to_json();
  out["bus_stops"] = dicts(bus_stops);
  out["aerial"] = aerial_json(aerial);
  close_head(out, *this);
  return out;
}

SiteBundle SiteBundle::from_dict(const ojson& o) {
  SiteBundle b;
  read_head(o, SITE, b);
  // The rings are optional, but once present they must be readable as lines; the reader is given
  // the member's name and the record for its messages.
  if (const ojson* rings = present(o, "site_rings")) b.site_rings = lines_from(*rings, "site_rings", SITE);
  b.roads = records_from<Road>(o, "roads");
  if (const ojson* rail = present(o, "rail_lines")) b.rail_lines = RailLines::from_dict(*rail);
  b.zoning = collection_from(o, "zoning");
  b.height_of_building = collection_from(o, "height_of_building");
  b.floor_space_ratio = collection_from(o, "floor_space_ratio");
  b.contours = records_from<Contour>(o, "contours");
  b.neighbours = records_from<Neighbour>(o, "neighbours");
  if (const ojson* furniture = present(o, "furniture")) b.furniture = Furniture::from_dict(*furniture);
  b.bus_stops = records_from<Stop>(o, "bus_stops");
  read_closing(o, b);
  return b;
}

std::vector<std::string> SummaryBundle::sources_used() const {
  const SiteControls& c = controls;
  const auto text = [](const std::optional<std::string>& t) { return t && !t->empty(); };
  // A zero counts as no control, in keeping with how present treats 0 when a bundle is read. A
  // summary whose only control is a maximum height of 0 credits SPATIAL alone.
  const auto number = [](const std::optional<double>& n) { return n && *n != 0.0; };
  const bool any = text(c.epi_name()) || text(c.lga_name()) || text(c.zone_code()) || text(c.zone_purpose()) ||
                   number(c.max_height_m()) || number(c.fsr()) || number(c.min_lot_size_m2()) || !c.heritage().empty();
  // One filled control is enough for the second credit. The two branches cannot produce a repeat,
  // so Credits is not needed.
  if (any) return {SPATIAL, EPLANNING};
  return {SPATIAL};
}

ojson SummaryBundle::to_json() const {
  ojson out = opening("summary", address);
  out["site_address"] = site_address;
  out["lot_description"] = lot_description;
  // The area is optional, so the member is written even when there is none, which keeps the file's
  // set of members the same for each summary.
  out["site_area_m2"] = optional_json(site_area_m2);
  out["controls"] = controls.to_json();
  out["generated_at"] = generated_at;
  return out;
}

SummaryBundle SummaryBundle::from_dict(const ojson& o) {
  SummaryBundle b;
  b.address = address_from(o, SUMMARY);
  const ojson* site_address = present(o, "site_address");
  // Without a separate site address the one asked for is used. The address is therefore read
  // first.
  b.site_address = site_address ? text_of(*site_address) : b.address;
  const ojson* lots = present(o, "lot_description");
  b.lot_description = lots ? text_of(*lots) : "-";
  // An area of 0 is as good as none.
  if (const ojson* area = present(o, "site_area_m2"); area && area->is_number()) b.site_area_m2 = area->get<double>();
  if (const ojson* controls = present(o, "controls")) b.controls = SiteControls::from_dict(*controls);
  b.generated_at = generated_from(o);
  return b;
}

std::filesystem::path save(const ContextBundle& bundle, const std::filesystem::path& path) {
  return write(bundle.to_json(), path);
}
std::filesystem::path save(const SiteBundle& bundle, const std::filesystem::path& path) {
  return write(bundle.to_json(), path);
}
std::filesystem::path save(const SummaryBundle& bundle, const std::filesystem::path& path) {
  return write(bundle.to_json(), path);
}

std::filesystem::path own_file(const std::filesystem::path& folder, const std::filesystem::path& name) {
  namespace fs = std::filesystem;
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument(
        fmt::format("{} is not a file of {}: {}", core::quoted(name.string()), core::quoted(folder.string()), why));
  };
  // The checks on the text of the name come before the disk is touched. refuse always throws, so
  // later code can rely on a relative name without "..".
  if (name.empty()) refuse("it is empty");
  if (name.has_root_path() || name.is_absolute()) refuse("it is an absolute path");
  for (const fs::path& part : name)
    if (part == "..") refuse("it climbs out with \"..\"");
  std::error_code error;
  // The root is resolved through its own links first, because link targets below are resolved too;
  // comparing a resolved path with an unresolved root could make an inside file look outside.
  const fs::path root = fs::weakly_canonical(fs::absolute(folder, error), error);
  const auto outside = [&](const fs::path& at) {
    const fs::path inside = at.lexically_relative(root);
    // The relative path is empty when none exists, "." when it is the folder itself, and starts
    // with ".." when it leaves. For the root /runs/a, the path /runs/b/x gives "../b/x" and is
    // outside.
    return inside.empty() || inside == "." || *inside.begin() == "..";
  };
  // Link by link, so a link to nothing is followed as far as it names.
  fs::path at = root;
  for (const fs::path& part : name) {
    at /= part;
    // symlink_status looks at the link rather than its target, so links show up here. An ordinary
    // or missing part is simply kept, so the file need not exist yet.
    if (!fs::is_symlink(fs::symlink_status(at, error))) continue;
    const fs::path to = fs::read_symlink(at, error);
    // A relative target is read from the directory that holds the link, not from the working
    // directory. The walk then goes on from the resolved place, so the next part is looked up
    // where the link really leads.
    at = fs::weakly_canonical(to.is_absolute() ? to : at.parent_path() / to, error);
    if (error) refuse(fmt::format("it cannot be resolved ({})", error.message()));
    if (outside(at)) refuse(fmt::format("a link leads it to {}", core::quoted(at.string())));
  }
  if (outside(at)) refuse(fmt::format("a link leads it to {}", core::quoted(at.string())));
  // The path returned is the plain joined one, not the resolved one, so callers keep the folder as
  // they gave it.
  return folder / name;
}

std::filesystem::path saved_bundle_path(const std::filesystem::path& run_folder, std::string_view kind) {
  // For the kind "site" this gives data/site.json under the run folder. Only the path is checked
  // here; a missing file is reported when it is read.
  return own_file(run_folder, std::filesystem::path("data") / (std::string(kind) + ".json"));
}

ContextBundle load_context(const std::filesystem::path& path) {
  return checked<ContextBundle>(bundle_object(path, "context"), path);
}
SiteBundle load_site(const std::filesystem::path& path) {
  return checked<SiteBundle>(bundle_object(path, "site"), path);
}
SummaryBundle load_summary(const std::filesystem::path& path) {
  // A summary has no extent, map points or aerial, so it skips checked and is built straight from
  // its object.
  return SummaryBundle::from_dict(bundle_object(path, "summary"));
}

std::string slug(std::string_view address) {
  std::string out;
  bool gap = false;
  for (const char raw : address) {
    // The cast to unsigned char is required, because std::tolower is undefined for negative values
    // other than EOF, and bytes of non-ASCII text can be negative as char.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The dash is held back until another kept character arrives, so none is written at the
      // start or the end. "12 High St, Unit 3." becomes "12-high-st-unit-3": the comma and space
      // together give one dash, and the full stop gives none. An address with no letters a-z or
      // digits gives an empty result.
      if (gap && !out.empty()) out += '-';
      out += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

}  // namespace quembra::site
