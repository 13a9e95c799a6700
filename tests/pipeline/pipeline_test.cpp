// The pipeline on a two-flat model written as the add-on writes it: what it
// keeps of every instant, the floor patch as a second cast, and the massing summary.
#include "pipeline/pipeline.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "run_fixture.hpp"

namespace quembra {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string TZ = "Australia/Sydney";

// The model is written once for the suite and the tests only read it. scratch_ is a pointer so
// that its folder is made in SetUpTestSuite and removed in TearDownTestSuite; model() is valid
// only between the two.
class Pipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new testing::Scratch("pipeline");
    testing::write_two_flats(model());
  }
  static void TearDownTestSuite() { delete scratch_; }
  static std::filesystem::path model() { return *scratch_ / "two_flats.qmb"; }
  static testing::Scratch* scratch_;
};

testing::Scratch* Pipeline::scratch_ = nullptr;

// 37 instants from 09:00 make 36 steps, and a flat lit throughout gets 360 minutes, so a step is
// 10 minutes and index 18 is noon. Only A has a balcony, hence the single open space.
TEST_F(Pipeline, AssessmentKeepsEveryInstantAndNoFloorPatchUnlessAsked) {
  const PipelineResult result = run_assessment(model(), {.timezone = TZ});
  EXPECT_EQ(result.sun_position_count, 37);
  EXPECT_EQ(iso_date(result.assessment_date), "2024-06-21");
  ASSERT_TRUE(result.instants.has_value());
  const InstantSeries& series = *result.instants;
  EXPECT_EQ(series.times.size(), 37u);
  EXPECT_EQ(series.times.front().text(), "2024-06-21T09:00:00+10:00");
  EXPECT_EQ(series.apartment_ids, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(series.open_space_ids, (std::vector<std::string>{"A"}));
  EXPECT_EQ(series.living_at(18), (std::vector<std::pair<std::string, double>>{{"A", 1.0}, {"B", 0.0}}));
  EXPECT_EQ(series.open_space_at(0).size(), 1u);
  // With no floor spacing given, asking for patches yields empty lists and not an error.
  EXPECT_TRUE(series.patches_at(18).empty());
  EXPECT_TRUE(series.lit_areas_at(18).empty());
  EXPECT_FALSE(series.floor.has_value());

  const auto& flats = result.assessment.apartments();
  ASSERT_EQ(flats.size(), 2u);
  EXPECT_EQ(flats[0].apartment_name(), "A01");
  EXPECT_DOUBLE_EQ(flats[0].living_room_minutes(), 360.0);
  EXPECT_EQ(flats[0].open_space_minutes(), 360.0);
  // No private open space is none, not zero.
  EXPECT_EQ(flats[1].open_space_minutes(), std::nullopt);
  EXPECT_TRUE(flats[1].sun_never_reaches());
}

TEST_F(Pipeline, FloorPatchAreasAreTheAreasOfItsRectangles) {
  // The scene settings must repeat the run's time zone, since a run with two different zones is
  // refused.
  const PipelineResult result = run_assessment(
      model(), {.timezone = TZ, .scene_config = ingest::SceneConfig{.timezone = TZ, .floor_patch_spacing_m = 0.25}});
  const InstantSeries& series = *result.instants;
  ASSERT_TRUE(series.floor.has_value());
  EXPECT_EQ(series.floor->spacing_m, 0.25);
  EXPECT_EQ(series.floor->sunlit.cols(), 37u);
  EXPECT_EQ(series.floor->sun_vectors.size(), 37u);
  const auto patches = series.patches_at(18);
  const auto areas = series.lit_areas_at(18);
  // Without this check an empty result would skip the loop and pass with nothing compared.
  ASSERT_FALSE(patches.empty());
  ASSERT_EQ(patches.size(), areas.size());
  for (std::size_t i = 0; i < patches.size(); ++i) {
    EXPECT_EQ(patches[i].first, areas[i].first);
    // The lit area comes as a pair of parts, and the rectangles cover both, so their sum is
    // compared with the sum of the pair. The tolerance allows for rounding in the additions.
    double drawn = 0.0;
    for (const core::Rectangle& r : patches[i].second) drawn += r.area_m2();
    EXPECT_NEAR(drawn, areas[i].second.first + areas[i].second.second, 1e-9) << patches[i].first;
  }
}

// No file of that name is written here, so getting the zone error shows that the zones are
// compared before the model is opened.
TEST_F(Pipeline, RefusesAZoneOtherThanTheSettingsBeforeReading) {
  try {
    run_assessment("never-read.ifc",
                   {.timezone = TZ, .scene_config = ingest::SceneConfig{.timezone = "Europe/Berlin"}});
    // Reached only if the run returns normally; an exception of another type is not caught and
    // fails the test as well.
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "timezone 'Australia/Sydney' does not match scene_config.timezone 'Europe/Berlin'; the run would "
                 "use two different zones.");
  }
  EXPECT_THROW(
      run_massing("never-read.ifc", {.timezone = TZ, .massing_config = ingest::MassingConfig{.timezone = "UTC"}}),
      std::invalid_argument);
}

TEST_F(Pipeline, UnknownAreaIsARulesetError) {
  // The model is the valid one, so the unknown key is the only thing that can go wrong.
  EXPECT_THROW(run_assessment(model(), {.timezone = TZ, .area_key = "mars"}), rules::RulesetError);
  EXPECT_THROW(run_massing(model(), {.timezone = TZ, .area_key = "mars"}), rules::RulesetError);
}

TEST_F(Pipeline, MassingOfNamedZonesMeasuresOnlyThemAndDatesTheirLine) {
  // Naming zones replaces the facade and ground measurements: both stay empty and the summary
  // opens with the zones' line. The second run, without names, has the facade and ground instead.
  const MassingResult zones = run_massing(
      model(), {.timezone = TZ, .massing_config = ingest::MassingConfig{.timezone = TZ, .zone_names = {"A01"}}});
  EXPECT_FALSE(zones.facade.has_value());
  EXPECT_FALSE(zones.ground.has_value());
  ASSERT_TRUE(zones.zone.has_value());
  EXPECT_EQ(zones.times.size(), 37u);
  EXPECT_THAT(zones.summary(), StartsWith("named zones on 2024-06-21 with >2hrs: "));

  const MassingResult whole = run_massing(model(), {.timezone = TZ});
  ASSERT_TRUE(whole.facade.has_value());
  const std::string summary = whole.summary();
  EXPECT_THAT(summary, StartsWith("facade area with >2hrs on 2024-06-21: "));
  EXPECT_THAT(summary, HasSubstr(" m2)\n  open ground with >2hrs: "));
}

// A result holds the whole model and mesh: handing it on must move them, not copy.
TEST_F(Pipeline, AMovedResultKeepsItsBuffers) {
  // Not const, because std::move on a const result would quietly copy it. The floor spacing is set
  // so that the floor's buffer exists and can be followed too.
  PipelineResult result = run_assessment(
      model(), {.timezone = TZ, .scene_config = ingest::SceneConfig{.timezone = TZ, .floor_patch_spacing_m = 0.25}});
  ASSERT_TRUE(result.instants && result.instants->floor);
  // The addresses are taken before the move. A moved vector hands over its storage, so they stay
  // equal, while a copy would have allocated its own.
  const void* elements = result.model.elements().data();
  const void* occluders = result.scene.occluders.vertices().data();
  const void* samples = result.scene.window_samples.positions().data();
  const void* cells = result.instants->floor->positions.data();
  const PipelineResult moved = std::move(result);
  EXPECT_EQ(moved.model.elements().data(), elements);
  EXPECT_EQ(moved.scene.occluders.vertices().data(), occluders);
  EXPECT_EQ(moved.scene.window_samples.positions().data(), samples);
  EXPECT_EQ(moved.instants->floor->positions.data(), cells);
}

}  // namespace
}  // namespace quembra
