#include "site/bundles/bundles.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "core/text.hpp"
#include "site/sources.hpp"
#include "support.hpp"
#include "../../io/json_generator.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;
using Slugs = std::vector<std::string>;

Feature polygon_feature(const char* code) {
  return {{"type", "Feature"},
          {"geometry", {{"type", "Polygon"}, {"coordinates", {{{151.2, -33.9}, {151.21, -33.9}, {151.21, -33.89}}}}}},
          {"properties", {{"SYM_CODE", code}}}};
}

ContextBundle context() {
  ContextBundle b;
  b.address = "12-14 Example St, Sampleville NSW 2000";
  b.matched = {"12 EXAMPLE STREET SAMPLEVILLE", "14 EXAMPLE STREET SAMPLEVILLE"};
  b.centre = lonlat_to_mercator(151.205, -33.892);
  b.extent = Extent(b.centre[0] - 1000.0, b.centre[1] - 900.0, b.centre[0] + 1000.0, b.centre[1] + 900.0);
  b.generated_at = "2026-06-21T03:04:05+00:00";
  return b;
}

class Bundles : public ::testing::Test {
 protected:
  Bundles() { folder = test_support::scratch_path("bundles"); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path folder;
};

TEST(BundleSources, ContextCreditsWhatReachedTheSheet) {
  const Stop stop(151.2, -33.9, "A");
  const Line route = {{151.2, -33.9}, {151.21, -33.9}};
  const Isochrone walk(5, {{{151.2, -33.9}, {151.21, -33.9}, {151.21, -33.89}}});
  struct Case {
    const char* what;
    void (*fill)(ContextBundle&);
    Slugs slugs;
  };
  static const Stop s = stop;
  static const Line r = route;
  static const Isochrone w = walk;
  const Case cases[] = {
      {"nothing but lots", [](ContextBundle&) {}, {SPATIAL}},
      {"one zoning feature",
       [](ContextBundle& b) { b.zoning = collection_of({polygon_feature("R2")}); },
       {SPATIAL, EPLANNING}},
      {"trip planner stops",
       [](ContextBundle& b) {
         b.bus = BusData({s}, {}, {}, {});
         b.stops_from_tfnsw = true;
       },
       {SPATIAL, TFNSW}},
      {"OpenStreetMap stops", [](ContextBundle& b) { b.bus = BusData({s}, {}, {}, {}); }, {SPATIAL, OSM}},
      {"a catchment", [](ContextBundle& b) { b.isochrones = {w}; }, {SPATIAL, VALHALLA, OSM}},
      {"routes and a catchment",
       [](ContextBundle& b) {
         b.bus = BusData({}, {r}, {}, {});
         b.isochrones = {w};
       },
       {SPATIAL, OSM, VALHALLA}},
      {"an aerial without tiles", [](ContextBundle& b) { b.aerial = Aerial({}, 10, 10, "x"); }, {SPATIAL}},
      {"an aerial",
       [](ContextBundle& b) { b.aerial = Aerial({Tile("aerial_0_0.jpg", 0, 0, 1, 1)}, 10, 10, "x"); },
       {SPATIAL, IMAGERY}},
  };
  for (const Case& c : cases) {
    ContextBundle b = context();
    c.fill(b);
    EXPECT_EQ(b.sources_used(), c.slugs) << c.what;
  }
}

TEST(BundleSources, SiteAndSummary) {
  SiteBundle site;
  site.contours = {Contour(20.0, {{151.2, -33.9}, {151.21, -33.9}}, CITY_OF_SYDNEY)};
  site.furniture = Furniture({Tree(151.2, -33.9, 8.0, MEASURED, {}, {}, {}, {}, CITY_OF_SYDNEY)}, {}, {}, {}, {}, {},
                             {}, {}, {});
  // Furniture of trees only credits OpenStreetMap only through its own trees.
  EXPECT_EQ(site.sources_used(), (Slugs{SPATIAL, CITY_OF_SYDNEY}));
  site.furniture = Furniture({Tree(151.2, -33.9)}, {{151.2, -33.9}}, {}, {}, {}, {}, {}, {}, {});
  site.bus_stops = {Stop(151.2, -33.9)};
  EXPECT_EQ(site.sources_used(), (Slugs{SPATIAL, CITY_OF_SYDNEY, OSM, TFNSW}));

  SummaryBundle summary;
  EXPECT_EQ(summary.sources_used(), Slugs{SPATIAL});
  SiteControls::Values zero_fsr;
  zero_fsr.fsr = 0.0;
  summary.controls = SiteControls(zero_fsr);
  EXPECT_EQ(summary.sources_used(), Slugs{SPATIAL});
  SiteControls::Values listed;
  listed.heritage = {{"Terrace house", std::nullopt}};
  summary.controls = SiteControls(listed);
  EXPECT_EQ(summary.sources_used(), (Slugs{SPATIAL, EPLANNING}));
}

TEST_F(Bundles, SavedOnOneLineAndLoadedEqual) {
  ContextBundle b = context();
  b.zoning = collection_of({polygon_feature("R2")});
  b.roads = {Road("Example Street", 5, 2, {{151.2, -33.9}, {151.21, -33.9}})};
  b.institutions = {Institution("education", "Sampleville Public School", {{{151.2, -33.9}, {151.21, -33.9}}})};
  b.complexes = {NamedPoint("Caf\xC3\xA9 Plaza \xF0\x9F\x8C\xB3", 151.2, -33.9, "retail")};
  b.bus = BusData({Stop(151.2, -33.9, "A")}, {}, {}, {});
  b.isochrones = {Isochrone(5, {{{151.2, -33.9}, {151.21, -33.9}, {151.21, -33.89}}})};
  b.aerial = Aerial({Tile("aerial_0_0.jpg", 0.0, 0.0, 1.0, 1.0)}, 3200, 2752,
                    (folder / "data" / "aerial-context").string());
  b.warnings = {"heritage failed: x -> HTTP 400"};
  const auto path = save(b, folder / "data" / "context.json");
  const std::string text = read(path);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_THAT(text, ::testing::HasSubstr(R"("name": "Caf\u00e9 Plaza \ud83c\udf33")"));
  EXPECT_THAT(text,
              ::testing::StartsWith(R"({"kind": "context", "address": "12-14 Example St, Sampleville NSW 2000", )"));
  EXPECT_THAT(text, ::testing::HasSubstr(R"("scale": 3000.0, )"));
  EXPECT_THAT(text, ::testing::EndsWith(R"("generated_at": "2026-06-21T03:04:05+00:00"})"));
  EXPECT_EQ(load_context(path), b);

  SiteBundle site;
  site.address = b.address;
  site.centre = b.centre;
  site.extent = b.extent;
  site.site_rings = {{{151.2, -33.9}, {151.21, -33.9}, {151.21, -33.89}}};
  site.furniture = Furniture({Tree(151.2, -33.9)}, {}, {}, {}, {{std::nullopt, {{151.2, -33.9}, {151.3, -33.9}}}},
                             {Building({{151.2, -33.9}, {151.201, -33.9}, {151.201, -33.899}, {151.2, -33.9}}, 3, 9.5,
                                       {{{151.2002, -33.8999}, {151.2005, -33.8999}, {151.2005, -33.8996}}})},
                             {}, {}, {{"left", {{151.2, -33.9}, {151.3, -33.9}}}});
  const auto site_path = save(site, folder / "data" / "site.json");
  EXPECT_EQ(load_site(site_path), site);
  EXPECT_THAT(read(site_path), ::testing::HasSubstr(R"("levels": 3, "height_m": 9.5, "holes": )"));

  SiteControls::Values zoned;
  zoned.zone_code = "R2";
  const SummaryBundle summary{.address = "x",
                              .site_address = "12 EXAMPLE STREET",
                              .lot_description = "LOT 1&2 - DP 123456",
                              .site_area_m2 = 1200.5,
                              .controls = SiteControls(zoned),
                              .generated_at = "2026-06-21T03:04:05+00:00"};
  const auto summary_path = save(summary, folder / "data" / "summary.json");
  EXPECT_EQ(load_summary(summary_path), summary);
  EXPECT_THAT(read(summary_path),
              ::testing::StartsWith(R"({"kind": "summary", "address": "x", "site_address": "12 EXAMPLE STREET", )"
                                    R"("lot_description": "LOT 1&2 - DP 123456", "site_area_m2": 1200.5, )"));
}

TEST_F(Bundles, PythonsJsonReadsTheKeysInOrder) {
  const auto path = save(context(), folder / "context.json");
  const std::string command = "python3 -c \"import json,sys; print(','.join(json.load(open(sys.argv[1]))))\" '" +
                              path.string() + "'";
  std::string keys;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) keys += line;
    pclose(pipe);
  }
  EXPECT_EQ(keys,
            "kind,address,matched,centre,extent,scale,site_lots,all_lots,rail_corridors,zoning,height_of_building,"
            "heritage,roads,rail_lines,stations,park_points,park_areas,complexes,institutions,bus,isochrones,aerial,"
            "stops_from_tfnsw,warnings,generated_at\n");
}

TEST_F(Bundles, ReadingBackFillsDefaultsAndRefusesTheWrongKind) {
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  };
  const auto summary = load_summary(write("s.json", R"({"kind": "summary", "address": "1 A St", "site_address": "",
      "lot_description": "", "site_area_m2": 0})"));
  EXPECT_EQ(summary.site_address, "1 A St");
  EXPECT_EQ(summary.lot_description, "-");
  EXPECT_EQ(summary.site_area_m2, std::nullopt);
  EXPECT_EQ(summary.controls, SiteControls{});
  EXPECT_THAT(summary.generated_at,
              ::testing::MatchesRegex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\+00:00)"));

  SiteBundle addressed;
  addressed.address = "1 A St";
  const auto site = save(addressed, folder / "site.json");
  EXPECT_NO_THROW(load_site(site));
  try {
    load_context(site);
    ADD_FAILURE() << "a site bundle loaded as a context bundle";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), site.string() + " is not a saved context bundle");
  }
  EXPECT_THROW(load_context(write("list.json", "[1, 2]")), std::invalid_argument);
  EXPECT_THROW(load_context(write("broken.json", "{\"kind\": ")), std::invalid_argument);
  try {
    load_context(write("c.json", R"({"kind": "context", "address": "1 A St", "extent": {}, "scale": 3000})"));
    ADD_FAILURE() << "a context bundle without a centre loaded";
  } catch (const std::invalid_argument& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("'centre'"));
  }
  const auto sparse = load_context(write("c2.json", R"({"kind": "context", "address": "1 A St", "centre": [1.0, 2.0],
      "extent": {"xmin": 0, "ymin": 0, "xmax": 1, "ymax": 1}, "scale": 3000, "zoning": [], "bus": {},
      "aerial": {}, "stops_from_tfnsw": 0, "matched": ""})"));
  EXPECT_EQ(sparse.zoning, empty());
  EXPECT_EQ(sparse.aerial, std::nullopt);
  EXPECT_FALSE(sparse.stops_from_tfnsw);
  EXPECT_TRUE(sparse.matched.empty());
  // A tree saved by an older run as a bare point.
  const auto old = load_site(write("old.json", R"({"kind": "site", "address": "1 A St", "centre": [1.0, 2.0],
      "extent": {"xmin": 16831000, "ymin": -4016000, "xmax": 16832000, "ymax": -4015000}, "scale": 500,
      "furniture": {"trees": [[151.2, -33.9]]}})"));
  EXPECT_EQ(old.furniture.trees(), std::vector<Tree>{Tree(151.2, -33.9, 6.0, NOMINAL, {}, {}, {}, {}, OSM)});
}

TEST(BundleSlug, NamesTheRunFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"12-14 Example St, Sampleville NSW 2000", "12-14-example-st-sampleville-nsw-2000"},
      {"  --Unit 3/10 O'Connell St-- ", "unit-3-10-o-connell-st"},
      {"", ""},
  };
  for (const auto& [address, folder] : cases) EXPECT_EQ(slug(address), folder) << address;
}

// A member nested past the limit is the bundle's error naming the file, never a
// crash when the bundle's records are copied; one at the limit is read.
TEST_F(Bundles, NestingPastTheLimitIsTheBundlesError) {
  testing_json::JsonGenerator generate{testing_json::FUZZ_SEED};
  const auto write = [&](const char* name, const std::string& text) {
    const auto path = folder / name;
    std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  for (int round = 0; round < 24; ++round) {
    const std::size_t levels = generate.depth();
    const auto path = write("deep.json", R"({"kind": "site", "address": "1 A St", "centre": [1.0, 2.0],
      "extent": {"xmin": 0, "ymin": 0, "xmax": 1, "ymax": 1}, "scale": 500, "warnings": [], "x": )" +
                                             generate.nested(levels) + "}");
    if (levels + 1 <= io::JSON_DEPTH_LIMIT) {
      EXPECT_NO_THROW(load_site(path)) << levels;
      continue;
    }
    try {
      load_site(path);
      ADD_FAILURE() << levels << " levels read";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), path.string() + ": nested deeper than 512 levels") << levels;
    }
  }
}

// Tiles come only from the bundle's own data/aerial-* folder and by the names
// the fetch writes: a saved bundle can never place another file on a sheet.
TEST_F(Bundles, AerialTilesAreReadOnlyFromTheRunsOwnFolder) {
  const auto saved_with = [&](const std::string& aerial_folder, const std::string& tile) {
    ContextBundle b = context();
    b.aerial = Aerial({Tile(tile, 0.0, 0.0, 1.0, 1.0)}, 10, 10, aerial_folder);
    return save(b, folder / "data" / "context.json");
  };
  const auto moved = load_context(saved_with("/runs/elsewhere/data/aerial-context", "aerial_1_12.jpg"));
  ASSERT_TRUE(moved.aerial);
  EXPECT_EQ(moved.aerial->folder(), (folder / "data" / "aerial-context").string());
  const struct {
    const char* name;
    std::string folder, tile, message;
  } refused[] = {
      {"a folder outside the run", "/etc", "aerial_0_0.jpg",
       ": the aerial folder '/etc' is not one of the run's own data/aerial-* folders; fetch the site again."},
      {"a tile of another name", "/runs/x/data/aerial-context", "passwd",
       ": the aerial tile 'passwd' is not a tile the fetch writes (aerial_ROW_COLUMN.jpg); fetch the site again."},
      {"a tile that climbs out", "/runs/x/data/aerial-context", "../../../etc/passwd",
       ": the aerial tile '../../../etc/passwd' is not a tile the fetch writes (aerial_ROW_COLUMN.jpg); fetch the "
       "site again."},
      {"a tile of letters", "/runs/x/data/aerial-context", "aerial_a_0.jpg",
       ": the aerial tile 'aerial_a_0.jpg' is not a tile the fetch writes (aerial_ROW_COLUMN.jpg); fetch the site "
       "again."},
  };
  for (const auto& c : refused) {
    const auto path = saved_with(c.folder, c.tile);
    try {
      load_context(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), path.string() + c.message) << c.name;
    }
  }
}

// Every file a run folder or a bundle names stays in its folder: no absolute
// name, no "..", no link on the way that leads out; a link inside is followed.
TEST_F(Bundles, OwnFilesStayInTheirFolder) {
  namespace fs = std::filesystem;
  const fs::path outside = folder / "outside";
  fs::create_directories(folder / "run" / "data" / "aerial-site");
  fs::create_directories(outside);
  fs::create_symlink(outside, folder / "run" / "data" / "aerial-context");
  fs::create_symlink(outside / "secret", folder / "run" / "data" / "site.json");
  fs::create_symlink("aerial-site", folder / "run" / "data" / "aerial-inner");
  const fs::path run = folder / "run";
  EXPECT_EQ(own_file(run, "data/context.json"), run / "data/context.json");
  EXPECT_EQ(own_file(run / "data", "aerial-inner/aerial_0_0.jpg"), run / "data/aerial-inner/aerial_0_0.jpg");
  const struct {
    fs::path name;
    std::string why;
  } refused[] = {
      {"/etc/passwd", "it is an absolute path"},
      {"data/../../outside/secret", "it climbs out with \"..\""},
      {"data/aerial-context/aerial_0_0.jpg", "a link leads it to " + core::quoted(fs::canonical(outside).string())},
      {"data/site.json", "a link leads it to " + core::quoted((fs::canonical(outside) / "secret").string())},
      {"", "it is empty"},
  };
  for (const auto& c : refused) {
    try {
      own_file(run, c.name);
      ADD_FAILURE() << c.name << " taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                core::quoted(c.name.string()) + " is not a file of " + core::quoted(run.string()) + ": " + c.why);
    }
  }
  EXPECT_THROW(saved_bundle_path(run, "site"), std::invalid_argument);
  EXPECT_EQ(saved_bundle_path(run, "summary"), run / "data" / "summary.json");
}

// The extent is a site's, a few kilometres on the map, and every point of both
// kinds, in whichever member holds it, lies within reach of it.
TEST_F(Bundles, TheExtentAndEveryPointOfABundleAreASites) {
  const ContextBundle near = context();
  SiteBundle site;
  site.centre = near.centre;
  site.extent = near.extent;
  const auto refused = [&](const auto& bundle, const char* name, const std::string& message) {
    const auto path = save(bundle, folder / "data" / name);
    EXPECT_THAT([&] { path.filename() == "site.json" ? (void)load_site(path) : (void)load_context(path); },
                ::testing::ThrowsMessage<std::invalid_argument>(path.string() + message))
        << message;
  };
  const double world = MERCATOR_R;
  for (const auto& [extent, why] : std::vector<std::pair<Extent, std::string>>{
           {Extent(-world, -world, world, world),
            "is 40075 by 40075 km, where a site's is a few kilometres and at most 50 km a side"},
           {Extent(near.extent.xmax(), near.extent.ymin(), near.extent.xmin(), near.extent.ymax()),
            "is turned inside out"},
           {Extent(3.0 * world, 0.0, 3.0 * world + 100.0, 100.0), "is off the map"},
       }) {
    ContextBundle c = near;
    c.extent = extent;
    site.extent = extent;
    const std::string shown = fmt::format(": the extent (xmin {}, ymin {}, xmax {}, ymax {}) ",
                                          core::general(extent.xmin()), core::general(extent.ymin()),
                                          core::general(extent.xmax()), core::general(extent.ymax()));
    refused(c, "context.json", shown + why + "; fetch the site again.");
    refused(site, "site.json", shown + why + "; fetch the site again.");
  }
  site.extent = near.extent;
  const Line far = {{151.2, -33.9}, {153.0, -33.9}};
  const std::string past =
      " has a point at lon 153, lat -33.9, more than 100 km outside the bundle's extent; fetch "
      "the site again.";
  ContextBundle routes = near;
  routes.bus = BusData({}, {far}, {}, {});
  refused(routes, "context.json", ": bus.routes[0]" + past);
  ContextBundle stations = near;
  stations.stations = {NamedPoint("Central", 151.2, -33.9), NamedPoint("Far", 153.0, -33.9)};
  refused(stations, "context.json", ": stations[1]" + past);
  ContextBundle lots = near;
  lots.all_lots = {{"type", "FeatureCollection"},
                   {"features",
                    {{{"type", "Feature"},
                      {"geometry", {{"type", "Polygon"}, {"coordinates", {{{151.2, -33.9}, {153.0, -33.9}}}}}},
                      {"properties", ojson::object()}}}}};
  refused(lots, "context.json", ": all_lots.features[0]" + past);
  SiteBundle trees = site;
  trees.furniture = Furniture({Tree(151.2, -33.9), Tree(153.0, -33.9)}, {}, {}, {}, {}, {}, {}, {}, {});
  refused(trees, "site.json", ": furniture.trees[1]" + past);
  trees.furniture = Furniture({Tree(151.2, -33.9)}, {}, {}, {}, {}, {}, {}, {}, {});
  EXPECT_NO_THROW(load_site(save(trees, folder / "data" / "site.json")));
}

// Both kinds that carry a picture read it only from their own folder: the
// reproducer's folder "/etc" and tile "passwd", and a folder that is a link out.
TEST_F(Bundles, NoBundleKindPlacesAFileFromOutsideItsRun) {
  namespace fs = std::filesystem;
  const fs::path data = folder / "data";
  fs::create_directories(folder / "elsewhere");
  fs::create_directories(data);
  fs::create_symlink(folder / "elsewhere", data / "aerial-linked");
  const auto with = [&](const std::string& pictures, const std::string& tile) {
    return Aerial({Tile(tile, 0.0, 0.0, 1.0, 1.0)}, 10, 10, pictures);
  };
  SiteBundle site;
  site.centre = lonlat_to_mercator(151.205, -33.892);
  site.extent = context().extent;
  const struct {
    const char* what;
    std::string pictures, tile, message;
  } refused[] = {
      {"the folder /etc", "/etc", "passwd",
       ": the aerial folder '/etc' is not one of the run's own data/aerial-* folders; fetch the site again."},
      {"a folder that climbs", "aerial-site/..", "aerial_0_0.jpg",
       ": the aerial folder 'aerial-site/..' is not one of the run's own data/aerial-* folders; fetch the site "
       "again."},
      {"a folder linked out", "/runs/x/data/aerial-linked", "aerial_0_0.jpg",
       ": 'aerial-linked' is not a file of " + core::quoted(data.string()) + ": a link leads it to " +
           core::quoted(fs::canonical(folder / "elsewhere").string()) + "; fetch the site again."},
  };
  for (const auto& c : refused) {
    ContextBundle b = context();
    b.aerial = with(c.pictures, c.tile);
    site.aerial = b.aerial;
    const auto context_path = save(b, data / "context.json");
    const auto site_path = save(site, data / "site.json");
    EXPECT_THAT([&] { load_context(context_path); },
                ::testing::ThrowsMessage<std::invalid_argument>(context_path.string() + c.message))
        << c.what;
    EXPECT_THAT([&] { load_site(site_path); },
                ::testing::ThrowsMessage<std::invalid_argument>(site_path.string() + c.message))
        << c.what;
  }
}

// A contour may run past the extent, as services send whole lines, but a point
// off the earth or far beyond is the bundle's error naming the member.
TEST_F(Bundles, AContourPointFarOutsideTheExtentIsRefused) {
  const auto saved_with = [&](double lon) {
    SiteBundle site;
    site.address = "1 A St";
    site.centre = lonlat_to_mercator(151.205, -33.892);
    site.extent = Extent(site.centre[0] - 500.0, site.centre[1] - 500.0, site.centre[0] + 500.0,
                         site.centre[1] + 500.0);
    site.contours = {Contour(10.0, {{151.204, -33.892}, {151.206, -33.892}}),
                     Contour(12.0, {{151.204, -33.891}, {lon, -33.891}})};
    return save(site, folder / "data" / "site.json");
  };
  EXPECT_NO_THROW(load_site(saved_with(151.25)));  // 4 km past the extent
  for (const double lon : {251.205, 153.0}) {
    const auto path = saved_with(lon);
    try {
      load_site(path);
      ADD_FAILURE() << lon << " loaded";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), path.string() + ": contours[1] has a point at lon " +
                                               (lon > 200 ? "251.205" : "153") +
                                               ", lat -33.891, more than 100 km outside the bundle's extent; fetch "
                                               "the site again.");
    }
  }
  SiteBundle roads;
  roads.centre = lonlat_to_mercator(151.205, -33.892);
  roads.extent = Extent(roads.centre[0] - 500.0, roads.centre[1] - 500.0, roads.centre[0] + 500.0,
                        roads.centre[1] + 500.0);
  roads.roads = {Road("Example Street", 5, 2, {{151.2, -33.9}, {151.21, -91.0}})};
  const auto road_path = save(roads, folder / "data" / "roads.json");
  try {
    load_site(road_path);
    ADD_FAILURE() << "a road off the earth loaded";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), road_path.string() +
                                             ": roads[0] has a point at lon 151.21, lat -91, more "
                                             "than 100 km outside the bundle's extent; fetch the "
                                             "site again.");
  }
}

}  // namespace
}  // namespace quembra::site
