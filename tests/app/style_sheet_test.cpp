/*
 * Builds style sheets as text from different sets of picture names and searches that text for
 * rules, colours and urls; no widget is made. A test describes what loaded in a SheetInputs, calls
 * style_sheet, and cuts single rules out of the result. The searches are for exact text, so a
 * change of spacing or of declaration order in the sheet breaks them even where Qt would read it
 * the same. The last test checks the tables that lead from labels to icon names.
 */
#include "app/style_sheet.hpp"

#include <regex>

#include <gtest/gtest.h>

#include "app/icon_tables.hpp"

namespace quembra::app {
namespace {

// The full set, as strings of its own, from which the cases take names away.
std::set<std::string> all_faces() {
  std::set<std::string> faces;
  for (auto name : face_names()) faces.insert(std::string{name});
  return faces;
}

// Takes the set by value, so the caller's stays whole. Erasing a name that is not in the set does
// nothing, so a misspelt name would leave the full set under test.
std::set<std::string> without(std::set<std::string> faces, std::initializer_list<const char*> gone) {
  for (const char* name : gone) faces.erase(name);
  return faces;
}

SheetInputs inputs(std::set<std::string> faces, bool tick) {
  // `drop` is not given here and keeps its default; the test of the drop arrow sets it itself.
  return {"/root/assets/icons", std::move(faces), tick, "Open Sans", "Inconsolata"};
}

// The body of the first rule whose selector list is exactly `selector`.
std::string rule_of(const std::string& sheet, const std::string& selector) {
  const auto at = sheet.find(selector + " {");
  // A missing rule gives an empty string, in which a search finds nothing. A check that some text
  // is absent therefore passes for a missing rule as well.
  if (at == std::string::npos) return {};
  // The result begins with the selector and stops before the closing brace, so a search in it also
  // sees the selector's text.
  return sheet.substr(at, sheet.find('}', at) - at);
}

// Every picture a url() names.
std::vector<std::string> urls(const std::string& sheet) {
  std::vector<std::string> found;
  // Group 1 is the path between the quotes. A path with an escaped quote does not match, so this
  // suits plain folder names only. The iterator refers to this object, so it must live through the
  // loop.
  const std::regex url{R"re(url\("([^"]*)"\))re"};
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), url); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

// Selector lists must match the sheet letter for letter, with both button kinds in this order.
const std::string RUN = "QPushButton[look=\"Run.TButton\"], QToolButton[look=\"Run.TButton\"]";
const std::string OPEN_TAB = "QPushButton[look=\"TabOpen.TButton\"], QToolButton[look=\"TabOpen.TButton\"]";

TEST(StyleSheet, EachSetOfPicturesGivesTheRulesItAllows) {
  struct Case {
    const char* what;
    std::set<std::string> faces;
    bool tick;
    bool faced;
    bool open_tab_faced;
    const char* open_tab_ground;
  };
  // The control faces go together: without field_focus alone, even the run button loses its
  // picture, and the open tab does too although its own pictures loaded. The tab faces are a
  // smaller group: without them the controls stay faced and only the tab turns flat, on white
  // instead of #F0F0F0. The tick follows its own flag.
  const Case cases[] = {
      {"everything", all_faces(), true, true, true, "#F0F0F0"},
      {"no pictures", {}, false, false, false, nullptr},
      {"no field focus", without(all_faces(), {"field_focus"}), true, false, false, nullptr},
      {"no run press", without(all_faces(), {"face_run_down"}), true, false, false, nullptr},
      {"no tick_on", all_faces(), false, true, true, "#F0F0F0"},
      {"no tab faces", without(all_faces(), {"tab_rest", "tab_hover", "tab_open"}), true, true, false, "#FFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sheet = style_sheet(inputs(c.faces, c.tick));
    const auto run = rule_of(sheet, RUN);
    ASSERT_FALSE(run.empty());
    EXPECT_NE(run.find("color: #14417F"), std::string::npos);
    EXPECT_NE(run.find("font-family: \"Open Sans\"; font-size: 9pt; font-weight: 700"), std::string::npos);
    // Comparing two truth values checks both ways: the picture must be named when the case allows
    // it and absent when it does not.
    EXPECT_EQ(run.find("face_run.png") != std::string::npos, c.faced) << run;
    EXPECT_EQ(sheet.find("border-image: url(") != std::string::npos, c.faced);
    EXPECT_EQ(sheet.find("QCheckBox::indicator") != std::string::npos, c.tick);
    EXPECT_EQ(sheet.find("spacing: 6px") != std::string::npos, c.tick);
    const auto open_tab = rule_of(sheet, OPEN_TAB);
    EXPECT_EQ(open_tab.find("tab_open.png") != std::string::npos, c.open_tab_faced);
    // A null ground means that the case does not check the open tab's background.
    if (c.open_tab_ground != nullptr) {
      EXPECT_NE(open_tab.find(std::string{"background-color: "} + c.open_tab_ground), std::string::npos) << open_tab;
    }
    // Colours are set whatever loaded.
    EXPECT_NE(sheet.find("QWidget { color: #3C3C3C; }"), std::string::npos);
    // The white ground is the controls', never a container's over the surround.
    const auto controls = sheet.find(
        "\nQPushButton, QCheckBox, QRadioButton, QLabel, QLineEdit, QComboBox, QAbstractSpinBox, QSlider, "
        "QProgressBar, QTextEdit, QPlainTextEdit, QToolButton[look=\"TButton\"], QToolButton[look=\"Chrome.TButton\"]");
    // ASSERT, because the substr below would throw if the search had failed. The line break at the
    // start of the searched text ties the list to the beginning of a rule.
    ASSERT_NE(controls, std::string::npos);
    const auto body = sheet.find('{', controls);
    // The whole body is compared, so this rule may set the ground and nothing else.
    EXPECT_EQ(sheet.substr(body, sheet.find('}', body) - body), "{ background-color: #FFFFFF; ");
    // A tool button is the window's only under one of its own styles.
    for (std::size_t at = sheet.find("QToolButton"); at != std::string::npos; at = sheet.find("QToolButton", at + 1))
      EXPECT_EQ(sheet.compare(at + 11, 7, "[look=\""), 0) << sheet.substr(at, 60);
    // QWidget as a selector matches its subclasses too, so a background there would reach
    // containers as well.
    EXPECT_EQ(sheet.find("QWidget { background"), std::string::npos);
    EXPECT_NE(rule_of(sheet, "QFrame[look=\"Page.TFrame\"]").find("background-color: #F5F5F5"), std::string::npos);
    // No rule names a picture that did not load.
    for (const auto& url : urls(sheet)) {
      // For "/root/assets/icons/face_run.png" the file is "face_run.png", and without its last
      // four characters it is the face name "face_run". Tick files carry a size in their names and
      // depend on the tick flag, not on the set of faces.
      const auto file = url.substr(url.rfind('/') + 1);
      const bool tick_file = file == "tick_off-16.png" || file == "tick_on-16.png";
      EXPECT_TRUE(tick_file ? c.tick : c.faces.count(file.substr(0, file.size() - 4)) > 0) << url;
    }
  }
}

TEST(StyleSheet, FacedStatesNamePicturesAndStandOnTheirGround) {
  const auto sheet = style_sheet(inputs(all_faces(), true));
  EXPECT_NE(rule_of(sheet, RUN).find("background-color: #F0F0F0"), std::string::npos);
  // Widths run top, right, bottom, left, so the bottom edge is the 6. The slices in the next check
  // have the same numbers, which keeps the picture's corners at their own size.
  EXPECT_NE(rule_of(sheet, RUN).find("border-width: 5px 5px 6px 5px"), std::string::npos);
  EXPECT_NE(rule_of(sheet, RUN).find("5 5 6 5 stretch stretch"), std::string::npos);
  const auto hover = rule_of(sheet, "QPushButton[look=\"Run.TButton\"]:hover, QToolButton[look=\"Run.TButton\"]:hover");
  EXPECT_NE(hover.find("face_run_hover.png"), std::string::npos);
  // "color" is also part of background-color and border-color, so one search rules out all of
  // them.
  EXPECT_EQ(hover.find("color"), std::string::npos) << "a faced state says itself with a picture";
  const auto focus = rule_of(sheet, "QLineEdit:focus");
  EXPECT_NE(focus.find("field_focus.png"), std::string::npos);
  EXPECT_EQ(focus.find("border-color"), std::string::npos);
  EXPECT_NE(rule_of(sheet, "QFrame[look=\"Box.TFrame\"]").find("33px 7px 7px 7px"), std::string::npos);
  // A flat button undoes the face its kind wears.
  const auto fold = rule_of(sheet, "QPushButton[look=\"Fold.TButton\"], QToolButton[look=\"Fold.TButton\"]");
  EXPECT_NE(fold.find("border-image: none; border: 1px solid #F0F0F0"), std::string::npos) << fold;
  EXPECT_NE(sheet.find("QScrollBar::handle:vertical { background-color: transparent; border-image: url("),
            std::string::npos);
  // Keyboard focus rings a button's text; tabs and tiles show their own marks instead.
  EXPECT_NE(rule_of(sheet, "QPushButton[look=\"Run.TButton\"]:focus, QToolButton[look=\"Run.TButton\"]:focus")
                .find("outline: 1px dotted #1E63C8"),
            std::string::npos);
  // Searches the whole sheet, since rule_of could not tell a missing rule from one that lacks the
  // text.
  EXPECT_EQ(sheet.find("[look=\"Tab.TButton\"]:focus"), std::string::npos);
  EXPECT_EQ(sheet.find("[look=\"Tile.TButton\"]:focus"), std::string::npos);
}

TEST(StyleSheet, PlainControlsKeepFlatEdgesAndColourStates) {
  // With no pictures, a state can only show as a colour: focus changes the edge, disabled the
  // ground, and hover the scroll bar's handle.
  const auto sheet = style_sheet(inputs({}, false));
  EXPECT_NE(rule_of(sheet, "QLineEdit").find("border: 1px solid #8D8D8D"), std::string::npos);
  EXPECT_NE(rule_of(sheet, "QLineEdit:focus").find("border-color: #1E63C8"), std::string::npos);
  EXPECT_NE(rule_of(sheet, "QLineEdit:disabled").find("background-color: #E4E4E4"), std::string::npos);
  EXPECT_NE(rule_of(sheet, "QPushButton").find("padding: 0px 10px 0px 10px"), std::string::npos);
  EXPECT_NE(rule_of(sheet, "QScrollBar::handle:vertical:hover").find("#CFCCC2"), std::string::npos);
}

TEST(StyleSheet, TheDropArrowStandsFlatInTheFieldWhenItsPictureLoaded) {
  SheetInputs given = inputs(all_faces(), true);
  // All the faces and the tick are not enough: the arrow depends on a flag of its own.
  EXPECT_EQ(style_sheet(given).find("QComboBox::drop-down"), std::string::npos);
  given.drop = true;
  const auto sheet = style_sheet(given);
  const auto drop = rule_of(sheet, "QComboBox::drop-down");
  EXPECT_NE(drop.find("border: none"), std::string::npos) << drop;
  EXPECT_NE(rule_of(sheet, "QComboBox::down-arrow").find("/root/assets/icons/drop-16.png"), std::string::npos);
}

TEST(StyleSheet, TheSameInputsGiveTheSameSheetAndUrlsAreQuoted) {
  auto odd = inputs(all_faces(), true);
  // Unescaped, the quotes in this folder name would end the url's string early, so each must come
  // out with a backslash before it.
  odd.icons_folder = R"(/tmp/a "quoted" folder)";
  EXPECT_EQ(style_sheet(odd), style_sheet(odd));
  EXPECT_NE(style_sheet(odd).find(R"(url("/tmp/a \"quoted\" folder/face_up.png"))"), std::string::npos);
}

TEST(IconTables, LabelsAreExactAndEveryIconIsDrawn) {
  // The count is exact, so adding or removing a label means changing this number too.
  EXPECT_EQ(BY_LABEL().size(), 55u);
  // The label holds an em dash. The lookup does not treat a hyphen as equal to it, so the next
  // check finds nothing.
  EXPECT_EQ(lookup(BY_LABEL(), "Layer prefix \u2014 solar analysis"), "prefix");
  EXPECT_EQ(lookup(BY_LABEL(), "Layer prefix - solar analysis"), std::nullopt);
  EXPECT_EQ(lookup(BY_LABEL(), "...to storey"), "storey_datum");
  EXPECT_EQ(lookup(BY_LABEL(), "Pen set"), "pen_set");
  EXPECT_EQ(lookup(BY_LABEL(), "Layer name"), std::nullopt);
  EXPECT_EQ(lookup(BY_SECTION(), "Solar analysis"), "analysis");
  EXPECT_EQ(lookup(BY_OUTPUT(), "Future context"), "being_tested");
  const auto& names = icon_names();
  // A set drops duplicates, so equal sizes mean that no icon name is listed twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  for (auto name : {"run", "stop", "tick_on", "day_equinox", "grid_fine", "origin", "title_block_width"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(face_names().size(), 24u);
  EXPECT_TRUE(is_icon_size(16));
  EXPECT_FALSE(is_icon_size(18));
}

}  // namespace
}  // namespace quembra::app
