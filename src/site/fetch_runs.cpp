/*
 * Builds and saves the bundles of four runs (context, site, model and summary), each starting from
 * a street address. Geocoding and the site's lots come first and must succeed, since the area to
 * fetch is worked out from them. The context, site and model runs then submit their layers to a
 * SoftPool together and take the results into the bundle in a fixed order. The pool is closed
 * before the bundle is logged and saved, and aerial tiles are moved into place only after the
 * save.
 */
#include "site/fetch_runs.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/text.hpp"
#include "site/services/aerial.hpp"
#include "site/categories.hpp"
#include "site/services/contour_sources.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/bundles/lots.hpp"
#include "site/services/nsw_layers.hpp"
#include "site/plane/plane.hpp"
#include "site/plane/site_outline.hpp"
#include "site/http/soft_pool.hpp"
#include "site/services/trees.hpp"

namespace quembra::site {
namespace {

// A missing "features" member, or one that is not an array, gives an empty list rather than an
// error.
std::vector<Feature> features_in(const FeatureCollection& collection) {
  std::vector<Feature> out;
  if (const auto it = collection.find("features"); it != collection.end() && it->is_array())
    for (const auto& feature : *it) out.push_back(feature);
  return out;
}

// Counts 0 for anything without a features array, which is how start_run notices that no lots came
// back.
std::size_t feature_count(const FeatureCollection& collection) {
  const auto& features = member_or_null(collection, "features");
  return features.is_array() ? features.size() : 0;
}

// The aerial folder of a run, when the run has a folder and wants the picture.
std::optional<std::filesystem::path> aerial_folder(const std::optional<std::filesystem::path>& out_dir,
                                                   bool with_aerial, const char* name) {
  // Without a folder the aerial fetch returns no picture and StagedTiles has nothing to stage or
  // move.
  if (!out_dir || !with_aerial) return std::nullopt;
  return *out_dir / "data" / name;
}

// A run's aerial tiles, fetched into a folder beside their own and moved in only
// once the bundle naming them is saved: a run that fails leaves the last run's
// pictures as they were, never another extent's under the old bundle. A folder
// that is a link, or not a folder, is written in place.
class StagedTiles {
 public:
  explicit StagedTiles(const std::optional<std::filesystem::path>& folder) : folder_(folder) {
    if (!folder_) return;
    // symlink_status looks at the link itself, so a link to a folder does not count as a
    // directory. Renaming in move_in would replace the link instead of filling the folder behind
    // it, hence the early return with staging_ empty.
    const auto status = std::filesystem::symlink_status(*folder_);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return;
    // A sibling of the final folder, so moving in is a rename within one parent: data/aerial-site
    // is staged in data/aerial-site.incoming.
    staging_ = folder_->parent_path() / (folder_->filename().string() + ".incoming");
    std::error_code ignored;
    std::filesystem::remove_all(*staging_, ignored);  // a crashed run's
  }
  // Also runs when an exception ends the run, which is how a failed run's tiles disappear. Errors
  // are swallowed because a destructor must not throw. After move_in staging_ is empty and nothing
  // is removed.
  ~StagedTiles() {
    std::error_code ignored;
    if (staging_) std::filesystem::remove_all(*staging_, ignored);
  }
  // A copy would share the staging folder, and the first of the two destroyed would delete the
  // other's tiles.
  StagedTiles(const StagedTiles&) = delete;
  StagedTiles& operator=(const StagedTiles&) = delete;

  // Where the tiles are fetched to.
  const std::optional<std::filesystem::path>& target() const { return staging_ ? staging_ : folder_; }
  // The picture's record as it will stand once moved in.
  std::optional<Aerial> placed(std::optional<Aerial> picture) const {
    // The bundle is saved before move_in runs, so the record must already name the final folder
    // and not the staging one.
    if (!picture || !staging_) return picture;
    return Aerial(picture->tiles(), picture->px_width(), picture->px_height(), folder_->string());
  }
  // The fetched tiles take the place of the last run's, when any were fetched.
  void move_in() {
    // With no staging folder on disk there is nothing new to show, and the last run's pictures
    // stay.
    if (!staging_ || !std::filesystem::exists(*staging_)) return;
    const std::filesystem::path old = folder_->parent_path() / (folder_->filename().string() + ".previous");
    // The old folder steps aside first, because a rename onto a folder with files in it fails. A
    // leftover ".previous" is cleared beforehand for the same reason.
    std::filesystem::remove_all(old);
    if (std::filesystem::exists(*folder_)) std::filesystem::rename(*folder_, old);
    std::filesystem::rename(*staging_, *folder_);
    // From here the destructor has nothing to delete and target() names the real folder.
    staging_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(old, ignored);
  }

 private:
  std::optional<std::filesystem::path> folder_;
  // Empty when there is no folder, when tiles are written in place, and once they have been moved
  // in; the other methods decide by this.
  std::optional<std::filesystem::path> staging_;
};

template <typename Bundle>
void save_as(const Bundle& bundle, const std::optional<std::filesystem::path>& out_dir, const char* file,
             const Log& log, const SaveTurn& before_save) {
  if (!out_dir) return;
  // Called right before the write, when all fetching is over, and not at all for a run without a
  // folder. If it throws, nothing is written.
  if (before_save) before_save();
  log("  saved " + save(bundle, *out_dir / "data" / file).string());
}

// The site's place: its outline, the box's centre and the Mercator stretch there.
struct SitePlace {
  RunStart start;
  std::vector<Ring> outline;
  Extent box;
  Point2 centre;
  double k;
};

SitePlace place_site(const Http& http, const std::string& address, const Log& log) {
  RunStart start = start_run(http, address, log);
  // The zone for the outline needs a longitude before the outline's own centre is known, so the
  // geocoded point supplies it.
  const Point2 geocoded = mercator_to_lonlat(start.geocoded.centre()[0], start.geocoded.centre()[1]);
  // start_run has already refused a site without lots, so an empty outline means lots that came
  // without usable geometry.
  std::vector<Ring> outline = site_outline(start.site_lots, mga_zone(geocoded[0]));
  if (outline.empty())
    throw std::invalid_argument(fmt::format(
        "The cadastral lots found for \"{}\" carry no boundary ring, so the site has no outline to centre on. "
        "Check the address, or run again later if the cadastre answered without geometry.",
        address));
  // The site is centred on the box around its outline, not on the geocoded point. The stretch is
  // then taken at that centre's latitude, the second value of the pair.
  const Extent box = outline_box(outline);
  const Point2 centre = box.centre();
  const double k = scale_factor(mercator_to_lonlat(centre[0], centre[1])[1]);
  return {std::move(start), std::move(outline), box, centre, k};
}

// Each complex's point in its keyword category; the parcels around the
// fillable ones (a category other than "community") become institutions.
std::vector<Institution> institutions_of(const std::vector<NamedPoint>& complexes,
                                         const FeatureCollection& properties) {
  std::vector<Institution> out;
  // Looping over null does nothing, so a collection without features yields no institutions.
  for (const Feature& property : member_or_null(properties, "features")) {
    const std::vector<Ring> rings = rings_of(member_or_null(property, "geometry"));
    for (const NamedPoint& complex : complexes) {
      // The same test as fillable, which picks the points whose parcels are asked for; the two
      // must change together.
      if (!complex.category() || *complex.category() == "community") continue;
      bool inside = false;
      // Point and rings are compared without conversion, so both must be in longitude and
      // latitude. Lying within any one ring is enough.
      for (const Ring& ring : rings) inside = inside || point_in_ring(complex.lon(), complex.lat(), ring);
      if (!inside) continue;
      out.emplace_back(*complex.category(), complex.name(), rings);
      // The first complex in list order claims the parcel, so a parcel holding two of them appears
      // once. One complex can still claim several parcels.
      break;
    }
  }
  return out;
}

// The site-shaped bundle's head: the address, where the site is and the field.
void head(SiteBundle& bundle, const std::string& address, const SitePlace& place, const Extent& extent, double scale) {
  // Serves both the site and the model run; the centre is that of the outline's box.
  bundle.address = address;
  bundle.matched = place.start.geocoded.matched();
  bundle.centre = place.centre;
  bundle.extent = extent;
  bundle.scale = scale;
  bundle.site_lots = place.start.site_lots;
  bundle.site_rings = place.outline;
}

// Every fetch ended: the warnings in take order, and the moment it was built.
template <typename Bundle>
void finish(SoftPool& pool, Bundle& bundle) {
  // The warnings are read only after the close, so that no fetch is still running. Whatever is to
  // be submitted or taken must come before this call.
  pool.close();
  bundle.warnings = pool.warnings();
  bundle.generated_at = generated_now();
}

bool fillable(const NamedPoint& complex) { return complex.category() && *complex.category() != "community"; }

// The context run's fetches, submitted in this order. Each holds on to the
// arguments it was submitted with: they must outlive the pool.
struct ContextFetches {
  SoftFetch<FeatureCollection> corridors, lots, zones, heights, heritage_items;
  SoftFetch<std::vector<Road>> roads;
  SoftFetch<RailLines> rail;
  SoftFetch<std::vector<NamedPoint>> stations, parks;
  SoftFetch<std::vector<NamedArea>> areas;
  SoftFetch<std::vector<NamedPoint>> complexes;
  SoftFetch<BusData> bus;
  SoftFetch<std::vector<Isochrone>> walks;
  SoftFetch<std::optional<Aerial>> picture;
};

ContextFetches submit_context(SoftPool& pool, const Http& http, const Extent& extent, const Point2& lonlat,
                              const std::optional<std::filesystem::path>& aerial_dir, const ContextSettings& s) {
  // Braced initialisers run in the order written, and designated ones must follow the order in
  // which the members are declared. Moving a member of ContextFetches therefore means moving its
  // submit here, and the order of submission changes with it.
  return {
      .corridors = pool.submit(
          "rail corridors", [&] { return rail_corridors(http, extent); }, empty()),
      .lots = pool.submit(
          "cadastral lots", [&] { return all_lots(http, extent); }, empty()),
      .zones = pool.submit(
          "zoning", [&] { return zoning(http, extent); }, empty()),
      .heights = pool.submit(
          "height of building", [&] { return height_of_building(http, extent); }, empty()),
      .heritage_items = pool.submit(
          "heritage", [&] { return heritage(http, extent); }, empty()),
      .roads = pool.submit(
          "roads", [&] { return roads(http, extent); }, std::vector<Road>{}),
      .rail = pool.submit(
          "rail lines", [&] { return rail_lines(http, extent); }, RailLines{}),
      .stations = pool.submit(
          "train stations", [&] { return train_stations(http, extent); }, std::vector<NamedPoint>{}),
      .parks = pool.submit(
          "park points", [&] { return park_points(http, extent); }, std::vector<NamedPoint>{}),
      .areas = pool.submit(
          "named areas", [&] { return named_areas(http, extent); }, std::vector<NamedArea>{}),
      .complexes = pool.submit(
          "complex points", [&] { return complex_points(http, extent); }, std::vector<NamedPoint>{}),
      .bus = pool.submit(
          "bus/tram data (OSM)", [&] { return bus_data(http, extent, s.log, s.cache); }, BusData{}),
      .walks = pool.submit(
          "isochrones", [&] { return isochrones(http, lonlat[0], lonlat[1]); }, std::vector<Isochrone>{}),
      .picture = pool.submit(
          "aerial imagery",
          [&]() -> std::optional<Aerial> {
            // Not wanting a picture is a normal answer with no picture, not a failed fetch.
            if (!aerial_dir) return std::nullopt;
            return aerial(http, extent, s.aerial_px_width, *aerial_dir);
          },
          std::optional<Aerial>{}),
  };
}

// The OSM bus and tram data, its stops replaced by TfNSW's when there is a key
// and the stop finder answers.
void take_transit(SoftPool& pool, const Http& http, const Extent& extent, const ContextSettings& s,
                  SoftFetch<BusData>& bus, ContextBundle& bundle) {
  // OSM's data is taken even with a key, because the routes and the tram stops come from nowhere
  // else.
  bundle.bus = pool.take(bus);
  if (!s.key) return;
  auto tfnsw = pool.submit(
      "bus stops (TfNSW)", [&]() -> std::optional<std::vector<Stop>> { return bus_stops_tfnsw(http, extent, *s.key); },
      std::optional<std::vector<Stop>>{});
  // Only an absent list keeps OSM's stops. An empty list is an answer: it replaces them and still
  // sets stops_from_tfnsw.
  if (auto stops = pool.take(tfnsw)) {
    s.log("  bus stops from TfNSW: " + std::to_string(stops->size()));
    bundle.bus = BusData(std::move(*stops), bundle.bus.routes(), bundle.bus.tram_stops(), bundle.bus.tram_routes());
    bundle.stops_from_tfnsw = true;
  }
}

// The complexes in their keyword categories, and the parcels of the fillable ones.
void take_institutions(SoftPool& pool, const Http& http, SoftFetch<std::vector<NamedPoint>>& complexes,
                       ContextBundle& bundle) {
  // The category is worked out here from the name, and it decides below which complexes get their
  // parcels fetched.
  for (const NamedPoint& p : pool.take(complexes))
    bundle.complexes.emplace_back(p.name(), p.lon(), p.lat(), keyword_category(p.name()));
  std::vector<Point2> fillable_points;
  for (const NamedPoint& complex : bundle.complexes)
    if (fillable(complex)) fillable_points.push_back({complex.lon(), complex.lat()});
  // With no points to ask about, the second request is not made and institutions stays empty.
  if (fillable_points.empty()) return;
  // This fetch depends on the complexes' answer and so cannot join the first batch. It refers to
  // the local fillable_points, so its result has to be taken before this function returns.
  auto properties = pool.submit(
      "institution properties", [&] { return properties_at(http, fillable_points); }, empty());
  bundle.institutions = institutions_of(bundle.complexes, pool.take(properties));
}

// The soft layers, taken in the order their warnings are listed.
void take_layers(SoftPool& pool, ContextFetches& fetches, const StagedTiles& tiles, ContextBundle& bundle) {
  // Zoning is not among these, as run_context reads it straight from its future so that a failure
  // there ends the run.
  bundle.roads = pool.take(fetches.roads);
  bundle.stations = pool.take(fetches.stations);
  bundle.park_points = pool.take(fetches.parks);
  bundle.park_areas = pool.take(fetches.areas);
  bundle.isochrones = pool.take(fetches.walks);
  bundle.all_lots = pool.take(fetches.lots);
  bundle.rail_corridors = pool.take(fetches.corridors);
  bundle.height_of_building = pool.take(fetches.heights);
  bundle.heritage = pool.take(fetches.heritage_items);
  bundle.rail_lines = pool.take(fetches.rail);
  bundle.aerial = tiles.placed(pool.take(fetches.picture));
}

// The context bundle's head: the address, where it geocoded and the field.
void head(ContextBundle& bundle, const std::string& address, const RunStart& start, const Extent& extent,
          double scale) {
  bundle.address = address;
  bundle.matched = start.geocoded.matched();
  // The geocoded point, around which run_context also builds the extent; a site bundle uses its
  // outline's centre instead.
  bundle.centre = start.geocoded.centre();
  bundle.extent = extent;
  bundle.scale = scale;
  bundle.site_lots = start.site_lots;
}

std::string context_counts(const ContextBundle& bundle) {
  return fmt::format(
      "  lots:{} zoning:{} roads:{} stations:{} parks:{} complexes:{} institutions:{} bus stops:{} "
      "isochrones:{}",
      feature_count(bundle.site_lots), feature_count(bundle.zoning), bundle.roads.size(), bundle.stations.size(),
      bundle.park_points.size(), bundle.complexes.size(), bundle.institutions.size(), bundle.bus.stops().size(),
      bundle.isochrones.size());
}

// The scale asked for, else the first that fits the site's outline on the sheet.
double site_scale(const SitePlace& place, const SiteSettings& s) {
  // A scale of 0 counts as not given: 500 is used as it stands, while 0 or no value leads to the
  // fitting scale.
  return s.scale && *s.scale != 0.0 ? *s.scale : fitting_scale(place.box, s.map_width_mm, s.map_height_mm);
}

// The site run's fetches, submitted in this order; as the context run's, they
// hold on to their arguments.
struct SiteFetches {
  SoftFetch<std::vector<Contour>> contours;
  SoftFetch<std::vector<Tree>> council;
  SoftFetch<FeatureCollection> lots;
  SoftFetch<std::vector<Road>> roads;
  SoftFetch<RailLines> rail;
  SoftFetch<FeatureCollection> zones, heights, ratios;
  SoftFetch<std::vector<Neighbour>> neighbours;
  SoftFetch<Furniture> street;
  SoftFetch<std::optional<Aerial>> picture;
  SoftFetch<std::vector<Stop>> stops;
};

SiteFetches submit_site(SoftPool& pool, const Http& http, const Extent& extent,
                        const std::optional<std::filesystem::path>& aerial_dir, const SiteSettings& s) {
  return {
      .contours = pool.submit(
          "contours", [&] { return sheet_contours(http, extent, s.log); }, std::vector<Contour>{}),
      .council = pool.submit(
          "council trees", [&] { return council_trees(http, extent, s.log); }, std::vector<Tree>{}),
      .lots = pool.submit(
          "lots", [&] { return all_lots(http, extent); }, empty()),
      .roads = pool.submit(
          "roads", [&] { return roads(http, extent); }, std::vector<Road>{}),
      .rail = pool.submit(
          "rail lines", [&] { return rail_lines(http, extent); }, RailLines{}),
      .zones = pool.submit(
          "zoning", [&] { return zoning(http, extent); }, empty()),
      .heights = pool.submit(
          "height of building", [&] { return height_of_building(http, extent); }, empty()),
      .ratios = pool.submit(
          "floor space ratio", [&] { return floor_space_ratio(http, extent); }, empty()),
      .neighbours = pool.submit(
          "neighbour addresses", [&] { return neighbour_addresses(http, extent); }, std::vector<Neighbour>{}),
      .street = pool.submit(
          "street furniture (OSM)", [&] { return furniture(http, extent, s.log, s.cache); }, Furniture{}),
      .picture = pool.submit(
          "aerial imagery",
          [&]() -> std::optional<Aerial> {
            if (!aerial_dir) return std::nullopt;
            // The width is a fixed constant here, while the context run reads it from its
            // settings.
            return aerial(http, extent, SITE_AERIAL_PX, *aerial_dir);
          },
          std::optional<Aerial>{}),
      .stops = pool.submit(
          "bus stops (TfNSW)",
          [&]() -> std::vector<Stop> {
            // Without a key the site bundle has no bus stops at all, since unlike the context run
            // it does not fall back on OSM's.
            if (!s.key) return {};
            return bus_stops_tfnsw(http, extent, *s.key);
          },
          std::vector<Stop>{}),
  };
}

// How many trees each source gave before the two were merged.
struct TreeCounts {
  std::size_t council = 0;
  std::size_t osm = 0;
};

// Every fetch of the site run taken, in the order their warnings are listed;
// the council's trees merged into OSM's.
TreeCounts take_site(SoftPool& pool, SiteFetches& fetches, const StagedTiles& tiles, SiteBundle& bundle) {
  // Roads are taken first although contours were submitted first. The order here is what the
  // warnings follow, so it does not depend on which fetch finishes first.
  bundle.roads = pool.take(fetches.roads);
  bundle.contours = pool.take(fetches.contours);
  bundle.neighbours = pool.take(fetches.neighbours);
  bundle.bus_stops = pool.take(fetches.stops);
  // Kept in a local because the merge needs the council's trees as well, and those are taken next.
  const Furniture osm = pool.take(fetches.street);
  const std::vector<Tree> council = pool.take(fetches.council);
  bundle.furniture = Furniture(merge_trees(council, osm.trees()), osm.hydrants(), osm.power_poles(), osm.street_lamps(),
                               osm.oneway_roads(), osm.buildings(), osm.utilities(), osm.driveways(),
                               osm.parking_lanes());
  bundle.all_lots = pool.take(fetches.lots);
  bundle.rail_lines = pool.take(fetches.rail);
  bundle.zoning = pool.take(fetches.zones);
  bundle.height_of_building = pool.take(fetches.heights);
  bundle.floor_space_ratio = pool.take(fetches.ratios);
  bundle.aerial = tiles.placed(pool.take(fetches.picture));
  // Both sources are const and only copied from above, so these are still the sizes before the
  // merge.
  return {council.size(), osm.trees().size()};
}

// The number after "trees:" is the merged total; the two in brackets are what each source
// delivered.
std::string site_counts(const SiteBundle& bundle, const TreeCounts& trees) {
  return fmt::format(
      "  contours:{} lots:{} roads:{} neighbours:{} trees:{} (council {}, OSM {}) buildings:{} "
      "bus stops:{}",
      bundle.contours.size(), feature_count(bundle.all_lots), bundle.roads.size(), bundle.neighbours.size(),
      bundle.furniture.trees().size(), trees.council, trees.osm, bundle.furniture.buildings().size(),
      bundle.bus_stops.size());
}

}  // namespace

// These two requests run on the calling thread, outside any pool, so a failure in either ends the
// run. A caller that gets a result can rely on at least one lot feature, though not on its having
// geometry.
RunStart start_run(const Http& http, const std::string& address, const Log& log) {
  log("geocoding \"" + address + "\"...");
  Geocode geocoded = geocode(http, address);
  log("  matched: " + core::join(geocoded.matched(), "; "));
  FeatureCollection lots = site_lots(http, geocoded.points());
  if (feature_count(lots) == 0) throw std::invalid_argument("No cadastral lots found for the site.");
  return {std::move(geocoded), std::move(lots)};
}

ContextBundle run_context(const Http& http, const std::string& address, const ContextSettings& s) {
  const Log& log = s.log;
  const RunStart start = start_run(http, address, log);
  const Point2 centre = start.geocoded.centre();
  const Point2 lonlat = mercator_to_lonlat(centre[0], centre[1]);
  // Sheet size and scale together fix the area, so every layer below is fetched for the same
  // extent.
  const Extent extent = extent_for(centre, s.map_width_mm, s.map_height_mm, s.scale);
  StagedTiles tiles(aerial_folder(s.out_dir, s.with_aerial, "aerial-context"));
  log("fetching planning layers, cadastre, transport, points of interest, isochrones...");

  // Declared outside the pool's scope, so that it outlives the pool and can be logged and saved
  // after every fetch has ended.
  ContextBundle bundle;
  {
    SoftPool pool(log);
    // The fetches keep references to extent, lonlat, s and the path inside tiles, so all of these
    // are declared before the pool and destroyed after it.
    ContextFetches fetches = submit_context(pool, http, extent, lonlat, tiles.target(), s);
    // Hard: its failure leaves this scope, and the pool's close waits for the rest.
    bundle.zoning = fetches.zones.result.get();
    // This and take_institutions may submit a follow-up fetch once an earlier answer is in. They
    // come before the plain layers, so their warnings are listed first, and before finish closes
    // the pool.
    take_transit(pool, http, extent, s, fetches.bus, bundle);
    take_institutions(pool, http, fetches.complexes, bundle);
    take_layers(pool, fetches, tiles, bundle);
    head(bundle, address, start, extent, s.scale);
    finish(pool, bundle);
  }
  log(context_counts(bundle));
  save_as(bundle, s.out_dir, "context.json", log, s.before_save);
  // Must stay after the save: if that throws, the destructor of tiles deletes the staged pictures
  // and the last run's remain.
  tiles.move_in();
  return bundle;
}

SiteBundle run_site(const Http& http, const std::string& address, const SiteSettings& s) {
  const Log& log = s.log;
  const SitePlace place = place_site(http, address, log);
  // The scale may depend on the outline's box and the extent depends on the scale, so the place
  // has to be known before anything else is worked out.
  const double scale = site_scale(place, s);
  log("  site sheet scale 1:" + core::shortest(scale));
  const Extent extent = extent_for(place.centre, s.map_width_mm, s.map_height_mm, scale);
  StagedTiles tiles(aerial_folder(s.out_dir, s.with_aerial, "aerial-site"));
  log("fetching contours, lots, roads, neighbours, street furniture, trees...");

  SiteBundle bundle;
  // Kept outside the pool's scope because the counts are logged after it has closed.
  TreeCounts trees;
  {
    SoftPool pool(log);
    SiteFetches fetches = submit_site(pool, http, extent, tiles.target(), s);
    trees = take_site(pool, fetches, tiles, bundle);
    head(bundle, address, place, extent, scale);
    finish(pool, bundle);
  }
  log(site_counts(bundle, trees));
  save_as(bundle, s.out_dir, "site.json", log, s.before_save);
  // Does nothing when the run has no folder or no picture was wanted.
  tiles.move_in();
  return bundle;
}

SiteBundle run_model(const Http& http, const std::string& address, const ModelSettings& s) {
  const Log& log = s.log;
  const SitePlace place = place_site(http, address, log);
  // Turns ground metres into Mercator units: with a radius of 100 m and a stretch of 1.2 the reach
  // is 120 units, so the box is 240 units on a side.
  const double reach = s.radius_m * place.k;
  const Extent extent(place.centre[0] - reach, place.centre[1] - reach, place.centre[0] + reach,
                      place.centre[1] + reach);
  // Rounding affects only the message: a radius of 149.6 is logged as 150 while the extent keeps
  // 149.6.
  log(fmt::format("fetching contours, footprints and controls {} m around the site...",
                  core::shortest(std::nearbyint(s.radius_m))));

  SiteBundle bundle;
  {
    SoftPool pool(log);
    // As in the other runs, the fetches refer to extent, http, log and s, all of which outlive the
    // pool. There is no aerial picture here and so no staging.
    auto lines = pool.submit(
        "contours", [&] { return model_contours(http, extent, log); }, std::vector<Contour>{});
    auto heights = pool.submit(
        "height of building", [&] { return height_of_building(http, extent); }, empty());
    auto zones = pool.submit(
        "zoning", [&] { return zoning(http, extent); }, empty());
    auto ratios = pool.submit(
        "floor space ratio", [&] { return floor_space_ratio(http, extent); }, empty());
    auto cadastre = pool.submit(
        "cadastre", [&] { return all_lots(http, extent); }, empty());
    auto footprints = pool.submit(
        "building footprints (OSM)", [&] { return buildings(http, extent, log, s.cache); }, std::vector<Building>{});

    bundle.contours = pool.take(lines);
    // Buildings are the sixth list, after trees, hydrants, poles, lamps and one-way roads, as in
    // take_site. The other lists stay empty in a model bundle.
    bundle.furniture = Furniture({}, {}, {}, {}, {}, pool.take(footprints), {}, {}, {});
    // The scale is a constant, since the area comes from the radius and not from a sheet.
    head(bundle, address, place, extent, MODEL_SCALE);
    bundle.all_lots = pool.take(cadastre);
    bundle.zoning = pool.take(zones);
    bundle.height_of_building = pool.take(heights);
    bundle.floor_space_ratio = pool.take(ratios);

    finish(pool, bundle);
  }
  log(fmt::format("  contours:{} footprints:{} lots:{}", bundle.contours.size(), bundle.furniture.buildings().size(),
                  feature_count(bundle.all_lots)));
  save_as(bundle, s.out_dir, "model.json", log, s.before_save);
  return bundle;
}

// Reads one point's controls with direct calls and no pool, so a failing request ends the run
// instead of becoming a warning.
SummaryBundle run_summary(const Http& http, const std::string& address,
                          const std::optional<std::filesystem::path>& out_dir, const Log& log,
                          const SaveTurn& before_save) {
  const RunStart start = start_run(http, address, log);
  log("reading planning controls at the site...");
  const SiteControls controls = site_controls(http, start.geocoded.centre());
  std::vector<std::string> named;
  // Absent or empty names are left out so that the separator never dangles: a zone "R2" alone logs
  // "R2". This list is only for the log; the bundle gets the controls unchanged.
  if (controls.epi_name() && !controls.epi_name()->empty()) named.push_back(*controls.epi_name());
  if (controls.zone_code() && !controls.zone_code()->empty()) named.push_back(*controls.zone_code());
  log("  " + (named.empty() ? std::string{"no LEP"} : core::join(named, " - ")));

  const std::vector<Feature> lots = features_in(start.site_lots);
  // mga_zone takes a longitude, so the Mercator centre is converted before the area is measured.
  const Point2 centre = mercator_to_lonlat(start.geocoded.centre()[0], start.geocoded.centre()[1]);
  SummaryBundle bundle;
  bundle.address = address;
  // The geocoder's first match is preferred, and the address as typed stands in when the list of
  // matches is empty.
  bundle.site_address = start.geocoded.matched().empty() ? address : start.geocoded.matched().front();
  bundle.lot_description = describe_lots(lots);
  bundle.site_area_m2 = collection_area_m2(start.site_lots, mga_zone(centre[0]));
  bundle.controls = controls;
  save_as(bundle, out_dir, "summary.json", log, before_save);
  return bundle;
}

}  // namespace quembra::site
