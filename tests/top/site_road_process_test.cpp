// `orvant site` past the fetch: the location read, the boundary fit, the
// location rule and the frame every bundle lands in, the built executable
// against the open-data fixture in this process and an archicad-sim process.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "archicad/boundary_fit.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/site_frame.hpp"
#include "site/bundles.hpp"
#include "site_road_fixture.hpp"

namespace quembra::testing {
namespace {

namespace sp = site_projects;

// Runs the built executable twice or more in most tests: once to fetch the bundles into a run
// folder, then from that folder against a simulated Archicad whose project the test has prepared.
// Preparing it usually means placing the project location and drawing a displaced copy of the site
// boundary, which needs the fetched bundle, so fetching comes before the simulator starts. Results
// are read from the printed lines, the exit code, the saved fit and the project itself. The
// simulator and the run folder carry over between runs in a test, so what one run leaves behind
// shapes the next.
const std::string PAIR = "12-14 Example St, Sampleville NSW 2000";
// Nothing drawn: the road up to the future context, which needs no sheet.
const std::vector<std::string> NO_SHEETS = {"--no-context", "--no-site", "--no-summary", "--future"};

class SiteRoad : public SiteRoadProcess {
 protected:
  using SiteRoadProcess::SiteRoadProcess;
  // The bundles fetched once, the model's among them; the runs load them.
  void fetch_bundles() {
    const Finished run = orvant("site", {PAIR, "--fetch-only", "--out", out.string(), "--model", "--no-aerial"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // Loaded into the test as well, because the expected frames and rings are worked out from the
    // same bundle the runs use.
    bundle = std::make_unique<site::SiteBundle>(site::load_site(out / "data" / "site.json"));
  }
  // The located project's frame of the site, as an unfitted run draws it.
  archicad::Frame located_frame() const {
    const archicad::GeoLocation near(sp::NEAR_LATITUDE, sp::NEAR_LONGITUDE, sp::NEAR_ALTITUDE, sp::NEAR_NORTH);
    return archicad::frame_for(&near, bundle->centre_lonlat());
  }
  // The site ring as the located frame puts it, turned 7 degrees about the
  // origin and moved (20, -35) m: what a fit has to undo.
  std::vector<sp::XY> drawn_ring() const {
    std::vector<sp::XY> ring = located_frame().ring(bundle->site_rings.front());
    // A closed ring repeats its first point at the end; the drawn boundary wants each corner once,
    // so five points become four. The size check also keeps front and back from being called on an
    // empty ring.
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    return sp::turned_and_moved(ring, 7.0, {20.0, -35.0});
  }
  // Takes the words by value and puts --from and the run folder ahead of them, so a test lists
  // just the options that matter to it.
  Finished from(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--from", out.string()});
    return orvant("site", words);
  }
  fs::path fit_file() const { return out / "data" / "fit.json"; }

  // Null until fetch_bundles has run; located_frame and drawn_ring both read through it.
  std::unique_ptr<site::SiteBundle> bundle;
};

// Works on a copy, so the shared NO_SHEETS list is never changed.
std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

TEST_F(SiteRoad, TheFitLandsTheSiteOnTheDrawnBoundaryAndMovesTheLocationThere) {
  fetch_bundles();
  for (const sp::Drawn form : {sp::Drawn::polyline, sp::Drawn::markers_fill_and_arc}) {
    // Without this the second form could find the first one's fit, and the file checked below
    // would not prove that this run wrote it.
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
    // The 7 degree turn was made up for the test and does not undo the convergence, so the hint
    // about a grid north must stay away.
    EXPECT_EQ(run.out.find("the turn is the grid convergence"), std::string::npos);

    const auto saved = nlohmann::json::parse(file_text(fit_file()));
    EXPECT_NEAR(saved["turn_deg"].get<double>(), 7.0, 1e-6);
    const archicad::Fit fit = archicad::load_fit(fit_file());
    const std::string set = line_starting(run.out, "  project location set to the site: ");
    ASSERT_NE(set, "") << run.out;
    const Json after = project();
    // The project origin, taken back through the fitted frame, gives the longitude and latitude
    // the location should have moved to. Index 0 is the longitude and index 1 the latitude.
    const archicad::Point2 origin = fit.frame().unproject(0.0, 0.0);
    EXPECT_NEAR(after["location"]["longitude"].get<double>(), origin[0], 1e-9);
    EXPECT_NEAR(after["location"]["latitude"].get<double>(), origin[1], 1e-9);
    EXPECT_DOUBLE_EQ(after["location"]["north"].get<double>(), sp::NEAR_NORTH) << "north is the project's own";
    EXPECT_EQ(after["surveyPoint"]["geoReferencingParameters"]["crsName"], "EPSG:7856");
    // Ends this simulator so that the next form starts from a fresh project, without the boundary
    // just drawn or the location just moved.
    sim.reset();
  }
}

TEST_F(SiteRoad, ASheetInFrontUsesTheSavedFitAndAFitLayerOfNoneReadsNoLayer) {
  fetch_bundles();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, drawn_ring(), sp::Drawn::polyline);
  });
  // Counted after the fetch, so that a later equal count shows the runs from the folder asked the
  // open-data fixture for nothing.
  const std::size_t requests = fixture.requests().size();
  ASSERT_EQ(from(NO_SHEETS).code, 0);
  const std::string saved = file_text(fit_file());

  // With a layout in front the floor plan's boundary cannot be read, which is what sends the next
  // run to the fit saved by the first.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  const Finished again = from(with(NO_SHEETS, {"--fit-layer", "AUTO"}));
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_NE(line_starting(again.out, "  using the fit saved at " + fit_file().string() + ": turned +7.00 deg"), "")
      << again.out;
  EXPECT_EQ(file_text(fit_file()), saved);
  EXPECT_EQ(fixture.requests().size(), requests) << "--from sends no request";

  // The run before left the floor plan in front again, so the layout has to be brought back for
  // this case.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  const Finished none = from(with(NO_SHEETS, {"--fit-layer", "None", "--keep-location"}));
  ASSERT_EQ(none.code, 0) << none.out << none.err;
  // Looks for the bare letters in all of the output, and that includes the run folder's path, so
  // neither a new message nor the folder's name can contain them.
  EXPECT_EQ(none.out.find("fit"), std::string::npos) << "neither a layer nor the saved fit is read:\n" << none.out;
  EXPECT_EQ(none.out.find("project location set"), std::string::npos) << none.out;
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
  // The layout in front makes the run turn to the saved fit, which is broken JSON at this point.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the saved fit at " + fit_file().string() + " could not be read ("),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("); the frame is unfitted."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("project location set"), std::string::npos) << "no fit, no preset: the location stays";

  // With the broken file gone there is neither a floor plan nor a saved fit, which gives a
  // different message from an unreadable one.
  fs::remove(fit_file());
  // Standing the future context brings the floor plan back.
  sim->post(Json{{"act", "front"}, {"database", LAYOUT}}.dump(), "/__sim/act");
  run = from(NO_SHEETS);
  EXPECT_NE(run.out.find("  the boundary fit reads the floor plan, and '"), std::string::npos) << run.out;

  run = from(with(NO_SHEETS, {"--fit-layer", "Lot lines"}));
  EXPECT_NE(run.out.find("  no layer named 'Lot lines'; no fit."), std::string::npos) << run.out;

  // A floor plan must be in front, or the run would stop at the earlier message and never reach
  // the command that is made busy on the next line.
  sim->post(Json{{"act", "front"}, {"database", LEVEL_1}}.dump(), "/__sim/act");
  sim_faults({{"busy", {{"command", "GetAttributesByType"}}}});
  run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  no fit: "), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(fit_file()));
}

TEST_F(SiteRoad, AModelArchicadRefusesIsARedLineAndTheRunGoesOn) {
  fetch_bundles();
  start_sim(sp::near_sampleville);
  // No floor plan can be confirmed, and slabs and meshes are made nowhere else.
  sim_faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "GetCurrentDatabase"}}}}});
  const Finished run = from(with(NO_SHEETS, {"--model"}));
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("  the model was not made: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("  the future context was not made: "), std::string::npos) << run.err;
  // Both stages are announced in order, so the failed model did not keep the future context from
  // being tried.
  expect_in_order(lines_of(run.out), {"modelling the terrain and the neighbours...",
                                      "standing the future context in the model..."});
}

TEST_F(SiteRoad, ATurnThatUndoesTheConvergenceSaysNorthIsAGridBearing) {
  fetch_bundles();
  std::vector<sp::XY> ring = located_frame().ring(bundle->site_rings.front());
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    // The ring is turned by minus the convergence and not moved, which is how a boundary drawn to
    // grid north sits against a frame set to true north. The fit then finds that same turn and can
    // name its cause.
    sp::draw_boundary(f, sp::turned_and_moved(ring, -located_frame().convergence_deg(), {0.0, 0.0}), sp::Drawn::polyline);
  });
  const Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the turn is the grid convergence: this file's north is an MGA grid bearing (--north grid "
                         "would land it without the fit)."),
            std::string::npos) << run.out;
}

TEST_F(SiteRoad, APoorFitIsDropped) {
  fetch_bundles();
  std::vector<sp::XY> stretched = drawn_ring();
  // A fit turns and moves but does not scale, so a side of 10 m drawn as 16 m cannot be matched
  // and a large residual remains. The stretch moves the ring's position too, but a fit could undo
  // that part.
  for (auto& p : stretched) p = {p[0] * 1.6, p[1] * 1.6};
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, stretched, sp::Drawn::polyline);
  });
  const Finished run = from(NO_SHEETS);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  the fit to 'A-SITE BOUNDARY' is poor (turned"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("); not used."), std::string::npos);
  // A dropped fit must not be saved either, or a later run with a sheet in front would pick it up.
  EXPECT_FALSE(fs::exists(fit_file()));
}

TEST_F(SiteRoad, NoReadableLocation) {
  fetch_bundles();
  start_sim(sp::nowhere);
  const Finished refused = from(NO_SHEETS);
  EXPECT_EQ(refused.code, 2) << refused.out << refused.err;
  const auto red = lines_of(refused.err);
  // Stops the test before size - 2 can wrap round on a shorter list.
  ASSERT_GE(red.size(), 2u) << refused.err;
  EXPECT_EQ(red[red.size() - 2].find("  GetGeoLocation returned no projectLocation. Set the project location in "
                                           "Options > Project Preferences > Project Location."),
            0u) << refused.err;
  EXPECT_EQ(red.back().find("  Set the project location, or use --anchor site."), 0u) << refused.err;

  // The same project passes once the anchor is the site itself, since the frame then needs no
  // location: the site centre becomes the origin and north points up.
  const Finished run = from(with(NO_SHEETS, {"--model", "--anchor", "site", "--set-location"}));
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  GetGeoLocation returned no projectLocation. Set the project location in Options > "
                                  "Project Preferences > Project Location.; drawing north-up at the project origin."),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  site centre lands at (0.0, 0.0) m in the project frame, 0.00 km from the origin; MGA zone "
                         "56, project +Y at bearing 0.00"),
            std::string::npos) << run.out;
  // The north angle is in radians from the X axis, so pi / 2 is project +Y, the bearing of 0.00
  // printed above.
  EXPECT_DOUBLE_EQ(project()["location"]["north"].get<double>(), std::numbers::pi / 2);
}

TEST_F(SiteRoad, ACityPresetIsMovedToTheSiteUnderAnchorSiteAndFarLandingsAreFlagged) {
  fetch_bundles();
  // A preset some 20 km from the site.
  start_sim([](Json& f) { sp::place(f, -33.8, 151.0, 0.0, std::numbers::pi / 2); });
  const Finished far = from(with(NO_SHEETS, {"--model", "--keep-location"}));
  ASSERT_EQ(far.code, 0) << far.out << far.err;
  EXPECT_NE(far.out.find("  the project location is a city preset, not a surveyed site."), std::string::npos);
  EXPECT_NE(far.out.find("  that is a long way from the model. If the project location is not this site's, "
                                  "rerun with --anchor site."),
            std::string::npos) << far.out;
  // Checked before the second run, which does send this command to the same simulator.
  EXPECT_EQ(sent("SetGeoLocation"), 0);

  // Neither --set-location nor --keep-location is given: anchoring on the site is enough to move a
  // location that is a city preset.
  const Finished moved = from(with(NO_SHEETS, {"--anchor", "site"}));
  ASSERT_EQ(moved.code, 0) << moved.out << moved.err;
  EXPECT_NE(line_starting(moved.out, "  project location set to the site: "), "") << moved.out;
  const archicad::Point2 centre = bundle->centre_lonlat();
  EXPECT_NEAR(project()["location"]["longitude"].get<double>(), centre[0], 1e-9);
}

// Sampleville with one more building: a one-storey shed some 50 m from the
// site, on land zoned R3 under its 12 m height control, so the future raises it.
fs::path with_a_raised_shed() {
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / ("orvant-sampleville-shed-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id would make the copy fail on files that
  // already exist.
  fs::remove_all(folder);
  fs::copy(site_fixture::data_set("sampleville"), folder, fs::copy_options::recursive);
  nlohmann::json overpass = nlohmann::json::parse(file_text(folder / "overpass.json"));
  for (auto& answer : overpass["answers"])
    if (answer["statements"] == nlohmann::json::array({"way[\"building\"]"})) {
      // The ring is closed, its fifth point repeating the first, and encloses roughly 14 m by 11
      // m.
      nlohmann::json ring = nlohmann::json::array();
      for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{
               {151.2045, -33.8922}, {151.20465, -33.8922}, {151.20465, -33.8921}, {151.2045, -33.8921}, {151.2045, -33.8922}})
        ring.push_back({{"lat", lat}, {"lon", lon}});
      answer["answer"]["elements"].push_back(
          {{"type", "way"}, {"id", 5901}, {"geometry", ring}, {"tags", {{"building", "yes"}, {"building:levels", "1"}}}});
    }
  std::ofstream(folder / "overpass.json") << overpass.dump();
  return folder;
}

class StaleFrame : public SiteRoad {
 protected:
  // The folder is made while the base's argument is evaluated, so the altered data is in place
  // before the fixture is built on it.
  StaleFrame() : SiteRoad(with_a_raised_shed()) {}
  // Rebuilds the path instead of storing it, so the name here must stay the same as the one in
  // with_a_raised_shed or the folder is left behind.
  ~StaleFrame() override { fs::remove_all(fs::temp_directory_path() / ("orvant-sampleville-shed-" + std::to_string(::getpid()))); }
};

// The future context is worked out once the location moved to the site, so it
// stands beside the site and not where the preset put the site.
TEST_F(StaleFrame, TheFutureStandsBesideTheSiteOnceTheLocationMoved) {
  fetch_bundles();
  start_sim(sp::on_city_preset);
  const Finished run = from(with(NO_SHEETS, {"--set-location"}));
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string set = line_starting(run.out, "  project location set to the site: ");
  ASSERT_NE(set, "") << run.out;
  // The order is the point of the test: the location must be set before the future is worked out,
  // or the slabs would be placed by the old preset.
  expect_in_order(lines_of(run.out), {set, "working out the future context from the controls...",
                                      "standing the future context in the model..."});
  const Json after = project();
  const Json& at = after["location"];
  const archicad::GeoLocation located(at["latitude"].get<double>(), at["longitude"].get<double>(),
                                      at["altitude"].get<double>(), at["north"].get<double>());
  const site::SiteBundle model = site::load_site(out / "data" / "model.json");
  // Uses the location as it stands after the run, so the ring is where the site now lies in the
  // project.
  const auto ring = archicad::frame_for(&located, model.centre_lonlat()).ring(model.site_rings.front());
  int slabs = 0;
  for (const auto& element : after["elements"]) {
    // Skips elements whose id does not begin with this prefix; those without an id read as empty
    // and are skipped too.
    if (element.value("elementId", "").rfind("SA FUTURE", 0) != 0) continue;
    ++slabs;
    const auto& box = element["geometry"]["box"];
    // The box holds the three lower coordinates and then the three upper ones, so x pairs 0 with 3
    // and y pairs 1 with 4. A box from x = 40 to x = 54 has its centre at 47.
    const double x = (box[0].get<double>() + box[3].get<double>()) / 2, y = (box[1].get<double>() + box[4].get<double>()) / 2;
    double nearest = 1e99;
    for (const auto& p : ring) nearest = std::min(nearest, std::hypot(p[0] - x, p[1] - y));
    // The distance is to the nearest corner of the ring, not its nearest edge, so the limit is
    // well above the shed's 50 m or so.
    EXPECT_LT(nearest, 100.0) << element.dump();
  }
  // Without a future slab the loop above would check nothing and still pass.
  EXPECT_GE(slabs, 1) << run.out;
}

TEST_F(SiteRoad, WorksheetsTheProjectLacksAreNamedAndTheSheetsAreRefusedAfterTheFit) {
  fetch_bundles();
  start_sim([&](Json& f) {
    sp::near_sampleville(f);
    sp::draw_boundary(f, drawn_ring(), sp::Drawn::polyline);
  });
  // No options at all, so the sheets are wanted and the missing worksheets matter, unlike in the
  // runs with NO_SHEETS.
  const Finished run = from({});
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  const std::string fitted = line_starting(run.out, "  fitted to 'A-SITE BOUNDARY': ");
  ASSERT_NE(fitted, "") << run.out;
  expect_in_order(lines_of(run.out), {"  not in the project yet: '17 | Context Analysis', '17 | Site Analysis'",
                                      "  loaded " + (out / "data" / "context.json").string(), fitted,
                                      "drawing the context analysis..."});
  EXPECT_NE(run.err.find("Drawing the context analysis into Archicad is not built into this orvant yet"),
            std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(fit_file())) << "a fit written before a drawing fails stays";
}

TEST_F(SiteRoad, DrawingOptionsAreRefusedOnlyOnceTheBundlesAreSaved) {
  start_sim(sp::near_sampleville);
  // A full run, not one from a folder, so the bundles found below can only have been fetched and
  // saved by it before the bad value was refused.
  const Finished run = orvant("site", {PAIR, "--out", out.string(), "--no-aerial", "--aerial-as", "bogus"});
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("--aerial-as takes 'figure' or 'drawing'."), std::string::npos) << run.err;
  for (const char* file : {"context.json", "site.json", "summary.json"})
    EXPECT_TRUE(fs::exists(out / "data" / file)) << file;

  const std::size_t requests = fixture.requests().size();
  const std::size_t commands = sim_log().size();
  // A bad --north is refused at the very start: neither the fixture nor the simulator sees another
  // request, where the bad --aerial-as above let the fetch finish first.
  const Finished north = orvant("site", {PAIR, "--out", out.string(), "--north", "bogus"});
  EXPECT_EQ(north.code, 2);
  EXPECT_EQ(fixture.requests().size(), requests);
  EXPECT_EQ(sim_log().size(), commands);
}

}  // namespace
}  // namespace quembra::testing
