// The three sheets composed from the bundles the site-data tests save for the
// fixture's neighbourhoods, against golden summaries of what they hold: counts
// per layer, sorted element IDs, legend rows and the title line; the summary's
// rows whole. Otherton has no saved bundles: its are fetched here from the
// fixture. QUEMBRA_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sheets/context/context_drawing.hpp"
#include "sheets/placement/map_field.hpp"
#include "cli/naming.hpp"
#include "sheets/site/site_drawing.hpp"
#include "sheets/summary/summary_sheet.hpp"
#include "../../../tools/site_fixture/fixture.hpp"
#include "site/fetch_runs.hpp"
#include "support/sheet_bundles.hpp"
#include "support/sheet_svg.hpp"

namespace quembra::sheets {
namespace {

using namespace test_support;
using ojson = nlohmann::ordered_json;

// The saved sampleville bundles are read from the source tree, so the working directory of the
// test run does not matter.
const std::filesystem::path BUNDLES = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "site" / "golden";
const std::filesystem::path GOLDEN = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "sheets" / "golden";

// Reads bytes without newline translation, so the comparison is exact. A file that cannot be
// opened gives an empty string, and a missing golden file therefore fails the comparison instead
// of throwing.
std::string text_of_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Reduces a drawing to what a person can compare in a diff. The ordered JSON type keeps the
// members in the order written here, so equal drawings dump to equal text.
ojson summary_of(const Drawing& d, std::string_view legend_title) {
  ojson layers = ojson::object();
  for (const auto& [layer, c] : counts_by_layer(d))
    layers[layer] = {{"fills", c.fills}, {"lines", c.lines}, {"texts", c.texts}, {"figures", c.figures}};
  // The title is the first text holding three spaces and then "1:". A legend heading with the same
  // words but no scale is passed over, and a drawing with no such text gives an empty title.
  const auto title = std::find_if(d.texts().begin(), d.texts().end(),
                                  [](const Text& t) { return t.text.find("   1:") != std::string::npos; });
  return {{"title", title == d.texts().end() ? "" : title->text},
          {"layers", layers},
          {"ids", sorted_ids(d)},
          {"legend", legend_labels(d, legend_title)}};
}

// Dumps with an indent of one space and a closing newline, then compares with the golden file as
// text. A change of order or formatting fails as surely as a change of value.
void expect_golden(const std::string& name, const ojson& actual) {
  const std::filesystem::path golden = GOLDEN / (name + ".json");
  const std::string text = actual.dump(1) + "\n";
  // Being set is enough: an empty value or "0" also rewrites. The write comes before the
  // comparison, so an updating run compares the text with what it has just written.
  if (std::getenv("QUEMBRA_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(GOLDEN);
    std::ofstream(golden, std::ios::binary) << text;
  }
  EXPECT_EQ(text, text_of_file(golden)) << name << ": set QUEMBRA_UPDATE_GOLDEN=1 to rewrite the golden file";
}

// Runs each sheet test once per neighbourhood. SetUp leaves the place of the three bundles in
// folder, and the test bodies load from there without knowing whether they were saved or fetched.
class GoldenSheets : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    // Sampleville reads the saved bundles in place and leaves scratch unused. A skip here keeps
    // the test body from running, but TearDown still runs and puts the prefix back.
    if (GetParam() == "sampleville") {
      folder = BUNDLES;
      if (!std::filesystem::exists(folder / "context.json")) GTEST_SKIP() << "no bundles saved under " << folder;
      return;
    }
    site_fixture::Fixture fixture{{.data = site_fixture::data_set(GetParam())}};
    const site::Http http(site::ServiceSettings::from_variables(fixture.environment()), {}, [](double) {});
    const std::string address = "134 Sample St, Otherton NSW 2999";
    // The bundles and the cache both go under scratch, so TearDown removes them together and no
    // run can lean on the cache of an earlier one.
    site::run_context(http, address, {.out_dir = scratch, .key = std::nullopt, .cache = scratch / "cache"});
    site::run_site(http, address, {.out_dir = scratch, .key = std::nullopt, .cache = scratch / "cache"});
    site::run_summary(http, address, scratch);
    folder = scratch / "data";
  }
  // The prefix is set through a free function and would carry over into later tests if it were not
  // put back. Removing scratch when it was not created is no error, and folder itself is not
  // removed, since for sampleville it is the source tree.
  void TearDown() override {
    cli::set_prefix(std::string{cli::DEFAULT_PREFIX});
    std::filesystem::remove_all(scratch);
  }

  // Writes the sheet as SVG and reads it back to show that it parses. The placer may be null, and
  // then the check for overlapping labels is left out.
  void write_svg(const std::string& name, const Drawing& d, const studies::Placer* placer, const site::Extent& extent,
                 const Frame& frame) {
    const std::filesystem::path svg = sheet_output(name + ".svg");
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // svg_counts opens it. A named stream would still hold unwritten text at that point.
    std::ofstream(svg) << sheet_svg(d, placer, map_rectangle(extent, frame));
    EXPECT_TRUE(svg_counts(svg).is_object()) << svg;
    if (placer) {
      EXPECT_EQ(overlaps(*placer), "") << name;
    }
  }

  std::filesystem::path folder;
  // Made afresh for each test. The process number keeps test programs running side by side apart,
  // and the test name keeps tests within one program apart.
  std::filesystem::path scratch = [] {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised test names hold a slash, as in "ContextAnalysis/0". Left in, it would make a
    // nested folder; replaced, the name ends in "ContextAnalysis-0".
    std::replace(name.begin(), name.end(), '/', '-');
    return std::filesystem::temp_directory_path() /
           ("quembra-golden-sheets-" + std::to_string(::getpid()) + "-" + name);
  }();
};

TEST_P(GoldenSheets, ContextAnalysis) {
  const site::ContextBundle bundle = site::load_context(folder / "context.json");
  const Frame frame = frame_for(nullptr, bundle.centre_lonlat(), "site");
  studies::Placer placer;
  const Drawing d = context_drawing(bundle, frame, &placer);
  expect_golden("context-" + GetParam(), summary_of(d, "CONTEXT ANALYSIS"));
  write_svg("context-analysis-" + GetParam(), d, &placer, bundle.extent, frame);
}

// The sheet is drawn twice from one bundle: without future envelopes for the golden file, then
// with two, and the second drawing is compared with the first.
TEST_P(GoldenSheets, SiteAnalysisWithAndWithoutTheFuture) {
  const site::SiteBundle bundle = site::load_site(folder / "site.json");
  const Frame frame = frame_for(nullptr, bundle.centre_lonlat(), "site");
  studies::Placer placer;
  const Drawing d = site_drawing(bundle, frame, std::nullopt, &placer);
  expect_golden("site-" + GetParam(), summary_of(d, "LEGEND"));
  write_svg("site-analysis-" + GetParam(), d, &placer, bundle.extent, frame);
  // Growing the bounds by the four corners gives the upright box around the map field, against
  // which the sky diagrams and the area box are tested.
  Bounds field;
  for (const Point2& p : map_rectangle(bundle.extent, frame)) field.add(p);
  for (const std::string id : {"SA WINDS", "SA SUN PATH"})
    for (const Fill* f : fills_with(d, id))
      for (const Point2& p : f->rings[0]) EXPECT_TRUE(field.holds(p)) << id;
  const studies::Box& area = placer.boxes()[0];  // reserved first
  // The lower left and upper right corners are enough, since an upright box with both inside the
  // bounds lies inside them whole.
  EXPECT_TRUE(field.holds({area.left, area.bottom}));
  EXPECT_TRUE(field.holds({area.left + area.width, area.bottom + area.height}));

  // Two hand-made envelopes beside the site, in the frame's metres.
  const site::Lot lot("90//DP1", {{30, -10}, {50, -10}, {50, 10}, {30, 10}}, "R3", 12.0, 1.2);
  // The first envelope has two tiers and the second has one on the same lot moved 80 m to the
  // west. Those three tiers are the three extra lines expected below.
  const std::vector<site::Envelope> future{
      site::Envelope(lot,
                     {site::Tier({{{32, -8}, {48, -8}, {48, 8}, {32, 8}}}, 0, 9, 3),
                      site::Tier({{{35, -5}, {45, -5}, {45, 5}, {35, 5}}}, 9, 12, 4.5)},
                     4, 12.0, 480, 480, "fsr", 1),
      site::Envelope(lot.with_ring({{-50, -10}, {-30, -10}, {-30, 10}, {-50, 10}}),
                     {site::Tier({{{-48, -8}, {-32, -8}, {-32, 8}, {-48, 8}}}, 0, 12, 3)}, 4, 12.0, 480, std::nullopt,
                     "height", 1)};
  // A placer of its own, so that the boxes reserved for the first drawing do not take room from
  // the captions of the second.
  studies::Placer with_placer;
  const Drawing with = site_drawing(bundle, frame, future, &with_placer);
  const ojson a = summary_of(d, "LEGEND"), b = summary_of(with, "LEGEND");
  const std::string future_layer = with.layer("Future");
  // The drawing without envelopes may have no Future layer at all, so its line count falls back to
  // 0 before the subtraction.
  EXPECT_EQ(b["layers"][future_layer]["lines"].get<int>() -
                a["layers"].value(future_layer, ojson{{"lines", 0}})["lines"].get<int>(),
            3);
  // A caption the placer finds no room for is left out: at most one each.
  int captions = 0;
  // Captions are told by their colour, so another text in this magenta would fail here as well as
  // upset the count.
  for (const Text& t : with.texts()) {
    if (t.colour != FUTURE_MAGENTA) continue;
    EXPECT_TRUE(t.text == future[0].caption() || t.text == future[1].caption()) << t.text;
    ++captions;
  }
  EXPECT_GE(captions, 1);
  EXPECT_LE(captions, 2);
  const auto rows = b["legend"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "FUTURE CONTEXT: LEP + ADG 3F ENVELOPE"), rows.end());
  // Two envelopes still add a single legend row, because the row stands for the kind of thing
  // drawn and not for each one.
  EXPECT_EQ(rows.size(), a["legend"].size() + 1);
}

// A table without a map field, so the golden file holds the rows themselves and the SVG is written
// with a null placer and no corners.
TEST_P(GoldenSheets, SummaryRowsWhole) {
  const site::SummaryBundle bundle = site::load_summary(folder / "summary.json");
  ojson rows = ojson::array();
  for (const SummaryRow& row : summary_rows(bundle))
    rows.push_back({{"kind", row.kind()}, {"label", row.label()}, {"controls", row.controls()}});
  expect_golden("summary-" + GetParam(), rows);
  const Drawing d = summary_drawing(bundle);
  const std::filesystem::path svg = sheet_output("summary-of-controls-" + GetParam() + ".svg");
  std::ofstream(svg) << sheet_svg(d, nullptr, {});
  EXPECT_TRUE(svg_counts(svg).is_object());
}

// The test names end in the position in this list: 0 is sampleville and 1 is otherton.
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenSheets, ::testing::Values("sampleville", "otherton"));

}  // namespace
}  // namespace quembra::sheets
