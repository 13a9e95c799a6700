// The committed pictures are what the generator draws, and all of them are there.
#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/icon_tables.hpp"
#include "app/styles.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using testing::PartialRoot;
using testing::source_root;

QString committed(const QString& file) {
  return QString::fromStdString((source_root() / "assets" / "icons").string()) + "/" + file;
}

// Lists the file names both by icon and size and by face: "run" at 16 is run-16.png, while a face
// such as "face_up" has one picture, face_up.png.
std::vector<QString> every_picture() {
  std::vector<QString> files;
  for (auto name : icon_names())
    for (int size : SIZES)
      files.push_back(QString("%1-%2.png").arg(QString::fromUtf8(name.data(), name.size())).arg(size));
  for (auto name : face_names()) files.push_back(QString::fromUtf8(name.data(), name.size()) + ".png");
  return files;
}

// Qt's raster engine blends on the widest SIMD path the processor has, and the
// paths round antialiased edges a level or two apart; a changed line or colour
// moves some pixel by far more.
constexpr int ROUNDING = 12;

// Holds the worst difference and where it was found; x and y stay at -1 when no pixel differs.
struct Gap {
  int levels = 0;
  int x = -1;
  int y = -1;
};

// The largest difference in any channel of any pixel; a different size counts as 256.
Gap worst_gap(const QImage& a, const QImage& b) {
  // Two channels can differ by 255 at most, so 256 fails any tolerance. The position then carries
  // the size of the first image; a picture that failed to load has size 0 by 0 and is caught here
  // too.
  if (a.size() != b.size()) return {256, a.width(), a.height()};
  // Both are brought to one format, so a file stored with a palette or without alpha compares by
  // colour and not by storage.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  Gap gap;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row);
      const QRgb q = y.pixel(col, row);
      // Channels are not added up: (200, 10, 10) against (190, 10, 30) is a gap of 20, not 30.
      const int levels = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      // Only a strictly larger gap replaces the last, so the position is the first such pixel in
      // reading order.
      if (levels > gap.levels) gap = {levels, col, row};
    }
  return gap;
}

TEST(IconArt, RedrawingGivesTheCommittedPicturesWithinRounding) {
  auto app = make_app();
  PartialRoot out({}, true);
  const auto folder = QString::fromStdString((out.path() / "assets").string());
  QProcess art;
  art.start(QUEMBRA_ICON_ART, {folder});
  // Both assertions end the test here, so a generator that hangs or fails is reported as such and
  // not as a long list of differing pictures.
  ASSERT_TRUE(art.waitForFinished(300000));
  ASSERT_EQ(art.exitCode(), 0) << art.readAllStandardError().toStdString();
  for (const auto& file : every_picture()) {
    const QImage drawn(folder + "/icons/" + file);
    const QImage kept(committed(file));
    // Only the committed picture needs this test: one the generator did not draw shows up as a gap
    // of 256.
    ASSERT_FALSE(kept.isNull()) << file.toStdString() << " is missing from assets/icons";
    const auto gap = worst_gap(drawn, kept);
    EXPECT_LE(gap.levels, ROUNDING) << file.toStdString() << " differs from what the generator draws at (" << gap.x
                                    << ", " << gap.y << ") by " << gap.levels
                                    << " levels; run the icon_art_assets target";
  }
}

TEST(IconArt, EveryIconAtEverySizeAndEveryFaceBigEnoughForItsSlices) {
  auto app = make_app();
  for (auto name : icon_names())
    for (int size : SIZES) {
      const QImage image(committed(QString("%1-%2.png").arg(QString::fromUtf8(name.data(), name.size())).arg(size)));
      // An absent or unreadable file loads as a null image of size 0 by 0, so this also proves
      // that the picture is there.
      EXPECT_EQ(image.size(), QSize(size, size)) << name << " at " << size;
    }
  for (const auto& face : face_elements()) {
    for (auto picture : face.pictures()) {
      const QImage image(committed(QString::fromUtf8(picture.data(), picture.size()) + ".png"));
      ASSERT_FALSE(image.isNull()) << picture;
      // The extra pixel is the middle between the two slices: slices of 4 and 4 need a picture at
      // least 9 wide. The height follows the same rule.
      EXPECT_GE(image.width(), face.slices.left + face.slices.right + 1) << picture;
      EXPECT_GE(image.height(), face.slices.top + face.slices.bottom + 1) << picture;
      // These parts must match the height the code uses exactly, not just leave room for their
      // slices; the thumb below is held to its width in the same way.
      if (face.element == "Quembra.trough" || face.element == "Quembra.pbar") {
        EXPECT_EQ(image.height(), BAR_HEIGHT);
      }
      if (face.element == "Quembra.thumb") {
        EXPECT_EQ(image.width(), THUMB_WIDTH);
      }
    }
  }
}

TEST(IconArt, TheApplicationIconOpensWithItsSmallAndLargeImages) {
  auto app = make_app();
  QImageReader reader(QString::fromStdString((source_root() / "assets" / "quembra.ico").string()));
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  // Collects the widths that really decode. The count at the end is compared with APP_ICON_SIZES,
  // so an image added to or dropped from the icon file must be matched there.
  std::set<int> sides;
  for (int i = 0; i < reader.imageCount(); ++i) {
    ASSERT_TRUE(reader.jumpToImage(i));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << i << ": " << reader.errorString().toStdString();
    sides.insert(image.width());
  }
  EXPECT_TRUE(sides.count(16));
  EXPECT_TRUE(sides.count(48));
  EXPECT_EQ(reader.imageCount(), static_cast<int>(APP_ICON_SIZES.size()));
}

}  // namespace
}  // namespace quembra::app::window
