// The site sheets drawn into the stand-in from the sampleville bundles: the
// worksheet, its view and its layout, the whole sheet inside the drawing's frame
// on the page, and a rerun replacing its own work.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "cli/naming.hpp"
#include "drawn_checks.hpp"
#include "sheets/placement/map_field.hpp"
#include "sheets/placement/site_frame.hpp"
#include "sheets/commands/site_sheets.hpp"
#include "sim_project.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::testing {
namespace {

using sheets::WorksheetOptions;

// Saved by other tests; SetUp skips when they are not there.
const std::filesystem::path SAVED = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "site" / "golden";

class SiteSheets : public SimProject {
 protected:
  // The prefix is set in the constructor and put back in the destructor, so it is in force before
  // SetUp runs and is restored when SetUp skips.
  SiteSheets() { cli::set_prefix(std::string(cli::SITE_PREFIX)); }
  ~SiteSheets() override { cli::set_prefix(std::string(cli::DEFAULT_PREFIX)); }

  void SetUp() override {
    if (!std::filesystem::exists(SAVED / "context.json")) GTEST_SKIP() << "no bundles saved under " << SAVED;
    Json fixture = default_fixture();
    add_a1_no_scale(fixture);
    load(fixture);
    bundle = site::load_context(SAVED / "context.json");
    // The tiles the bundle names, in a folder of this test's own.
    const auto folder = sandbox_ / "aerial-context";
    std::filesystem::create_directories(folder);
    // Each file is 2000 letters j and not a picture, so these tests show where a photo is placed
    // and say nothing of its content.
    for (const auto& tile : bundle.aerial->tiles())
      std::ofstream(folder / tile.file(), std::ios::binary) << std::string(2000, 'j');
    // The same tiles and pixel sizes, but with the new folder, so the files are looked for in the
    // sandbox and not where the bundle was saved.
    bundle.aerial = site::Aerial(bundle.aerial->tiles(), bundle.aerial->px_width(), bundle.aerial->px_height(),
                                 folder.string());
  }

  // Centred on the context bundle. The site sheet tests make a frame of their own from the site
  // bundle's centre.
  sheets::Frame frame() const { return sheets::frame_for(nullptr, bundle.centre_lonlat(), "site"); }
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

// What of a placed worksheet lies off the A1 page less its 10 mm margins or in
// the 100 mm title block at its right, one line each: points as placed, texts
// by their box (characters x 0.6 x height by the height, about the anchor).
std::vector<std::string> off_the_page(const Json& state, const Json& map, double magnification) {
  // In metres: the free area runs from 0.010 to 0.731 across and from 0.010 to 0.584 up.
  constexpr double left = 0.010, right = 0.841 - 0.010 - 0.100, bottom = 0.010, top = 0.594 - 0.010;
  // The placed rows give positions and wording, but a text's height, justification and angle are
  // only in the request that made it, found here by the element's GUID.
  std::map<std::string, Json> requests;
  for (const auto& e : state["elements"])
    if (e.contains("request")) requests[e["guid"].get<std::string>()] = e["request"];
  std::vector<std::string> off;
  for (const auto& row : map["elements"]) {
    std::vector<std::array<double, 2>> points;
    for (const auto& p : row["page"]) points.push_back({p["x"].get<double>(), p["y"].get<double>()});
    // An element with no request gets a null here. Rows without text do not use it, but a text
    // needs its request, as value() throws on null.
    const Json& request = requests[row["guid"].get<std::string>()];
    if (row.contains("text") && !points.empty()) {
      const std::string text = row["text"];
      std::size_t longest = 0, lines = 1, run = 0;
      for (char c : text) {
        // Counts characters and not bytes: the later bytes of a UTF-8 character have the top bits
        // 10 and are passed over, so an accented letter counts once. "AB" above "CDE" gives two
        // lines, the longest 3.
        if (c == '\n') ++lines, run = 0;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++run);
      }
      // Text heights are in millimetres and the page is in metres. At magnification 1 a text of
      // 2.5 mm is 0.0025 high, and 20 characters of it are 20 x 0.6 x 0.0025 = 0.030 wide.
      const double h = request.value("height", 0.0) / 1000.0 * magnification;
      const double w = static_cast<double>(longest) * 0.6 * h, tall = static_cast<double>(lines) * h;
      const std::string how = request.value("justification", "Center");
      // Where the box begins relative to the anchor. A box 0.030 wide runs from 0 to 0.030 when
      // left justified, from -0.030 to 0 when right justified, and from -0.015 to 0.015 when
      // centred.
      const double x0 = how == "Left" ? 0.0 : how == "Right" ? -w : -w / 2.0;
      const double a = request.value("angle", 0.0), c = std::cos(a), s = std::sin(a);
      // This has to be a copy: the points are cleared on the next line, and a reference to the
      // first one would then dangle.
      const auto [ax, ay] = points.front();
      points.clear();
      // Turns the four corners about the anchor by the text's angle in radians, then moves them to
      // the anchor, so slanted labels are measured as they lie.
      for (const auto& [dx, dy] : {std::pair{x0, -tall / 2}, std::pair{x0 + w, -tall / 2}, std::pair{x0 + w, tall / 2},
                                   std::pair{x0, tall / 2}})
        points.push_back({ax + dx * c - dy * s, ay + dx * s + dy * c});
    }
    // The tolerance lets a point exactly on a margin pass in spite of rounding.
    for (const auto& [x, y] : points)
      if (x < left - 1e-9 || x > right + 1e-9 || y < bottom - 1e-9 || y > top + 1e-9) {
        off.push_back(row["type"].get<std::string>() + " " + row.value("text", "") + " at (" +
                      std::to_string(x * 1000.0) + ", " + std::to_string(y * 1000.0) + ") mm");
        // One line for an element is enough, however many of its points lie off the page.
        break;
      }
  }
  return off;
}

// The first parameter is how pictures are placed, the second whether the page is read and the
// points on it checked.
class SiteSheetModes : public SiteSheets, public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(SiteSheetModes, TheWholeSheetLandsInsideItsFrameAndARerunReplacesItsOwnWork) {
  const auto& [pictures_as, page_read] = GetParam();
  if (page_read) faults({{"newLayoutsDescribed", true}});
  const WorksheetOptions options{.layout = true, .pictures_as = pictures_as};
  const sheets::WorksheetReport first = sheets::draw_context(connection(), bundle, frame(), options);
  const std::string name = "17 | Context Analysis";
  const std::string lines = first.describe();
  // Searching backwards from position 0 can match only at the very start, so this tests what the
  // report begins with.
  EXPECT_EQ(lines.rfind("  worksheet '" + name + "' (created): ", 0), 0u) << lines;
  EXPECT_NE(lines.find(", 1 orthophoto tiles on "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\n    view '" + name + "' in the View Map"), std::string::npos) << lines;
  // The 690 x 594 mm field with its furniture is more than an A1 holds beside its title block at 1:3000.
  EXPECT_NE(lines.find("\n    layout '" + name + "' in the Layout Book, the sheet centred on the site"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("it is drawn at 1:5000, the next scale of the series that fits"), std::string::npos) << lines;

  // Every element of the worksheet, the legend, title and credit among them, is inside the frame.
  const Json map = placed(name);
  ASSERT_TRUE(map.is_object()) << "no Drawing of the view was arranged";
  // The worksheet's own count is the yardstick for the rest of the test: the view has to show as
  // many elements, and the rerun has to clear that many and draw that many again.
  const int drawn = in_database(first.database_id());
  EXPECT_EQ(static_cast<int>(map["elements"].size()), drawn);
  EXPECT_EQ(map["outside"], 0);
  if (page_read) {
    Json shown;
    const Json state = project();
    for (const auto& e : state["elements"])
      if (e["type"] == "Drawing" && e.contains("placed")) shown = e;
    // The ratio at which the Drawing is shown also scales its lettering, so the text boxes have to
    // be measured with it.
    const std::vector<std::string> off = off_the_page(state, map, shown["frame"]["shownRatio"].get<double>());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(off.empty()) << off.size() << " off the page, the first: " << off.front();
  }
  std::set<std::string> texts;
  for (const auto& row : map["elements"])
    if (row.contains("text")) texts.insert(row["text"].get<std::string>());
  // Exact matches, so the title line with its scale does not count and the heading has to be there
  // as a text of its own, in either case.
  EXPECT_TRUE(texts.count("CONTEXT ANALYSIS") || texts.count("Context Analysis")) << ::testing::PrintToString(texts);

  const sheets::WorksheetReport again = sheets::draw_context(connection(), bundle, frame(), options);
  // The number cleared has to equal what the first run drew: fewer would mean that leftovers stay
  // beneath the new sheet.
  EXPECT_EQ(again.describe().rfind(
                "  worksheet '" + name + "' (reused, cleared " + std::to_string(drawn) + " elements): ", 0),
            0u)
      << again.describe();
  EXPECT_EQ(again.database_id(), first.database_id());
  EXPECT_EQ(databases_named(name, "Layout"), 1);
  EXPECT_EQ(databases_named(name, "Worksheet"), 1);
  // Both types are counted because the mode decides which one carries the photo. Exactly one shows
  // that the rerun did not leave the old photo beside the new.
  EXPECT_EQ(in_database(first.database_id(), {"Picture", "Drawing"}), 1);
  EXPECT_EQ(in_database(first.database_id()), drawn);
  // One request over both runs: the rerun has to use the view it finds.
  EXPECT_EQ(sent("CreateViewsInViewMap"), 1);
  EXPECT_EQ(placed(name)["outside"], 0);
}

// Two ways of placing pictures, with and without the page check, make four tests.
INSTANTIATE_TEST_SUITE_P(PicturesAndPages, SiteSheetModes,
                         ::testing::Combine(::testing::Values("figure", "drawing"), ::testing::Bool()));

TEST_F(SiteSheets, TheSiteSheetOnTheA1MasterStandsAtTheNextScaleOfTheSeriesWithItsTextsAtSize) {
  faults({{"newLayoutsDescribed", true}});
  const site::SiteBundle site_bundle = site::load_site(SAVED / "site.json");
  // Hides the fixture's frame(), which is centred on the context bundle and not on this one.
  const auto frame = sheets::frame_for(nullptr, site_bundle.centre_lonlat(), "site");
  const auto report = sheets::draw_site(connection(), site_bundle, frame, {.layout = true});
  const std::string lines = report.describe();
  EXPECT_EQ(lines.rfind("  worksheet '17 | Site Analysis' (created): ", 0), 0u) << lines;
  EXPECT_NE(lines.find("\n    layout '17 | Site Analysis' in the Layout Book"), std::string::npos) << lines;
  const Json map = placed("17 | Site Analysis");
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(static_cast<int>(map["elements"].size()), in_database(report.database_id()));
  EXPECT_EQ(map["outside"], 0);

  // The map field with its title, credit and legend is wider than the room
  // beside the title block at 1:1000, so the sheet is drawn at the next scale
  // of the series, not shrunk, and says so; its title states that scale.
  Json drawing;
  const Json state = project();
  for (const auto& e : state["elements"])
    if (e["type"] == "Drawing" && e.contains("placed")) drawing = e;
  ASSERT_TRUE(drawing.is_object());
  const double magnification = drawing["frame"]["shownRatio"].get<double>();
  // Exactly 1, because a sheet that does not fit is drawn again at another scale and not shrunk on
  // the page.
  EXPECT_EQ(magnification, 1.0);
  const double scale = drawing["frame"]["drawingScale"].get<double>();
  // A greater number is a smaller drawing. The new scale must also be one of the series and not
  // merely one that happens to fit.
  EXPECT_GT(scale, site_bundle.scale);
  EXPECT_NE(std::find(std::begin(archicad::SERIES_SCALES), std::end(archicad::SERIES_SCALES), scale),
            std::end(archicad::SERIES_SCALES))
      << scale;
  // Rounded to a whole number first, because the text of a double would read "2000.000000" where
  // the title says "2000".
  const std::string stated = std::to_string(std::lround(scale));
  EXPECT_NE(lines.find("it is drawn at 1:" + stated + ", the next scale of the series that fits"), std::string::npos)
      << lines;
  bool titled = false;
  for (const auto& e : state["elements"])
    titled = titled || e.value("request", Json::object()).value("text", "").starts_with("SITE ANALYSIS   1:" + stated);
  EXPECT_TRUE(titled);
  const std::vector<std::string> off = off_the_page(state, map, magnification);
  EXPECT_TRUE(off.empty()) << off.size() << " off the page, the first: " << off.front();

  // Of the site's features only what lies in the map field is drawn; the
  // frame, title, credit and legend stand around it on the sheet's own layer.
  const auto field = sheets::map_rectangle(site_bundle.extent, frame);
  // Walks round the rectangle and asks on which side of each edge the point lies. For the edge
  // from (0, 0) to (10, 0), the point (5, 1) gives +10 and is in, and (5, -1) gives -10 and is
  // out. It works for a turned rectangle too, but needs the corners in anticlockwise order.
  const auto in_field = [&](double x, double y) {
    for (std::size_t i = 0; i < field.size(); ++i) {
      const auto& a = field[i];
      // The remainder joins the last corner back to the first, so the closing edge is tested as
      // well.
      const auto& b = field[(i + 1) % field.size()];
      if ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) < -1e-6) return false;
    }
    return true;
  };
  // If the layer is not found the index stays -1, the furniture is not passed over below, and its
  // points count as outside the field.
  long long sheet_layer = -1;
  for (const auto& layer : state["layers"])
    if (layer["name"] == "17 | Site Analysis.Sheet") sheet_layer = layer["index"];
  int outside = 0, drawn = 0;
  for (const auto& e : state["elements"]) {
    if (e.value("database", "") != report.database_id() || e["layer"] == sheet_layer || !e.contains("request"))
      continue;
    ++drawn;
    const Json& r = e["request"];
    bool out = false;
    const auto look = [&](const Json& points) {
      for (const auto& p : points) out = out || !in_field(p["x"].get<double>(), p["y"].get<double>());
    };
    // A request gives its geometry as a list of points, as contours or as a single point. The
    // single one is wrapped in an array so that the same check serves all three.
    look(r.value("coordinates", Json::array()));
    for (const auto& contour : r.value("contours", Json::array())) look(contour["points"]);
    if (r.contains("coordinate")) look(Json::array({r["coordinate"]}));
    // Adds one for an element with points outside, not one for each point.
    outside += out;
  }
  // Without this, a worksheet with no features at all would pass the next check.
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(outside, 0) << "of " << drawn;
}

// Here the larger sheet wins over the smaller scale: with a larger master in the project, the
// scale asked for is kept.
TEST_F(SiteSheets, ASheetTooBigForTheA1GoesOnALargerMasterOfTheProjectAtTheScaleAsked) {
  // The office also keeps an A0 master and an A0 marked for 1:100, whose title block would print another scale.
  Json fixture = default_fixture();
  add_a1_no_scale(fixture);
  const Json a0 = {{"horizontalSize", 1189.0}, {"verticalSize", 841.0}, {"leftMargin", 10.0},
                   {"topMargin", 10.0},        {"rightMargin", 10.0},   {"bottomMargin", 10.0}};
  // The master marked 1:100 comes first, so simply taking the first one that is large enough would
  // be caught by the check of the layout's master below.
  const std::pair<const char*, const char*> masters[] = {{"5A1E0007-0000-4000-8000-0000000000A1", "A0 1:100"},
                                                         {"5A1E0007-0000-4000-8000-0000000000A0", "A0 no scale"}};
  for (const auto& [database, name] : masters) {
    fixture["databases"].push_back(
        {{"guid", database}, {"windowType", "MasterLayout"}, {"name", name}, {"layoutSettings", a0}});
    // Each master is entered twice, as a database and as an item in the Masters folder. Changing
    // the eighth character from 7 to 8 gives the item a GUID of its own, while "database" ties it
    // to the master.
    for (auto& folder : fixture["navigator"]["LayoutBook"]["children"])
      if (folder["name"] == "Masters")
        folder["children"].push_back({{"guid", std::string(database).replace(7, 1, "8")},
                                      {"name", name},
                                      {"type", "MasterLayoutItem"},
                                      {"prefix", ""},
                                      {"database", database},
                                      {"children", Json::array()}});
  }
  load(fixture);
  faults({{"newLayoutsDescribed", true}});
  const site::SiteBundle site_bundle = site::load_site(SAVED / "site.json");
  const auto frame = sheets::frame_for(nullptr, site_bundle.centre_lonlat(), "site");
  const auto report = sheets::draw_site(connection(), site_bundle, frame, {.layout = true});
  const std::string lines = report.describe();
  // The scale is a double, and the g format prints 1000.0 as "1000", as the note has it.
  EXPECT_NE(lines.find(fmt::format("at 1:{:g} the sheet does not fit the room beside the title block of 'A1 no "
                                   "scale'; it is placed on 'A0 no scale', a larger master the project has.",
                                   site_bundle.scale)),
            std::string::npos)
      << lines;
  // The two remedies exclude each other: a sheet moved to a larger master must not also be
  // reported as drawn at another scale.
  EXPECT_EQ(lines.find("the next scale of the series"), std::string::npos) << lines;
  const Json state = project();
  std::string layout_master;
  for (const auto& db : state["databases"])
    if (db.value("name", "") == "17 | Site Analysis" && db.value("windowType", "") == "Layout")
      layout_master = db.value("master", "");
  EXPECT_EQ(layout_master, "5A1E0007-0000-4000-8000-0000000000A0");
  Json drawing;
  for (const auto& e : state["elements"])
    if (e["type"] == "Drawing" && e.contains("placed")) drawing = e;
  ASSERT_TRUE(drawing.is_object());
  EXPECT_EQ(drawing["frame"]["drawingScale"].get<double>(), site_bundle.scale);
  EXPECT_EQ(drawing["frame"]["shownRatio"].get<double>(), 1.0);
  EXPECT_TRUE(drawn_well(state, {.least_text_mm = LEGIBLE_MM, .series_scales = true}));
}

// Drawn at the scale that fits, the sheet is never shrunk, so a Drawing
// Archicad will not shrink leaves it whole on the page, its title true.
TEST_F(SiteSheets, ASheetArchicadWillNotShrinkStandsWholeAtTheScaleItsTitleStates) {
  faults({{"ratioRefused", true}});
  const site::SiteBundle site_bundle = site::load_site(SAVED / "site.json");
  const auto frame = sheets::frame_for(nullptr, site_bundle.centre_lonlat(), "site");
  const std::string lines = sheets::draw_site(connection(), site_bundle, frame, {.layout = true}).describe();
  // Neither note about a refused reduction may appear, since no reduction is needed at this scale.
  EXPECT_EQ(lines.find("as Archicad would not shrink it"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("its title states"), std::string::npos) << lines;
  std::string stated;
  const Json state = project();
  for (const auto& e : state["elements"]) {
    const std::string text = e.value("request", Json::object()).value("text", "");
    // The words before the scale are 18 characters long, so the number starts at 18 and ends at
    // the next space: from "1:2000 " it takes "2000". With no space after it, the rest of the text
    // is taken.
    if (text.starts_with("SITE ANALYSIS   1:")) stated = text.substr(18, text.find(' ', 18) - 18);
  }
  // Stops here when no title was found, because stod throws on an empty string.
  ASSERT_NE(stated, "");
  EXPECT_GT(std::stod(stated), site_bundle.scale);
  EXPECT_EQ(placed("17 | Site Analysis")["outside"], 0);
}

TEST_F(SiteSheets, AWorksheetOnlyAPersonCanOpenIsWaitedForThenDrawn) {
  // With this command not registered the worksheet cannot be made by the program, which leads to
  // the waiting tested here.
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateWorksheet"}}}}});
  std::vector<std::string> said;
  WorksheetOptions options{.view = false, .wait_s = 120.0};
  options.say = [&](const std::string& line) {
    said.push_back(line);
    const Json state = project();
    for (const auto& db : state["databases"])
      if (db.value("name", "") == "17 | Context Analysis") act({{"act", "open"}, {"database", db["guid"]}});
  };
  const auto report = sheets::draw_context(connection(), bundle, frame(), options);
  // The wait is announced once and not repeated. It is an assertion because the next line reads
  // the first message.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("  waiting for '17 | Context Analysis' to become current", 0), 0u) << said[0];
  EXPECT_GT(in_database(report.database_id()), 0);
}

// A lost photo must not cost the rest of the sheet: the fills are still drawn, the report claims
// no tiles, and the note names the command that was not there.
TEST_F(SiteSheets, WithoutThePictureCommandTheSheetIsDrawnWithoutItsPhotoAndANoteNamesIt) {
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "PlaceDrawings"}}}}});
  const auto report = sheets::draw_context(connection(), bundle, frame(), {.view = false, .pictures_as = "drawing"});
  EXPECT_EQ(report.figures(), 0);
  EXPECT_GT(report.fills(), 0);
  const std::string lines = report.describe();
  EXPECT_EQ(lines.find("orthophoto tiles on"), std::string::npos) << lines;
  EXPECT_NE(lines.find("PlaceDrawings"), std::string::npos) << lines;
  EXPECT_EQ(in_database(report.database_id(), {"Drawing", "Picture"}), 0);
  // The report's number of fills has to agree with the hatches really in the project.
  EXPECT_EQ(in_database(report.database_id(), {"Hatch"}), report.fills());
}

// A layout made since the last save cannot be read; its master's page, which it
// takes, can. Only when neither can is an A1 assumed and said.
TEST_F(SiteSheets, TheSummaryStandsInsideItsMastersMarginsAndAssumedA1IsSaidOnlyWhenNoPageIsRead) {
  const site::SummaryBundle summary = site::load_summary(SAVED / "summary.json");
  std::vector<std::string> said;
  const auto report = sheets::draw_summary(connection(), summary, std::nullopt, sheets::SUMMARY_MARGIN_MM,
                                           [&](const std::string& line) { said.push_back(line); });
  // The whole report is compared, so an added line, such as the one about an assumed A1, would
  // fail here.
  EXPECT_EQ(report.describe(),
            "  layout '17 | Summary of Controls' on 'A1 no scale': " + std::to_string(report.lines()) + " rules and " +
                std::to_string(report.texts()) + " texts, drawn on the sheet itself");
  EXPECT_GT(report.texts(), 0);
  // The report's numbers are checked against the elements on the layout, where the summary is
  // drawn directly, with no worksheet between.
  EXPECT_EQ(in_database(report.database_id(), {"Text"}), report.texts());
  EXPECT_EQ(in_database(report.database_id(), {"PolyLine"}), report.lines());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(drawn_well(project()));

  // Standing in it, a rerun moves out before deleting it and makes one again.
  sheets::draw_summary(connection(), summary);
  EXPECT_FALSE(sim_->ended());
  EXPECT_EQ(databases_named("17 | Summary of Controls", "Layout"), 1);

  Json fixture = default_fixture();
  // Without its layout settings the master has no page to read either, which leaves the assumed
  // A1.
  for (auto& db : fixture["databases"])
    if (db.value("name", "") == "A1 no scale") db.erase("layoutSettings");
  // Loading again starts from a fresh project, so the layout drawn above plays no part in what
  // follows.
  load(fixture);
  const auto assumed = sheets::draw_summary(connection(), summary);
  EXPECT_NE(assumed.describe().find("\n    the sheet size could not be read; an A1 is assumed."), std::string::npos)
      << assumed.describe();
}

}  // namespace
}  // namespace quembra::testing
