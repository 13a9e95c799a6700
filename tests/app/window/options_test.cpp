/*
 * Checks how pictures reach labels, tabs, buttons and ticks. The functions ending in options look
 * a name up among the icons and return what to show; dress, or a builder such as label or button,
 * puts that on a control. The tests go from names that have no picture, through known names with
 * exact sizes and margins, to a state that takes a picture off again. Each makes its application
 * first, since Qt widgets and pixmaps need one.
 */
#include "app/window/options.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/window/picture_label.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using testing::PartialRoot;
using testing::source_root;

TEST(Options, AnUnknownLabelBuildsThePlainControl) {
  auto app = make_app();
  Icons from(source_root());
  EXPECT_TRUE(options("Layer name", 20, from).empty());
  EXPECT_TRUE(tab_options("Nowhere", 32, from).empty());
  EXPECT_TRUE(button_options("no_such_icon", 16, from).empty());
  EXPECT_TRUE(study_options("Not a study", 20, from).empty());
  // Built without a parent, so the test owns the control and the smart pointer deletes it before
  // the application goes.
  std::unique_ptr<PictureLabel> built{label("Layer name", nullptr, from)};
  // A bare QLabel is the yardstick: with no picture, the margins and size hint must match it
  // exactly, leaving no empty gap where a picture would sit.
  QLabel plain("Layer name");
  EXPECT_TRUE(built->picture().isNull());
  EXPECT_EQ(built->contentsMargins(), plain.contentsMargins());
  EXPECT_EQ(built->sizeHint(), plain.sizeHint());
  std::unique_ptr<QPushButton> button_built{button("Go", "no_such_icon", nullptr, from)};
  EXPECT_TRUE(button_built->icon().isNull());
}

TEST(Options, PicturesSitWhereEachControlWantsThem) {
  auto app = make_app();
  Icons from(source_root());
  const auto row = options("Apartment zones", 20, from);
  ASSERT_TRUE(row.picture);
  EXPECT_EQ(row.picture->width(), 20);
  EXPECT_EQ(row.trailing, 6);
  std::unique_ptr<PictureLabel> built{label("Apartment zones", nullptr, from)};
  // The left margin makes room for the picture and the gap after it, and the right margin is the
  // row's trailing value, 6.
  EXPECT_EQ(built->contentsMargins().left(), 20 + LABEL_GAP);
  EXPECT_EQ(built->contentsMargins().right(), 6);

  std::unique_ptr<QToolButton> page{tab("Solar analysis", nullptr, from)};
  EXPECT_EQ(page->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(page->iconSize(), QSize(32, 32));
  EXPECT_EQ(page->text(), "Solar analysis");

  std::unique_ptr<QPushButton> run{button("Run", "run", nullptr, from)};
  EXPECT_EQ(run->iconSize(), QSize(16, 16));
  EXPECT_FALSE(run->icon().isNull());

  std::unique_ptr<QCheckBox> plans{study("Shadow plans", nullptr, from)};
  EXPECT_FALSE(plans->icon().isNull()) << "the shadow plans tick wears the shadow diagram's picture";
  EXPECT_EQ(plans->iconSize(), QSize(20, 20));
}

TEST(Options, AnEmptyStateClearsThePictureShown) {
  auto app = make_app();
  Icons from(source_root());
  PictureLabel status("Connected to Archicad");
  dress(status, state_options("connected", 16, from));
  ASSERT_FALSE(status.picture().isNull());
  EXPECT_EQ(status.contentsMargins().left(), 16 + LABEL_GAP);
  const auto none = state_options("", 16, from);
  EXPECT_TRUE(none.clears);
  // Both things dress set have to be undone. If the margin stayed, the text would remain indented
  // by 16 + LABEL_GAP beside no picture.
  dress(status, none);
  EXPECT_TRUE(status.picture().isNull());
  EXPECT_EQ(status.contentsMargins(), QMargins());

  QPushButton with_icon("Refresh");
  dress(with_icon, button_options("refresh", 16, from));
  ASSERT_FALSE(with_icon.icon().isNull());
  dress(with_icon, state_options("", 16, from));
  EXPECT_TRUE(with_icon.icon().isNull());
}

}  // namespace
}  // namespace quembra::app::window
