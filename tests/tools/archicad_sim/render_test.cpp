// The reviewer's SVG of a storey: what is drawn and what is left out.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <set>

#include "drawn_checks.hpp"
#include "render.hpp"
#include "sim_support.hpp"

namespace quembra::archicad_sim {
namespace {

using Json = nlohmann::json;

// Builds small projects as JSON, draws them, and checks either the SVG's text or the colours of
// the page turned into pixels. The pixel tests share one path: a project goes through draw, which
// leaves the page in image_, and at reads it by millimetres; a test that changes its project has
// to draw again before it looks. The shadow and 3D Document tests reuse that path with other
// projects. The last group hands the same kind of JSON to the sheet checks and looks for words in
// their report, where an empty report means a sound sheet.
Json square(double at) {
  return Json::array(
      {{{"x", at}, {"y", 0}}, {{"x", at + 1}, {"y", 0}}, {{"x", at + 1}, {"y", 1}}, {{"x", at}, {"y", 1}}});
}

TEST(Render, DrawsTheStoreysVisibleModelElementsInTheirPens) {
  const Json project = {
      {"penTables",
       {{{"isActiveForModel", true},
         {"pens", {{{"index", 5}, {"color", {{"red", 1.0}, {"green", 0.5}, {"blue", 0.0}}}}}}}}},
      {"layers", {{{"index", 1}, {"isHidden", false}}, {{"index", 2}, {"isHidden", true}}}},
      {"elements",
       {{{"type", "Hatch"}, {"floor", 0}, {"layer", 1}, {"request", {{"coordinates", square(0)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"}, {"floor", 0}, {"layer", 2}, {"request", {{"coordinates", square(2)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"}, {"floor", 1}, {"layer", 1}, {"request", {{"coordinates", square(4)}, {"fillPenIndex", 5}}}},
        {{"type", "Hatch"},
         {"floor", 0},
         {"layer", 1},
         {"database", "LAYOUT"},
         {"request", {{"coordinates", square(6)}}}},
        {{"type", "Zone"}, {"floor", 0}, {"layer", 1}, {"details", {{"polygonOutline", square(8)}}}},
        {{"type", "Text"},
         {"floor", 0},
         {"layer", 1},
         {"paperHeightMm", 2.5},
         {"request", {{"coordinate", {{"x", 1}, {"y", 2}}}, {"text", "A<B"}, {"pen", 5}}}}}}};
  // One thing at a time keeps an element out: the second Hatch has a hidden layer, the third
  // another floor, and the fourth matches floor and layer but belongs to a layout. Storey 0 is
  // left with one Hatch, the Zone and the Text.
  const std::string svg = render_storey(project, 0);
  auto count = [&](const std::string& piece) {
    int n = 0;
    // The search resumes one character after each match, so every occurrence in the SVG is
    // counted.
    for (auto at = svg.find(piece); at != std::string::npos; at = svg.find(piece, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"hatch\""), 1) << "hidden layer, other storey and layout left out:\n" << svg;
  // Pen 5 has red 1.0, green 0.5 and blue 0.0: 255 is ff, 127.5 rounds up to 128, which is 80, and
  // 0 is 00.
  EXPECT_NE(svg.find("fill=\"#ff8000\""), std::string::npos) << svg;
  EXPECT_EQ(count("class=\"zone\""), 1);
  // 2.5 mm of paper times 100 is 250 mm, written in metres of the model as 0.25.
  EXPECT_NE(svg.find("data-height=\"0.25\""), std::string::npos) << "2.5 mm at 1:100\n" << svg;
  EXPECT_NE(svg.find(">A&lt;B</tspan>"), std::string::npos) << svg;
}

// A layout holding a worksheet's Drawing at 1:200 turned 10 degrees, under a
// combination that hides one of the worksheet's two layers, and a 3.5 mm text.
Json sheet_project() {
  // These guids serve twice: as the layers' own and as the keys under which the combination lists
  // them. Both layers are visible in themselves, so the second can disappear only through the
  // combination.
  const std::string shown = "L-SHOWN", hidden = "L-HIDDEN";
  auto square = [](double x, double y, double side) {
    return Json::array({{{"x", x}, {"y", y}},
                        {{"x", x + side}, {"y", y}},
                        {{"x", x + side}, {"y", y + side}},
                        {{"x", x}, {"y", y + side}}});
  };
  // A worksheet fill 20 m square with its left edge at x. It names the red pen 5 and also a colour
  // of its own, so a test can tell which of the two was drawn.
  auto fill = [&](long long layer, double x, const Json& colour) {
    return Json{{"type", "Hatch"},
                {"floor", 0},
                {"layer", layer},
                {"database", "WS"},
                {"request",
                 {{"contours", {{{"points", square(x, 0, 20)}}}},
                  {"coordinates", square(x, 0, 20)},
                  {"fillIndex", 1},
                  {"fillPen", 5},
                  {"foregroundColour", colour}}}};
  };
  // Tests reach into this by position: elements 0 and 1 are the fills, 2 the Drawing and 3 the
  // text; database 0 is the worksheet and 1 the layout; layer 0 is the visible one. Add new items
  // at the end. The frame agrees with its zoom box: 60 by 30 m at 1:200 is 0.3 by 0.15 m of paper.
  return {
      {"penTables",
       {{{"isActiveForModel", true},
         {"pens",
          {{{"index", 1}, {"color", {{"red", 0.0}, {"green", 0.0}, {"blue", 0.0}}}},
           {{"index", 5}, {"color", {{"red", 1.0}, {"green", 0.0}, {"blue", 0.0}}}}}}}}},
      {"fills", {{{"index", 1}, {"name", "Solid Fill"}}}},
      {"layers",
       {{{"index", 1}, {"guid", shown}, {"name", "Shown"}, {"isHidden", false}},
        {{"index", 2}, {"guid", hidden}, {"name", "Hidden"}, {"isHidden", false}}}},
      {"layerCombinations",
       {{{"index", 1},
         {"guid", "C-SHEET"},
         {"name", "Sheet view"},
         {"layers", {{shown, {{"isHidden", false}}}, {hidden, {{"isHidden", true}}}}}}}},
      {"databases",
       {{{"guid", "WS"}, {"windowType", "Worksheet"}, {"name", "Study"}},
        {{"guid", "LAYOUT"},
         {"windowType", "Layout"},
         {"name", "Sheet"},
         {"layoutSettings",
          {{"horizontalSize", 841.0},
           {"verticalSize", 594.0},
           {"leftMargin", 10.0},
           {"topMargin", 10.0},
           {"rightMargin", 10.0},
           {"bottomMargin", 10.0}}}}}},
      {"navigator", {{"PublicViewMap", {{"guid", "ROOT"}, {"children", {{{"guid", "VIEW"}, {"database", "WS"}}}}}}}},
      {"viewSettings", {{"VIEW", {{"layerCombination", "Sheet view"}, {"drawingScale", 200}}}}},
      {"elements",
       {fill(1, 0, {{"red", 0.0}, {"green", 0.6}, {"blue", 0.2}}),
        fill(2, 30, {{"red", 0.0}, {"green", 0.0}, {"blue", 1.0}}),
        {{"type", "Drawing"},
         {"layer", 1},
         {"database", "LAYOUT"},
         {"details", {{"customName", "Study"}}},
         {"frame",
          {{"cx", 0.3},
           {"cy", 0.3},
           {"w", 0.3},
           {"h", 0.15},
           {"angle", 10.0},
           {"ratio", 1.0},
           {"shownRatio", 1.0},
           {"drawingScale", 200.0},
           {"zoom", {{"xMin", -5.0}, {"yMin", -5.0}, {"xMax", 55.0}, {"yMax", 25.0}}},
           {"view", "VIEW"}}}},
        {{"type", "Text"},
         {"layer", 1},
         {"database", "LAYOUT"},
         {"request",
          {{"coordinate", {{"x", 0.1}, {"y", 0.5}}},
           {"text", "HELLO"},
           {"anchor", "LeftBottom"},
           {"paperHeightMm", 3.5}}}}}}};
}

class RenderedSheet : public ::testing::Test {
 protected:
  // Draws the unchanged sheet before each test, so a test that alters nothing can read the page at
  // once.
  void SetUp() override { draw(sheet_project()); }
  // Draws the layout of the project and replaces the page held in image_. An ASSERT that fails
  // here leaves draw only: from SetUp it keeps the test body from running, but a body that calls
  // draw itself carries on.
  void draw(const Json& project) {
    const auto svg = render_database(project, "LAYOUT");
    ASSERT_TRUE(svg);
    const std::string png = rasterised(*svg, testing::scratch_folder());
    ASSERT_TRUE(image_.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    // rsvg-convert draws a millimetre as 96 / 25.4 pixels.
    ASSERT_NEAR(image_.width(), 841 * 96 / 25.4, 1.5);
  }
  // The colour at a point of the page in millimetres, y up from the bottom edge.
  QColor at(double x_mm, double y_mm) const {
    // About 3.78 pixels to the millimetre. Image rows count from the top, hence 594, the page's
    // height, minus y: (780, 300) mm is column 2948, row 1111. The point has to lie on the page,
    // as pixelColor gives an invalid colour outside the image.
    const double px = 96 / 25.4;
    return image_.pixelColor(static_cast<int>(x_mm * px), static_cast<int>((594 - y_mm) * px));
  }
  // Counts dark samples, not pixels: the step of 0.25 mm is a little under a pixel's 0.265 mm, so
  // a pixel can count twice. Thresholds on the result should therefore be loose, while a result of
  // 0 means that no sample was dark.
  int dark_in(double x0, double y0, double x1, double y1) const {
    int n = 0;
    for (double x = x0; x < x1; x += 0.25)
      for (double y = y0; y < y1; y += 0.25) n += at(x, y).lightness() < 128;
    return n;
  }
  QImage image_;
};

// Where a worksheet point lands: the frame's centre plus the turned, scaled offset from the zoom box's centre.
std::pair<double, double> on_page(double x, double y) {
  // (25, 10) is the middle of the zoom box, which runs from -5 to 55 and from -5 to 25. Dividing
  // by 200 gives metres of paper, turned by 10 degrees below. The worksheet's (10, 10) has u =
  // -0.075 and v = 0 and lands at about (226.1, 287.0) mm.
  const double a = 10 * std::acos(-1.0) / 180, u = (x - 25) / 200, v = (y - 10) / 200;
  return {(0.3 + u * std::cos(a) - v * std::sin(a)) * 1000, (0.3 + u * std::sin(a) + v * std::cos(a)) * 1000};
}

TEST_F(RenderedSheet, TheDrawingShowsItsWorksheetTurnedAtScaleUnderTheViewsCombination) {
  // The middle of the visible fill, far from any edge that smoothing could tint.
  const auto [gx, gy] = on_page(10, 10);
  EXPECT_EQ(at(gx, gy), QColor(0, 153, 51)) << "the fill's own colour, not its pen's red";
  // One metre inside both edges is 5 mm on paper, so a small error in the turn or the scale would
  // miss the fill here, though not at its middle.
  const auto [cx, cy] = on_page(1, 19);  // just inside the turned square's top-left corner
  EXPECT_EQ(at(cx, cy), QColor(0, 153, 51));
  // Upright, the square would cover 175 to 275 mm across and 250 to 350 mm up. Turned back by 10
  // degrees, this point is about (2.9, 23.0) on the worksheet, above the square's top edge at 20.
  EXPECT_EQ(at(180, 345), QColor(Qt::white)) << "inside the square had it stood upright, outside it turned";
  // The middle of the second fill, which would be blue if the view's combination were not applied.
  const auto [hx, hy] = on_page(40, 10);
  EXPECT_EQ(at(hx, hy), QColor(Qt::white)) << "the hidden layer's fill is left out";
  const auto [ox, oy] = on_page(10, 10 + 25);  // beyond the zoom box: cut by the frame
  EXPECT_EQ(at(ox, oy), QColor(Qt::white));
}

TEST_F(RenderedSheet, TextsStandAtTheirPaperHeightAndThePageShowsItsTitleBlockRoom) {
  // The text starts at (100, 500) mm: five letters of 2.1 mm end at 110.5 and the height ends at
  // 503.5. The two empty regions checked next begin 1 mm beyond those limits, which leaves room
  // for smoothed edges.
  EXPECT_GT(dark_in(100, 500, 110.5, 503.5), 20) << "HELLO, 3.5 mm high, 5 x 0.6 x 3.5 mm long";
  EXPECT_EQ(dark_in(100, 504.5, 140, 540), 0) << "nothing above the text's height";
  EXPECT_EQ(dark_in(111.5, 499, 140, 504), 0) << "nothing past its length";
  EXPECT_EQ(at(780, 300), QColor(0xf2, 0xf2, 0xf2)) << "the title block's room, marked";
  // Inside the 10 mm left margin, where the marking must not reach.
  EXPECT_EQ(at(5, 300), QColor(Qt::white));
}

TEST_F(RenderedSheet, AnUnanchoredTextStandsOnItsBaseline) {
  // The new text gives a justification and no anchor, unlike HELLO, whose LeftBottom sets the
  // text's bottom on the coordinate. Capital H has no part below the baseline, so ink under 200 mm
  // would mean the text stands too low.
  Json project = sheet_project();
  project["elements"].push_back({{"type", "Text"},
                                 {"layer", 1},
                                 {"database", "LAYOUT"},
                                 {"request",
                                  {{"coordinate", {{"x", 0.1}, {"y", 0.2}}},
                                   {"text", "HHHH"},
                                   {"justification", "Left"},
                                   {"paperHeightMm", 5.0}}}});
  draw(project);
  EXPECT_GT(dark_in(100, 200.5, 110, 203), 20) << "the capitals stand on the line through the coordinate";
  EXPECT_EQ(dark_in(100, 195, 112, 199.5), 0) << "nothing of them below it";
}

TEST_F(RenderedSheet, TheDrawingCarriesItsTitleAndTheMasterItsTitleBlock) {
  // The frame turned 10 degrees has its lowest corner at 200.1 mm and its leftmost at 139.3 mm:
  // "Study  1:200", 2.5 mm high, 2 mm under them.
  EXPECT_GT(dark_in(140, 195.8, 157, 197.8), 10);
  // Twelve letters of 0.6 x 2.5 mm make 18 mm, so from 139.3 the title ends near 157.3.
  EXPECT_EQ(dark_in(160, 195, 175, 198.5), 0) << "no longer than its twelve letters";
  // The layout's name at the foot of the title block strip, inside its 5 mm inset.
  EXPECT_GT(dark_in(736, 15.2, 744, 17.3), 5);
}

// Fills as the project's fill types draw them: solid in the foreground, empty in the
// background, a pattern as both; by index, by attribute id, or else the Fill tool's own.
TEST_F(RenderedSheet, FillsTakeTheirFillTypeOrTheFillToolsOwn) {
  const QColor red(255, 0, 0), blue(0, 0, 255), white(Qt::white);
  // A fill request and the colours that must be found in it. The label is more than a message: one
  // that begins with "a pattern" selects the looser check at the end of the loop.
  struct Case {
    const char* fill;
    Json request;
    long long tool;  // the Fill tool's fill type, 0 for the fixture's first
    // For a pattern this lists the background alone, since its fine lines blend into it and never
    // need to show as pure red.
    std::vector<QColor> seen;
  };
  // Red is the foreground pen 5 and blue the background pen 6. Without a background pen an empty
  // fill lets the white page through.
  const Case cases[] = {
      {"solid by index", {{"fillIndex", 2}, {"fillBackgroundPenIndex", 6}}, 0, {red}},
      {"solid by attribute id", {{"fillId", {{"guid", "F-SOLID"}}}, {"fillBackgroundPenIndex", 6}}, 0, {red}},
      {"empty by attribute id, no background", {{"fillId", {{"guid", "F-EMPTY"}}}}, 0, {white}},
      {"none named: the tool's first fill type, empty", {{"fillBackgroundPenIndex", 6}}, 0, {blue}},
      {"none named: the tool set to solid", {{"fillBackgroundPenIndex", 6}}, 2, {red}},
      {"a pattern over its background", {{"fillIndex", 3}, {"fillBackgroundPenIndex", 6}}, 0, {blue}},
  };
  for (const Case& c : cases) {
    Json project = sheet_project();
    project["penTables"][0]["pens"].push_back({{"index", 6}, {"color", {{"red", 0.0}, {"green", 0.0}, {"blue", 1.0}}}});
    // Replaces the list, so index 1 now means an empty fill for the worksheet's fills too. That
    // does not disturb the test, because the samples lie well to the left of the Drawing.
    project["fills"] = {{{"index", 1}, {"guid", "F-EMPTY"}, {"name", "Empty Fill"}},
                        {{"index", 2}, {"guid", "F-SOLID"}, {"name", "Solid Fill"}},
                        {{"index", 3}, {"guid", "F-BRICK"}, {"name", "Brick"}}};
    // With 0 the key stays absent, which is how a project that never set its Fill tool is tried.
    if (c.tool) project["fillToolDefault"] = c.tool;
    Json request = c.request;
    // A square from 50 to 90 mm each way. The samples run from 55 to 85, keeping 5 mm clear of the
    // edges so that no outline or smoothed edge adds a colour.
    request["coordinates"] = Json::array({{{"x", 0.05}, {"y", 0.05}},
                                          {{"x", 0.09}, {"y", 0.05}},
                                          {{"x", 0.09}, {"y", 0.09}},
                                          {{"x", 0.05}, {"y", 0.09}}});
    request["fillPenIndex"] = 5;
    project["elements"].push_back({{"type", "Hatch"}, {"layer", 1}, {"database", "LAYOUT"}, {"request", request}});
    draw(project);
    std::set<QRgb> found;
    for (double x = 55; x < 85; x += 0.3)
      for (double y = 55; y < 85; y += 0.3) found.insert(at(x, y).rgb());
    std::set<QRgb> wanted;
    for (const QColor& colour : c.seen) wanted.insert(colour.rgb());
    for (const QRgb colour : wanted)
      EXPECT_TRUE(found.count(colour)) << c.fill << ": " << QColor(colour).name().toStdString();
    // The pattern's lines, finer than a pixel, show as reds mixed into the blue.
    const bool pattern = std::string(c.fill).starts_with("a pattern");
    // The background has no red in it, so a sample with red over 100 must come from the pattern's
    // lines. The other fills must give exactly one colour, which also catches a background showing
    // through a solid.
    if (pattern) EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](QRgb p) { return qRed(p) > 100; })) << c.fill;
    else EXPECT_EQ(found.size(), 1u) << c.fill << ": nothing but that colour";
  }
}

TEST_F(RenderedSheet, ADashedContourIsDrawnInDashes) {
  // The solid contour is the control: it shows that the gaps counted come from the line type and
  // not from the way the page is sampled.
  for (const bool dashed : {true, false}) {
    Json project = sheet_project();
    // An empty fill leaves the contour as the one dark thing along the edge that is read.
    project["fills"] = {{{"index", 1}, {"name", "Empty Fill"}}};
    project["lineTypes"] = {{{"index", 1}, {"name", "Solid Line"}}, {{"index", 2}, {"name", "Dashed"}}};
    project["elements"].push_back({{"type", "Hatch"},
                                   {"layer", 1},
                                   {"database", "LAYOUT"},
                                   {"request",
                                    {{"contours",
                                      {{{"points",
                                         {{{"x", 0.05}, {"y", 0.05}},
                                          {{"x", 0.09}, {"y", 0.05}},
                                          {{"x", 0.09}, {"y", 0.09}},
                                          {{"x", 0.05}, {"y", 0.09}}}}}}},
                                     {"fillIndex", 1},
                                     {"contourPen", 1},
                                     {"lineTypeIndex", dashed ? 2 : 1},
                                     {"penWeight", 0.5}}}});
    draw(project);
    int gaps = 0;
    bool dark = false;
    // Walks the square's bottom edge, 50 mm up, from 2 mm past one corner to 2 mm short of the
    // other, so the upright sides are not met. A dash and its gap take 3 mm, which makes about 12
    // over 36 mm; asking for 8 leaves room for where the dashes begin.
    for (double x = 52; x < 88; x += 0.1) {
      const bool now = at(x, 50).lightness() < 128;
      // A gap is a step from dark to light, so it has to be counted before dark takes the new
      // value.
      gaps += dark && !now;
      dark = now;
    }
    if (dashed) EXPECT_GE(gaps, 8) << "2 mm dashes and 1 mm gaps along 36 mm";
    else EXPECT_EQ(gaps, 0) << "a solid contour runs unbroken";
  }
}

// One block 10 m square and 20 m tall (a wall as thick as it is long) in Sydney, on a layout of three views of
// overhead 3D Documents at 1:500, each with the project origin at (200 mm, y).
constexpr double PLAN_SCALE = 500.0;
// The origins stand 180 mm apart and the frames are 160 mm high, so 20 mm separates one plan from
// the next and no shadow can be read in the wrong plan. All three fit the 594 mm page, from 40 to
// 560 mm.
constexpr double MORNING_Y_MM = 120.0, AFTERNOON_Y_MM = 300.0, UNLIT_Y_MM = 480.0;

// 21 June is midwinter in Sydney, when the sun is low and shadows are long. With summerTime false
// the hour is standard time.
Json sun_at(int hour) {
  return {{"year", 2024}, {"month", 6},  {"day", 21},          {"hour", hour},
          {"minute", 0},  {"second", 0}, {"summerTime", false}};
}

Json shadow_project() {
  // A view altitude of 90 degrees looks straight down, which makes the document a plan. The guid
  // is also its name.
  auto document = [](const char* guid, int hour, bool shadows) {
    return Json{{"guid", guid},         {"windowType", "DocumentFrom3D"}, {"name", guid},
                {"viewAzimuth", 0.0},   {"viewAltitude", 90.0},           {"sun", sun_at(hour)},
                {"sunShadows", shadows}};
  };
  // A frame of 160 mm at 1:500 shows 40 m on each side of the project origin, so the long shadows
  // are cut by it, while the points the tests read lie within 20 m.
  auto drawing = [](const char* view, double y_mm) {
    return Json{{"type", "Drawing"},
                {"layer", 1},
                {"database", "LAYOUT"},
                {"frame",
                 {{"cx", 0.2},
                  {"cy", y_mm / 1000},
                  {"w", 0.16},
                  {"h", 0.16},
                  {"angle", 0.0},
                  {"shownRatio", 1.0},
                  {"drawingScale", PLAN_SCALE},
                  {"origin", {{"x", 0.2}, {"y", y_mm / 1000}}},
                  {"view", view}}}};
  };
  // The morning document alone gets a shadow fill, in the red pen; the afternoon one has none and
  // so shows the default grey.
  Json morning = document("MORNING", 9, true);
  morning["shadowFill"] = {{"fillIndex", 1}, {"fillPen", 5}};
  // A north of half pi points true north up the sheet, along +Y. The block comes first in the
  // elements, and document_project relies on that to keep it and drop the Drawings.
  return {
      {"penTables",
       {{{"isActiveForModel", true},
         {"pens", {{{"index", 5}, {"color", {{"red", 1.0}, {"green", 0.0}, {"blue", 0.0}}}}}}}}},
      {"fills", {{{"index", 1}, {"name", "Solid Fill"}}}},
      {"layers", {{{"index", 1}, {"guid", "L-1"}, {"name", "Model"}, {"isHidden", false}}}},
      {"location", {{"latitude", -33.87}, {"longitude", 151.21}, {"altitude", 0.0}, {"north", std::acos(-1.0) / 2}}},
      {"databases",
       {morning,
        document("AFTERNOON", 15, true),
        document("UNLIT", 9, false),
        {{"guid", "LAYOUT"},
         {"windowType", "Layout"},
         {"name", "Plans"},
         {"layoutSettings", {{"horizontalSize", 841.0}, {"verticalSize", 594.0}}}}}},
      {"navigator",
       {{"PublicViewMap",
         {{"guid", "ROOT"},
          {"children",
           {{{"guid", "V-MORNING"}, {"database", "MORNING"}},
            {{"guid", "V-AFTERNOON"}, {"database", "AFTERNOON"}},
            {{"guid", "V-UNLIT"}, {"database", "UNLIT"}}}}}}}},
      {"elements",
       {{{"type", "Wall"},
         {"floor", 0},
         {"layer", 1},
         {"details",
          {{"begCoordinate", {{"x", 0.0}, {"y", 5.0}}},
           {"endCoordinate", {{"x", 10.0}, {"y", 5.0}}},
           {"begThickness", 10.0},
           {"zCoordinate", 0.0},
           {"height", 20.0}}}},
        drawing("V-MORNING", MORNING_Y_MM),
        drawing("V-AFTERNOON", AFTERNOON_Y_MM),
        drawing("V-UNLIT", UNLIT_Y_MM)}}};
}

class RenderedShadows : public RenderedSheet {
 protected:
  void SetUp() override { draw(shadow_project()); }
  // The colour at a model point of the plan whose origin stands at (200 mm, y_mm).
  QColor in_plan(double y_mm, double x, double y) const {
    // At 1:500 a metre of the model is 2 mm of paper: the point (-10, -10) in the morning plan is
    // read at (180, 100) mm.
    return at(200 + x * 1000 / PLAN_SCALE, y_mm + y * 1000 / PLAN_SCALE);
  }
};

TEST_F(RenderedShadows, EachDocumentsSunCastsTheBlocksShadowAwayFromItInItsFill) {
  // In Sydney's winter the sun stands north-east at nine and north-west at three,
  // about 19 degrees up: the 20 m block's shadow reaches some 58 m south-west, then south-east.
  const QColor red(255, 0, 0), grey(0x60, 0x60, 0x60), white(Qt::white);
  // The three colours belong to fixed model points: (-10, -10), (20, -10) and (5, 20), all of them
  // outside the block, which covers 0 to 10 both ways.
  struct Case {
    const char* plan;
    double y_mm;
    QColor south_west, south_east, north;
  };
  // The unlit plan has the same hour as the morning one, so a shadow found in it would mean that
  // its sunShadows setting was passed over.
  const Case cases[] = {
      {"nine o'clock, in its red pen", MORNING_Y_MM, red, white, white},
      {"three o'clock, in the shadows' own grey", AFTERNOON_Y_MM, white, grey, white},
      {"sun shadows off", UNLIT_Y_MM, white, white, white},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_plan(c.y_mm, -10, -10), c.south_west) << c.plan;
    EXPECT_EQ(in_plan(c.y_mm, 20, -10), c.south_east) << c.plan;
    EXPECT_EQ(in_plan(c.y_mm, 5, 20), c.north) << c.plan;
    EXPECT_EQ(in_plan(c.y_mm, -10, 20), white) << c.plan << ": nothing falls north-west of the block";
    EXPECT_NE(in_plan(c.y_mm, 5, 5), white) << c.plan << ": the block itself is drawn over its shadow";
  }
}

TEST_F(RenderedShadows, TheShadowsTurnWithTheProjectsNorth) {
  Json project = shadow_project();
  project["location"]["north"] = 0.0;  // true north along +X: south-west is up the sheet and to the left
  draw(project);
  EXPECT_EQ(in_plan(MORNING_Y_MM, -10, 20), QColor(255, 0, 0));
  // This point was red with north up the sheet; white here shows that the shadow moved and did not
  // merely spread.
  EXPECT_EQ(in_plan(MORNING_Y_MM, -10, -10), QColor(Qt::white));
}

// A 3D Document seen from the south-west, 30 degrees up, of the 20 m block on a slab 20 m
// square with a window on its south face, on a layout in a Drawing 400 mm square whose
// origin is arranged at (300, 300) mm, at the scale given.
Json document_project(double scale) {
  // Starts from the shadow project to reuse its pens, layers, location and block, then replaces
  // the databases, the navigator and the elements.
  Json project = shadow_project();
  project["databases"] = {{{"guid", "SIDE"},
                           {"windowType", "DocumentFrom3D"},
                           {"name", "16 | Sun View"},
                           {"viewAzimuth", 225.0},
                           {"viewAltitude", 30.0}},
                          {{"guid", "LAYOUT"},
                           {"windowType", "Layout"},
                           {"name", "16 | Sun Views"},
                           {"layoutSettings",
                            {{"horizontalSize", 841.0},
                             {"verticalSize", 594.0},
                             {"leftMargin", 10.0},
                             {"rightMargin", 10.0},
                             {"topMargin", 10.0},
                             {"bottomMargin", 10.0}}}}};
  project["navigator"] = {
      {"PublicViewMap", {{"guid", "ROOT"}, {"children", {{{"guid", "V-SIDE"}, {"database", "SIDE"}}}}}}};
  project["elements"][0]["layer"] = 1;
  // The list copies the block before the assignment replaces the array, so the old element can be
  // named on the right. A box gives its lowest corner and then its highest: the slab is 20 m
  // square and 0.3 m thick with its top at 0, the window 3 m wide and 3 m high.
  project["elements"] = {
      project["elements"][0],
      {{"type", "Slab"}, {"floor", 0}, {"layer", 1}, {"geometry", {{"box", {-5, -5, -0.3, 15, 15, 0}}}}},
      {{"type", "Window"}, {"floor", 0}, {"layer", 1}, {"geometry", {{"box", {3, -0.1, 5, 6, 0.2, 8}}}}},
      {{"type", "Drawing"},
       {"layer", 1},
       {"database", "LAYOUT"},
       {"details", {{"customName", "09:00"}}},
       {"frame",
        {{"cx", 0.3},
         {"cy", 0.3},
         {"w", 0.4},
         {"h", 0.4},
         {"angle", 0.0},
         {"shownRatio", 1.0},
         {"drawingScale", scale},
         {"origin", {{"x", 0.3}, {"y", 0.3}}},
         {"view", "V-SIDE"}}}}};
  return project;
}

class RenderedDocument : public RenderedSheet {
 protected:
  // Where a model point lands on the page: its projection about the project origin over the scale. From the
  // south-west 30 degrees up, the picture's right is (1, -1, 0) / sqrt 2 and its up (0.354, 0.354, 0.866).
  static std::pair<double, double> on_page(double scale, double x, double y, double z) {
    // The window's (4.5, -0.1, 6.5) gives right = 3.25 and up = 7.19 metres, which at 1:100 is
    // about (332.5, 371.8) mm. Within this fixture the function hides the worksheet's on_page.
    const double right = std::sqrt(0.5) * (x - y), up = 0.5 * std::sqrt(0.5) * (x + y) + std::sqrt(0.75) * z;
    return {300 + right * 1000 / scale, 300 + up * 1000 / scale};
  }
};

TEST_F(RenderedDocument, ADocumentIsDrawnAtItsDrawingsScaleWithItsSlabsAndWindows) {
  for (const double scale : {100.0, 200.0}) {
    // Two scales show that the picture follows the Drawing: the same 28.28 m should measure about
    // 283 mm, then 141 mm.
    draw(document_project(scale));
    // The slab's corners (-5, 15) and (15, -5) are the model's extremes across: 28.3 m apart.
    double left = INFINITY, right = -INFINITY;
    // The scan stays 3 mm inside the frame, which spans 100 to 500 mm, so the frame's own line is
    // not taken for the model. Columns are fine because the width is measured across them; rows
    // only have to meet the model somewhere. An empty picture leaves the infinities in place and
    // fails.
    for (double x = 103; x < 497; x += 0.25)
      for (double y = 103; y < 497; y += 1.0)
        if (at(x, y) != QColor(Qt::white)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(right - left, 28284.3 / scale, 1.0) << "1:" << scale;
    EXPECT_NEAR((left + right) / 2, 300, 1.0) << "1:" << scale << ": the project origin at the Drawing's origin";
    const auto [sx, sy] = on_page(scale, 12, -3, 0);
    EXPECT_NE(at(sx, sy), QColor(Qt::white)) << "1:" << scale << ": the slab beside the block";
    // The middle of the window's outer face, which would show the wall's colour if the window were
    // hidden behind it.
    const auto [wx, wy] = on_page(scale, 4.5, -0.1, 6.5);
    EXPECT_EQ(at(wx, wy), QColor(0x8f, 0xb4, 0xcc)) << "1:" << scale << ": the window's glass on the wall";
  }
}

// The hook draws a database named by GUID or name, as SVG or PNG, and says what it cannot draw.
class RenderHook : public testing::SimTest {};

TEST_F(RenderHook, AnswersTheDatabaseAsSvgOrPngAndNamesWhatItCannotDraw) {
  const Reply by_guid = sim_->hook("GET", "/__sim/render?database=" + testing::LAYOUT, "");
  ASSERT_EQ(by_guid.status, 200) << by_guid.body;
  EXPECT_EQ(by_guid.content_type, "image/svg+xml");
  EXPECT_NE(by_guid.body.find("class=\"title-block\""), std::string::npos);
  // The name holds a space, sent as %20, and must lead to the same drawing as the guid.
  EXPECT_EQ(sim_->hook("GET", "/__sim/render?database=A-101%20Plans", "").body, by_guid.body) << "by its name";
  const Reply png = sim_->hook("GET", "/__sim/render?database=Site%20notes&format=png", "");
  ASSERT_EQ(png.status, 200) << png.body;
  EXPECT_EQ(png.content_type, "image/png");
  // A PNG file begins with one byte that is not text, followed by these three letters.
  EXPECT_EQ(png.body.substr(1, 3), "PNG");
  const Reply missing = sim_->hook("GET", "/__sim/render?database=Nowhere", "");
  // An unknown database answers 404 and an unknown format 400, so a caller can tell the two
  // mistakes apart.
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body.find("'Nowhere'"), std::string::npos) << missing.body;
  EXPECT_EQ(sim_->hook("GET", "/__sim/render?database=Site%20notes&format=gif", "").status, 400);

  // The act writes each layout and worksheet, a worksheet under its own name beside a layout of the same one.
  const Json written = Json::parse(sim_->hook("POST", "/__sim/act", R"({"act": "render", "png": true})").body);
  // Names are compared without their folder. Spaces have become underscores, and the set is
  // searched for the expected names, so further files do no harm.
  std::set<std::string> names;
  for (const auto& file : written["renders"]) names.insert(std::filesystem::path(file.get<std::string>()).filename());
  for (const char* name :
       {"A-101_Plans.svg", "A-101_Plans.png", "worksheet-Site_notes.svg", "worksheet-Site_notes.png"})
    EXPECT_TRUE(names.count(name)) << name;
}

// The checks find what a person would see wrong on the sheet, and nothing on a sound one.
TEST(DrawnChecks, FindTextsOffThePageOverEachOtherInTheTitleBlockAndContentOutsideFrames) {
  const Json sound = sheet_project();
  EXPECT_EQ(testing::drawn_report(sound), "");
  // The project has two databases, but the worksheet does not count as a layout.
  EXPECT_EQ(testing::drawn_layouts(sound), 1u);

  // A fault to plant in a sound project and the words that the report must then contain.
  struct Case {
    const char* fault;
    std::function<void(Json&)> change;
    const char* found;
  };
  // Coordinates are metres: of paper on the layout, of the model once the text is moved to the
  // worksheet. The angle is in radians: ACROSS is 12.6 mm long, and from 490 mm a turn of 1.5
  // brings its end to about 502.6, into HELLO's height.
  auto text = [](double x, double y, const char* words, double angle = 0.0) {
    return Json{{"type", "Text"},
                {"layer", 1},
                {"database", "LAYOUT"},
                {"request",
                 {{"coordinate", {{"x", x}, {"y", y}}},
                  {"text", words},
                  {"anchor", "LeftBottom"},
                  {"paperHeightMm", 3.5},
                  {"angle", angle}}}};
  };
  // New texts go to the end of the elements, so the fixture's own positions still hold. The
  // numbers are chosen to cross one limit: LOW stands at 8 mm under a 10 mm margin, the raised
  // fill corner at 40 passes the zoom box's 25, and ACROSS THE FRAME runs from 130 to 163.6 mm
  // over the frame's left edge.
  const Case cases[] = {
      {"a text past the bottom margin", [&](Json& p) { p["elements"].push_back(text(0.1, 0.008, "LOW")); },
       "runs off the page"},
      {"a text into the title block", [&](Json& p) { p["elements"].push_back(text(0.715, 0.3, "WIDE LABEL")); },
       "title-block room"},
      {"a second text over the first", [&](Json& p) { p["elements"].push_back(text(0.105, 0.501, "HELLO")); },
       "overlaps"},
      {"a text turned across the first", [&](Json& p) { p["elements"].push_back(text(0.108, 0.49, "ACROSS", 1.5)); },
       "overlaps"},
      {"a worksheet fill beyond the frame",
       [&](Json& p) { p["elements"][0]["request"]["contours"][0]["points"][2]["y"] = 40.0; }, "outside its frame"},
      {"two worksheet texts over each other, seen through the Drawing",
       [&](Json& p) {
         // Eleven letters of 2.1 mm are 23.1 mm on paper and 4.62 m at 1:200, so two such texts a
         // metre apart must overlap.
         for (double x : {10.0, 11.0}) {
           Json t = text(x, 10, "PATCH 12:00");
           t["database"] = "WS";
           p["elements"].push_back(t);
         }
       },
       "\"Study\" Text \"PATCH 12:00\" overlaps"},
      {"a layout text across a Drawing's frame",
       [&](Json& p) { p["elements"].push_back(text(0.13, 0.3, "ACROSS THE FRAME")); },
       "Text \"ACROSS THE FRAME\" stands across the frame of Drawing \"Study\""},
      {"a text 0.4 mm high",
       [&](Json& p) {
         Json t = text(0.1, 0.2, "TINY");
         t["request"]["paperHeightMm"] = 0.4;
         p["elements"].push_back(t);
       },
       "Text \"TINY\" is 0.40 mm high on paper, under the least of 1.8 mm"},
      {"a worksheet text shrunk under the least through its Drawing",
       [&](Json& p) {
         Json t = text(10, 10, "SHRUNK");
         // 2.0 mm is above the least height of 1.8 mm; it is the shown ratio of 0.5 set below that
         // brings it to 1.00 mm.
         t["database"] = "WS", t["request"]["paperHeightMm"] = 2.0;
         p["elements"].push_back(t);
         p["elements"][2]["frame"]["shownRatio"] = 0.5;
       },
       "\"Study\" Text \"SHRUNK\" is 1.00 mm high"},
      {"a Drawing shrunk to a scale outside the series",
       [&](Json& p) { p["elements"][2]["frame"]["shownRatio"] = 200.0 / 283.0; },
       "Drawing \"Study\" is shrunk to 1:283, a scale outside the series"},
      {"a study's sheet showing another study's layer",
       [&](Json& p) {
         // The number before the bar is what ties a sheet to its study: sheet 15 now shows a layer
         // of 14.
         p["databases"][1]["name"] = "15 | Shadow Diagrams";
         p["layers"][0]["name"] = "14 | Solar Analysis.Results";
       },
       "15 | Shadow Diagrams: shows \"Study\" Hatch"},
  };
  const testing::DrawnChecks every{};  // by default every check is on
  EXPECT_EQ(testing::drawn_report(sound, every), "");
  for (const Case& c : cases) {
    // A fresh copy each time, so that one planted fault cannot be reported in place of the next.
    Json project = sound;
    c.change(project);
    EXPECT_NE(testing::drawn_report(project, every).find(c.found), std::string::npos) << c.fault;
  }
  // A Drawing shrunk to a scale of the series, and a study's sheet showing its own layer, are sound.
  Json series = sound;
  // 200 divided by 0.8 is 250, a scale of the series. The check of contents against frames is
  // switched off, so this report says nothing on that point.
  series["elements"][2]["frame"]["shownRatio"] = 200.0 / 250.0;
  series["databases"][1]["name"] = "15 | Shadow Diagrams";
  series["layers"][0]["name"] = "15 | Shadow Diagram 21 Jun.9AM";
  EXPECT_EQ(testing::drawn_report(series, {.inside_frames = false}), "");
  // A Drawing's title under a frame set down on the bottom margin runs off the page.
  Json low = sound;
  // The frame's lowest corner comes to 12.1 mm, still above the 10 mm margin, but the title hangs
  // 2 mm under it and is 2.5 mm high, so it reaches down to about 7.6 mm.
  low["elements"][2]["frame"]["cy"] = 0.112;
  EXPECT_NE(testing::drawn_report(low).find("the title of Drawing \"Study\" runs off the page"), std::string::npos)
      << testing::drawn_report(low);
  // Texts one under the other at their height apart, and a label laid wholly over the Drawing, are sound.
  Json stacked = sound;
  // 496.5 mm plus the height of 3.5 is exactly 500, where the first HELLO begins: touching is not
  // overlapping.
  stacked["elements"].push_back(text(0.1, 0.4965, "HELLO"));
  // From 280 to 290.5 mm at mid-height, the label lies inside the frame and crosses none of its
  // edges.
  stacked["elements"].push_back(text(0.28, 0.3, "LABEL"));
  EXPECT_EQ(testing::drawn_report(stacked), "");
}

// A legend row on the sheet: a 6 mm swatch in the colour given, its label beside it.
void add_legend_row(Json& project, const Json& paint) {
  Json swatch = {{"type", "Hatch"},
                 {"layer", 1},
                 {"database", "LAYOUT"},
                 {"request",
                  {{"coordinates",
                    {{{"x", 0.6}, {"y", 0.5}},
                     {{"x", 0.606}, {"y", 0.5}},
                     {{"x", 0.606}, {"y", 0.506}},
                     {{"x", 0.6}, {"y", 0.506}}}},
                   {"fillIndex", 1}}}};
  // Merges the caller's pen or colour into the request; a key that is already there, such as
  // fillIndex, would be overwritten.
  swatch["request"].update(paint);
  // The swatch goes in before its label, and the test below finds the pair as the last two
  // elements.
  project["elements"].push_back(swatch);
  project["elements"].push_back({{"type", "Text"},
                                 {"layer", 1},
                                 {"database", "LAYOUT"},
                                 {"request",
                                  {{"coordinate", {{"x", 0.61}, {"y", 0.5}}},
                                   {"text", "2 h"},
                                   {"anchor", "LeftBottom"},
                                   {"paperHeightMm", 2.5}}}});
}

// Each plant is a fault a person sees that a check which does not look lets pass.
TEST(DrawnChecks, FindAFillLikeNoSwatchOfItsSheetsLegend) {
  // Turns on the legend check and leaves the other checks at their defaults.
  const testing::DrawnChecks pens{.legend_pens = true};
  Json like = sheet_project();
  // The pen is red, but the swatch's own colour goes before it, as it does for the worksheet's
  // fill, so both are the same green.
  add_legend_row(like, {{"fillPen", 5}, {"foregroundColour", {{"red", 0.0}, {"green", 0.6}, {"blue", 0.2}}}});
  EXPECT_EQ(testing::drawn_report(like, pens), "") << "the swatch in the green of the worksheet's fill";
  Json near = sheet_project();
  // Each channel is off by 0.02, about 5 steps in 255.
  add_legend_row(near, {{"foregroundColour", {{"red", 0.02}, {"green", 0.62}, {"blue", 0.22}}}});
  EXPECT_EQ(testing::drawn_report(near, pens), "") << "a pen a shade off reads as the same green";
  Json wrong = sheet_project();
  // With the pen alone the swatch is red, while the sheet's fill is 0.6 green and 0.2 blue, or 153
  // and 51: #009933.
  add_legend_row(wrong, {{"fillPen", 5}});
  const std::string report = testing::drawn_report(wrong, pens);
  EXPECT_NE(report.find("Sheet: \"Study\" Hatch  in #009933 is like no swatch of the legend (the nearest, Hatch  "
                        "beside Text \"2 h\", is #ff0000"),
            std::string::npos)
      << "the swatch in its red pen, where the sheet shows green:\n"
      << report;
  // A key to a band the sheet does not show is sound.
  Json unused = like;
  add_legend_row(unused, {{"fillPen", 5}});
  // add_legend_row puts every row in the same place, so the second one, label and swatch together,
  // is moved 10 mm down to keep the texts from overlapping.
  unused["elements"].back()["request"]["coordinate"]["y"] = 0.49;
  unused["elements"][unused["elements"].size() - 2]["request"]["coordinates"] = Json::array(
      {{{"x", 0.6}, {"y", 0.49}},
       {{"x", 0.606}, {"y", 0.49}},
       {{"x", 0.606}, {"y", 0.496}},
       {{"x", 0.6}, {"y", 0.496}}});
  EXPECT_EQ(testing::drawn_report(unused, pens), "");
}

TEST(DrawnChecks, FindA3dDocumentAtAScaleItsFrameCannotHold) {
  EXPECT_EQ(testing::drawn_report(document_project(500)), "") << "28 m of model, 57 mm in a 400 mm frame";
  // At 1:50 the slab's 28.28 m measure 566 mm and the block rises about 488 mm above the origin,
  // where the frame leaves 200. The window reaches some 182 mm up and stays inside, hence two
  // bodies.
  const std::string report = testing::drawn_report(document_project(50));
  EXPECT_NE(report.find("16 | Sun Views: 2 of the bodies of 3D Document \"16 | Sun View\" in Drawing \"09:00\" reach "
                        "outside its frame at 1:50"),
            std::string::npos)
      << report;
  // Drawn on another study's layer, the model is seen on the sheet as the other study's.
  Json other = document_project(500);
  // The sheet's name begins with 16 and the layer's now with 18; the scale is the sound 1:500, so
  // the layer is the one thing changed.
  other["layers"][0]["name"] = "18 | Area Calculation";
  EXPECT_NE(testing::drawn_report(other).find("shows \"09:00\" Wall"), std::string::npos)
      << testing::drawn_report(other);
}

}  // namespace
}  // namespace quembra::archicad_sim
