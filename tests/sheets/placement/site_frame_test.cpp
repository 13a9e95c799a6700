/*
 * Checks the Frame that maps lon/lat to project metres, and frame_for, which builds one from a
 * project location or a site centre. The Frame tests make ground points at known grid offsets from
 * the origin and compare their projections with turns worked out by hand. Bearing and convergence
 * both turn a projection, but they are stored apart and direction uses the bearing alone, so
 * several tests vary one while holding the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "archicad/georeferencing.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/plane/frames.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

constexpr double FRAME_LON = 151.2;
constexpr double FRAME_LAT = -33.9;

// The origin is the grid position of the test point, so that point projects to (0, 0) at any
// bearing.
Frame frame_at(double bearing, double convergence = 0.0) {
  return Frame(56, site::lonlat_to_mga(FRAME_LON, FRAME_LAT, 56), bearing, convergence);
}

// The ground point de metres east and dn metres north of the frame's origin.
Point2 ground_offset(const Frame& f, double de, double dn) {
  // The offsets are grid metres, added before leaving the grid, so they do not depend on the
  // frame's bearing or convergence.
  return site::mga_to_lonlat(f.origin()[0] + de, f.origin()[1] + dn, f.zone());
}

using test_support::turned;

void expect_near(const Point2& got, const Point2& want, double tolerance) {
  EXPECT_NEAR(got[0], want[0], tolerance);
  EXPECT_NEAR(got[1], want[1], tolerance);
}

// The inverse projection stops within 0.00001 m.
constexpr double GRID = 1e-4;

TEST(Frame, ProjectsGridOffsetsTurnedByTheBearing) {
  struct Case {
    double bearing;
    double de, dn;
    Point2 want;
  };
  // With bearing b the result is x = de cos b - dn sin b and y = de sin b + dn cos b. At 90
  // degrees, 10 m east gives (0, 10) and 5 m north gives (-5, 0).
  const Case cases[] = {
      {0.0, 10.0, 5.0, {10.0, 5.0}},   // north up: offsets unchanged
      {90.0, 10.0, 0.0, {0.0, 10.0}},  // +Y points east
      {90.0, 0.0, 5.0, {-5.0, 0.0}},   // north lands on -X
  };
  for (const Case& c : cases) {
    const Frame f = frame_at(c.bearing);
    const Point2 g = ground_offset(f, c.de, c.dn);
    expect_near(f.project(g[0], g[1]), c.want, GRID);
  }
}

TEST(Frame, UnprojectReturnsTheGroundPointWithinAMillimetre) {
  const Frame f = frame_at(23.0, 1.2);
  // The first two points lie kilometres from the origin, on opposite sides of it; the third is the
  // origin itself.
  for (const Point2& lonlat : {Point2{151.21, -33.88}, Point2{151.19, -33.93}, Point2{FRAME_LON, FRAME_LAT}}) {
    const Point2 p = f.project(lonlat[0], lonlat[1]);
    const Point2 back = f.unproject(p[0], p[1]);
    // Turns the error in degrees into metres. A degree of longitude shrinks with the cosine of the
    // latitude, so it needs the extra factor.
    const double metres_lon = (back[0] - lonlat[0]) * 111320.0 * std::cos(lonlat[1] * std::numbers::pi / 180.0);
    const double metres_lat = (back[1] - lonlat[1]) * 110574.0;
    EXPECT_LT(std::hypot(metres_lon, metres_lat), 0.001);
  }
}

TEST(Frame, TurnedAndMovedTurnsEveryProjectionAboutTheOriginThenMoves) {
  const Frame f = frame_at(17.0, 0.8);
  // A zero turn and move must give an equal frame bit for bit, hence the exact comparison.
  EXPECT_EQ(f.turned_and_moved(0.0, {0.0, 0.0}), f);
  const Frame g = f.turned_and_moved(-33.0, {12.0, -30.0});
  EXPECT_EQ(g.zone(), f.zone());
  EXPECT_EQ(g.convergence_deg(), f.convergence_deg());
  // The turn goes wholly into the bearing and the convergence stays. 17 - 33 is kept as -16 and
  // not wrapped to 344.
  EXPECT_DOUBLE_EQ(g.plus_y_bearing_deg(), 17.0 - 33.0);
  for (const Point2& lonlat : {Point2{151.201, -33.899}, Point2{151.196, -33.905}}) {
    const Point2 old = f.project(lonlat[0], lonlat[1]);
    expect_near(g.project(lonlat[0], lonlat[1]), turned(old, -33.0, {12.0, -30.0}), 1e-6);
  }
}

// A direction comes out as (sin, cos) of the asked bearing less the frame's. For 120 in a frame at
// 30 that is 90 degrees, so +X. The 1.2 degrees of convergence in the first two cases must leave
// no trace.
TEST(Frame, DirectionFollowsTheBearingAloneNotTheConvergence) {
  expect_near(frame_at(0.0, 1.2).direction(0.0), {0.0, 1.0}, 1e-15);
  expect_near(frame_at(90.0, 1.2).direction(0.0), {-1.0, 0.0}, 1e-15);
  expect_near(frame_at(30.0).direction(120.0), {1.0, 0.0}, 1e-15);
}

TEST(Frame, ConvergenceTurnsTheProjectionByItsAngle) {
  const Frame plain = frame_at(0.0);
  const Frame converged = frame_at(0.0, 1.2);
  const Point2 g = ground_offset(plain, 100.0, 0.0);
  // A positive angle turns anticlockwise: 100 m of grid east lands near (99.98, 2.09).
  expect_near(converged.project(g[0], g[1]), turned({100.0, 0.0}, 1.2, {0.0, 0.0}), GRID);
}

// The site anchor needs no project location, so a null pointer is accepted here.
TEST(FrameFor, SiteAnchorWithoutGeolocationPutsTheCentreAtTheOriginNorthUp) {
  const Frame f = frame_for(nullptr, {FRAME_LON, FRAME_LAT}, "site");
  EXPECT_EQ(f.zone(), 56);
  EXPECT_EQ(f.plus_y_bearing_deg(), 0.0);
  expect_near(f.project(FRAME_LON, FRAME_LAT), {0.0, 0.0}, 1e-9);
  // Zone 56's central meridian is 153 degrees: north leans west of grid north here.
  EXPECT_LT(f.convergence_deg(), 0.0);
  // The convergence is close to the distance from the central meridian times the sine of the
  // latitude: 1.8 x sin 33.9, about 1.0 degree, well within this bound.
  EXPECT_GT(f.convergence_deg(), -1.5);
}

TEST(FrameFor, LocationAnchorTakesTheProjectsPointAndNorth) {
  // Archicad's north angle of 120 degrees puts project +Y at bearing 30.
  const archicad::GeoLocation geo(-33.91, 151.19, 20.0, 120.0 * std::numbers::pi / 180.0);
  const Frame f = frame_for(&geo, {FRAME_LON, FRAME_LAT});
  EXPECT_NEAR(f.plus_y_bearing_deg(), 30.0, 1e-12);
  expect_near(f.project(151.19, -33.91), {0.0, 0.0}, 1e-9);

  // Asking for grid north sets the convergence to zero and leaves the origin and bearing alone.
  // The frame above was made with the default, true north.
  const Frame grid = frame_for(&geo, {FRAME_LON, FRAME_LAT}, "location", "grid");
  EXPECT_EQ(grid.plus_y_bearing_deg(), f.plus_y_bearing_deg());
  EXPECT_EQ(grid.origin(), f.origin());
  EXPECT_EQ(grid.convergence_deg(), 0.0);
  EXPECT_NE(f.convergence_deg(), 0.0);
}

// The anchor at 149.9 lies west of the zone limit at 150 degrees while the site lies east of it.
// Zone 56 is still used, so a site's coordinates do not change zone with its anchor.
TEST(FrameFor, TheZoneComesFromTheSiteCentreWhateverTheAnchor) {
  const archicad::GeoLocation elsewhere(-33.9, 149.9, 0.0, std::numbers::pi / 2.0);  // zone 55
  EXPECT_EQ(frame_for(&elsewhere, {FRAME_LON, FRAME_LAT}).zone(), 56);
  EXPECT_EQ(frame_for(&elsewhere, {149.9, FRAME_LAT}, "site").zone(), 55);
}

TEST(FrameFor, RefusalsNameTheValue) {
  const archicad::GeoLocation geo(-33.9, 151.2, 0.0, 0.0);
  struct Case {
    const archicad::GeoLocation* geo;
    const char* anchor;
    const char* north;
    const char* message;
  };
  // Each case has one bad argument and valid others. The null location is refused just for the
  // "location" anchor, which depends on it.
  const Case cases[] = {
      {nullptr, "location", "true", "anchor='location' needs the project's geolocation"},
      {&geo, "centre", "true", "anchor must be 'location' or 'site', not 'centre'"},
      {&geo, "site", "magnetic", "north must be 'true' or 'grid', not 'magnetic'"},
  };
  for (const Case& c : cases) {
    try {
      frame_for(c.geo, {FRAME_LON, FRAME_LAT}, c.anchor, c.north);
      // Records the failure and goes on, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quembra::sheets
