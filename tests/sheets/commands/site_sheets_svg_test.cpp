// The composed site sheets written as SVG under the build tree for review, and
// checked for what a reviewer looks for first: the file reads, no label sits
// on another, and the furniture stands around the map field.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "sheets/context/context_drawing.hpp"
#include "sheets/placement/map_field.hpp"
#include "cli/naming.hpp"
#include "sheets/site/site_drawing.hpp"
#include "sheets/summary/summary_sheet.hpp"
#include "support/dense_bundles.hpp"
#include "support/sheet_bundles.hpp"
#include "support/sheet_svg.hpp"

namespace quembra::sheets {
namespace {

using namespace test_support;

// Holds the checks shared by the two map sheets and one frame for bundle and drawing alike. The
// prefix is set before each test and put back after it, since it outlives the fixture.
class SiteSheetsSvg : public ::testing::Test {
 protected:
  void SetUp() override { cli::set_prefix(std::string{cli::SITE_PREFIX}); }
  void TearDown() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  // Written, read back, and checked for the furniture around the field.
  void check(const std::string& name, const Drawing& d, const studies::Placer& placer, const site::Extent& extent,
             std::string_view title, std::string_view legend_title) {
    // Adds the sheet's name to a failure below, which would otherwise not say which caller it came
    // from.
    SCOPED_TRACE(name);
    const std::array<Point2, 4> corners = map_rectangle(extent, frame);
    const std::filesystem::path svg = sheet_output(name + ".svg");
    std::ofstream(svg) << sheet_svg(d, &placer, corners);
    const nlohmann::json counts = svg_counts(svg);
    // A failed assertion leaves this method but not the test that called it, so the calling test
    // still goes on to its own checks.
    ASSERT_TRUE(counts.is_object()) << counts.dump();
    // One element in the file for each fill and text of the drawing: a smaller count means
    // something was lost in writing.
    EXPECT_EQ(counts["fills"], d.fills().size());
    EXPECT_EQ(counts["texts"], d.texts().size());
    EXPECT_EQ(overlaps(placer), "");

    Bounds field;
    for (const Point2& p : corners) field.add(p);
    // The scale mark after the title matters on the context sheet, where the legend heading has
    // the same words: "CONTEXT ANALYSIS   1:" matches the title line and not the heading.
    const auto title_text = std::find_if(d.texts().begin(), d.texts().end(), [&](const Text& t) {
      return t.text.starts_with(std::string(title) + "   1:");
    });
    ASSERT_NE(title_text, d.texts().end());
    EXPECT_GT(title_text->at[1], field.top);
    // The credit is known by its grey and its height together. With no such text the loop checks
    // nothing, so this does not prove that a credit was drawn.
    for (const Text& t : d.texts())
      if (t.colour == CADASTRE_GREY && t.height_mm == CREDIT_MM) {
        EXPECT_LT(t.at[1], field.bottom) << t.text;
      }
    // Each corner of a swatch has to lie to the right of the field, so one that straddles the edge
    // fails too.
    for (const Fill* swatch : fills_with(d, "SA LEGEND"))
      for (const Point2& p : swatch->rings[0]) EXPECT_GT(p[0], field.right);
    EXPECT_FALSE(legend_labels(d, legend_title).empty());
    // The legend's title and rows are the last texts.
    const auto legend_start = std::find_if(d.texts().rbegin(), d.texts().rend(),
                                           [&](const Text& t) { return t.text == legend_title; });
    // The step back by one below needs a match. Without one, base() would be the first text and
    // the step would leave the range.
    ASSERT_NE(legend_start, d.texts().rend());
    // base() points one past the match, hence the minus one. With ten texts and the heading at
    // index 6, base() is at 7 and the loop covers 6 to 9.
    for (auto t = legend_start.base() - 1; t != d.texts().end(); ++t) EXPECT_GT(t->at[0], field.right) << t->text;
  }

  Frame frame = dense::frame();
};

TEST_F(SiteSheetsSvg, DenseContextSheet) {
  const site::ContextBundle bundle = dense::context(frame);
  studies::Placer placer;
  const Drawing d = context_drawing(bundle, frame, &placer);
  check("context-analysis-dense", d, placer, bundle.extent, "CONTEXT ANALYSIS", "CONTEXT ANALYSIS");
}

// Beyond the shared checks, the wind and sun diagrams have to stay inside the map field, though
// the rest of the furniture stands around it.
TEST_F(SiteSheetsSvg, DenseSiteSheetWithItsSkyInsideTheField) {
  const site::SiteBundle bundle = dense::site_bundle(frame);
  studies::Placer placer;
  const Drawing d = site_drawing(bundle, frame, std::nullopt, &placer);
  check("site-analysis-dense", d, placer, bundle.extent, "SITE ANALYSIS", "LEGEND");

  Bounds field;
  for (const Point2& p : map_rectangle(bundle.extent, frame)) field.add(p);
  for (const std::string id : {"SA WINDS", "SA SUN PATH"})
    for (const Fill* f : fills_with(d, id))
      for (const Point2& p : f->rings[0]) EXPECT_TRUE(field.holds(p)) << id;
  // The area box is the first reserved.
  const studies::Box& area = placer.boxes()[0];
  // Two opposite corners inside the upright bounds put the whole area box inside.
  EXPECT_TRUE(field.holds({area.left, area.bottom}));
  EXPECT_TRUE(field.holds({area.left + area.width, area.bottom + area.height}));
}

// The bundle is filled by hand, so this test needs no saved files. There is no map field and no
// placer, and the rules are counted as lines.
TEST_F(SiteSheetsSvg, SummarySheet) {
  site::SummaryBundle bundle;
  bundle.site_address = "1 DENSE STREET SAMPLEVILLE 2000";
  bundle.lot_description = "LOT 1 - DP 123456";
  bundle.site_area_m2 = 1234.5;
  site::SiteControls::Values v;
  v.epi_name = "Sampleville Local Environmental Plan 2012";
  v.lga_name = "SAMPLEVILLE";
  v.zone_code = "R3";
  v.zone_purpose = "Medium Density Residential";
  v.max_height_m = 12.0;
  v.fsr = 1.5;
  v.heritage = {{"Terrace group", "Local"}};
  bundle.controls = site::SiteControls(v);
  const Drawing d = summary_drawing(bundle);
  const std::filesystem::path svg = sheet_output("summary-of-controls-dense.svg");
  std::ofstream(svg) << sheet_svg(d, nullptr, {});
  const nlohmann::json counts = svg_counts(svg);
  ASSERT_TRUE(counts.is_object()) << counts.dump();
  EXPECT_EQ(counts["lines"], d.lines().size());
}

}  // namespace
}  // namespace quembra::sheets
