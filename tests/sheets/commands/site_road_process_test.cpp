// `orvant site` past the fetch: the location read, the boundary fit, the
// location rule and the frame every bundle lands in, the built executable
// against the open-data fixture in this process and an archicad-sim process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <numbers>

#include "drawn_checks.hpp"
#include "sheets/placement/boundary_fit.hpp"
#include "archicad/georeferencing.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site_road_fixture.hpp"

namespace quembra::testing {
namespace {

namespace sp = site_projects;

// Nothing drawn: the road up to the future context, which needs no sheet.
const std::vector<std::string> NO_SHEETS = {"--no-context", "--no-site", "--no-summary", "--future"};

// Steps shared by the tests: fetch_bundles saves and loads the bundles, a simulator is started on
// a project built from them, and from() runs orvant on the saved folder. The order matters,
// because located_frame and drawn_ring dereference `bundle`, which is null until fetch_bundles has
// filled it.
class SiteRoad : public SiteRoadProcess {
 protected:
  using SiteRoadProcess::SiteRoadProcess;
  // The bundles fetched once, the model's among them; the runs load them.
  void fetch_bundles() {
    // --model adds the fourth bundle, which a fetch leaves out by default, and --no-aerial means
    // that no tile folders exist in the data folder afterwards.
    const Finished run = orvant(
        "site", {site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--model", "--no-aerial"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    bundle = std::make_unique<site::SiteBundle>(site::load_site(out / "data" / "site.json"));
  }
  // The located project's frame of the site, as an unfitted run draws it.
  sheets::Frame located_frame() const {
    // Built from the same constants that place the simulated project, so the test can compute
    // positions without asking the run for them.
    const archicad::GeoLocation near(sp::NEAR_LATITUDE, sp::NEAR_LONGITUDE, sp::NEAR_ALTITUDE, sp::NEAR_NORTH);
    return sheets::frame_for(&near, bundle->centre_lonlat());
  }
  // The site ring as the located frame puts it, turned 7 degrees about the
  // origin and moved (20, -35) m: what a fit has to undo.
  std::vector<sp::XY> drawn_ring() const {
    std::vector<sp::XY> ring = located_frame().ring(bundle->site_rings.front());
    // A closed ring repeats its first corner at the end; the repeat is dropped so that no corner
    // is drawn twice, five points becoming four for a rectangle.
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    return sp::turned_and_moved(ring, 7.0, {20.0, -35.0});
  }
  Finished from(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--from", out.string()});
    return orvant("site", words);
  }
  fs::path fit_file() const { return out / "data" / "fit.json"; }
  // The located project with the boundary drawn and the office's A1 master.
  void start_located_sim() {
    start_sim([&](Json& f) {
      sp::near_sampleville(f);
      sp::draw_boundary(f, drawn_ring(), sp::Drawn::polyline);
      add_a1_no_scale(f);
    });
  }

  std::unique_ptr<site::SiteBundle> bundle;
};

std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The project's boundary is the site ring turned 7 degrees and moved (20, -35) m, so a right fit
// must report +7.00 degrees with a residual of 0.00 m. It is tried with the boundary drawn in two
// ways, which must lead to the same fit, location and survey point.
TEST_F(SiteRoad, TheFitLandsTheSiteOnTheDrawnBoundaryAndMovesTheLocationThere) {
  fetch_bundles();
  for (const sp::Drawn form : {sp::Drawn::polyline, sp::Drawn::markers_fill_and_undetailed_arc}) {
    // Removed so that the second pass has to fit again instead of finding the first pass's result.
    fs::remove(fit_file());
    start_sim([&](Json& f) {
      sp::near_sampleville(f);
      sp::draw_boundary(f, drawn_ring(), form);
    });
    const Finished run = from(NO_SHEETS);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string fitted = line_starting(run.out, "  fitted to 'A-SITE BOUNDARY': turned +7.00 deg and moved (");
    EXPECT_NE(fitted, "") << run.out;
    EXPECT_NE(fitted.find("boundary points drawn in the file; residual 0.00 m"), std::string::npos) << fitted;
    expect_in_order(lines_of(run.out), {"  run folder: " + out.string(), fitted});
    EXPECT_EQ(run.out.find("the turn is the grid convergence"), std::string::npos);

    const auto saved = nlohmann::json::parse(file_text(fit_file()));
    EXPECT_NEAR(saved["turn_deg"].get<double>(), 7.0, 1e-6);
    const sheets::Fit fit = sheets::load_fit(fit_file());
    const std::string set = line_starting(run.out, "  project location set to the site: ");
    ASSERT_NE(set, "") << run.out;
    const Json after = project();
    // The project origin taken back through the fitted frame gives the longitude and latitude at
    // which that origin now lies; the location is set there, not to the centre of the site.
    const core::Point2 origin = fit.frame().unproject(0.0, 0.0);
    EXPECT_NEAR(after["location"]["longitude"].get<double>(), origin[0], 1e-9);
    EXPECT_NEAR(after["location"]["latitude"].get<double>(), origin[1], 1e-9);
    EXPECT_DOUBLE_EQ(after["location"]["north"].get<double>(), sp::NEAR_NORTH) << "north is the project's own";
    EXPECT_EQ(after["surveyPoint"]["geoReferencingParameters"]["crsName"], "EPSG:7856");
    // Ends this simulator first; start_sim alone would build the new one before the assignment
    // destroys the old.
    sim.reset();
  }
}

// The first run fits from the floor plan and saves the result. The later ones start with a layout
// in front, where the boundary cannot be read, and so depend on fit.json: read, refused as
// damaged, or ignored under a layer of None.
TEST_F(SiteRoad, ASheetInFrontUsesTheSavedFitAndAFitLayerOfNoneReadsNoLayer) {
  fetch_bundles();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, drawn_ring(), sp::Drawn::polyline);
  });
  const std::size_t requests = fixture.requests().size();
  ASSERT_EQ(from(NO_SHEETS).code, 0);
  const std::string saved = file_text(fit_file());

  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  // AUTO in capitals and None with one are both taken as special words, not as names of layers.
  const Finished again = from(with(NO_SHEETS, {"--fit-layer", "AUTO"}));
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(line_starting(again.out, "  using the fit saved at " + fit_file().string() + ": turned +7.00 deg"), "")
      << again.out;
  EXPECT_EQ(file_text(fit_file()), saved);
  EXPECT_EQ(fixture.requests().size(), requests) << "--from sends no request";

  // A saved fit with anything after its document is not used, and is left as it was.
  std::ofstream(fit_file(), std::ios::binary) << saved << '\0' << "junk";
  // Brought to the front again before each run, since standing the future context moves Archicad
  // back to the floor plan.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  const Finished trailing = from(with(NO_SHEETS, {"--fit-layer", "AUTO"}));
  // An unreadable fit is not fatal: the run goes on unfitted, unlike a damaged bundle, which ends
  // it with 2.
  ASSERT_EQ(trailing.code, 0) << trailing.out << trailing.err;
  const auto lines = static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n'));
  EXPECT_NE(trailing.out.find(
                "  the saved fit at " + fit_file().string() + " could not be read ('" + fit_file().string() +
                "' is not a boundary fit: a NUL byte follows the JSON document at line " + std::to_string(lines + 1) +
                "; nothing but whitespace may follow it. Delete it to fit the site again.); the frame is "
                "unfitted."),
            std::string::npos)
      << trailing.out;
  EXPECT_EQ(file_text(fit_file()), saved + std::string(1, '\0') + "junk");

  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  const Finished none = from(with(NO_SHEETS, {"--fit-layer", "None", "--keep-location"}));
  ASSERT_EQ(none.code, 0) << none.out << none.err;
  // The search is case-sensitive and covers the whole output. The printed run folder carries this
  // test's name, where Fit is capitalised; a lower-case fit in that name would break the check.
  EXPECT_EQ(none.out.find("fit"), std::string::npos) << "neither a layer nor the saved fit is read:\n" << none.out;
  EXPECT_EQ(none.out.find("project location set"), std::string::npos) << none.out;
}

// A saved run whose bundles name files outside it: every kind stops with code 2
// naming its file and the way the name leads out, and the project is as it was.
TEST_F(SiteRoad, NoSavedBundleReadsOrPlacesAFileFromOutsideItsRun) {
  // fetch_bundles saved no pictures, so the aerial folders named below do not exist yet and each
  // case can make its own, as a folder or as a link.
  fetch_bundles();
  start_located_sim();
  const fs::path data = out / "data";
  const fs::path elsewhere = scratch / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "secret") << "not a picture";
  // Rewrites a saved bundle so that it names one tile in the given folder; the rest of the bundle
  // stays as fetched, so the aerial entry alone decides the outcome.
  const auto with_aerial = [&](const std::string& kind, const std::string& folder, const std::string& tile) {
    Json saved = Json::parse(file_text(data / (kind + ".json")));
    saved["aerial"] = {{"tiles", {{{"file", tile}, {"left", 0}, {"top", 0}, {"width", 1}, {"height", 1}}}},
                       {"px_width", 10},
                       {"px_height", 10},
                       {"folder", folder}};
    std::ofstream(data / (kind + ".json"), std::ios::binary) << saved.dump();
  };
  const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  // The message gives the path with all links resolved, and the temporary folder may itself lie
  // behind one, hence canonical.
  const std::string secret = fs::canonical(elsewhere / "secret").string();
  const Json before = project();
  // Comparing the whole project with its state before the first case shows that the refusal came
  // before anything was written to it.
  const auto refused = [&](const std::vector<std::string>& words, const std::string& said) {
    const Finished run = from(words);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(project(), before) << "nothing placed";
  };
  // Each case leaves its bundle altered, so the words switch off the other kinds and the run reads
  // only the bundle in question.
  const std::vector<std::string> site_only = {"--no-context", "--no-summary"};

  // /etc/passwd named as a tile of the folder /etc.
  with_aerial("site", "/etc", "passwd");
  refused(site_only, "  site: " + (data / "site.json").string() +
                         ": the aerial folder '/etc' is not one of the run's own data/aerial-* folders; fetch the "
                         "site again.");
  // The context's picture folder a link out of the run.
  fs::create_symlink(elsewhere, data / "aerial-context");
  // A folder may be given as a full path, as here, or as a bare name, as for the model below. This
  // one has a permitted name inside the data folder, so only following the link shows that it
  // leads out.
  with_aerial("context", (data / "aerial-context").string(), "aerial_0_0.jpg");
  refused({"--no-site", "--no-summary"}, "  context: " + (data / "context.json").string() +
                                             ": 'aerial-context' is not a file of " + quoted(data) +
                                             ": a link leads it to " + quoted(fs::canonical(elsewhere)));
  // The model's tile a link out of its own folder.
  fs::create_directories(data / "aerial-site");
  // The folder is real this time and only the tile is a link, so the check must reach down to the
  // single file.
  fs::create_symlink(elsewhere / "secret", data / "aerial-site" / "aerial_0_0.jpg");
  with_aerial("model", "aerial-site", "aerial_0_0.jpg");
  refused({"--no-context", "--no-site", "--no-summary", "--model"},
          "  model: " + (data / "model.json").string() + ": 'aerial-site/aerial_0_0.jpg' is not a file of " +
              quoted(data) + ": a link leads it to '" + secret + "'");
  // The summary's file itself a link out.
  fs::rename(data / "summary.json", elsewhere / "summary.json");
  // The bundle is moved out whole and linked back, so its content is valid and the refusal can
  // only be about where it lies.
  fs::create_symlink(elsewhere / "summary.json", data / "summary.json");
  refused({"--no-context", "--no-site"}, "  summary: 'data/summary.json' is not a file of " + quoted(out) +
                                             ": a link leads it to " +
                                             quoted(fs::canonical(elsewhere / "summary.json")));
  // The whole data folder a link out of the run folder.
  fs::remove(data / "summary.json");
  // The remove above took away the link and not its target, so the real file can be put back and
  // the data folder becomes the only link.
  fs::rename(elsewhere / "summary.json", data / "summary.json");
  fs::rename(data, scratch / "moved");
  fs::create_symlink(scratch / "moved", data);
  refused({"--no-context", "--no-site"}, "  summary: 'data/summary.json' is not a file of " + quoted(out) +
                                             ": a link leads it to " + quoted(fs::canonical(scratch / "moved")));
}

TEST_F(SiteRoad, WhatCostsOnlyTheFit) {
  fetch_bundles();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, drawn_ring(), sp::Drawn::polyline);
  });
  // A layer of two points, a layer that is not there, a poor fit, an Archicad
  // failure while reading: yellow lines, the frame unfitted, the run on.
  std::ofstream(fit_file()) << "{not json";
  // With a layout in front the fit can only come from the saved file, so its bad text is certain
  // to be read.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the saved fit at " + fit_file().string() + " could not be read ("), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("); the frame is unfitted."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("project location set"), std::string::npos) << "no fit, no preset: the location stays";

  fs::remove(fit_file());
  // Standing the future context brings the floor plan back.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  run = from(NO_SHEETS);
  EXPECT_NE(run.out.find("  the boundary fit reads the floor plan, and '"), std::string::npos) << run.out;

  run = from(with(NO_SHEETS, {"--fit-layer", "Lot lines"}));
  EXPECT_NE(run.out.find("  no layer named 'Lot lines'; no fit."), std::string::npos) << run.out;

  sim->post(Json{{"act", "front"}, {"database", LEVEL_1}}.dump(), "/__sim/act");
  // Makes the attribute query fail as busy, so the fit is abandoned with a reason while the run
  // still ends with 0.
  sim_faults({{"busy", {{"command", "GetAttributesByType"}}}});
  run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  no fit: "), std::string::npos) << run.out;
  // None of these runs had a good fit, so none may leave a file that a later run would take up.
  EXPECT_FALSE(fs::exists(fit_file()));
}

// The two modelling steps fail apart: the failure of the first does not keep the second from being
// tried, each leaves its own line in err, and the exit code stays 0.
TEST_F(SiteRoad, AModelArchicadRefusesIsARedLineAndTheRunGoesOn) {
  fetch_bundles();
  start_sim(sp::near_sampleville);
  // No floor plan can be confirmed, and slabs and meshes are made nowhere else.
  sim_faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "GetCurrentDatabase"}}}}});
  const Finished run = from(with(NO_SHEETS, {"--model"}));
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("  the model was not made: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("  the future context was not made: "), std::string::npos) << run.err;
  expect_in_order(lines_of(run.out),
                  {"modelling the terrain and the neighbours...", "standing the future context in the model..."});
}

TEST_F(SiteRoad, ATurnThatUndoesTheConvergenceSaysNorthIsAGridBearing) {
  fetch_bundles();
  std::vector<sp::XY> ring = located_frame().ring(bundle->site_rings.front());
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    // True north and the MGA grid's north differ by the convergence at the site. Turning the ring
    // back by exactly that angle, with no move, draws it as a file would whose north is a grid
    // bearing, and the run must recognise the turn.
    sp::draw_boundary(f, sp::turned_and_moved(ring, -located_frame().convergence_deg(), {0.0, 0.0}),
                      sp::Drawn::polyline);
  });
  const Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the turn is the grid convergence: this file's north is an MGA grid bearing (--north grid "
                         "would land it without the fit)."),
            std::string::npos)
      << run.out;
}

TEST_F(SiteRoad, APoorFitIsDropped) {
  fetch_bundles();
  std::vector<sp::XY> stretched = drawn_ring();
  // A fit can turn and move but not resize. Stretching by 1.6 makes a 30 m side 48 m long, which
  // leaves a residual that no placement removes.
  for (auto& p : stretched) p = {p[0] * 1.6, p[1] * 1.6};
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, stretched, sp::Drawn::polyline);
  });
  const Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the fit to 'A-SITE BOUNDARY' is poor (turned"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("); not used."), std::string::npos);
  // A dropped fit is not saved either; a later run with a sheet in front would otherwise use it.
  EXPECT_FALSE(fs::exists(fit_file()));
}

// The same project is tried twice. By default the missing location ends the run with 2 and advice;
// with --anchor site it is only reported, the site centre takes the project origin, and
// --set-location then writes a location.
TEST_F(SiteRoad, NoReadableLocation) {
  fetch_bundles();
  start_sim(sp::nowhere);
  sim->expect_findings();  // the location answer is off Tapir's schema on purpose
  const Finished refused = from(NO_SHEETS);
  EXPECT_EQ(refused.code, 2) << refused.out << refused.err;
  const auto red = lines_of(refused.err);
  ASSERT_GE(red.size(), 2u) << refused.err;
  // Only the last two lines are compared, so earlier messages in err are allowed, and a find
  // result of 0 means that the line starts with the text. The size check above keeps red.size() -
  // 2 from wrapping round.
  EXPECT_EQ(red[red.size() - 2].find("  GetGeoLocation returned no projectLocation. Set the project location in "
                                     "Options > Project Preferences > Project Location."),
            0u)
      << refused.err;
  EXPECT_EQ(red.back().find("  Set the project location, or use --anchor site."), 0u) << refused.err;

  const Finished run = from(with(NO_SHEETS, {"--model", "--anchor", "site", "--set-location"}));
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  GetGeoLocation returned no projectLocation. Set the project location in Options > "
                         "Project Preferences > Project Location.; drawing north-up at the project origin."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  site centre lands at (0.0, 0.0) m in the project frame, 0.00 km from the origin; MGA zone "
                         "56, project +Y at bearing 0.00"),
            std::string::npos)
      << run.out;
  // A quarter turn from the X axis: north along project +Y, which agrees with the bearing 0.00
  // printed above.
  EXPECT_DOUBLE_EQ(project()["location"]["north"].get<double>(), std::numbers::pi / 2);
}

// The location is a preset about 20 km off. The first run keeps it and warns; the second, on the
// same simulator, anchors to the site and moves the location to the site's centre.
TEST_F(SiteRoad, ACityPresetIsMovedToTheSiteUnderAnchorSiteAndFarLandingsAreFlagged) {
  fetch_bundles();
  // A preset some 20 km from the site.
  start_sim([](Json& f) { sp::place(f, -33.8, 151.0, 0.0, std::numbers::pi / 2); });
  const Finished far = from(with(NO_SHEETS, {"--model", "--keep-location"}));
  ASSERT_EQ(far.code, 0) << far.out << far.err;
  EXPECT_NE(far.out.find("  the project location is a city preset, not a surveyed site."), std::string::npos);
  EXPECT_NE(far.out.find("  that is a long way from the model. If the project location is not this site's, "
                         "rerun with --anchor site."),
            std::string::npos)
      << far.out;
  EXPECT_EQ(sent("SetGeoLocation"), 0);

  const Finished moved = from(with(NO_SHEETS, {"--anchor", "site"}));
  ASSERT_EQ(moved.code, 0) << moved.out << moved.err;
  EXPECT_NE(line_starting(moved.out, "  project location set to the site: "), "") << moved.out;
  const core::Point2 centre = bundle->centre_lonlat();
  EXPECT_NEAR(project()["location"]["longitude"].get<double>(), centre[0], 1e-9);
}

// Sampleville with one more building: a one-storey shed some 50 m from the
// site, on land zoned R3 under its 12 m height control, so the future raises it.
fs::path with_a_raised_shed() {
  // Named by process id and placed outside Scratch, because the folder is built for the base
  // constructor's argument, before any member exists. WithAShed's destructor builds the same name
  // to remove it, so the two must be changed together.
  const fs::path folder = fs::temp_directory_path() / ("orvant-sampleville-shed-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::copy(site_fixture::data_set("sampleville"), folder, fs::copy_options::recursive);
  nlohmann::json overpass = nlohmann::json::parse(file_text(folder / "overpass.json"));
  for (auto& answer : overpass["answers"])
    if (answer["statements"] == nlohmann::json::array({"way[\"building\"]"})) {
      // The ring is closed, its fifth point repeating the first. At this latitude 0.00015 degrees
      // of longitude is about 14 m and 0.0001 degrees of latitude about 11 m.
      nlohmann::json ring = nlohmann::json::array();
      for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{{151.2045, -33.8922},
                                                                           {151.20465, -33.8922},
                                                                           {151.20465, -33.8921},
                                                                           {151.2045, -33.8921},
                                                                           {151.2045, -33.8922}})
        ring.push_back({{"lat", lat}, {"lon", lon}});
      answer["answer"]["elements"].push_back({{"type", "way"},
                                              {"id", 5901},
                                              {"geometry", ring},
                                              {"tags", {{"building", "yes"}, {"building:levels", "1"}}}});
    }
  std::ofstream(folder / "overpass.json") << overpass.dump();
  return folder;
}

class WithAShed : public SiteRoad {
 protected:
  WithAShed() : SiteRoad(with_a_raised_shed()) {}
  ~WithAShed() override {
    fs::remove_all(fs::temp_directory_path() / ("orvant-sampleville-shed-" + std::to_string(::getpid())));
  }
};

// The future context is worked out once the location moved to the site, so it
// stands beside the site and not where the preset put the site.
TEST_F(WithAShed, TheFutureStandsBesideTheSiteOnceTheLocationMoved) {
  fetch_bundles();
  start_sim(sp::on_city_preset);
  const Finished run = from({"--no-context", "--no-summary", "--no-layout", "--future", "--set-location"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string set = line_starting(run.out, "  project location set to the site: ");
  ASSERT_NE(set, "") << run.out;
  expect_in_order(lines_of(run.out), {set, "working out the future context from the controls...",
                                      "standing the future context in the model..."});
  const Json after = project();
  // Read after the run, so the frame below is built on the moved location. Slabs placed by the old
  // preset would come out far from this ring.
  const Json& at = after["location"];
  const archicad::GeoLocation located(at["latitude"].get<double>(), at["longitude"].get<double>(),
                                      at["altitude"].get<double>(), at["north"].get<double>());
  const site::SiteBundle model = site::load_site(out / "data" / "model.json");
  const auto ring = sheets::frame_for(&located, model.centre_lonlat()).ring(model.site_rings.front());
  int slabs = 0;
  for (const auto& element : after["elements"]) {
    if (element.value("elementId", "").rfind("SA FUTURE", 0) != 0 || element["type"] != "Slab") continue;
    ++slabs;
    // The box holds the lower corner and then the upper one, three numbers each, so entries 0 and
    // 3 are x and 1 and 4 are y. A box of 10, 20, 0, 24, 31, 3 has its centre at (17, 25.5).
    const auto& box = element["geometry"]["box"];
    const double x = (box[0].get<double>() + box[3].get<double>()) / 2,
                 y = (box[1].get<double>() + box[4].get<double>()) / 2;
    // Distance to the nearest corner of the site, not to its edges. The shed is some 50 m away, so
    // 100 m leaves room, while a start this large makes an empty ring fail.
    double nearest = 1e99;
    for (const auto& p : ring) nearest = std::min(nearest, std::hypot(p[0] - x, p[1] - y));
    EXPECT_LT(nearest, 100.0) << element.dump();
  }
  EXPECT_GE(slabs, 1) << run.out;
}

// Every navigator item of the tree below `node` named `name` (blank `type`: any).
std::vector<Json> items(const Json& node, const std::string& name, const std::string& type = "") {
  std::vector<Json> out;
  // std::function lets the lambda call itself. The starting node is tested too, so a folder can
  // match its own name; matches are copied, so they outlive the tree.
  std::function<void(const Json&)> walk = [&](const Json& n) {
    if (n.value("name", "") == name && (type.empty() || n.value("type", "") == type)) out.push_back(n);
    for (const auto& child : n.value("children", Json::array())) walk(child);
  };
  walk(node);
  return out;
}

int elements_with_id(const Json& project, const std::string& head) {
  int n = 0;
  // The comparison adds 1 or 0. The head is a plain prefix, so "SA " counts the "SA FUTURE"
  // elements as well.
  for (const auto& element : project["elements"]) n += element.value("elementId", "").rfind(head, 0) == 0;
  return n;
}

// Texts of the project that read exactly `words`.
int texts_reading(const Json& project, const std::string& words) {
  int n = 0;
  for (const auto& element : project["elements"])
    n += element["type"] == "Text" && element["request"].value("text", "") == words;
  return n;
}

const std::string FUTURE_LEGEND = "FUTURE CONTEXT: LEP + ADG 3F ENVELOPE";

// The scale a sheet's title states against the one its layout prints it at: the
// Drawing's scale over its magnification. `title` is the title's first words.
::testing::AssertionResult titled_as_printed(const Json& project, const std::string& sheet, const std::string& title) {
  std::string layout;
  // A worksheet and a layout carry the same name, so the window type decides which database is
  // meant.
  for (const auto& db : project["databases"])
    if (db.value("name", "") == sheet && db["windowType"] == "Layout") layout = db["guid"];
  // A drawing made at 1:200 and shown at a ratio of 0.5 prints at 200 / 0.5, or 1:400. Zero stands
  // for no Drawing found; with several, the last one counts.
  double printed = 0.0;
  for (const auto& e : project["elements"])
    if (e["type"] == "Drawing" && e.value("database", "") == layout && e.contains("frame"))
      printed = e["frame"]["drawingScale"].get<double>() / e["frame"]["shownRatio"].get<double>();
  if (printed <= 0.0) return ::testing::AssertionFailure() << "no Drawing on the layout " << sheet;
  const std::string head = title + "   1:";
  std::vector<std::string> stated;
  for (const auto& e : project["elements"])
    if (e["type"] == "Text" && e["request"].value("text", "").rfind(head, 0) == 0) {
      const std::string text = e["request"]["text"];
      // Takes what lies between the head and the next space, so a title going on "300 at A1" after
      // the "1:" gives "300". With no space after it, find returns npos and substr takes the text
      // to its end.
      stated.push_back(text.substr(head.size(), text.find(' ', head.size()) - head.size()));
    }
  // Rounding removes the noise of the division before the texts are compared. A title missing or
  // stated twice fails as much as a wrong number.
  const std::string want = std::to_string(std::lround(printed));
  if (stated.size() != 1 || stated.front() != want)
    return ::testing::AssertionFailure() << sheet << " is printed at 1:" << want << "; its titles state "
                                         << ::testing::PrintToString(stated);
  return ::testing::AssertionSuccess() << sheet << " at 1:" << want;
}

// A saved folder without its model bundle works the future context out from
// the site bundle; its legend row stands only when a building was raised.
TEST_F(WithAShed, WithoutASavedModelTheFutureComesFromTheSiteBundle) {
  fetch_bundles();
  fs::remove(out / "data" / "model.json");
  start_located_sim();
  const Finished run = from({"--no-context", "--no-summary", "--no-layout", "--future"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(line_starting(run.out, "working out the future context from the controls..."), "") << run.out;
  EXPECT_EQ(texts_reading(project(), FUTURE_LEGEND), 1) << run.out;

  // ZZ9 matches no zone here, so no building is raised. The count of 0 also shows that the legend
  // row of the run before was taken away and not left standing.
  const Finished none = from({"--no-context", "--no-summary", "--no-layout", "--future", "--future-zones", "ZZ9"});
  ASSERT_EQ(none.code, 0) << none.out << none.err;
  EXPECT_EQ(texts_reading(project(), FUTURE_LEGEND), 0) << none.out;
}

const std::string CONTEXT_SHEET = "17 | Context Analysis";
const std::string SITE_SHEET = "17 | Site Analysis";
const std::string SUMMARY_LAYOUT = "17 | Summary of Controls";

// Draws everything twice from one saved folder. The first run must create the sheets, views,
// layouts and model elements; the second must reuse or replace them, so the element counts taken
// from the first state are compared with the second.
TEST_F(WithAShed, TheWholeRoadDrawsTheSheetsStandsTheContextAndARerunReplacesItsOwn) {
  fetch_bundles();
  start_located_sim();
  const Finished run = from({"--model", "--future"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::vector<std::string> said = lines_of(run.out);
  // The ends of these lines vary with the data, so each is found by its start and the full text
  // then serves in the ordered check. An empty result means that the line was not printed, which
  // the loop below catches.
  const std::string fitted = line_starting(run.out, "  fitted to 'A-SITE BOUNDARY': turned +7.00 deg and moved (");
  const std::string located = line_starting(run.out, "  project location set to the site: ");
  const std::string context_line = line_starting(run.out, "  worksheet '" + CONTEXT_SHEET + "' (created): ");
  const std::string site_line = line_starting(run.out, "  worksheet '" + SITE_SHEET + "' (created): ");
  const std::string summary_line = line_starting(run.out, "  layout '" + SUMMARY_LAYOUT + "' on ");
  // The map field with its furniture is more than the A1 holds beside its title block at 1:3000: the scale of
  // the series it is drawn at is said.
  const std::string context_layout = line_starting(run.out,
                                                   "    layout '" + CONTEXT_SHEET + "' in the Layout Book, the sheet ");
  EXPECT_NE(line_starting(run.out,
                          "    at 1:3000 the sheet does not fit the room beside the title block of its "
                          "master; it is drawn at 1:5000"),
            "")
      << run.out;
  for (const std::string* line : {&fitted, &located, &context_line, &site_line, &summary_line, &context_layout})
    EXPECT_NE(*line, "") << run.out;
  expect_in_order(said, {"  run folder: " + out.string(), fitted, located,
                         "working out the future context from the controls...", "drawing the context analysis...",
                         context_line, "    view '" + CONTEXT_SHEET + "' in the View Map", context_layout,
                         "drawing the site analysis...", site_line, "drawing the summary of controls on its layout...",
                         summary_line, "modelling the terrain and the neighbours...",
                         "standing the future context in the model...",
                         "  Archicad is left standing in the last worksheet drawn. Click a storey in the Project Map "
                         "before the next export, and save: a worksheet made through the API does not survive an "
                         "unsaved close."});
  EXPECT_NEAR(nlohmann::json::parse(file_text(fit_file()))["turn_deg"].get<double>(), 7.0, 1e-6);

  const Json first = project();
  EXPECT_TRUE(drawn_well(first));
  EXPECT_TRUE(titled_as_printed(first, CONTEXT_SHEET, "CONTEXT ANALYSIS"));
  EXPECT_TRUE(titled_as_printed(first, SITE_SHEET, "SITE ANALYSIS"));
  for (const std::string& sheet : {CONTEXT_SHEET, SITE_SHEET})
    EXPECT_EQ(items(first["navigator"]["ProjectMap"], sheet, "WorksheetDrawingItem").size(), 1u) << sheet;
  const std::vector<Json> folder = items(first["navigator"]["PublicViewMap"], SITE_SHEET, "FolderItem");
  ASSERT_EQ(folder.size(), 1u);
  for (const std::string& sheet : {CONTEXT_SHEET, SITE_SHEET}) {
    const auto views = items(folder.front(), sheet);
    // items() also looks at the folder it starts from, and that has the site sheet's name, so
    // folders are left out of the count.
    EXPECT_EQ(std::count_if(views.begin(), views.end(), [](const Json& v) { return v["type"] != "FolderItem"; }), 1)
        << sheet;
  }
  for (const std::string& layout : {CONTEXT_SHEET, SITE_SHEET, SUMMARY_LAYOUT})
    EXPECT_EQ(items(first["navigator"]["LayoutBook"], layout, "LayoutItem").size(), 1u) << layout;
  const int future = elements_with_id(first, "SA FUTURE");
  const int own = elements_with_id(first, "SA ");
  EXPECT_GE(future, 1);
  EXPECT_GT(own, future) << "terrain, blocks and neighbours stand beside the future context";
  const core::Point2 origin = sheets::load_fit(fit_file()).frame().unproject(0.0, 0.0);
  EXPECT_NEAR(first["location"]["longitude"].get<double>(), origin[0], 1e-9);
  EXPECT_NEAR(first["location"]["latitude"].get<double>(), origin[1], 1e-9);
  EXPECT_EQ(first["surveyPoint"]["geoReferencingParameters"]["crsName"], "EPSG:7856");

  // Again from the saved folder, with a layout in front.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  const std::size_t requests = fixture.requests().size();
  const Finished again = from({"--model", "--future"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(fixture.requests().size(), requests) << "--from sends no request";
  const std::vector<std::string> lines = lines_of(again.out);
  EXPECT_NE(line_starting(again.out, "  loaded " + (out / "data" / "context.json").string()), "") << again.out;
  EXPECT_NE(line_starting(again.out, "  using the fit saved at " + fit_file().string() + ": "), "") << again.out;
  for (const std::string& sheet : {CONTEXT_SHEET, SITE_SHEET})
    EXPECT_NE(line_starting(again.out, "  worksheet '" + sheet + "' (reused, cleared "), "") << again.out;
  const Json second = project();
  for (const std::string& sheet : {CONTEXT_SHEET, SITE_SHEET})
    EXPECT_EQ(items(second["navigator"]["ProjectMap"], sheet, "WorksheetDrawingItem").size(), 1u) << sheet;
  for (const std::string& layout : {CONTEXT_SHEET, SITE_SHEET, SUMMARY_LAYOUT})
    EXPECT_EQ(items(second["navigator"]["LayoutBook"], layout, "LayoutItem").size(), 1u) << layout;
  // Equal counts are the proof of replacement: an element added without removing its predecessor
  // would raise them.
  EXPECT_EQ(elements_with_id(second, "SA FUTURE"), future) << "no slab doubled";
  EXPECT_EQ(elements_with_id(second, "SA "), own);
}

// The run's own site layout brought in front by a person, then the same run
// again: it is never deleted while it stands in front, and goes once Archicad
// can move off it.
TEST_F(SiteRoad, TheSiteLayoutInFrontIsNotDeletedWhileItStandsThere) {
  fetch_bundles();
  start_located_sim();
  const std::vector<std::string> site_only = {"--no-context", "--no-summary"};
  ASSERT_EQ(from(site_only).code, 0);
  sim->post(Json{{"act", "save"}}.dump(), "/__sim/act");
  // Looked up anew each time, because a replaced layout has a new guid; empty text means that
  // there is none.
  const auto site_layout = [&](const Json& state) {
    for (const auto& db : state["databases"])
      if (db.value("name", "") == SITE_SHEET && db["windowType"] == "Layout") return db["guid"].get<std::string>();
    return std::string();
  };
  const std::string layout = site_layout(project());
  ASSERT_NE(layout, "");
  const auto fatal = [&] { return Json::parse(sim->get("/__sim/state").second)["fatal"]; };

  // The order matters: the first pass compares with the layout of the initial run, which must
  // still exist, and the second then replaces it.
  for (const bool moves : {false, true}) {
    SCOPED_TRACE(moves ? "ChangeWindow moves the window" : "the window stays");
    sim->post(Json{{"act", "front"}, {"database", site_layout(project())}}.dump(), "/__sim/act");
    if (moves) sim_faults({{"changeWindowMovesWindow", true}});
    const Finished again = from(site_only);
    const Json after = project();
    EXPECT_EQ(fatal(), Json::array()) << again.out << again.err;
    EXPECT_EQ(items(after["navigator"]["LayoutBook"], SITE_SHEET, "LayoutItem").size(), 1u) << again.out;
    if (!moves) {
      EXPECT_NE((again.out + again.err).find("in front after the move to a floor plan"), std::string::npos)
          << again.out << again.err;
      EXPECT_EQ(site_layout(after), layout) << "the layout in front stands as it was";
      EXPECT_EQ(after["window"]["visible"], layout);
    } else {
      EXPECT_EQ(again.code, 0) << again.out << again.err;
      // A different guid means that the old layout was deleted and a new one made under the same
      // name; the count above shows there is just one.
      EXPECT_NE(site_layout(after), layout) << "replaced once Archicad stood elsewhere";
      EXPECT_NE(after["window"]["visible"], layout);
    }
  }
}

// A worksheet the add-on cannot make current waits for a person; with no wait
// the run stops plainly, keeping what it fetched and fitted.
TEST_F(SiteRoad, AWorksheetArchicadWillNotEnterWaitsForAPerson) {
  fetch_bundles();
  // Only the add-on's CreateWorksheet is taken away; the message below shows that the worksheet
  // still gets into the project but cannot be entered.
  const Json no_create_worksheet = {{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateWorksheet"}}}}};
  start_located_sim();
  sim_faults(no_create_worksheet);
  const Finished stopped = from({"--no-site", "--no-summary", "--wait-minutes", "0"});
  EXPECT_EQ(stopped.code, 2) << stopped.out << stopped.err;
  EXPECT_NE(stopped.err.find("The worksheet '" + CONTEXT_SHEET +
                             "' is in the project but Archicad refused to make it current, and it was not opened "
                             "while the run waited. Open it -- double-click it under Worksheets in the Project Map -- "
                             "and run again; the run draws into the worksheet in front."),
            std::string::npos)
      << stopped.err;
  // The fit was saved before drawing began, so stopping at the first worksheet costs neither the
  // fetched data nor the fit.
  for (const char* file : {"context.json", "site.json", "summary.json", "fit.json"})
    EXPECT_TRUE(fs::exists(out / "data" / file)) << file;

  sim.reset();
  start_located_sim();
  sim_faults(no_create_worksheet);
  // The run blocks until a worksheet is opened, so it goes on another thread while this one plays
  // the person at the screen.
  auto running = std::async(std::launch::async, [&] { return from({"--no-summary"}); });
  // Each new worksheet is opened by hand once the run has tried to enter it and gone on waiting.
  const auto open_when_waited_on = [&](const std::string& name) {
    // Polled until it returns true: false while the worksheet is missing or has been tried fewer
    // than twice. The first try is the run's own attempt to enter; the second shows that it is
    // waiting, and only then is the worksheet opened. The 3 minutes stay below the run's own 5.
    return eventually(
        [&] {
          const Json now = project();
          std::string guid;
          for (const auto& db : now["databases"])
            if (db.value("name", "") == name) guid = db.value("guid", "");
          if (guid.empty()) return false;
          int tries = 0;
          for (const auto& entry : sim_log())
            tries += entry["command"] == "SetCurrentDatabase" &&
                     entry["request"].dump().find(guid) != std::string::npos;
          if (tries < 2) return false;
          sim->post(Json{{"act", "open"}, {"database", guid}}.dump(), "/__sim/act");
          return true;
        },
        std::chrono::minutes(3));
  };
  EXPECT_TRUE(open_when_waited_on(CONTEXT_SHEET));
  EXPECT_TRUE(open_when_waited_on(SITE_SHEET));
  const Finished waited = running.get();
  ASSERT_EQ(waited.code, 0) << waited.out << waited.err;
  expect_in_order(
      lines_of(waited.out),
      {"  not in the project yet: '" + CONTEXT_SHEET + "', '" + SITE_SHEET + "'", "drawing the context analysis...",
       "  waiting for '" + CONTEXT_SHEET +
           "' to become current -- save the project (Ctrl+S), and double-click the worksheet under "
           "Worksheets in the Project Map -- within 5 minutes...",
       line_starting(waited.out, "  worksheet '" + CONTEXT_SHEET + "' (created): "), "drawing the site analysis..."});
}

// Without the picture command the sheets are drawn without their photos and
// the tile folders are named; without the add-on's slabs Tapir's stand in.
TEST_F(WithAShed, WhatTheAddOnLacksCostsOnlyItsOwnPart) {
  // Not fetch_bundles, because that leaves out the pictures, and this test needs the tile folders.
  const Finished fetched = orvant(
      "site", {site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--model", "--no-summary"});
  ASSERT_EQ(fetched.code, 0) << fetched.out << fetched.err;
  // start_located_sim computes the boundary from `bundle`, so it must be loaded by hand here.
  bundle = std::make_unique<site::SiteBundle>(site::load_site(out / "data" / "site.json"));
  start_located_sim();
  // Each missing command costs its own part: without PlaceFigures the tiles are left for placing
  // by hand, and without CreateSlabs the future context is not modelled. The run still ends with
  // 0.
  sim_faults({{"unregistered",
               {{{"namespace", "Quembra"}, {"command", "PlaceFigures"}},
                {{"namespace", "Quembra"}, {"command", "CreateSlabs"}}}}});
  const Finished run = from({"--model", "--future", "--no-summary"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("PlaceFigures"), std::string::npos) << "the worksheets' notes name the command:\n" << run.out;
  for (const char* folder : {"aerial-context", "aerial-site"})
    EXPECT_NE(line_starting(run.out, "  aerial tiles with world files in " + (out / "data" / folder).string() +
                                         "; place them with File > External Content > Place External Drawing."),
              "")
        << folder << "\n"
        << run.out;
  EXPECT_NE(run.out.find("the add-on has no CreateSlabs; the future context needs a Quembra build that does, and was "
                         "not modelled."),
            std::string::npos)
      << run.out;
  EXPECT_GE(elements_with_id(project(), "SA "), 1) << "Tapir's slabs stand in:\n" << run.out;
}

TEST_F(SiteRoad, DrawingOptionsAreRefusedOnlyOnceTheBundlesAreSaved) {
  start_sim(sp::near_sampleville);
  // The bad --aerial-as passes the first checks and is refused only when drawing is about to
  // begin, with the bundles already saved for a later --from run.
  const Finished run = orvant(
      "site", {site_fixture::SAMPLE_ADDRESS, "--out", out.string(), "--no-aerial", "--aerial-as", "bogus"});
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("--aerial-as takes 'figure' or 'drawing'."), std::string::npos) << run.err;
  for (const char* file : {"context.json", "site.json", "summary.json"})
    EXPECT_TRUE(fs::exists(out / "data" / file)) << file;

  // Counts taken before the second run: a bad --north is refused first of all, so neither the
  // fixture nor the simulator may see a single new message.
  const std::size_t requests = fixture.requests().size();
  const std::size_t commands = sim_log().size();
  const Finished north = orvant("site", {site_fixture::SAMPLE_ADDRESS, "--out", out.string(), "--north", "bogus"});
  EXPECT_EQ(north.code, 2);
  EXPECT_EQ(fixture.requests().size(), requests);
  EXPECT_EQ(sim_log().size(), commands);
}

// Otherton's three sheets, drawn on the office's master, as a person sees them.
class OthertonSheets : public SiteRoadProcess {
 protected:
  OthertonSheets() : SiteRoadProcess(site_fixture::data_set("otherton")) {}
};

TEST_F(OthertonSheets, AreDrawnOnTheirPagesWithTheirContentInsideTheirFrames) {
  start_sim([](Json& f) { add_a1_no_scale(f); });
  // --anchor site puts the site's centre at the project origin, so the drawing does not depend on
  // where the default project is located.
  const Finished run = orvant(
      "site", {"134 Sample St, Otherton NSW 2999", "--out", out.string(), "--anchor", "site", "--no-aerial"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const Json now = project();
  EXPECT_EQ(drawn_layouts(now), 3u);
  EXPECT_TRUE(drawn_well(now));
  EXPECT_TRUE(titled_as_printed(now, CONTEXT_SHEET, "CONTEXT ANALYSIS"));
  EXPECT_TRUE(titled_as_printed(now, SITE_SHEET, "SITE ANALYSIS"));
}

}  // namespace
}  // namespace quembra::testing
