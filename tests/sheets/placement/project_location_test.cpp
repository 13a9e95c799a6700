// Project Location written for a point on the ground, and the drawn site
// boundary read back, against the stand-in.
#include <gtest/gtest.h>

#include <numbers>

#include "sheets/placement/drawn_boundary.hpp"
#include "archicad/georeferencing.hpp"
#include "sheets/placement/project_location.hpp"
#include "sim_project.hpp"
#include "site/plane/frames.hpp"
#include "site_projects.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadError;
using archicad::GeoLocation;
using core::Point2;
namespace sp = site_projects;

// Adds nothing to SimProject; it gives these tests their own suite name.
class ProjectLocation : public SimProject {};

// Moves a project that already has a location and checks both places the point is stored: the
// location in degrees and the survey point in grid metres. Altitude and north must come through
// from the location passed in.
TEST_F(ProjectLocation, WritesThePointTheGridAndItsReferenceSystemKeepingNorth) {
  const GeoLocation before = archicad::read_geo_location(connection());
  const Point2 point{151.2051, -33.892};
  const GeoLocation written = sheets::set_project_location(connection(), &before, point);
  // The one request counted is the read made above, before the write. A second would mean
  // set_project_location asked the project again instead of building its return value from what it
  // sent.
  EXPECT_EQ(sent("GetGeoLocation"), 1) << "the write is not read back";

  const GeoLocation after = archicad::read_geo_location(connection());
  EXPECT_DOUBLE_EQ(after.longitude_deg(), 151.2051);
  EXPECT_DOUBLE_EQ(after.latitude_deg(), -33.892);
  EXPECT_DOUBLE_EQ(after.altitude_m(), before.altitude_m());
  EXPECT_DOUBLE_EQ(after.north_radians(), before.north_radians());
  EXPECT_EQ(written.describe(), after.describe());

  const Json survey = project()["surveyPoint"];
  // The longitude 151.2051 lies in zone 56, which covers 150 to 156 degrees east. The survey point
  // must match the library's own conversion to the last digit.
  const Point2 grid = site::lonlat_to_mga(point[0], point[1], 56);
  EXPECT_DOUBLE_EQ(survey["position"]["eastings"].get<double>(), grid[0]);
  EXPECT_DOUBLE_EQ(survey["position"]["northings"].get<double>(), grid[1]);
  EXPECT_DOUBLE_EQ(survey["position"]["elevation"].get<double>(), before.altitude_m());
  // The whole object is compared, so an added or lost member fails too. The zone appears three
  // times, and as mapZone it is text and not a number; the EPSG code is 7800 plus the zone.
  EXPECT_EQ(survey["geoReferencingParameters"], (Json{{"crsName", "EPSG:7856"},
                                                      {"description", "GDA2020 / MGA zone 56"},
                                                      {"geodeticDatum", "GDA2020"},
                                                      {"verticalDatum", "AHD"},
                                                      {"mapProjection", "Transverse Mercator"},
                                                      {"mapZone", "56"}}));
}

// Covers where altitude and north come from when the caller gives a ground level, a current
// location, both or neither.
TEST_F(ProjectLocation, AltitudeAndNorthWithAndWithoutACurrentLocation) {
  struct Case {
    const char* name;
    bool with_current;
    std::optional<double> ground;
    double altitude;
    double north;
  };
  // GeoLocation takes latitude first, while the point passed to set_project_location is longitude
  // first. Swapping them would compile.
  const GeoLocation current(-33.9, 151.2, 31.0, 2.0);
  // The first case gives a ground level of 0.0 against a current altitude of 31.0: a given zero
  // has to win, so presence must be tested and not the value. Without a current location north
  // falls back to a quarter turn, which is project +Y.
  const Case cases[] = {
      {"given ground wins", true, 0.0, 0.0, 2.0},
      {"the current altitude kept", true, std::nullopt, 31.0, 2.0},
      {"no current: 0 and north up", false, std::nullopt, 0.0, std::numbers::pi / 2},
      {"no current, ground given", false, 12.5, 12.5, std::numbers::pi / 2},
  };
  for (const Case& c : cases) {
    // A null pointer stands for a project whose location could not be read. The cases write to the
    // same project one after another, each replacing the last.
    const GeoLocation written = sheets::set_project_location(connection(), c.with_current ? &current : nullptr,
                                                             {150.9, -33.8}, c.ground);
    const Json location = project()["location"];
    EXPECT_DOUBLE_EQ(location["altitude"].get<double>(), c.altitude) << c.name;
    EXPECT_DOUBLE_EQ(location["north"].get<double>(), c.north) << c.name;
    EXPECT_DOUBLE_EQ(written.north_radians(), c.north) << c.name;
  }
  // 150.9 east is still zone 56; 149.9 is zone 55.
  sheets::set_project_location(connection(), &current, {149.9, -33.8});
  EXPECT_EQ(project()["surveyPoint"]["geoReferencingParameters"]["crsName"], "EPSG:7855");
  EXPECT_EQ(project()["surveyPoint"]["geoReferencingParameters"]["mapZone"], "55");
}

// The simulated project is told to answer SetGeoLocation with a failed result. That answer arrives
// as an ordinary reply, so set_project_location has to inspect it and throw; otherwise the failure
// would pass unnoticed.
TEST_F(ProjectLocation, AFailedResultIsAnErrorCarryingTheAnswerAndChangesNothing) {
  const Json before = project()["location"];
  faults({{"failedResult", {{"command", "SetGeoLocation"}}}});
  try {
    sheets::set_project_location(connection(), nullptr, {151.2, -33.9});
    FAIL() << "no error";
  } catch (const ArchicadError& error) {
    // The message must begin with the command's name and carry the answer in it, so a user can see
    // which step was refused and why.
    EXPECT_EQ(std::string(error.what()).rfind("SetGeoLocation answered {", 0), 0u) << error.what();
    EXPECT_NE(std::string(error.what()).find("'success': False"), std::string::npos) << error.what();
  }
  // The refused write must leave the stored location as it was before the fault was set.
  EXPECT_EQ(project()["location"], before);
}

// A location that cannot be read is no obstacle to writing one: the read throws first, the write
// goes ahead with a null current location, and the same read then succeeds.
TEST_F(ProjectLocation, AProjectWithNoLocationGetsOne) {
  Json fixture = default_fixture();
  sp::nowhere(fixture);
  load(fixture);
  expect_clean_answers_ = false;  // GetGeoLocation answers nothing readable, as such a project does
  EXPECT_THROW(archicad::read_geo_location(connection()), ArchicadError);
  sheets::set_project_location(connection(), nullptr, {151.2, -33.9}, 4.0);
  const GeoLocation read = archicad::read_geo_location(connection());
  EXPECT_DOUBLE_EQ(read.altitude_m(), 4.0);
  // With no current location north was written as a quarter turn, which reads back as a bearing of
  // 0 for project north.
  EXPECT_DOUBLE_EQ(read.project_north_bearing_deg(), 0.0);
}

// Loads projects with the same 20 by 30 m boundary drawn in different forms, so the expected
// points can be compared with one ring.
class DrawnBoundary : public SimProject {
 protected:
  const std::vector<sp::XY> ring{{0, 0}, {20, 0}, {20, 30}, {0, 30}};
  // Changes go into the fixture before load, since the simulated project is built from it.
  void with_boundary(sp::Drawn form, const std::string& name = sp::BOUNDARY_LAYER) {
    Json fixture = default_fixture();
    sp::draw_boundary(fixture, ring, form, name);
    load(fixture);
    // Tapir's published answer schema lists no Arc details.
    expect_clean_answers_ = false;
  }
};

// With no name given the layer is searched for by word; with a name the layer must match it whole,
// ignoring case. The result is the layer's own spelling, so "lot BOUNDARIES" returns "Lot
// boundaries".
TEST_F(DrawnBoundary, TheLayerIsFoundByWordOrByName) {
  Json fixture = default_fixture();
  sp::draw_boundary(fixture, ring, sp::Drawn::polyline, "Site Boundary (survey)");
  // A second layer with a similar name, so that the search and the lookup by name have something
  // to confuse.
  fixture["layers"].push_back({{"index", 41},
                               {"guid", fixture_guid(1, 41)},
                               {"name", "Lot boundaries"},
                               {"isHidden", false},
                               {"isLocked", false},
                               {"isWireframe", false},
                               {"intersectionGroupNr", 1}});
  load(fixture);
  EXPECT_EQ(sheets::boundary_layer(connection()), "Site Boundary (survey)");
  EXPECT_EQ(sheets::boundary_layer(connection(), "lot BOUNDARIES"), "Lot boundaries");
  // A given name is enough; the layer need not have anything about a boundary in its name.
  EXPECT_EQ(sheets::boundary_layer(connection(), "Context"), "Context");
  EXPECT_EQ(sheets::boundary_layer(connection(), "boundar"), std::nullopt) << "a name is matched whole";
  EXPECT_EQ(sheets::boundary_layer(connection(), "AUTO"), std::nullopt) << "only the exact word searches";
}

// The points are returned as found, grouped by kind of element. Corners marked twice stay twice:
// (0, 0) comes once from a marker and once from the fill. The order is part of what is checked.
TEST_F(DrawnBoundary, EveryKindOfMarkReadsItsPointsInTypeOrder) {
  with_boundary(sp::Drawn::markers_fill_and_arc);
  const std::vector<Point2> points = sheets::boundary_points(connection(), "a-site boundary");
  // Three markers, the fill's four corners, the arc's centre.
  const std::vector<Point2> expected{{0, 0}, {20, 0}, {20, 30}, {0, 0}, {20, 0}, {20, 30}, {0, 30}, {0, 30}};
  EXPECT_EQ(points, expected);
}

TEST_F(DrawnBoundary, APolylineGivesItsVerticesAndOtherLayersNothing) {
  with_boundary(sp::Drawn::polyline);
  // The ring has four corners and five vertices are expected, so the closing vertex is returned as
  // well.
  EXPECT_EQ(sheets::boundary_points(connection(), sp::BOUNDARY_LAYER).size(), 5u);
  EXPECT_TRUE(sheets::boundary_points(connection(), "A-Walls").empty());
}

// A failed answer about element details costs the points of that type and throws nothing. Here the
// fault meets each request for details, so no points are left.
TEST_F(DrawnBoundary, ARefusedTypeIsSkipped) {
  with_boundary(sp::Drawn::markers_fill_and_arc);
  faults({{"failedResult", {{"command", "GetDetailsOfElements"}}}});
  EXPECT_TRUE(sheets::boundary_points(connection(), sp::BOUNDARY_LAYER).empty());
}

}  // namespace
}  // namespace quembra::testing
