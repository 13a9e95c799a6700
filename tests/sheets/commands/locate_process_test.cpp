// `orvant locate ADDRESS`: the built executable against the open-data fixture in
// this process and an archicad-sim process.
#include <gtest/gtest.h>

#include <numbers>

#include "proj_check.hpp"
#include "site_road_fixture.hpp"

namespace quembra::testing {
namespace {

using site::test_support::cs2cs;
using site::test_support::LONLAT;
using site::test_support::MGA56;
namespace sp = site_projects;

const std::string TWELVE = "12 Example Street, Sampleville NSW 2000";

class Locate : public SiteRoadProcess {};

TEST_F(Locate, SetsThePointItsGridAndReferenceSystemAndKeepsNorth) {
  start_sim(sp::on_city_preset);
  // Read before the run, because the command must carry over the project's north and altitude when
  // no option sets them.
  const Json before = project()["location"];
  const Finished run = orvant("locate", {TWELVE});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto lines = lines_of(run.out);
  expect_in_order(lines, {"geocoding \"" + TWELVE + "\"...", "  matched: 12 EXAMPLE STREET SAMPLEVILLE"});
  EXPECT_NE(line_starting(run.out, "  now: lat -33.866667 lon 151.216667"), "") << run.out;
  EXPECT_EQ(run.out.find("already carries a location of its own"), std::string::npos) << "a preset is not warned of";
  EXPECT_NE(line_starting(run.out, "  set: lat -33.892000 lon 151.205100 altitude 0.000 m"), "") << run.out;
  EXPECT_NE(run.out.find("  Save the project, or Archicad forgets it."), std::string::npos) << run.out;

  const Json after = project();
  EXPECT_DOUBLE_EQ(after["location"]["north"].get<double>(), before["north"].get<double>());
  EXPECT_DOUBLE_EQ(after["location"]["altitude"].get<double>(), before["altitude"].get<double>());
  // PROJ's own cs2cs program converts the same point, longitude first, as an independent check on
  // the grid coordinates written. They must agree within 0.001 m.
  const auto grid = cs2cs(LONLAT, MGA56, {{151.2051, -33.892}});
  ASSERT_EQ(grid.size(), 1u) << "cs2cs (Debian proj-bin) did not answer";
  EXPECT_NEAR(after["surveyPoint"]["position"]["eastings"].get<double>(), grid[0][0], 0.001);
  EXPECT_NEAR(after["surveyPoint"]["position"]["northings"].get<double>(), grid[0][1], 0.001);
  // EPSG:7856 is GDA2020 / MGA zone 56, the zone that covers longitude 151 east.
  EXPECT_EQ(after["surveyPoint"]["geoReferencingParameters"]["crsName"], "EPSG:7856");
  for (const auto& entry : sim_log()) EXPECT_TRUE(entry["findings"].empty()) << entry.dump();
}

TEST_F(Locate, TwoMatchesWriteTheFirstPointAndAnAltitudeOfNothingIsWritten) {
  start_sim(sp::near_sampleville);
  // The range matches two addresses, and both are printed. The altitude 0 is a value in its own
  // right and must not be treated like an option left out.
  const Finished run = orvant("locate", {"12-14 Example St, Sampleville NSW 2000", "--altitude", "0"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  expect_in_order(lines_of(run.out),
                  {"  matched: 12 EXAMPLE STREET SAMPLEVILLE", "  matched: 14 EXAMPLE STREET SAMPLEVILLE"});
  EXPECT_NE(run.out.find("  the project already carries a location of its own; it is about to be replaced."),
            std::string::npos)
      << run.out;
  const Json location = project()["location"];
  // The project holds the longitude of number 12, exactly as it was matched. Averaging the two
  // points would give another value.
  EXPECT_DOUBLE_EQ(location["longitude"].get<double>(), 151.2051) << "the first match, not the centre";
  EXPECT_DOUBLE_EQ(location["altitude"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(location["north"].get<double>(), sp::NEAR_NORTH);
}

TEST_F(Locate, ARegisterThatFailsLeavesTheLocationUntouched) {
  start_sim(sp::on_city_preset);
  fixture.always("/spatial/server/rest/services/NSW_Geocoded_Addressing_Theme", {{"status", 503}});
  // The whole location object is kept and compared afterwards, so a change to any of its fields
  // would show.
  const Json before = project()["location"];
  const Finished run = orvant("locate", {TWELVE});
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("  could not geocode that address: "), std::string::npos) << run.err;
  EXPECT_EQ(project()["location"], before);
  // An unchanged location alone could also come from rewriting the same values, so the count
  // proves that no write was sent.
  EXPECT_EQ(sent("SetGeoLocation"), 0);
}

TEST_F(Locate, ARefusedWriteExitsOne) {
  start_sim(sp::on_city_preset);
  sim_faults({{"failedResult", {{"command", "SetGeoLocation"}}}});
  const Finished run = orvant("locate", {TWELVE});
  // Exit code 1 marks a write that Archicad refused, whereas a failed geocoding above and a bad
  // option below end with 2.
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("  the project location was not set: SetGeoLocation answered {"), std::string::npos)
      << run.err;
  // The "set" line may appear only after a successful write, or the output would claim a location
  // the project does not have.
  EXPECT_EQ(line_starting(run.out, "  set: "), "");
}

TEST_F(Locate, AnUnreadableLocationIsLocatedNorthUp) {
  start_sim(sp::nowhere);
  sim->expect_findings();  // the location answer is off Tapir's schema on purpose
  const Finished run = orvant("locate", {TWELVE});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  now: unavailable (GetGeoLocation returned no projectLocation."), std::string::npos)
      << run.out;
  const Json location = project()["location"];
  EXPECT_DOUBLE_EQ(location["altitude"].get<double>(), 0.0);
  // With no readable location there is no north to keep, so it falls back to pi / 2 radians, north
  // pointing up the page, and the altitude falls back to 0.
  EXPECT_DOUBLE_EQ(location["north"].get<double>(), std::numbers::pi / 2);
}

TEST_F(Locate, AnAltitudeThatIsNoNumberStopsBeforeArchicad) {
  start_sim();
  // Common number parsers accept "nan", so it takes a check of its own to refuse it.
  const Finished run = orvant("locate", {TWELVE, "--altitude", "nan"});
  EXPECT_EQ(run.code, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("--altitude"), std::string::npos) << run.err;
  // The option is checked before the project is even read, so a bad value costs no call to
  // Archicad.
  EXPECT_EQ(sent("GetGeoLocation"), 0);
}

}  // namespace
}  // namespace quembra::testing
