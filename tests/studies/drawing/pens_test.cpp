// Sunlight bands, colour likeness, matching bands to pens, and reading the
// active pen table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "studies/drawing/colour_difference.hpp"
#include "studies/drawing/pens.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using studies::BandStyle;
using studies::Pen;
using studies::Rgb;

// A band holds its lower bound and not its upper, so 60 minutes is already "1-2 hrs". Exactly zero
// has a band to itself, and the least sun above it falls in "0-1 hrs".
TEST(Bands, BoundsAreHalfOpen) {
  const struct {
    double minutes;
    const char* label;
  } cases[] = {{0, "0 hrs"},     {1e-9, "0-1 hrs"},  {59.9, "0-1 hrs"}, {60, "1-2 hrs"},
               {120, "2-3 hrs"}, {299.9, "4-5 hrs"}, {300, "5+ hrs"},   {1e6, "5+ hrs"}};
  for (const auto& c : cases)
    EXPECT_EQ(studies::band_for(c.minutes, studies::default_bands()).label(), c.label) << c.minutes;
}

TEST(Bands, MaskKnowsBothNoSunSpellingsAndAnOpenTop) {
  const std::vector<double> minutes{0, 1e-10, 5e-9, 60, 119.9, 120, 400};
  using Mask = std::vector<bool>;
  // An upper bound of 0.0 or of 1e-9 both name the no-sun band. Minutes of 1e-10 count as none,
  // while 5e-9 counts as sun.
  EXPECT_EQ(studies::band_mask(minutes, 0, 0.0), (Mask{true, true, false, false, false, false, false}));
  EXPECT_EQ(studies::band_mask(minutes, 0, 1e-9), (Mask{true, true, false, false, false, false, false}));
  // The band above no sun also starts at 0, yet must leave out 0 and 1e-10, or those values would
  // be drawn in two bands.
  EXPECT_EQ(studies::band_mask(minutes, 0, 60.0), (Mask{false, false, true, false, false, false, false}));
  EXPECT_EQ(studies::band_mask(minutes, 60, 120.0), (Mask{false, false, false, true, true, false, false}));
  // A missing upper bound and an infinite one both leave the band open, so 400 is in either way.
  EXPECT_EQ(studies::band_mask(minutes, 120, std::nullopt), (Mask{false, false, false, false, false, true, true}));
  EXPECT_EQ(studies::band_mask(minutes, 120, std::numeric_limits<double>::infinity()),
            studies::band_mask(minutes, 120, std::nullopt));
}

TEST(Bands, OutlineFollowsTheFillPenUnlessAContourIsSet) {
  const BandStyle plain{"x", 1, 91};
  // Without a contour pen the outline moves along with the new fill pen; with contour pen 3 given,
  // changing the fill to 5 leaves it at 3.
  EXPECT_EQ(plain.with_fill_pen(5).outline_pen(), 5);
  EXPECT_EQ(BandStyle("x", 1, 91, 19, 3).with_fill_pen(5).outline_pen(), 3);
}

// Sharma, Wu and Dalal's reference pairs for CIEDE2000, among them one whose hues
// lie near 180 degrees apart and one by the grey axis.
TEST(ColourDifference, ReferencePairs) {
  const struct {
    studies::Lab x, y;
    double delta_e;
  } cases[] = {{{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
               {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
               {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0009}, 7.1792},
               {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
               {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
               {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
               {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082}};
  // Each pair is measured both ways round, since the difference must not depend on which colour
  // comes first. The tolerance matches the four decimals of the reference values.
  for (const auto& c : cases) {
    EXPECT_NEAR(studies::delta_e_2000(c.x, c.y), c.delta_e, 1e-4) << c.delta_e;
    EXPECT_NEAR(studies::delta_e_2000(c.y, c.x), c.delta_e, 1e-4) << c.delta_e;
  }
  // Equal colours have to give exactly zero, not merely something small.
  EXPECT_EQ(studies::delta_e_2000({40.0, 10.0, -5.0}, {40.0, 10.0, -5.0}), 0.0);
}

// White, black and grey must come out with no a or b. The tolerance of 0.02 allows for expected
// values given to two decimals.
TEST(ColourDifference, SrgbToLab) {
  const struct {
    Rgb rgb;
    studies::Lab lab;
  } cases[] = {{{255, 255, 255}, {100.0, 0.0, 0.0}},
               {{0, 0, 0}, {0.0, 0.0, 0.0}},
               {{255, 0, 0}, {53.24, 80.09, 67.20}},
               {{0, 0, 255}, {32.30, 79.19, -107.86}},
               {{128, 128, 128}, {53.59, 0.0, 0.0}}};
  for (const auto& c : cases) {
    const studies::Lab got = studies::lab_of(c.rgb);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], c.lab[i], 0.02) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
  }
}

// A pale yellow swatch takes the pale yellow pen, not the khaki one a hue-first
// measure prefers.
TEST(PenLikeness, NearestPenIsTheOneThatLooksNearest) {
  const Rgb residential{0xFF, 0xF4, 0xA8};
  EXPECT_LT(studies::looks_like(residential, {236, 242, 170}), studies::looks_like(residential, {191, 182, 134}));
  // Likeness is a distance, smaller meaning more alike, and is the same in both directions.
  EXPECT_DOUBLE_EQ(studies::looks_like({8, 48, 107}, {0, 0, 255}), studies::looks_like({0, 0, 255}, {8, 48, 107}));
  const std::vector<BandStyle> swatch{{"Residential", 1, 1, 19, std::nullopt, residential}};
  // The khaki pen is listed first, so taking the first pen in the list would fail here.
  const std::vector<Pen> pens{{70, {191, 182, 134}}, {55, {236, 242, 170}}};
  EXPECT_EQ(studies::match_pens(swatch, pens).bands[0].fill_pen(), 55);
}

// Two reds five steps apart; the second is the exact colour of pen 7 in the next test.
std::vector<BandStyle> two_bands() {
  return {{"a", 10, 1, 19, std::nullopt, {200, 0, 0}}, {"b", 20, 2, 19, std::nullopt, {205, 0, 0}}};
}

TEST(PenMatching, ClosestPairingWinsAndTheOtherTakesItsNextFreePen) {
  // Both want pen 7; b is the closer, so a takes the next closest free pen.
  const std::vector<Pen> pens{{7, {205, 0, 0}}, {8, {0, 0, 200}}, {9, {120, 0, 0}}};
  // Pairs are settled closest first over all bands, not band by band. Going through the bands in
  // order would hand pen 7 to a and leave b without its exact colour. Of the pens then left, the
  // darker red 9 is nearer to a than the blue 8.
  const auto match = studies::match_pens(two_bands(), pens);
  EXPECT_EQ(match.bands[0].fill_pen(), 9);
  EXPECT_EQ(match.bands[1].fill_pen(), 7);
  // Likeness is keyed by band label and holds the distance to the pen that was given.
  EXPECT_EQ(match.likeness.size(), 2u);
  EXPECT_LT(match.likeness.at("b"), match.likeness.at("a"));
}

TEST(PenMatching, TiesGoToTheEarlierBandThenTheLowerPen) {
  const std::vector<BandStyle> same{{"a", 10, 1, 19, std::nullopt, {200, 0, 0}},
                                    {"b", 20, 2, 19, std::nullopt, {200, 0, 0}}};
  // All four pairings are equally close, and the higher pen is listed first, so pen 11 can go to a
  // only by comparing indices.
  const std::vector<Pen> pens{{12, {200, 0, 0}}, {11, {200, 0, 0}}};
  const auto match = studies::match_pens(same, pens);
  EXPECT_EQ(match.bands[0].fill_pen(), 11);
  EXPECT_EQ(match.bands[1].fill_pen(), 12);
}

TEST(PenMatching, MoreBandsThanPensLeavesTheRestOnTheirOwnPens) {
  // One pen for seven bands: the first band is the closest and takes it. The other six must equal
  // the defaults in full, and have no entry in the likeness map.
  const auto match = studies::match_pens(studies::default_bands(), std::vector<Pen>{{40, {8, 48, 107}}});
  EXPECT_EQ(match.bands[0].fill_pen(), 40);
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(match.bands[i], studies::default_bands()[i]);
  EXPECT_EQ(match.likeness.size(), 1u);
  EXPECT_TRUE(studies::match_pens(studies::default_bands(), std::vector<Pen>{}).likeness.empty());
}

TEST(PenMatching, AlikePairsNamedEarlierFirst) {
  // Bands a and b use greys ten steps apart and are reported. Band c's pen is clearly bluer, and
  // d's pen 99 is absent from the table, so d can be compared with nothing.
  const std::vector<BandStyle> bands{{"a", 1, 1}, {"b", 2, 2}, {"c", 3, 3}, {"d", 4, 99}};
  const std::vector<Pen> pens{{1, {100, 100, 100}}, {2, {110, 110, 110}}, {3, {100, 100, 140}}};
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(studies::indistinguishable_bands(bands, pens), (Pairs{{"a", "b"}}));
}

// Channels are fractions from 0 to 1, as the pen table answers them, not the 0 to 255 of Rgb.
Json pen(int index, double r, double g, double b) {
  return {{"index", index}, {"color", {{"red", r}, {"green", g}, {"blue", b}}}, {"width", 0.1}, {"description", "p"}};
}

TEST(PenTableScripted, ActiveTableChosenUnwrappedAndChannelsRoundedHalfToEven) {
  // The answers are consumed in order: the list of tables, which of them is active, then the pens
  // of the chosen one.
  const Json listed = {
      {"attributes", Json::array({{{"attributeId", {{"guid", "T1"}}}}, {{"attributeId", {{"guid", "T2"}}}}})}};
  // The answers are matched to the listed tables by position. The error in first place still
  // counts as T1's, which makes the active one T2.
  const Json active = {{"penTables", Json::array({{{"error", {{"code", 1}, {"message", "no"}}}},
                                                  {{"penTableAttribute", {{"isActiveForModel", true}}}}})}};
  // 0.5 * 255 = 127.5 rounds to 128; 2.5/255 gives 2.5 and rounds to 2; 1.2 clamps to 255.
  const Json table = {
      {"penTables", Json::array({{{"penTableAttribute",
                                   {{"pens", Json::array({pen(1, 0.5, 2.5 / 255, 1.2),
                                                          {{"index", 2}},
                                                          {{"index", 3}, {"color", {{"red", 1.0}}}}})}}}}})}};
  auto transport = std::make_shared<Scripted>(std::deque<Json>{answered(listed), answered(active), answered(table)});
  archicad::ArchicadConnection connection(transport);
  const auto pens = studies::pen_table(connection);
  // Pen 2 has no colour and is skipped. Pen 3 gives red alone, so its green and blue become 0 and
  // its missing description is empty.
  EXPECT_EQ(pens, (std::vector<Pen>{{1, {128, 2, 255}, "p"}, {3, {255, 0, 0}}}));
  // The final request must name T2 alone and ask for no field but the pens.
  const Json last = transport->sent.back()["parameters"]["addOnCommandParameters"];
  EXPECT_EQ(last["attributeIds"], Json::array({{{"attributeId", {{"guid", "T2"}}}}}));
  EXPECT_EQ(last["fields"], Json::array({"pens"}));
}

TEST(PenTableScripted, NoActiveTableReadsTheFirstAndEmptyAnswersRaise) {
  const Json listed = {
      {"attributes", Json::array({{{"attributeId", {{"guid", "T1"}}}}, {{"attributeId", {{"guid", "T2"}}}}})}};
  // Neither table says it is active, so the first one listed is read.
  const Json silent = {{"penTables", Json::array({Json::object(), Json::object()})}};
  // Here the pens sit directly in the entry, without the penTableAttribute wrapper of the test
  // above; both shapes have to be read.
  const Json table = {{"penTables", Json::array({{{"pens", Json::array({pen(4, 0, 0, 0)})}}})}};
  auto transport = std::make_shared<Scripted>(std::deque<Json>{answered(listed), answered(silent), answered(table)});
  archicad::ArchicadConnection connection(transport);
  EXPECT_EQ(studies::pen_table(connection).size(), 1u);
  EXPECT_EQ(transport->sent.back()["parameters"]["addOnCommandParameters"]["attributeIds"][0]["attributeId"]["guid"],
            "T1");

  const Json one = {{"attributes", Json::array({{{"attributeId", {{"guid", "T1"}}}}})}};
  // Each case stops at a later point: no tables listed, no table answered, no pen with a colour.
  // Where one table is listed, two answers are queued, the list and the pens. The messages quote
  // the answer received, so the cause can be read from the error.
  const struct {
    std::deque<Json> answers;
    std::string message;
  } cases[] = {
      {{answered({{"attributes", Json::array()}})}, "The project lists no pen tables: {'attributes': []}"},
      {{answered(one), answered({{"penTables", Json::array()}})},
       "GetPenTables returned no usable pen table: {'penTables': []}"},
      {{answered(one), answered({{"penTables", Json::array({{{"pens", Json::array({{{"index", 1}}})}}})}})},
       "The active pen table carried no pens: {'penTables': [{'pens': [{'index': 1}]}]}"},
  };
  for (const auto& c : cases) {
    archicad::ArchicadConnection scripted(std::make_shared<Scripted>(c.answers));
    EXPECT_EQ(message_of<archicad::ArchicadError>([&] { studies::pen_table(scripted); }), c.message);
  }
}

class PenTableSim : public SimProject {};

TEST_F(PenTableSim, DefaultProjectMatchesEveryBandExactlyOnItsOwnPen) {
  const auto pens = studies::pen_table(connection());
  ASSERT_EQ(pens.size(), 255u);
  const auto match = studies::match_pens(studies::default_bands(), pens);
  // The seven default bands use pens 91 to 97 in order. Each must get its own pen back from among
  // all 255, and the bound of 1.0 leaves room for a slight colour difference.
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(match.bands[i].fill_pen(), 91 + static_cast<int>(i));
    EXPECT_LT(match.likeness.at(match.bands[i].label()), 1.0);
  }
}

}  // namespace
}  // namespace quembra::testing
