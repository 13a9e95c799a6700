// Georeferencing: north bearings, the live project against its export, the
// location and project as read, and the connection banner of archicad-info.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numbers>

#include "archicad/georeferencing.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;
using archicad::GeoLocation;
using archicad::GeoreferencingMismatchError;

constexpr double PI = std::numbers::pi;

// Undoes north_bearing_deg, so that tests can state a bearing directly. The offset is 90 degrees:
// bearing 10 becomes an angle of 100 degrees, which reads back as 10.
double radians_for_bearing(double bearing) { return (bearing + archicad::NORTH_ANGLE_OFFSET_DEG) * PI / 180.0; }

// Only the values that the cross-check compares can vary; the rest of the model is fixed filler.
ingest::IfcModel exported(double latitude, double longitude, double true_north, double site_rotation) {
  return ingest::IfcModel("m.ifc", "IFC4", latitude, longitude, true_north, 0.0, 1.0, {}, {}, site_rotation);
}

// Every mismatch message is this head, one line per problem, then the tail, so the tests spell out
// only the middle.
const std::string MISMATCH_HEAD =
    "The live Archicad project and its IFC export disagree about the site. Nothing computed from this pair can be "
    "trusted:";
const std::string MISMATCH_TAIL =
    "\n  Re-export the IFC from the currently open project, and check that the IFC translator writes the site "
    "location and true north.";

TEST(Georeferencing, NorthAngleToBearing) {
  // An angle of 0 gives -90, which wraps to 270: bearings are kept within 0 to 360.
  EXPECT_DOUBLE_EQ(archicad::north_bearing_deg(0.0), 270.0);
  // EXPECT_DOUBLE_EQ allows only a few rounding steps, which shrink to almost nothing around zero,
  // so this one needs a fixed tolerance.
  EXPECT_NEAR(archicad::north_bearing_deg(PI / 2), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(archicad::north_bearing_deg(-PI / 2), 180.0);
}

TEST(Georeferencing, CrossCheckPassesWithinTheLimits) {
  const struct {
    double live_bearing;
    double true_north;
    double site_rotation;
  } passing[] = {
      {359.995, 0.004, 0.0},  // 0.009 across north
      {49.05, 0.0, -49.05},   // the turn carried by the site placement
      {49.05, 409.05, 0.0},   // true north past a full turn
  };
  // The export's bearing is TrueNorth minus the site placement, brought into one turn: 0 -
  // (-49.05) is 49.05, and 409.05 - 360 is the same. The first case must be measured the short way
  // round, or it would look like 359.991 degrees.
  for (const auto& c : passing) {
    EXPECT_NO_THROW(
        archicad::cross_check_georeferencing(GeoLocation(-33.9, 151.2, 0.0, radians_for_bearing(c.live_bearing)),
                                             exported(-33.9, 151.2, c.true_north, c.site_rotation)))
        << c.live_bearing;
  }
  // Strict limits: a coordinate exactly 0.01 away passes.
  EXPECT_NO_THROW(archicad::cross_check_georeferencing(GeoLocation(0.01, 151.2, 0.0, radians_for_bearing(10.0)),
                                                       exported(0.0, 151.2, 10.0, 0.0)));
}

TEST(Georeferencing, CrossCheckCollectsEveryProblem) {
  // All three checks fail at once and have to appear in a single message, so the code can't throw
  // at the first one. Mirroring the bearing of 10 gives 350, which is not 20 either, so no remark
  // about the sign is added.
  const std::string text = message_of<GeoreferencingMismatchError>([] {
    archicad::cross_check_georeferencing(GeoLocation(-33.9, 151.2, 0.0, radians_for_bearing(10.0)),
                                         exported(-33.8, 151.25, 20.0, 0.0));
  });
  EXPECT_EQ(text,
            MISMATCH_HEAD +
                "\n  latitude: Archicad says -33.900000, the IFC export says -33.800000 (difference 0.100000 deg)"
                "\n  longitude: Archicad says 151.200000, the IFC export says 151.250000 (difference 0.050000 deg)"
                "\n  true north: Archicad puts project +Y at bearing 10.000 deg; the IFC export puts it at 20.000 "
                "deg (TrueNorth 20.000 minus site placement 0.000), a difference of 10.000 deg" +
                MISMATCH_TAIL);
}

TEST(Georeferencing, ABearingThatAgreesOnceFlippedEarnsTheHint) {
  // TrueNorth -30 is shown as 330, which lies 60 degrees from the live 30 the short way round.
  // Mirroring 30 also gives 330, an exact match, and that is what brings in the extra hint.
  const std::string text = message_of<GeoreferencingMismatchError>([] {
    archicad::cross_check_georeferencing(GeoLocation(-33.9, 151.2, 0.0, radians_for_bearing(30.0)),
                                         exported(-33.9, 151.2, -30.0, 0.0));
  });
  EXPECT_EQ(text,
            MISMATCH_HEAD +
                "\n  true north: Archicad puts project +Y at bearing 30.000 deg; the IFC export puts it at 330.000 "
                "deg (TrueNorth 330.000 minus site placement 0.000), a difference of 60.000 deg"
                "\n  The two agree once the sign is flipped, so the north convention in "
                "src/archicad/georeferencing.hpp is wrong for this Archicad build. The analysis is unaffected -- "
                "it uses the IFC value -- but please report this so NORTH_ANGLE_OFFSET_DEG can be corrected." +
                MISMATCH_TAIL);
}

TEST(Georeferencing, CityPresetsSitOnWholeArcminutes) {
  // 0.866667 of a degree is 52.00002 minutes and 0.216667 is 13.00002, so the test must forgive
  // the rounding of six decimals.
  EXPECT_TRUE(GeoLocation(-33.866667, 151.216667, 0.0, 0.0).looks_like_a_city_preset());
  // 0.86668 of a degree is 52.0008 minutes, already too far off. One coordinate that misses is
  // enough, as the next line shows for the longitude.
  EXPECT_FALSE(GeoLocation(-33.86668, 151.216667, 0.0, 0.0).looks_like_a_city_preset());
  EXPECT_FALSE(GeoLocation(-33.866667, 151.2168, 0.0, 0.0).looks_like_a_city_preset());
  EXPECT_EQ(GeoLocation(-33.866667, 151.216667, 12.5, PI / 2).describe(),
            "lat -33.866667 lon 151.216667 altitude 12.500 m, north 1.570796 rad (project +Y at bearing 0.000 deg)");
}

TEST(Georeferencing, LocationAnswersThatCannotBeRead) {
  // No location and a null one get the same advice to set it. One that exists but lacks north, or
  // has a latitude sent as text, is quoted in full instead, since setting the location again might
  // not be the cure.
  const struct {
    Json response;
    std::string message;
  } cases[] = {
      {Json::object(),
       "GetGeoLocation returned no projectLocation. Set the project location in Options > Project Preferences > "
       "Project Location."},
      {{{"projectLocation", nullptr}},
       "GetGeoLocation returned no projectLocation. Set the project location in Options > "
       "Project Preferences > Project Location."},
      {{{"projectLocation", {{"latitude", -33.8}, {"longitude", 151.2}, {"altitude", 0.0}}}},
       "GetGeoLocation returned an unreadable location: {'latitude': -33.8, 'longitude': 151.2, 'altitude': 0.0}"},
      {{{"projectLocation", {{"latitude", "-33.8"}, {"longitude", 151.2}, {"altitude", 0.0}, {"north", 0}}}},
       "GetGeoLocation returned an unreadable location: {'latitude': '-33.8', 'longitude': 151.2, 'altitude': 0.0, "
       "'north': 0}"},
  };
  for (const auto& c : cases) {
    ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{answered(c.response)}));
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::read_geo_location(connection); }), c.message);
  }
}

TEST(Georeferencing, ProjectDescriptions) {
  // Without a name, the file name from the path is used. An untitled project drops even its name,
  // because there is no file that results could be traced to.
  const struct {
    archicad::ProjectInfo info;
    std::string text;
  } cases[] = {
      {{"Harbour", "/p/Harbour.pln", false, false}, "Harbour [solo] /p/Harbour.pln"},
      {{"", "/p/Tower.pln", false, true}, "Tower.pln [Teamwork] /p/Tower.pln"},
      {{"Untitled", "", true, false}, "unsaved project (results cannot be traced to a file)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.info.describe(), c.text);
}

// The banner against the stand-in, its project edited as a test needs.
class Banner : public ::testing::Test {
 protected:
  // Each call builds its own simulator and a fresh connection, so no recorded namespace or version
  // carries over between banners.
  std::string banner(const std::function<void(Json&)>& edit = {}, const Json& faults = Json::object()) {
    Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
    // An empty function can't be called, so the default argument leaves the fixture as it is.
    if (edit) edit(fixture);
    // The stream is a temporary that closes at the end of this statement. Giving it a name would
    // leave it open, and the simulator below might read an unfinished file.
    std::ofstream(folder_ / "fixture.json") << fixture.dump();
    archicad_sim::SimulatorOptions options;
    options.fixture = folder_ / "fixture.json";
    options.sandbox = folder_;
    archicad_sim::Simulator sim(options);
    // Faults go in after the simulator exists and before the connection asks its first question;
    // set later, they would miss the version check.
    if (!faults.empty()) sim.hook("POST", "/__sim/faults", faults.dump());
    ArchicadConnection connection(std::make_shared<SimTransport>(sim));
    return archicad::describe_connection(connection);
  }
  // The simulator is local to banner(), so it is gone by the time the folder is removed.
  ~Banner() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_ = scratch_folder();
};

TEST_F(Banner, TheDefaultProject) {
  // Sets a location that is not on whole arcminutes, so no preset warning is added, and a north of
  // a quarter turn, which gives bearing 0.
  const std::string text = banner([](Json& f) {
    f["location"] = {{"latitude", -33.8601}, {"longitude", 151.2089}, {"altitude", 4.0}, {"north", PI / 2}};
  });
  EXPECT_EQ(text,
            "Archicad JSON API reachable, Quembra add-on with Tapir 1.5.8 built in\n"
            "  project: Harbour Apartments [solo] /projects/Harbour Apartments.pln\n"
            "  location: lat -33.860100 lon 151.208900 altitude 4.000 m, north 1.570796 rad (project +Y at bearing "
            "0.000 deg)");
}

TEST_F(Banner, AStandaloneTapirWithTheVersionNoteAndACityPreset) {
  // Naming only TapirCommand makes the first namespace fail, so the banner reports a standalone
  // add-on. Version 1.6 adds the remark on versions, and both coordinates on whole arcminutes add
  // the warning.
  const std::string text = banner(
      [](Json& f) {
        f["addOn"]["namespaces"] = Json::array({"TapirCommand"});
        f["location"] = {{"latitude", -33.866667}, {"longitude", 151.216667}, {"altitude", 0.0}, {"north", 0.0}};
      },
      {{"version", "1.6"}});
  EXPECT_EQ(
      text,
      "Archicad JSON API reachable, standalone Tapir add-on 1.6 (this tool was written against 1.5.8). The "
      "installed Quembra add-on predates the built-in Tapir commands; update it and Tapir can be removed\n"
      "  project: Harbour Apartments [solo] /projects/Harbour Apartments.pln\n"
      "  location: lat -33.866667 lon 151.216667 altitude 0.000 m, north 0.000000 rad (project +Y at bearing "
      "270.000 deg)\n"
      "  WARNING: both coordinates are whole arcminutes, which is what a city preset looks like and what a "
      "surveyed site almost never does. Project Location has probably never been set. Sun angles barely move, but "
      "a study whose stated location is not the site is hard to defend -- and the same dialog holds the north "
      "angle.");
}

TEST_F(Banner, UnavailableLinesAbsorbOnlyWhatTheyMay) {
  // Both questions fail for different reasons, and each failure stays on its own line, so the
  // banner is still returned with the version line on top.
  const std::string text = banner(
      [](Json& f) { f["location"] = nullptr; },
      {{"unregistered", {{{"namespace", "QuembraTapir"}, {"command", "GetProjectInfo"}, {"form", "inner"}}}}});
  // Only the start of the refusal is fixed here, because the rest is whatever wording the add-on
  // sends.
  EXPECT_NE(text.find("\n  project: unavailable (QuembraTapir command GetProjectInfo failed: "), std::string::npos)
      << text;
  EXPECT_TRUE(
      text.ends_with("\n  location: unavailable (GetGeoLocation returned no projectLocation. Set the project "
                     "location in Options > Project Preferences > Project Location.)"))
      << text;
  // A missing add-on response is no refusal: it passes to the caller.
  EXPECT_THROW(banner({}, {{"noAddOnResponse", {{"command", "GetProjectInfo"}}}}), archicad::TapirUnavailableError);
}

}  // namespace
}  // namespace quembra::testing
