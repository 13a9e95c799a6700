/*
 * Checks the look tables as plain data, with no window opened. Box measures are compared with the
 * style sheet text they turn into, and style names with the widget selectors they become. The
 * contrast and face tests walk the tables themselves, so a row added there is checked without a
 * change here.
 */
#include "app/styles.hpp"

#include <gtest/gtest.h>

#include "app/palette.hpp"
#include "app/style_sheet.hpp"

namespace quembra::app {
namespace {

TEST(Measures, PartsOrderBecomesStyleSheetOrder) {
  struct Case {
    Box box;
    const char* css;
    const char* slices;
  };
  // Box runs left, top, right, bottom, while a style sheet wants top, right, bottom, left: {7, 2,
  // 3, 2} has to come out as 2 3 2 7. by takes the sideways measure first, so by(5, 2) puts 5 at
  // left and right. Slices keep the same order but carry no unit.
  const Case cases[] = {
      {Box{10, 10, 10, 7}, "10px 10px 7px 10px", "10 10 7 10"},
      {Box{5, 5, 5, 6}, "5px 5px 6px 5px", "5 5 6 5"},
      {Box{7, 33, 7, 7}, "33px 7px 7px 7px", "33 7 7 7"},
      {Box{7, 2, 3, 2}, "2px 3px 2px 7px", "2 3 2 7"},
      {by(5, 2), "2px 5px 2px 5px", "2 5 2 5"},
      {Box{0, 5, 0, 5}, "5px 0px 5px 0px", "5 0 5 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(css_box(c.box), c.css);
    EXPECT_EQ(css_slices(c.box), c.slices);
  }
}

// Every text colour reaches 4.5 to 1 on what it stands on: its face's middle when it
// wears one, else its ground; disabled text is exempt.
TEST(Contrast, EveryStyleTextReadsOnItsGround) {
  for (const auto& style : named_styles()) {
    const auto* face = face_of_style(style.name);
    const Colour text = style.text.value_or(BODY);
    const Colour plain_ground = style.ground.value_or(SURFACE);
    // The plain ground stays in the list even when a face is worn, so such text has to read on
    // both colours. A flat style skips the face.
    std::vector<Colour> grounds{plain_ground};
    if (face != nullptr && !style.flat) grounds.push_back(face->middle);
    for (const Colour ground : grounds)
      EXPECT_GE(contrast(text, ground), 4.5) << style.name << " " << text.hex() << " on " << ground.hex();
    for (const auto& state : style.states) {
      if (state.disabled()) continue;
      const Colour state_text = state.text.value_or(text);
      // A state without its own colours falls back to the style's text and plain ground, not to
      // the face's middle.
      const Colour state_ground = state.ground.value_or(plain_ground);
      EXPECT_GE(contrast(state_text, state_ground), 4.5) << style.name << state.state;
    }
  }
  // The tightest pair: hint grey on the surround grey.
  EXPECT_NEAR(contrast(HINT, CHROME), 4.75, 0.05);
  EXPECT_NEAR(contrast(INK, SURFACE), 16.48, 0.01);
}

TEST(Faces, EveryStyleOfTheFaceTableIsKnownAndStandsOnAGround) {
  for (const auto& face : face_elements()) {
    for (const auto picture : face.pictures()) EXPECT_FALSE(picture.empty()) << face.element;
    for (const auto wearer : face.worn_by) {
      // The thumb stands on its own trough.
      if (wearer == "Vertical.TScrollbar") continue;
      EXPECT_TRUE(stands_on(wearer).has_value()) << wearer;
      // The progress bar may lack a named style, but the line above still wants a ground for it.
      EXPECT_TRUE(find_style(wearer) != nullptr || wearer == "Horizontal.TProgressbar") << wearer;
    }
  }
  EXPECT_EQ(stands_on("Box.TFrame"), PAGE);
  EXPECT_EQ(stands_on("Run.TButton"), CHROME);
  EXPECT_EQ(stands_on("TEntry"), SURFACE);
  EXPECT_FALSE(stands_on("Fold.TButton").has_value());
}

TEST(Selectors, NamedStylesUseTheLookPropertyAndBareKindsTheClass) {
  EXPECT_EQ(selectors("Tab.TButton"),
            (std::vector<std::string>{"QPushButton[look=\"Tab.TButton\"]", "QToolButton[look=\"Tab.TButton\"]"}));
  EXPECT_EQ(selectors("TEntry"), std::vector<std::string>{"QLineEdit"});
  EXPECT_EQ(selectors("TCheckbutton"), std::vector<std::string>{"QCheckBox"});
  EXPECT_EQ(selectors("TCombobox"), std::vector<std::string>{"QComboBox"});
  // A bare QFrame selector would also match the classes derived from QFrame, QLabel among them, so
  // this kind is picked by its look property.
  EXPECT_EQ(selectors("TSeparator"), std::vector<std::string>{"QFrame[look=\"TSeparator\"]"});
  EXPECT_EQ(selectors("Hint.TLabel"), std::vector<std::string>{"QLabel[look=\"Hint.TLabel\"]"});
}

}  // namespace
}  // namespace quembra::app
