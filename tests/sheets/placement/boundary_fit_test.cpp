/*
 * Checks the fit of a site's fetched boundary to the boundary drawn in a project, and the file
 * that keeps the result. The fit tests start from a lot in project metres, unproject it to the
 * lon/lat form fit_frame takes, and draw the same lot turned and moved by known amounts, so the
 * fit has to recover those amounts. The file tests save and load a fit in a temporary folder and
 * compare whole refusal messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/convex_hull.hpp"
#include "sheets/placement/boundary_fit.hpp"
#include "site/plane/frames.hpp"
#include "site/plane/plane.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using Ring = std::vector<Point2>;

Frame site_frame() { return Frame(56, site::lonlat_to_mga(151.2, -33.9, 56), 12.0, 0.9); }

using test_support::turned;

// A site given in project metres, as the fetched rings in (lon, lat).
std::vector<Ring> site_rings(const Frame& f, const Ring& metres) {
  // The ring is left open: the first point is not repeated at the end.
  Ring lonlat;
  for (const Point2& p : metres) lonlat.push_back(f.unproject(p[0], p[1]));
  return {lonlat};
}

// Returns the text of an invalid_argument thrown by the call. When nothing is thrown a marker
// comes back, so the caller's comparison fails with a readable difference; an exception of another
// type passes through and fails the test.
std::string message_of(const auto& call) {
  try {
    call();
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "(no refusal)";
}

TEST(FitFrame, LandsATurnedAndMovedSiteExactly) {
  const Frame f = site_frame();
  // A five-cornered lot whose longest side is unique.
  const Ring lot{{-20.0, -10.0}, {25.0, -12.0}, {30.0, 5.0}, {5.0, 18.0}, {-18.0, 9.0}};
  const std::vector<Ring> rings = site_rings(f, lot);
  // The drawn points are built from the hull of the ring as the frame projects it, not from the
  // typed metres, so the small error of the round trip through lon/lat does not enter the 1e-9
  // checks.
  const Ring ours = core::convex_hull(f.ring(rings[0]));
  Ring drawn;
  for (const Point2& p : ours) drawn.push_back(turned(p, 7.0, {12.0, -30.0}));
  // This point and the next are no corners of the hull. They must neither disturb the fit nor be
  // counted, which is why five drawn points are expected below although seven are passed.
  drawn.push_back(turned({0.0, 0.0}, 7.0, {12.0, -30.0}));  // inside
  drawn.push_back(
      turned({(ours[0][0] + ours[1][0]) / 2.0, (ours[0][1] + ours[1][1]) / 2.0}, 7.0, {12.0, -30.0}));  // on a side

  const Fit fit = fit_frame(f, rings, drawn);
  EXPECT_NEAR(fit.turn_deg(), 7.0, 1e-9);
  EXPECT_NEAR(fit.shift()[0], 12.0, 1e-9);
  EXPECT_NEAR(fit.shift()[1], -30.0, 1e-9);
  EXPECT_LT(fit.residual_m(), 1e-6);
  EXPECT_EQ(fit.drawn_points(), 5);
  EXPECT_EQ(fit.describe(),
            "turned +7.00 deg and moved (+12.0, -30.0) m to sit on the 5 boundary points drawn in the file; "
            "residual 0.00 m");
  // The corrected frame puts the fetched lot on the drawn one.
  for (const Point2& lonlat : rings[0]) {
    const Point2 want = turned(f.project(lonlat[0], lonlat[1]), 7.0, {12.0, -30.0});
    // Projecting with the fitted frame must equal projecting with the old one and then turning by
    // 7 degrees and moving, in that order.
    const Point2 got = fit.frame().project(lonlat[0], lonlat[1]);
    EXPECT_NEAR(got[0], want[0], 1e-6);
    EXPECT_NEAR(got[1], want[1], 1e-6);
  }
}

// A side has no direction, so the turn is known only up to a half turn and is taken as the smaller
// one. Drawn at 100 degrees, the oblong's 40 m sides lie on the same line as at 100 - 180 = -80.
// The oblong looks the same after a half turn, so the residual stays at zero.
TEST(FitFrame, TheTurnIsTakenByTheLineOfTheLongestSide) {
  const Frame f = site_frame();
  const Ring oblong{{-20.0, -5.0}, {20.0, -5.0}, {20.0, 5.0}, {-20.0, 5.0}};
  struct Case {
    double drawn_at;
    double turn;
  };
  // 90 and -90 are equally small turns; the expected answer is -90, so the range includes its
  // lower end and not its upper one.
  const Case cases[] = {{100.0, -80.0}, {90.0, -90.0}, {179.0, -1.0}, {-3.0, -3.0}, {0.0, 0.0}};
  for (const Case& c : cases) {
    Ring drawn;
    for (const Point2& p : oblong) drawn.push_back(turned(p, c.drawn_at));
    const Fit fit = fit_frame(f, site_rings(f, oblong), drawn);
    EXPECT_NEAR(fit.turn_deg(), c.turn, 1e-6) << c.drawn_at;  // through the inverse projection
    EXPECT_LT(fit.residual_m(), 1e-6) << c.drawn_at;
  }
}

// The squares share a centre and differ by 1 m in x and in y at each corner, so the four distances
// are all the square root of 2, about 1.414 m, and so is their mean. No turn or shift can reduce
// it evenly.
TEST(FitFrame, TheResidualIsTheMeanDistanceOfTheDrawnCorners) {
  const Frame f = site_frame();
  const Ring ours{{-5.0, -5.0}, {5.0, -5.0}, {5.0, 5.0}, {-5.0, 5.0}};
  const Ring theirs{{-6.0, -6.0}, {6.0, -6.0}, {6.0, 6.0}, {-6.0, 6.0}};
  const Fit fit = fit_frame(f, site_rings(f, ours), theirs);
  EXPECT_NEAR(fit.turn_deg(), 0.0, 1e-6);
  EXPECT_NEAR(fit.residual_m(), std::sqrt(2.0), 1e-6);
}

TEST(FitFrame, FewerThanThreeCornersOnEitherSideIsRefused) {
  const Frame f = site_frame();
  const Ring lot{{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}};
  const char* refusal = "a boundary fit needs three points on each side";
  EXPECT_EQ(message_of([&] { fit_frame(f, site_rings(f, lot), Ring{{0.0, 0.0}, {5.0, 5.0}}); }), refusal);
  // Three points on one line have a hull with fewer than three corners, so passing three points is
  // not enough.
  EXPECT_EQ(message_of([&] { fit_frame(f, site_rings(f, lot), Ring{{0.0, 0.0}, {1.0, 1.0}, {3.0, 3.0}}); }), refusal);
  EXPECT_EQ(message_of([&] { fit_frame(f, {}, lot); }), refusal);
  const double nan = std::nan("");
  // A point with a NaN coordinate does not count as a corner, which leaves two.
  EXPECT_EQ(message_of([&] { fit_frame(f, site_rings(f, lot), Ring{{0.0, 0.0}, {1.0, 0.0}, {nan, 3.0}}); }), refusal);
}

// Gives each test its own folder, named after the test, so the tests do not share a fit file.
class FitFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("quembra-fit-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, so a test starts with an
    // empty folder.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path write(const std::string& text) {
    const auto path = folder_ / FIT_FILE;
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the path is returned. Opening it again replaces the earlier text, which lets a loop
    // reuse one path.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(FitFile, SavesTheMembersInOrderAndReadsThemBack) {
  // The values are sums of powers of two, exact in binary, so the comparison after reading back
  // can ask for equality.
  const Fit fit(Frame(56, {334000.5, 6246000.25}, 12.5, 0.75), -3.25, {1.5, -2.0}, 0.125, 6);
  // SetUp does not make the "data" folder, so save_fit has to create it.
  const auto path = folder_ / "data" / FIT_FILE;
  save_fit(path, fit);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("{\n  \"zone\": 56,\n  \"origin\": [\n    334000.5,", 0), 0u) << text;
  // The ordered variant keeps the members as they stand in the text; plain nlohmann::json would
  // sort the keys and hide a change of order.
  const auto order = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : order.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"zone", "origin", "plus_y_bearing_deg", "convergence_deg", "turn_deg",
                                            "shift", "residual_m", "drawn_points"}));
  EXPECT_EQ(load_fit(path), fit);
}

TEST_F(FitFile, OptionalMembersReadAsZero) {
  // The text leaves out convergence_deg and drawn_points, the two members that may be absent.
  const Fit fit = load_fit(write(R"({"zone": 56, "origin": [1, 2], "plus_y_bearing_deg": 3,
                                     "turn_deg": 4, "shift": [5, 6], "residual_m": 0.5})"));
  EXPECT_EQ(fit.frame().convergence_deg(), 0.0);
  EXPECT_EQ(fit.drawn_points(), 0);
  EXPECT_EQ(fit.frame().origin(), (Point2{1.0, 2.0}));
  EXPECT_EQ(fit.shift(), (Point2{5.0, 6.0}));
}

TEST_F(FitFile, RefusesWhatIsNotAFitNamingTheMember) {
  // The members after "origin" in valid form, so that a case built with this tail has one thing
  // wrong and the reason is unambiguous.
  const std::string good_tail = R"("plus_y_bearing_deg": 3, "turn_deg": 4, "shift": [5, 6], "residual_m": 0.5)";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"zone": 56, "origin": [1, 2, 3], )" + good_tail + "}", "'origin' must be two numbers, not [1,2,3]"},
      {R"({"zone": 56, "origin": [1, "2"], )" + good_tail + "}", "'origin' must be two numbers, not [1,\"2\"]"},
      {R"({"zone": 61, "origin": [1, 2], )" + good_tail + "}", "'zone' must be a whole number from 1 to 60, not 61"},
      {R"({"zone": 55.5, "origin": [1, 2], )" + good_tail + "}",
       "'zone' must be a whole number from 1 to 60, not 55.5"},
      {R"({"zone": 56, "origin": [1, 2], "plus_y_bearing_deg": "3", "turn_deg": 4, "shift": [5, 6],
           "residual_m": 0.5})",
       "'plus_y_bearing_deg' must be a number, not \"3\""},
      {R"({"zone": 56, "origin": [1, 2], "plus_y_bearing_deg": 3, "shift": [5, 6], "residual_m": 0.5})",
       "'turn_deg' is missing"},
      {R"({"zone": 56, "origin": [1, 2], )" + good_tail + R"(, "drawn_points": -1})",
       "'drawn_points' must be a whole number of 0 or more, not -1"},
      {"[1, 2]", "a fit must be a JSON object, not [1,2]"},
      {"{", "it is not JSON"},
      {R"({"zone": 56, "origin": )" + std::string(600, '[') + std::string(600, ']') + "}",
       "it is nested deeper than 512 levels"},
  };
  for (const Case& c : cases) {
    // The file is rewritten for each case, and the expected message names its path as well as the
    // reason.
    const auto path = write(c.text);
    EXPECT_EQ(message_of([&] { load_fit(path); }),
              "'" + path.string() + "' is not a boundary fit: " + c.reason + ". Delete it to fit the site again.")
        << c.text;
  }
}

}  // namespace
}  // namespace quembra::sheets
