// A composed drawing written into the stand-in: batches and retries by the log,
// the items' members, pictures, and what reads back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "sheets/context/context_drawing.hpp"
#include "archicad/databases.hpp"
#include "sheets/drawing/drawing_flush.hpp"
#include "studies/drawing/element_creation.hpp"
#include "cli/naming.hpp"
#include "io/base64.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"
#include "site/categories.hpp"
#include "site/bundles/bundles.hpp"
#include "sheets/placement/site_frame.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using quembra::testing::Json;
using quembra::testing::message_of;

// These are the indices the Flush constructor gives its fills and line types, so attributes built
// by hand in all_attributes point at entries that exist in the simulated project. Change one here
// and the fixture follows, as both use the constant.
constexpr int SOLID = 4, WASH = 5, EMPTY = 6, DASHED = 3;

// A full set of attributes with two pens, black as 1 and (230, 0, 0) as 7. The red is exactly
// #e60000, so a test can foretell which pen a colour is matched to. Wash and empty fill come last
// in the constructor and may be left out, which the pattern cases below make use of.
studies::Attributes all_attributes() {
  return studies::Attributes(SOLID, DASHED, {studies::Pen(1, {0, 0, 0}), studies::Pen(7, {230, 0, 0})}, WASH, EMPTY);
}

using test_support::square;

// Writes the points as they are given, with no closing or cleaning, so a test can send a ring that
// the command ought to refuse.
Json ring_json(const PlaneRing& ring) {
  Json points = Json::array();
  for (const Point2& p : ring) points.push_back({{"x", p[0]}, {"y", p[1]}});
  return {{"points", points}};
}

// A plain fill item with a unit square whose first point is (x, 0). Callers step x by 2.0, which
// leaves a gap of 1 between neighbours and makes a fill recognisable by its x: item 7 starts at
// 14.0.
Json fill_json(double x, int layer) {
  return {{"contours", Json::array({ring_json(square(x, 0, 1))})}, {"layerIndex", layer}, {"showArea", false}};
}

// Runs each test against a simulated project whose log, elements and faults can be inspected. A
// test flushes through connection(), then compares the logged requests with what elements() reads
// back, so both the batching and the result are checked.
class Flush : public quembra::testing::SimProject {
 protected:
  // The fills and line types are replaced before load, because the project is built from the
  // fixture handed to it there. The prefix comes first since layer names depend on it.
  Flush() {
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    Json fixture = default_fixture();
    fixture["fills"] = Json::array(
        {{{"index", SOLID}, {"guid", quembra::testing::fixture_guid(2, 40)}, {"name", "Solid Fill"}},
         {{"index", WASH}, {"guid", quembra::testing::fixture_guid(2, 41)}, {"name", "50 %"}},
         {{"index", EMPTY}, {"guid", quembra::testing::fixture_guid(2, 42)}, {"name", "Empty Fill"}}});
    fixture["lineTypes"] = Json::array(
        {{{"index", 1}, {"guid", quembra::testing::fixture_guid(2, 50)}, {"name", "Solid Line"}},
         {{"index", DASHED}, {"guid", quembra::testing::fixture_guid(2, 51)}, {"name", "Dashed"}}});
    load(fixture);
  }
  // The prefix is process-wide, so it is put back for whichever test runs next in the same
  // process.
  ~Flush() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  // The item counts of each request of a command, in order.
  std::vector<std::size_t> sizes(const std::string& command, const std::string& key) const {
    // Requests that were refused are in the log too, which is what lets the tests count retries.
    // The match is on the command name alone, without its namespace, and the key must be present
    // in each matching request: CreateTexts, for one, carries its items under a different key for
    // the add-on than for Tapir.
    std::vector<std::size_t> out;
    for (const auto& entry : sim_->log())
      if (entry["command"] == command)
        out.push_back(entry["request"]["parameters"]["addOnCommandParameters"][key].size());
    return out;
  }
  // Layer index to name.
  std::map<long long, std::string> layer_names() {
    // The layers are held in a local for the loop; a range over a member of project()'s result
    // could dangle if that result is a temporary. Call this again after a flush that may have
    // added layers, as the map is a snapshot.
    std::map<long long, std::string> names;
    const Json layers = project()["layers"];
    for (const Json& l : layers) names[l["index"].get<long long>()] = l["name"];
    return names;
  }
  std::string picture(const std::string& name, std::string_view bytes) {
    const auto path = sandbox_ / name;
    // Binary mode keeps the bytes unchanged, and the unnamed stream closes at the end of the
    // statement, so the whole picture is on disk before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

// With 300 to a request, 650 fills make two full requests and a last one of 650 - 600 = 50.
TEST_F(Flush, FillsGoThreeHundredARequest) {
  Json items = Json::array();
  for (int i = 0; i < 650; ++i) items.push_back(fill_json(i * 2.0, 1));
  const SheetFills made = create_sheet_fills(connection(), items);
  EXPECT_EQ(made.made, 650);
  EXPECT_EQ(made.refused, 0);
  EXPECT_EQ(sizes("CreateFills", "fills"), (std::vector<std::size_t>{300, 300, 50}));
  EXPECT_EQ(elements("Hatch").size(), 650u);
}

// Item 400 falls in the second batch, items 300 to 599. That batch is refused whole and goes again
// as 300 single requests, of which 299 succeed and one is refused for good: 300 + 299 + 50 = 649
// made.
TEST_F(Flush, ARefusedRequestIsSentAgainOneByOneCountingOnlyThoseRefusedAgain) {
  Json items = Json::array();
  for (int i = 0; i < 650; ++i) items.push_back(fill_json(i * 2.0, 1));
  // A zero-length edge refuses its whole request, and itself alone again.
  Json& bad = items[400]["contours"][0]["points"];
  // A copy of the first point goes in right behind it, so the ring's first edge has no length.
  bad.insert(bad.begin() + 1, bad[0]);
  const SheetFills made = create_sheet_fills(connection(), items);
  EXPECT_EQ(made.made, 649);
  EXPECT_EQ(made.refused, 1);
  // The order matters as well as the count: the 300 single requests follow directly on the refused
  // batch, before the last 50 are sent.
  std::vector<std::size_t> expected = {300, 300};
  expected.insert(expected.end(), 300, 1);
  expected.push_back(50);
  EXPECT_EQ(sizes("CreateFills", "fills"), expected);
  EXPECT_EQ(elements("Hatch").size(), 649u);
}

// Only the add-on's refusal proves nothing was made; on any other error the batch
// may stand already, and sending it again one by one would draw it twice.
TEST_F(Flush, AnErrorThatIsNoRefusalEndsTheFillsWithoutSendingThemAgain) {
  // The fault makes the command answer with an error other than a refusal. The request still
  // reaches the log, so a single entry of 20 shows that nothing was sent after it.
  faults({{"busy", {{"command", "CreateFills"}}}});
  Json items = Json::array();
  for (int i = 0; i < 20; ++i) items.push_back(fill_json(i * 2.0, 1));
  EXPECT_THROW(create_sheet_fills(connection(), items), archicad::ArchicadError);
  EXPECT_EQ(sizes("CreateFills", "fills"), (std::vector<std::size_t>{20}));
}

// Here the request as a whole succeeds and 18 of its 20 fills stand. Sending the batch again would
// draw those 18 twice, so just the two that failed go again, one to a request.
TEST_F(Flush, PerItemErrorsResendOnlyTheFailedFills) {
  faults({{"itemErrors", {{"command", "CreateFills"}, {"items", {3, 7}}}}});
  Json items = Json::array();
  for (int i = 0; i < 20; ++i) items.push_back(fill_json(i * 2.0, 1));
  const SheetFills made = create_sheet_fills(connection(), items);
  EXPECT_EQ(made.made, 20);
  EXPECT_EQ(made.refused, 0);
  EXPECT_EQ(sizes("CreateFills", "fills"), (std::vector<std::size_t>{20, 1, 1}));
  EXPECT_EQ(elements("Hatch").size(), 20u);
  // The last single request holds item 7, since 7 * 2.0 = 14.0; the failed items are resent in
  // their order in the batch, 3 before 7.
  EXPECT_EQ(last_request("CreateFills")["fills"][0]["contours"][0]["points"][0]["x"], 14.0);
}

// The command is called directly, past create_sheet_fills, so that no retry one by one hides the
// refusal. The first fill is sound, yet nothing is drawn: one bad item refuses the whole request.
TEST_F(Flush, AHoleOutsideItsOuterRingRefusesTheRequest) {
  Json item = fill_json(0, 1);
  item["contours"].push_back(ring_json(square(5, 5, 0.2)));
  EXPECT_THAT(message_of<archicad::ArchicadError>([&] {
                connection().run_quembra("CreateFills", {{"fills", Json::array({fill_json(9, 1), item})}});
              }),
              ::testing::HasSubstr("hole 1 outside its outer contour"));
  EXPECT_TRUE(elements("Hatch").empty());
}

TEST_F(Flush, WithoutCreateFillsFillsGoAsHatchesInPensAndANoteCountsTheHoles) {
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateFills"}}})}});
  Drawing d(1000, "Context Analysis");
  // The last two squares lie inside the first, so the first call makes one fill with two holes.
  // The second call takes a span of just the first ring and has none, which gives the note its 2
  // fills and 2 holes.
  const PlaneRing rings[] = {square(0, 0, 10), square(2, 2, 1), square(5, 5, 1)};
  d.fill("lots", rings, "#e60000", {.element_id = "SA LOTS"});
  d.fill("lots", std::span(rings, 1), "#000000", {.element_id = "SA LOTS"});
  const FlushCounts counts = flush(connection(), d, all_attributes());
  EXPECT_EQ(counts.fills, 2);
  ASSERT_EQ(counts.notes.size(), 1u);
  EXPECT_EQ(
      counts.notes[0],
      "the installed Quembra add-on has no CreateFills, so the 2 fills are Tapir hatches in the nearest pens, not "
      "their own colours, and 2 holes are left out. Install the current build.");
  EXPECT_EQ(sizes("CreateHatches", "hatchesData"), (std::vector<std::size_t>{2}));
  // Both fills share one request in drawing order, so item 0 is the red one. Its #e60000 is pen
  // 7's (230, 0, 0) exactly, and with no contour given the outline takes the same pen.
  Json first = last_request("CreateHatches")["hatchesData"][0];
  EXPECT_EQ(first["fillPenIndex"], 7);
  EXPECT_EQ(first["contourPenIndex"], 7);
  // The command is tried once; when it turns out to be unregistered, the fills go over to hatches
  // together instead of each asking again.
  EXPECT_EQ(sent("CreateFills"), 1);
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

// One row of the table below. A fill_index of nullopt means the item must carry no fillIndex at
// all, and background_colour says whether the item has a background colour or, in its place,
// background pen 0.
struct PatternCase {
  const char* name;
  bool wash, hatch;
  studies::Attributes attributes;
  std::optional<int> fill_index;
  bool background_colour;
};

// A hatch wants the empty fill and a wash the 50 % one. Where the project lacks it, the solid fill
// is used, and where that is lacking too, the index is left out. The background follows the
// outcome: with its own pattern the item gets background pen 0, while solid or no index brings the
// background colour, as in the row "wash without a 50 % fill".
TEST(FillItem, PatternsGoHatchThenWashThenSolidThenNone) {
  const std::vector<studies::Pen> pens = {studies::Pen(1, {0, 0, 0})};
  const PatternCase cases[] = {
      {"hatch", false, true, studies::Attributes(SOLID, DASHED, pens, WASH, EMPTY), EMPTY, false},
      {"hatch without an empty fill", false, true, studies::Attributes(SOLID, DASHED, pens, WASH, std::nullopt), SOLID,
       true},
      {"wash", true, false, studies::Attributes(SOLID, DASHED, pens, WASH, EMPTY), WASH, false},
      {"wash without a 50 % fill", true, false, studies::Attributes(SOLID, DASHED, pens), SOLID, true},
      {"wash without any", true, false, studies::Attributes(std::nullopt, std::nullopt, pens), std::nullopt, true},
      {"solid", false, false, studies::Attributes(SOLID, DASHED, pens, WASH, EMPTY), SOLID, true},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Fill fill{.layer = "x", .rings = {square(0, 0, 1)}, .colour = "#336699", .wash = c.wash, .hatch = c.hatch};
    Json item = fill_item(fill, 3, c.attributes);
    // The key is looked for before it is read, because operator[] on a non-const Json would insert
    // a null under a missing key and the conversion to int would then throw.
    EXPECT_EQ(item.contains("fillIndex") ? std::optional<int>(item["fillIndex"].get<int>()) : std::nullopt,
              c.fill_index);
    EXPECT_EQ(item.contains("backgroundColour"), c.background_colour);
    EXPECT_EQ(item.contains("backgroundPen"), !c.background_colour);
    if (!c.background_colour) {
      EXPECT_EQ(item["backgroundPen"], 0);
    }
    // The blue byte 0x99 is 153, and 153 / 255 is 0.6: colours go out as fractions of one, not as
    // bytes.
    EXPECT_EQ(item["foregroundColour"]["blue"], 0.6);
  }
}

TEST(FillItem, CarriesHolesLineTypeWeightAndAnIdCutAtACharacter) {
  std::string id = "SA ";
  for (int i = 0; i < 150; ++i) id += "é";  // two bytes each
  const Fill fill{.layer = "x",
                  .rings = {square(0, 0, 4), square(1, 1, 1)},
                  .colour = "#ff0000",
                  .contour = "#000000",
                  .element_id = id,
                  .weight_mm = 0.35,
                  .dashed = true};
  Json item = fill_item(fill, 3, all_attributes());
  // The inner square stays with its outer ring as a second contour of the same fill; it does not
  // become a fill of its own.
  EXPECT_EQ(item["contours"].size(), 2u);
  EXPECT_EQ(item["determination"], "drafting");
  // The contour is given in black, the colour of pen 1, though the fill itself is red.
  EXPECT_EQ(item["contourPen"], 1);
  EXPECT_EQ(item["lineTypeIndex"], DASHED);
  EXPECT_EQ(item["penWeight"], 0.35);
  const std::string sent = item["elementId"];
  EXPECT_EQ(sent, id.substr(0, 3 + 2 * 252));
}

// With an empty pen list there is no nearest pen to choose. The key is then left out for fills,
// polylines and texts alike, so no made-up index reaches the command.
TEST(FillItem, WithoutPensNoItemCarriesAPen) {
  const studies::Attributes bare(SOLID, DASHED, {});
  const Fill fill{.layer = "x", .rings = {square(0, 0, 1)}, .colour = "#ff0000"};
  EXPECT_FALSE(fill_item(fill, 3, bare).contains("contourPen"));
  EXPECT_FALSE(polyline_item(Line{.layer = "x", .points = {{0, 0}, {1, 1}}}, 3, bare).contains("linePenIndex"));
  EXPECT_FALSE(text_row(Text{.layer = "x", .text = "a", .height_mm = 2}, bare).contains("pen"));
}

// The anchor is the justification with "Middle" after it. An angle is sent just when it differs
// noticeably from zero: 0.5 goes out, 1e-10 counts as level. The third argument drops the angle
// even from a turned text.
TEST(TextRow, AnchorsAndAngles) {
  const studies::Attributes a = all_attributes();
  Json level = text_row(Text{.layer = "x", .text = "a", .height_mm = 2.5, .justification = "Right"}, a);
  EXPECT_EQ(level["anchor"], "RightMiddle");
  EXPECT_FALSE(level.contains("angle"));
  EXPECT_EQ(level["height"], 2.5);
  EXPECT_EQ(level["pen"], 1);
  const Text turned{.layer = "x", .text = "a", .height_mm = 2, .angle_rad = 0.5, .justification = "Left"};
  EXPECT_EQ(text_row(turned, a)["angle"], 0.5);
  EXPECT_EQ(text_row(turned, a)["anchor"], "LeftMiddle");
  EXPECT_FALSE(text_row(turned, a, true).contains("angle"));
  EXPECT_FALSE(text_row(Text{.layer = "x", .text = "a", .height_mm = 2, .angle_rad = 1e-10}, a).contains("angle"));
}

// Seven items by three give [0, 1, 2], [3, 4, 5] and [6]. An empty list gives no runs, so a caller
// looping over them sends no empty request.
TEST(Batched, ConsecutiveRunsInOrder) {
  Json items = Json::array();
  for (int i = 0; i < 7; ++i) items.push_back(i);
  const auto runs = batched(items, 3);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2], Json::array({6}));
  EXPECT_TRUE(batched(Json::array(), 3).empty());
}

// An answer without an element list is an error that quotes the answer. One with failed elements
// throws even though another element has a guid, and its messages are sorted with repeats removed:
// b, a, b and an error holding just a code become a, b and "unknown error".
TEST(CreatedElements, ListsSortedDistinctMessagesAndRefusesNoList) {
  EXPECT_EQ(message_of<archicad::ArchicadError>([] {
              studies::created_elements({{"x", 1}}, "PlaceFigures");
            }),
            "PlaceFigures returned no element list: {'x': 1}");
  Json answer = {{"elements",
                  {{{"guid", "a"}},
                   {{"error", {{"message", "b"}}}},
                   {{"error", {{"message", "a"}}}},
                   {{"error", {{"message", "b"}}}},
                   {{"error", {{"code", 1}}}}}}};
  EXPECT_EQ(message_of<archicad::ArchicadError>([&] { studies::created_elements(answer, "CreateFills"); }),
            "CreateFills failed for some elements:\n  a\n  b\n  unknown error");
  // An entry with neither a guid nor an error does not throw and is not counted, so two entries
  // give one element.
  EXPECT_EQ(studies::created_elements({{"elements", {{{"guid", "a"}}, Json::object()}}}, "X").size(), 1u);
}

TEST_F(Flush, PicturesGoOneARequestAsBase64) {
  const std::string bytes = std::string("\xff\xd8\xff", 3) + std::string(2000, 'x');
  Drawing d(1000, "Context Analysis");
  d.figure("aerial", picture("aerial_0_0.JPG", bytes), {10, 20}, 100, 50, 0.25);
  d.figure("aerial", picture("tile", bytes), {110, 20}, 100, 50, 0.0, "second");
  // This figure is accepted by the drawing, as its position and size are valid. The flush passes
  // over it because there is no such file, hence two pictures and not three.
  d.figure("aerial", (sandbox_ / "missing.jpg").string(), {0, 0}, 1, 1);
  const FlushCounts counts = flush(connection(), d, all_attributes());
  EXPECT_EQ(counts.pictures, 2);
  EXPECT_EQ(sizes("PlaceFigures", "figures"), (std::vector<std::size_t>{1, 1}));
  std::vector<Json> pictures = elements("Picture");
  ASSERT_EQ(pictures.size(), 2u);
  Json first = pictures[0]["request"];
  // The format comes from the extension in lower case, "JPG" giving "jpg", while the name keeps
  // the file's own spelling. The second file has no extension and goes as "jpeg".
  EXPECT_EQ(first["format"], "jpg");
  EXPECT_EQ(first["bytes"], bytes.size());
  EXPECT_EQ(first["anchor"], "LeftBottom");
  // The box is the unturned rectangle from the lower left corner: 10 + 100 = 110 and 20 + 50 = 70.
  // The angle of 0.25 does not widen it.
  EXPECT_EQ(first["box"], Json({{"xMin", 10.0}, {"yMin", 20.0}, {"xMax", 110.0}, {"yMax", 70.0}}));
  EXPECT_EQ(pictures[0]["name"], "aerial_0_0.JPG");
  EXPECT_EQ(pictures[1]["name"], "second");
  EXPECT_EQ(pictures[1]["request"]["format"], "jpeg");
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

// Fills and texts have a Tapir command to fall back on; pictures have none, so the flush throws.
// Both kinds of element are checked afterwards, which shows that the other picture command was not
// used in its place.
TEST_F(Flush, WithoutThePictureCommandNoPhotoAndTheFailureNamesIt) {
  for (const std::string kind : {"drawing", "figure"}) {
    const std::string command = kind == "drawing" ? "PlaceDrawings" : "PlaceFigures";
    SCOPED_TRACE(command);
    faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", command}}})}});
    Drawing d(1000, "Context Analysis");
    d.figure("aerial", picture("a.jpg", std::string(1500, 'y')), {0, 0}, 10, 10);
    d.set_pictures_as(kind);
    EXPECT_EQ(message_of<archicad::ArchicadError>([&] { flush(connection(), d, all_attributes()); }),
              "The installed Quembra add-on has no " + command +
                  " command, so the aerial cannot be placed; install the current build.");
    EXPECT_TRUE(elements("Picture").empty());
    EXPECT_TRUE(elements("Drawing").empty());
  }
}

// A layout takes one line and one text from this drawing; the fill and the figure are not sent.
// The dashed line goes without a line type but keeps its weight, and the turned text goes level.
TEST_F(Flush, OnPaperOnlyRulesAndTextsOnNoLayerUnturnedAndSolid) {
  Drawing d(1, "Summary");
  d.fill("table", std::vector<PlaneRing>{square(0, 0, 0.01)}, "#ff0000");
  d.figure("table", picture("p.png", std::string(1500, 'z')), {0, 0}, 0.1, 0.1);
  d.line("table", std::vector<Point2>{{0, 0}, {0.1, 0}}, {.dashed = true, .weight_mm = 0.5});
  d.text("table", "Turned", {0.05, 0.05}, 3.9, {.angle_rad = 0.7, .justification = "Left"});
  activate(connection(), quembra::testing::LAYOUT, "Layout");
  // Cleared after activate, so that commands() lists just what the flush itself sent.
  clear_log();
  EXPECT_EQ(flush_on_paper(connection(), d, all_attributes()), std::make_pair(1, 1));
  EXPECT_EQ(commands(), (std::vector<std::string>{"CreatePolylines", "CreateTexts"}));
  Json line = last_request("CreatePolylines")["polylinesData"][0];
  EXPECT_FALSE(line.contains("layerIndex"));
  EXPECT_FALSE(line.contains("lineTypeIndex"));
  EXPECT_EQ(line["penWeightMm"], 0.5);
  Json text = last_request("CreateTexts")["texts"][0];
  EXPECT_FALSE(text.contains("angle"));
  EXPECT_FALSE(text.contains("layerIndex"));
  EXPECT_EQ(text["height"], 3.9);
}

// Texts are grouped by layer: "Street" and "Lane" share a request although "Title" was added
// between them, which gives sizes 2 and 1.
TEST_F(Flush, TextsGoByLayerAndThroughTapirAreMovedOntoTheirLayers) {
  Drawing d(500, "Site Analysis");
  d.text("labels", "Street", {1, 1}, 2.5, {.justification = "Left"});
  d.text("title", "Title", {2, 2}, 5.0);
  d.text("labels", "Lane", {3, 3}, 2.5, {.angle_rad = 0.3});
  const FlushCounts by_add_on = flush(connection(), d, all_attributes());
  EXPECT_EQ(by_add_on.texts, 3);
  EXPECT_EQ(by_add_on.texts_on_layer, 3);
  EXPECT_EQ(sizes("CreateTexts", "texts"), (std::vector<std::size_t>{2, 1}));

  // Taking away the add-on's CreateTexts leaves Tapir's command of the same name, which keeps its
  // items under textsData and is sent no anchor.
  faults({{"unregistered", Json::array({{{"namespace", "Quembra"}, {"command", "CreateTexts"}}})}});
  clear_log();
  const FlushCounts by_tapir = flush(connection(), d, all_attributes());
  EXPECT_EQ(by_tapir.texts_on_layer, 3);
  Json sent = last_request("CreateTexts")["textsData"];
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].contains("anchor"));
  std::map<std::string, int> on;
  const auto names = layer_names();
  for (Json& e : elements("Text")) ++on[names.at(e["layer"].get<long long>())];
  // The texts of the first flush still stand, so the totals cover both: twice two labels and twice
  // one title. A Tapir text left where it was created would be short here.
  EXPECT_EQ(on[d.layer("labels")], 4);
  EXPECT_EQ(on[d.layer("title")], 2);
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

// Runs the whole path on a saved bundle: load it, compose the sheet, add two pictures, flush to a
// worksheet and compare what the project then holds with what the drawing held.
TEST_F(Flush, TheSamplevilleContextSheetReadsBackAsDrawn) {
  const auto saved = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "site" / "golden" / "context.json";
  // Without the saved bundle the test reports itself skipped, not failed.
  if (!std::filesystem::exists(saved)) GTEST_SKIP() << "no bundle saved at " << saved;
  const site::ContextBundle bundle = site::load_context(saved);
  Drawing d = context_drawing(bundle, frame_for(nullptr, bundle.centre_lonlat(), "site"));
  // Two tiles side by side, x from -200 to 0 and from 0 to 200. Their lengths differ by one byte,
  // so reading back 3001 proves the second picture is not a copy of the first.
  d.figure("aerial", picture("aerial_0_0.jpg", std::string(3000, 'p')), {-200, -150}, 200, 150);
  d.figure("aerial", picture("aerial_0_1.jpg", std::string(3001, 'q')), {0, -150}, 200, 150);
  d.set_pictures_as("drawing");
  activate(connection(), quembra::testing::WORKSHEET, "Worksheet");
  // Read from the simulated project this time, not built by all_attributes, so the lookup of
  // fills, pens and line types is tested too.
  const studies::Attributes attributes = studies::attributes(connection());
  const FlushCounts counts = flush(connection(), d, attributes);
  EXPECT_EQ(counts.pictures, 2);
  EXPECT_EQ(counts.fills, static_cast<int>(d.fills().size()));
  EXPECT_EQ(counts.fills_refused, 0);
  EXPECT_EQ(counts.polylines, static_cast<int>(d.lines().size()));
  EXPECT_EQ(counts.texts_on_layer, static_cast<int>(d.texts().size()));
  EXPECT_TRUE(counts.notes.empty());

  // Taken after the flush, so that any layer it made is included. An index not in the map would
  // read as an empty name and break the comparison.
  auto names = layer_names();
  // (layer, ID, colour) of every fill, as drawn and as read back.
  std::multiset<std::tuple<std::string, std::string, Json>> drawn, read;
  for (const Fill& f : d.fills()) {
    const auto [r, g, b] = site::rgb(f.colour);
    drawn.insert({f.layer, f.element_id, Json{{"red", r}, {"green", g}, {"blue", b}}});
  }
  for (Json& e : elements("Hatch"))
    read.insert({names[e["layer"].get<long long>()], e["elementId"], e["request"]["foregroundColour"]});
  EXPECT_TRUE(drawn == read);
  // Lines and texts are compared by layer alone: the same number must stand on each layer,
  // whatever their order.
  std::multiset<std::string> line_layers, text_layers, read_lines, read_texts;
  for (const Line& l : d.lines()) line_layers.insert(l.layer);
  for (const Text& t : d.texts()) text_layers.insert(t.layer);
  for (Json& e : elements("PolyLine")) read_lines.insert(names[e["layer"].get<long long>()]);
  for (Json& e : elements("Text")) read_texts.insert(names[e["layer"].get<long long>()]);
  EXPECT_TRUE(line_layers == read_lines);
  EXPECT_TRUE(text_layers == read_texts);
  std::vector<Json> pictures = elements("Drawing");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[1]["name"], "aerial_0_1.jpg");
  EXPECT_EQ(pictures[1]["request"]["bytes"], 3001);
  EXPECT_EQ(names[pictures[1]["layer"].get<long long>()], d.figures()[1].layer);
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

}  // namespace
}  // namespace quembra::sheets
