// The site sheets drawn into the stand-in from the sampleville bundles: the
// worksheet, its view and its layout, the whole sheet inside the drawing's frame
// on the page, and a rerun replacing its own work.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/naming.hpp"
#include "sheets/placement/site_frame.hpp"
#include "sheets/commands/site_sheets.hpp"
#include "sim_project.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::testing {
namespace {

using archicad::WorksheetOptions;

const std::filesystem::path SAVED = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "site" / "golden";

class SiteSheets : public SimProject {
 protected:
  SiteSheets() { archicad::set_prefix(std::string(archicad::SITE_PREFIX)); }
  ~SiteSheets() override { archicad::set_prefix(std::string(archicad::DEFAULT_PREFIX)); }

  void SetUp() override {
    if (!std::filesystem::exists(SAVED / "context.json")) GTEST_SKIP() << "no bundles saved under " << SAVED;
    Json fixture = default_fixture();
    add_a1_no_scale(fixture);
    load(fixture);
    bundle = site::load_context(SAVED / "context.json");
    // The tiles the bundle names, in a folder of this test's own.
    const auto folder = sandbox_ / "aerial-context";
    std::filesystem::create_directories(folder);
    for (const auto& tile : bundle.aerial->tiles())
      std::ofstream(folder / tile.file(), std::ios::binary) << std::string(2000, 'j');
    bundle.aerial = site::Aerial(bundle.aerial->tiles(), bundle.aerial->px_width(), bundle.aerial->px_height(),
                                 folder.string());
  }

  archicad::Frame frame() const { return archicad::frame_for(nullptr, bundle.centre_lonlat(), "site"); }
  // The elements of one database, by type.
  int in_database(const std::string& database, const std::set<std::string>& types = {}) {
    int n = 0;
    const Json state = project();
    for (const auto& e : state["elements"])
      n += e.value("database", "") == database && (types.empty() || types.count(e["type"].get<std::string>()));
    return n;
  }
  // The placed map of the layout's one Drawing of a worksheet's view.
  Json placed(const std::string& layout_name) {
    std::string layout;
    const Json state = project();
    for (const auto& db : state["databases"])
      if (db.value("name", "") == layout_name && db["windowType"] == "Layout") layout = db["guid"];
    for (const auto& e : state["elements"])
      if (e["type"] == "Drawing" && e.value("database", "") == layout && e.contains("placed")) return e["placed"];
    return nullptr;
  }

  site::ContextBundle bundle;
};

class SiteSheetModes : public SiteSheets, public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(SiteSheetModes, TheWholeSheetLandsInsideItsFrameAndARerunReplacesItsOwnWork) {
  const auto& [pictures_as, page_read] = GetParam();
  if (page_read) faults({{"newLayoutsDescribed", true}});
  const WorksheetOptions options{.layout = true, .pictures_as = pictures_as};
  const archicad::WorksheetReport first = archicad::draw_context(connection(), bundle, frame(), options);
  const std::string name = "17 | Context Analysis";
  const std::string lines = first.describe();
  EXPECT_EQ(lines.rfind("  worksheet '" + name + "' (created): ", 0), 0u) << lines;
  EXPECT_NE(lines.find(", 1 orthophoto tiles on "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\n    view '" + name + "' in the View Map"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\n    layout '" + name + "' in the Layout Book, the sheet centred on the site"),
            std::string::npos)
      << lines;

  // Every element of the worksheet, the legend, title and credit among them, is inside the frame.
  const Json map = placed(name);
  ASSERT_TRUE(map.is_object()) << "no Drawing of the view was arranged";
  const int drawn = in_database(first.database_id());
  EXPECT_EQ(static_cast<int>(map["elements"].size()), drawn);
  EXPECT_EQ(map["outside"], 0);
  std::set<std::string> texts;
  for (const auto& row : map["elements"])
    if (row.contains("text")) texts.insert(row["text"].get<std::string>());
  EXPECT_TRUE(texts.count("CONTEXT ANALYSIS") || texts.count("Context Analysis")) << ::testing::PrintToString(texts);

  const archicad::WorksheetReport again = archicad::draw_context(connection(), bundle, frame(), options);
  EXPECT_EQ(again.describe().rfind(
                "  worksheet '" + name + "' (reused, cleared " + std::to_string(drawn) + " elements): ", 0),
            0u)
      << again.describe();
  EXPECT_EQ(again.database_id(), first.database_id());
  EXPECT_EQ(databases_named(name, "Layout"), 1);
  EXPECT_EQ(databases_named(name, "Worksheet"), 1);
  EXPECT_EQ(in_database(first.database_id(), {"Picture", "Drawing"}), 1);
  EXPECT_EQ(in_database(first.database_id()), drawn);
  EXPECT_EQ(sent("CreateViewsInViewMap"), 1);
  EXPECT_EQ(placed(name)["outside"], 0);
}

INSTANTIATE_TEST_SUITE_P(PicturesAndPages, SiteSheetModes,
                         ::testing::Combine(::testing::Values("figure", "drawing"), ::testing::Bool()));

TEST_F(SiteSheets, TheSiteSheetToo) {
  const site::SiteBundle site_bundle = site::load_site(SAVED / "site.json");
  const auto frame = archicad::frame_for(nullptr, site_bundle.centre_lonlat(), "site");
  const auto report = archicad::draw_site(connection(), site_bundle, frame, {.layout = true});
  const std::string lines = report.describe();
  EXPECT_EQ(lines.rfind("  worksheet '17 | Site Analysis' (created): ", 0), 0u) << lines;
  EXPECT_NE(lines.find("\n    layout '17 | Site Analysis' in the Layout Book"), std::string::npos) << lines;
  const Json map = placed("17 | Site Analysis");
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(static_cast<int>(map["elements"].size()), in_database(report.database_id()));
  EXPECT_EQ(map["outside"], 0);
}

TEST_F(SiteSheets, AWorksheetOnlyAPersonCanOpenIsWaitedForThenDrawn) {
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateWorksheet"}}}}});
  std::vector<std::string> said;
  WorksheetOptions options{.view = false, .wait_s = 120.0};
  options.say = [&](const std::string& line) {
    said.push_back(line);
    const Json state = project();
    for (const auto& db : state["databases"])
      if (db.value("name", "") == "17 | Context Analysis") act({{"act", "open"}, {"database", db["guid"]}});
  };
  const auto report = archicad::draw_context(connection(), bundle, frame(), options);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("  waiting for '17 | Context Analysis' to become current", 0), 0u) << said[0];
  EXPECT_GT(in_database(report.database_id()), 0);
}

TEST_F(SiteSheets, WithoutThePictureCommandTheSheetIsDrawnWithoutItsPhotoAndANoteNamesIt) {
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "PlaceDrawings"}}}}});
  const auto report = archicad::draw_context(connection(), bundle, frame(), {.view = false, .pictures_as = "drawing"});
  EXPECT_EQ(report.figures(), 0);
  EXPECT_GT(report.fills(), 0);
  const std::string lines = report.describe();
  EXPECT_EQ(lines.find("orthophoto tiles on"), std::string::npos) << lines;
  EXPECT_NE(lines.find("PlaceDrawings"), std::string::npos) << lines;
  EXPECT_EQ(in_database(report.database_id(), {"Drawing", "Picture"}), 0);
  EXPECT_EQ(in_database(report.database_id(), {"Hatch"}), report.fills());
}

TEST_F(SiteSheets, TheSummaryIsDrawnOnALayoutOfItsOwnAndAssumedA1IsSaid) {
  const site::SummaryBundle summary = site::load_summary(SAVED / "summary.json");
  std::vector<std::string> said;
  const auto report = archicad::draw_summary(connection(), summary, std::nullopt, archicad::SUMMARY_MARGIN_MM,
                                             [&](const std::string& line) { said.push_back(line); });
  EXPECT_EQ(report.describe(), "  layout '17 | Summary of Controls' on 'A1 no scale': " +
                                   std::to_string(report.lines()) + " rules and " + std::to_string(report.texts()) +
                                   " texts, drawn on the sheet itself\n    the sheet size could not be read; an A1 is "
                                   "assumed.");
  EXPECT_GT(report.texts(), 0);
  EXPECT_EQ(in_database(report.database_id(), {"Text"}), report.texts());
  EXPECT_EQ(in_database(report.database_id(), {"PolyLine"}), report.lines());
  ASSERT_EQ(said.size(), 1u);

  // Standing in it, a rerun moves out before deleting it and makes one again.
  archicad::draw_summary(connection(), summary);
  EXPECT_FALSE(sim_->ended());
  EXPECT_EQ(databases_named("17 | Summary of Controls", "Layout"), 1);
}

}  // namespace
}  // namespace quembra::testing
