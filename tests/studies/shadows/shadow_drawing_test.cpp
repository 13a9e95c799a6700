// Drawing a shadow series against the stand-in: legend-coloured fills through
// the add-on, refusals bisected down to the one bad ring, and the fallbacks.
#include <gtest/gtest.h>

#include "cli/naming.hpp"
#include "studies/shadows/shadow_drawing.hpp"
#include "studies/shadows/shadow_sheets.hpp"
#include "core/instant.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::Json;

// Builds small made-up shadow series, draws them into a simulated project and reads that project
// back to see which fills, layers and combinations came of it. The helpers turn plain rings into a
// series, one list of rings an hour, and the fixture loads a project with one known fill, so a
// test can hold the report against what the project really contains. Logged requests add up over a
// test unless the log is cleared, which matters wherever they are counted. The zoom and the
// all-hours labels are worked out without a project.
core::Ring square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// The hour is read on Sydney's clock whatever zone the tests run in, so 9 stays 9AM on June 21 in
// the names checked below.
core::Instant june_21_at(int hour) {
  return core::Instant::from_local(std::chrono::year{2024} / 6 / 21, core::ClockTime(hour, 0),
                                   core::resolve_timezone("Australia/Sydney"));
}

// Each entry of existing becomes one instant, an hour after the one before, starting at 9. The
// proposed rings go to the first instant only; later ones get an empty list under the same key, so
// both sources are present at every hour. The areas are fixed figures and are not measured from
// the rings.
core::ShadowSeries series_of(std::vector<std::vector<core::Ring>> existing, std::vector<core::Ring> proposed = {}) {
  core::ShadowSeries series;
  series.sources = {{"EXISTING", "EXISTING", core::BASELINE}, {"PROPOSED", "PROPOSED", core::SCENARIO}};
  for (std::size_t i = 0; i < existing.size(); ++i) {
    core::ShadowInstant instant;
    instant.moment = june_21_at(9 + static_cast<int>(i));
    instant.label = std::to_string(9 + i) + "AM";
    instant.regions = {{"EXISTING", existing[i]}, {"PROPOSED", i == 0 ? proposed : std::vector<core::Ring>{}}};
    instant.areas_m2 = {{"EXISTING", 100.0}, {"PROPOSED", 4.0}};
    series.instants.push_back(instant);
  }
  return series;
}

// The views of a day are pinned to the box of all its shadows and outlines on
// the project's plan: turned a quarter and shifted here, the export's x is the project's y.
TEST(ShadowSheetZoom, TakesInEveryShadowAndOutlineOfItsDayWhereTheProjectDrawsThem) {
  core::ShadowSeries series = series_of({{square(0, 0, 10)}, {square(30, 0, 10)}}, {square(0, -20, 5)});
  series.instants[1].outlines = {{"PROPOSED", {square(0, 50, 2)}}};
  core::ShadowInstant december = series.instants[0];
  // The same clock hour on another day, with its square far out at 500, so a box taken over all
  // days would show at once in the limits below.
  december.moment = core::Instant::from_local(std::chrono::year{2024} / 12 / 21, core::ClockTime(9, 0),
                                              core::resolve_timezone("Australia/Sydney"));
  december.regions = {{"EXISTING", {square(500, 500, 1)}}};
  series.instants.push_back(december);
  // With this matrix and offset a point (x, y) lands at (100 - y, x). The outline's top edge at y
  // 52 becomes the left limit 48, which the margin of 10 then moves to 38.
  const core::PlanTransform turned({{{0.0, -1.0}, {1.0, 0.0}}}, {100.0, 0.0}, 0.0);

  const auto zoom = studies::day_zoom(series, "JUNE 21", turned, 10.0);
  ASSERT_TRUE(zoom);
  // Export x from 0 to 40 and y from -20 to 52 become project y from 0 to 40 and x from 48 to 120.
  EXPECT_DOUBLE_EQ(zoom->x_min, 100.0 - 52.0 - 10.0);
  EXPECT_DOUBLE_EQ(zoom->x_max, 100.0 + 20.0 + 10.0);
  EXPECT_DOUBLE_EQ(zoom->y_min, -10.0);
  EXPECT_DOUBLE_EQ(zoom->y_max, 50.0);
  // A day without instants has no box, so the answer is empty rather than a zoom of no size.
  EXPECT_FALSE(studies::day_zoom(series, "SEPTEMBER 21", turned));
}

// Every test starts with the 15 prefix and a project whose only fill has index 4, the one the
// drawn fills are expected to carry.
class ShadowDrawing : public SimProject {
 protected:
  ShadowDrawing() {
    cli::set_prefix(std::string("15 |"));
    Json fixture = default_fixture();
    fixture["fills"] = Json::array({{{"index", 4}, {"guid", fixture_guid(2, 4)}, {"name", "Solid Fill"}}});
    load(fixture);
  }
  std::vector<Json> hatches() {
    std::vector<Json> out;
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == "Hatch") out.push_back(e);
    return out;
  }
};

TEST_F(ShadowDrawing, OneSliverAmongFiveHundredIsRefusedAloneAndTheIdsStayWithTheirFills) {
  std::vector<core::Ring> rings;
  for (int i = 0; i < 500; ++i) rings.push_back(square(i * 3.0, 0.0, 2.0));
  // The ring starts at x 411, where its square stood (137 x 3), but is next to nothing high, so
  // its area all but vanishes.
  rings[137] = {{411.0, 0.0}, {413.0, 0.0}, {412.0, 0.0000001}};
  clear_log();
  const auto report = studies::draw_shadow_series(connection(), series_of({rings}));
  EXPECT_EQ(report.fills(), 499);
  ASSERT_EQ(report.refused().size(), 1u);
  EXPECT_EQ(report.refused()[0], "SOLAR ANALYSIS / SHADOW / JUNE 21 -9AM / EXISTING, 3 corners around (412.0, 0.0)");
  // One request for the whole batch, then two halves at each of nine halvings, since 2 to the 9th
  // is 512 and covers 500 rings: 1 + 18 at most. Sending the rings one by one would take 500.
  EXPECT_LE(sent("CreateFills"), 1 + 18);
  const auto made = hatches();
  ASSERT_EQ(made.size(), 499u);
  for (const auto& e : made) {
    EXPECT_EQ(e["elementId"], "SOLAR ANALYSIS / SHADOW / JUNE 21 -9AM / EXISTING");
    EXPECT_EQ(e["request"]["fillIndex"], 4);
    EXPECT_EQ(e["request"]["contourPen"], 0);
    // The colour travels as fractions of one, so the legend's 235 is compared as a quotient of
    // 255.
    EXPECT_DOUBLE_EQ(e["request"]["foregroundColour"]["red"].get<double>(), 235.0 / 255.0);
  }
  EXPECT_NE(report.describe().find("  Archicad refused 1 fill(s), left out of the drawing"), std::string::npos);
}

TEST_F(ShadowDrawing, RefusalsStopTheRunOnlyWhenNothingIsTakenOrTwentyFiveInARow) {
  // All three corners lie on one line, so the ring encloses no area.
  const core::Ring sliver = {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}};
  // Three slivers before any fill is made: every fill refused, not one in particular.
  const std::string stopped = message_of<archicad::ArchicadError>([&] {
    // The good square comes last, so three refusals are met before any fill has been made.
    studies::draw_shadow_series(connection(), series_of({{sliver, sliver, sliver, square(0, 0, 5)}}));
  });
  EXPECT_NE(stopped.find("Archicad refuses every fill, not one in particular: "), std::string::npos) << stopped;
  // The same three after a fill was made are three refusals.
  const auto report = studies::draw_shadow_series(connection(), series_of({{square(0, 0, 5), sliver, sliver, sliver}}));
  EXPECT_EQ(report.fills(), 1);
  EXPECT_EQ(report.refused().size(), 3u);
}

TEST_F(ShadowDrawing, RerunsClearTheirLayersAndRewriteTheirCombinations) {
  const auto series = series_of({{square(0, 0, 5)}, {square(10, 0, 5)}}, {square(20, 0, 2)});
  const auto first = studies::draw_shadow_series(connection(), series);
  // Two fills at 9AM, existing and proposed, and one at 10AM.
  EXPECT_EQ(first.fills(), 3);
  EXPECT_EQ(first.combinations(),
            (std::vector<std::string>{"15 | Shadow Diagram JUNE 21 9AM", "15 | Shadow Diagram JUNE 21 10AM"}));
  const int made = sent("CreateLayerCombinations");
  const auto second = studies::draw_shadow_series(connection(), series);
  // The second run removes the first run's three fills before drawing, which is why the project
  // still holds three afterwards and not six.
  EXPECT_EQ(second.cleared(), 3);
  // Combinations are sent again rather than left alone, and the log still holds the first run's
  // requests, so the count doubles.
  EXPECT_EQ(sent("CreateLayerCombinations"), 2 * made);
  EXPECT_EQ(hatches().size(), 3u);
  // Each combination shows its own instant and the legend layer and hides the other instant.
  const Json now = project();
  std::map<std::string, long long> index_of;
  std::map<std::string, std::string> guid_of;
  // A combination keys its layers by GUID, so names have to be turned into GUIDs before a layer
  // can be looked up in it.
  for (const auto& l : now["layers"]) guid_of[l["name"]] = l["guid"];
  for (const auto& c : now["layerCombinations"]) {
    if (c["name"] != "15 | Shadow Diagram JUNE 21 9AM") continue;
    EXPECT_EQ(c["layers"][guid_of["15 | Shadow Diagram.JUNE 21 9AM"]]["isHidden"], false);
    EXPECT_EQ(c["layers"][guid_of["15 | Shadow Diagram.JUNE 21 10AM"]]["isHidden"], true);
    EXPECT_EQ(c["layers"][guid_of["15 | Shadow Diagram.Legend"]]["isHidden"], false);
  }
}

TEST_F(ShadowDrawing, WithoutCreateFillsTheShadowsArePenColouredHatchesWithANote) {
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateFills"}}})}});
  const auto report = studies::draw_shadow_series(connection(), series_of({{square(0, 0, 5)}}, {square(20, 0, 2)}));
  EXPECT_EQ(report.note(), studies::NO_CREATE_FILLS_NOTE);
  std::vector<long long> pens;
  for (const auto& e : hatches()) pens.push_back(e["request"]["fillPenIndex"].get<long long>());
  // The pens follow the order of the sources, EXISTING first and PROPOSED next, and stand in for
  // the colours a plain hatch is not given.
  EXPECT_EQ(pens, (std::vector<long long>{93, 94}));
}

TEST_F(ShadowDrawing, AFavouriteTheProjectLacksStopsBeforeAnyFill) {
  const std::string refusal = message_of<archicad::ArchicadError>([&] {
    studies::draw_shadow_series(connection(), series_of({{square(0, 0, 5)}}), {.favourite = std::string("Shadow")});
  });
  // Position 0 means the message begins with these words, not merely that it contains them.
  EXPECT_EQ(refusal.rfind("No Fill favorite named 'Shadow'. Make one in Archicad", 0), 0u) << refusal;
  EXPECT_TRUE(hatches().empty());
}

TEST(ShadowAllHours, EachLabelStandsInsideItsOwnHourOffTheFootprintAndClearOfTheOthers) {
  // A 10 m footprint dark all day; 9AM's shadow reaches west, 3PM's east, and
  // 11AM, 12PM and 1PM share one shadow south, so their labels must queue in it.
  const auto box = [](double x0, double y0, double x1, double y1) {
    return core::Ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  // The box runs from y -20 to 10, so only its lower 20 m lie clear of the footprint and may hold
  // labels.
  const core::Ring south = box(0, -20, 10, 10);
  const std::vector<std::pair<std::string, std::vector<core::Ring>>> hours = {
      {"9AM", {box(-20, 0, 10, 10)}},
      {"11AM", {south}},
      {"12PM", {south}},
      {"1PM", {south}},
      {"3PM", {box(0, 0, 30, 10), {{0, 0}, {1, 1}}}},
      {"4PM", {}}};
  const auto elements = studies::all_hours_elements(hours, 12, 3, 2.5, std::nullopt, 1000.0);
  // Six hours give five outlines: 4PM has no rings, and the second ring of 3PM has only two points
  // and is dropped.
  ASSERT_EQ(elements.polylines.size(), 5u);
  EXPECT_EQ(elements.polylines[0]["coordinates"].size(), 5u);  // closed
  EXPECT_FALSE(elements.polylines[0].contains("floorInd"));
  ASSERT_EQ(elements.texts.size(), 5u);
  struct Placed {
    std::string label;
    double x0, y0, x1, y1;
  };
  std::vector<Placed> placed;
  for (const Json& t : elements.texts) {
    const std::string label = t["text"];
    const double x = t["coordinate"]["x"], y = t["coordinate"]["y"];
    // The label placer's measure at 1:1000: characters x 0.6 x 2.5 mm by 1.5 x 2.5 mm, in metres.
    const double w = static_cast<double>(label.size()) * 1.5, h = 3.75;
    // The coordinate is taken as the label's centre. 11AM is 6 m wide and 3.75 m high, so two such
    // labels cannot stand side by side in the 10 m strip and have to be stacked.
    placed.push_back({label, x - w / 2, y - h / 2, x + w / 2, y + h / 2});
  }
  const auto inside = [](const Placed& p, double x0, double y0, double x1, double y1) {
    // The tiny slack keeps a label that sits exactly on an edge from failing on rounding.
    return p.x0 >= x0 - 1e-9 && p.x1 <= x1 + 1e-9 && p.y0 >= y0 - 1e-9 && p.y1 <= y1 + 1e-9;
  };
  EXPECT_TRUE(inside(placed[0], -20, 0, 0, 10)) << placed[0].label;
  for (int k : {1, 2, 3}) EXPECT_TRUE(inside(placed[static_cast<std::size_t>(k)], 0, -20, 10, 0)) << placed[k].label;
  EXPECT_TRUE(inside(placed[4], 10, 0, 30, 10)) << placed[4].label;
  for (std::size_t i = 0; i < placed.size(); ++i)
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed &a = placed[i], &b = placed[j];
      // Two boxes overlap only when they cross on both axes; the strict comparisons let labels
      // touch edge to edge.
      EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << a.label << " on " << b.label;
    }
  EXPECT_TRUE(studies::all_hours_elements({}, 1, 1, 2.5, 0).polylines.empty());
  // A shadow too small for its label leaves the hour unlabelled rather than on another.
  EXPECT_TRUE(studies::all_hours_elements({{"9AM", {box(0, 0, 2, 2)}}}, 1, 1, 2.5, 0).texts.empty());
}

}  // namespace
}  // namespace quembra::testing
