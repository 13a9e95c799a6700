// The drawing frame: turned by the two norths, shifted by the median gap to the
// Archicad elements' boxes, and refused when the typical miss is too large.
#include <gtest/gtest.h>

#include <cmath>

#include "studies/shadows/shadow_frame.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

// Checks how exported shadows are laid onto the project's plan: a turn from the difference of the
// two norths, then a shift from the median gap between sample points and element boxes. The first
// tests feed the turn and the shift plain numbers. The fixture's tests run the whole fit against a
// simulated project, with faults that move, scatter or drop the boxes it answers.
constexpr double PI = 3.14159265358979323846;

// North is an angle in radians counter-clockwise from the plan's +X, so a project whose +Y points
// due north (bearing 0) gives 90 degrees. Bearing 328.4 gives 418.4, more than a full turn, which
// the tested code has to wrap.
double north_for_bearing(double bearing_deg) { return (bearing_deg + 90.0) * PI / 180.0; }

TEST(ShadowFrameTurn, LiesInTheHalfOpenCircleAroundZero) {
  const struct {
    // The turn is project minus export, wrapped to run from -180 up to but not including 180:
    // 328.4 - 0 becomes -31.6, 10 - 350 becomes 20, and a half turn comes out as -180.
    double project, exported, turn;
  } cases[] = {{328.4, 0.0, -31.6}, {20.0, 20.0, 0.0}, {10.0, 350.0, 20.0}, {180.0, 0.0, -180.0}};
  for (const auto& c : cases)
    EXPECT_NEAR(studies::frame_turn_deg(north_for_bearing(c.project), c.exported), c.turn, 1e-9) << c.project;
}

TEST(ShadowFrameShift, TwoPairsShiftByTheirMeanGap) {
  const std::vector<core::Point2> turned = {{0, 0}, {10, 0}};
  const std::vector<core::Point2> targets = {{1, 2}, {13, 4}};
  const auto fitted = studies::median_shift(turned, targets);
  // The gaps are (1, 2) and (3, 4), and the median of two values is their mean, here (2, 3). Each
  // point is then out by 1 on both axes, hence a miss of the square root of 2.
  EXPECT_DOUBLE_EQ(fitted.shift[0], 2.0);
  EXPECT_DOUBLE_EQ(fitted.shift[1], 3.0);
  EXPECT_NEAR(fitted.miss_m, std::hypot(1.0, 1.0), 1e-12);
  // Without pairs the miss is not a number, so it cannot be mistaken for a perfect fit of 0.
  EXPECT_TRUE(std::isnan(studies::median_shift({}, {}).miss_m));
}

class ShadowFrame : public SimProject {
 protected:
  // The default project's walls, each sampled at its box's plan centre.
  std::vector<ingest::FrameSample> walls() {
    std::vector<ingest::FrameSample> samples;
    const Json now = project();
    for (const auto& e : now["elements"]) {
      if (e["type"] != "Wall") continue;
      // The box lists its three minima and then its three maxima, so x is at 0 and 3 and y at 1
      // and 4.
      const Json& b = e["geometry"]["box"];
      samples.push_back({e["guid"].get<std::string>(), (b[0].get<double>() + b[3].get<double>()) / 2,
                         (b[1].get<double>() + b[4].get<double>()) / 2});
    }
    return samples;
  }
  double north() { return project()["location"]["north"].get<double>(); }
};

TEST_F(ShadowFrame, LandsOnTheBoxesAndSaysWhatItCheckedAgainst) {
  const auto samples = walls();
  const auto frame = studies::project_frame(connection(), samples, north(), 20.0, true);
  EXPECT_EQ(frame.checked, samples.size());
  // The samples are the centres of the very boxes they are checked against, so a shift here could
  // only come from the fit itself.
  EXPECT_NEAR(frame.transform.offset()[0], 0.0, 1e-9);
  EXPECT_NE(frame.note.find("drawing frame: rotated +0.00 deg from the two norths (project +Y at 20.00, export at "
                            "20.00), shifted +0.00, +0.00 m, checked against"),
            std::string::npos)
      << frame.note;
}

TEST_F(ShadowFrame, BoxesTwentyMetresOutAreARefusalNotAWarning) {
  // The fault moves the boxes the link is answered with, while walls() still reads the unmoved
  // ones, so the 20 m appear as the gap.
  faults({{"boxOffset", {{"dx", 20.0}, {"dy", 0.0}}}});
  // All boxes moved alike is a shift, found and used.
  const auto moved = studies::project_frame(connection(), walls(), north(), 20.0, true);
  EXPECT_NEAR(moved.transform.offset()[0], 20.0, 1e-9);
  EXPECT_NEAR(moved.miss_m, 0.0, 1e-9);
  // Boxes twenty metres out every which way: no shift can bring the shadows onto the building.
  faults({{"boxOffset", {{"scatter", 20.0}}}});
  const std::string refusal = message_of<archicad::ArchicadError>(
      [&] { studies::project_frame(connection(), walls(), north(), 20.0, true); });
  EXPECT_NE(refusal.find("more than the 5.0 m a drawing may be out, so no shadow was drawn"), std::string::npos)
      << refusal;
}

TEST_F(ShadowFrame, NothingToCheckAgainstIsANoteAndAShortBoxListAnError) {
  const std::vector<ingest::FrameSample> unknown = {{"3NotAnArchicadElement0", 1.0, 2.0}};
  const auto frame = studies::project_frame(connection(), unknown, north(), 20.0, true);
  // No box belongs to this id, so the turn from the norths stands alone.
  EXPECT_EQ(frame.checked, 0u);
  EXPECT_NE(frame.note.find(", with nothing to check it against"), std::string::npos);
  // An answer with a row missing is an error, unlike an element that simply has no match.
  faults({{"dropRow", {{"command", "Get3DBoundingBoxes"}}}});
  const std::string error = message_of<archicad::ArchicadError>(
      [&] { studies::project_frame(connection(), walls(), north(), 20.0, true); });
  EXPECT_NE(error.find("Get3DBoundingBoxes answered"), std::string::npos) << error;
}

}  // namespace
}  // namespace quembra::testing
