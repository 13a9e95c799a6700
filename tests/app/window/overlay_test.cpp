// The reference picture and its palette, offscreen: loading (orientation,
// transparency, refusals that keep the previous picture), opacity, dragging and
// sizing, the settle timer, and the one palette.
#include <QApplication>
#include <QCheckBox>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "app/window/overlay.hpp"
#include "app/window/palette_window.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

namespace fs = std::filesystem;
// The longest wait for the settle timer. qWaitFor returns as soon as its condition holds, so the
// large limit costs time only in a run that fails.
constexpr int OVERLAY_PATIENCE_MS = 60000;

// The checksum a PNG chunk ends with, worked out bit by bit. The term 0u - (crc & 1u) is all ones
// when the low bit is set and zero when it is not, so the polynomial is folded in for set bits
// only. huge_header needs a correct sum, or a decoder could refuse the file for its checksum and
// never reach the size.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Four bytes, highest first, the order PNG uses for lengths, sizes and checksums: 60000 is 0xEA60
// and comes out as 00 00 EA 60. The braced list keeps the zero bytes, so the string is four
// characters long whatever the value.
std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// Gives each test its own folder and its own QApplication. Widgets have to be gone before TearDown
// resets the application: an Overlay on the stack dies with the test body, while a palette has to
// be closed and its deferred delete delivered by the test itself.
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and a random number keep runs side by side, and tests within one run, out of
    // each other's folders.
    scratch_ = fs::temp_directory_path() /
               ("quembra-overlay-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch_);
    app_ = testing::make_app();
  }
  void TearDown() override {
    app_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw when a file cannot be removed, so cleaning up
    // cannot fail a test that passed.
    fs::remove_all(scratch_, ignored);
  }

  fs::path png(const std::string& name, int width, int height, QColor colour) const {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    const fs::path file = scratch_ / name;
    image.save(qt_path(file), "PNG");
    return file;
  }

  // A PNG whose header claims 60000 x 60000 and whose data never comes.
  fs::path huge_header() const {
    // The explicit length 5 keeps the zero bytes at the end; built from the bare literal, the
    // string would stop at the first of them.
    std::string ihdr = "IHDR" + big_endian(60000) + big_endian(60000) + std::string("\x08\x02\x00\x00\x00", 5);
    // The length 13 counts the data alone, 4 + 4 + 5 bytes, and leaves out the four letters of the
    // chunk name. The checksum covers name and data, so it is taken over the whole of ihdr.
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + ihdr + big_endian(crc32(ihdr));
    const fs::path file = scratch_ / "huge.png";
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  fs::path scratch_;
  std::unique_ptr<QApplication> app_;
};

// The writer stores the pixels as 40 x 20 and adds the turn as a tag. A loader that ignored the
// tag would return 40 x 20 instead of 20 x 40; the two colours then show which way it was turned.
TEST_F(OverlayTest, AnExifTurnedJpegComesOutUpright) {
  QImage image(40, 20, QImage::Format_RGB888);
  image.fill(Qt::blue);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) image.setPixelColor(x, y, Qt::red);  // the left half
  const fs::path file = scratch_ / "turned.jpg";
  QImageWriter writer(qt_path(file), "jpeg");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);  // EXIF orientation 6
  ASSERT_TRUE(writer.write(image)) << utf8_text(writer.errorString());
  const Loaded loaded = load_picture(file, QColor(qt_text(GROUND)));
  ASSERT_EQ(loaded.reason, "");
  EXPECT_EQ(loaded.picture.size(), QSize(20, 40));
  // JPEG is lossy, so a channel is held against a threshold and not an exact colour. Rows 5 and 35
  // lie well inside the halves 0 to 19 and 20 to 39, away from the seam where the colours blend.
  EXPECT_GT(loaded.picture.pixelColor(10, 5).red(), 200);  // turned clockwise: the left half is on top
  EXPECT_GT(loaded.picture.pixelColor(10, 35).blue(), 200);
}

TEST_F(OverlayTest, PaletteTransparencyFlattensOntoTheGround) {
  QImage image(4, 4, QImage::Format_Indexed8);
  // Entry 0 is fully transparent black and entry 1 solid red. One pixel of sixteen is red, and a
  // loader that merely dropped the alpha would give the others the black of the table, not the
  // ground.
  image.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0)});
  image.fill(0);
  image.setPixel(0, 0, 1);
  const fs::path file = scratch_ / "clear.png";
  ASSERT_TRUE(image.save(qt_path(file), "PNG"));
  const Loaded loaded = load_picture(file, QColor(qt_text(GROUND)));
  ASSERT_EQ(loaded.reason, "");
  EXPECT_EQ(loaded.picture.format(), QImage::Format_RGB888);
  EXPECT_EQ(loaded.picture.pixelColor(3, 3), QColor(qt_text(GROUND)));
  EXPECT_EQ(loaded.picture.pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(OverlayTest, AnUnreadableFileIsRefusedAndThePreviousPictureStays) {
  Overlay overlay(nullptr);
  // The good picture and the placement after it are the state each refusal below must leave alone:
  // name, picture size and frame are compared again after every bad file.
  ASSERT_EQ(overlay.load(png("first.png", 30, 20, Qt::green)), "");
  overlay.place_at(Placement(10, 20, 300, 200));
  std::ofstream(scratch_ / "empty.png");
  std::ofstream(scratch_ / "words.png") << "not a picture at all";
  fs::create_directories(scratch_ / "folder.png");
  // Reads a real PNG back as bytes; the empty braces are the end-of-stream iterator. Half of these
  // bytes make cut.png, which starts as a proper picture and breaks off, so a loader that accepted
  // a partly decoded image would fail here.
  const std::string whole = [&] {
    std::ifstream in(png("whole.png", 50, 50, Qt::red), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }();
  std::ofstream(scratch_ / "cut.png", std::ios::binary) << whole.substr(0, whole.size() / 2);
  for (const fs::path& bad : {huge_header(), scratch_ / "empty.png", scratch_ / "words.png", scratch_ / "folder.png",
                              scratch_ / "cut.png", scratch_ / "missing.png"}) {
    const std::string said = overlay.load(bad);
    // rfind with position 0 can match at the very start only, so this is a test for the prefix.
    // The next check wants the message to be longer than the prefix, which means some reason
    // follows the colon.
    EXPECT_EQ(said.rfind("Could not read " + bad.filename().string() + ": ", 0), 0u) << said;
    EXPECT_GT(said.size(), ("Could not read " + bad.filename().string() + ": ").size()) << said;
    EXPECT_EQ(overlay.name(), "first.png");
    EXPECT_EQ(overlay.picture().size(), QSize(30, 20));
    EXPECT_EQ(overlay.placement(), Placement(10, 20, 300, 200));
  }
}

TEST_F(OverlayTest, OpacityIsClampedAndTheSliderShowsItsLevel) {
  Palette* palette = show_palette(nullptr, [] { return std::string{"Tower"}; });
  Overlay& overlay = palette->overlay();
  overlay.set_opacity(0);
  EXPECT_DOUBLE_EQ(overlay.opacity(), LEAST_OPACITY);
  overlay.set_opacity(2);
  EXPECT_DOUBLE_EQ(overlay.opacity(), 1.0);
  // Setting the opacity on the overlay itself does not move the palette's figure: it still reads
  // 50 % while the overlay stands at 1.0. The slider is what changes both, as the next three lines
  // show with its minimum, 5 % and 0.05.
  EXPECT_EQ(utf8_text(palette->percent()->text()), "50 %");
  palette->slider()->setValue(palette->slider()->minimum());
  EXPECT_EQ(utf8_text(palette->percent()->text()), "5 %");
  EXPECT_DOUBLE_EQ(overlay.opacity(), 0.05);
  // The mask drops whatever other window flags are set, so the comparison asks just for these
  // three, and for all of them together.
  EXPECT_EQ(overlay.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
            Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  palette->close();
  // No event loop runs here, so the deletion requested by closing is delivered by hand. Without it
  // the palette could still exist when TearDown destroys the application.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OverlayTest, TheGripStopsAtTheLeastSideAndNothingMovesWhileLocked) {
  Overlay overlay(nullptr);
  overlay.place_at(Placement(100, 100, 300, 200));
  // The frame runs from (100, 100) to (400, 300), so the press is on its lower right corner.
  // Dragging to (100, 100) travels (-300, -200), which asks for a size of 0 x 0; each side stops
  // at LEAST_SIDE and the corner at (100, 100) stays put.
  overlay.press_on_grip(QPoint(400, 300));
  overlay.drag_grip(QPoint(100, 100));
  EXPECT_EQ(overlay.placement(), Placement(100, 100, LEAST_SIDE, LEAST_SIDE));
  // A drag moves the frame by the pointer's travel from the press: (250 - 150, 170 - 150) is (100,
  // 20), which takes (100, 100) to (200, 120) with the size unchanged.
  overlay.press_on_frame(QPoint(150, 150));
  overlay.drag_frame(QPoint(250, 170));
  EXPECT_EQ(overlay.placement(), Placement(200, 120, LEAST_SIDE, LEAST_SIDE));
  // The false answer speaks of the mouse passing through, not of the lock, which does take hold:
  // the grip hides and the two drags below leave the placement as it was.
  EXPECT_FALSE(overlay.lock(true));  // off Windows the mouse never falls through
  EXPECT_TRUE(overlay.grip()->isHidden());
  overlay.press_on_frame(QPoint(250, 170));
  overlay.drag_frame(QPoint(400, 400));
  overlay.press_on_grip(QPoint(280, 200));
  overlay.drag_grip(QPoint(600, 600));
  EXPECT_EQ(overlay.placement(), Placement(200, 120, LEAST_SIDE, LEAST_SIDE));
}

TEST_F(OverlayTest, ResizingRedrawsOnceItSettlesAndNotAgainForTheSameSize) {
  Overlay overlay(nullptr);
  // The picture is 4 : 3. In the final frame of 520 x 320 the one-pixel ring leaves 518 x 318, and
  // height is the limit: 318 x 4 / 3 = 424 wide, with (518 - 424) / 2 = 47 spare on each side.
  ASSERT_EQ(overlay.load(png("picture.png", 400, 300, Qt::yellow)), "");
  // Counts are taken from here on, so however often loading drew the picture does not matter.
  const int drawn = overlay.draws();
  // Two sizes in a row, with no event loop between them, must end in a single redraw, at the last
  // size.
  overlay.place_at(Placement(0, 0, 500, 300));
  overlay.place_at(Placement(0, 0, 520, 320));
  EXPECT_TRUE(overlay.redraw_pending());
  // qWaitFor runs the event loop while it waits; the settle timer could not fire otherwise.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.redraw_pending(); }, OVERLAY_PATIENCE_MS));
  EXPECT_EQ(overlay.draws(), drawn + 1);
  // Fitted inside the ring: 318 high, 424 wide, centred.
  EXPECT_EQ(overlay.face()->geometry(), QRect(1 + (518 - 424) / 2, 1, 424, 318));
  overlay.place_at(Placement(40, 40, 520, 320));  // moved, same size
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.redraw_pending(); }, OVERLAY_PATIENCE_MS));
  EXPECT_EQ(overlay.draws(), drawn + 1);
  // A change of mode redraws at once: the count is read straight after, with no wait. Stretching
  // ignores the picture's proportions and fills the ring's 518 x 318.
  overlay.set_mode(STRETCH);
  EXPECT_EQ(overlay.draws(), drawn + 2);
  EXPECT_EQ(overlay.face()->geometry(), QRect(1, 1, 518, 318));
}

TEST_F(OverlayTest, ThePaletteIsOneAndSaysWhatThisMachineCannotDo) {
  Palette* first = show_palette(nullptr, [] { return std::string{"Tower"}; });
  Palette* again = show_palette(nullptr, [] { return std::string{"Tower"}; });
  EXPECT_EQ(first, again);
  EXPECT_EQ(utf8_text(first->windowTitle()), "Reference image");
  EXPECT_EQ(utf8_text(first->hint()->text()), std::string{STANDING_HINT});
  // The hints expected from here to the unticking are those for a machine other than Windows, so
  // the test has to run on one.
  first->over_archicad();
  EXPECT_EQ(utf8_text(first->hint()->text()),
            "Finding the Archicad window works on Windows. Drag the picture into place instead.");
  first->lock_tick()->setChecked(true);
  EXPECT_EQ(utf8_text(first->hint()->text()),
            "Locked. On this machine the mouse does not go through the picture; hide it to reach the model.");
  first->lock_tick()->setChecked(false);

  // An empty answer means the picture was taken. Taking it also writes the name and size line,
  // shows the overlay and remembers the folder it came from.
  ASSERT_EQ(first->take(png("view.png", 800, 600, Qt::gray)), "");
  EXPECT_EQ(utf8_text(first->picture_line()->text()), "view.png   800 \u00d7 600");
  EXPECT_TRUE(first->overlay().shown());
  EXPECT_EQ(first->folder(), scratch_);
  first->overlay().place_at(Placement(5, 6, 200, 150));
  ASSERT_EQ(first->take(png("second.png", 100, 100, Qt::gray)), "");  // only the first picture places the frame
  EXPECT_EQ(first->overlay().placement(), Placement(5, 6, 200, 150));
  // The refusal is returned and also shown as the hint, and the look property marks it as one.
  const std::string refused = first->take(scratch_ / "nothing.png");
  EXPECT_EQ(utf8_text(first->hint()->text()), refused);
  EXPECT_EQ(first->hint()->property("look").toString().toStdString(), "Refused.TLabel");

  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(open_palette(), nullptr);
}

// A refusal stays while the pointer crosses the controls, and gives way to the
// next press.
TEST_F(OverlayTest, ARefusalStaysUntilTheNextPress) {
  Palette* palette = show_palette(nullptr, [] { return std::string{"Tower"}; });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
  std::ofstream(scratch_ / "bad.png") << "not a picture";
  const std::string refused = palette->take(scratch_ / "bad.png");
  ASSERT_EQ(refused.rfind("Could not read bad.png: ", 0), 0u) << refused;
  QPushButton* open = nullptr;
  for (QPushButton* button : palette->findChildren<QPushButton*>())
    if (button->text().startsWith(QStringLiteral("Open picture"))) open = button;
  ASSERT_NE(open, nullptr);
  // The casts give the three pointers one type, which the braced list needs before the loop can go
  // over it.
  for (QWidget* crossed : {static_cast<QWidget*>(open), static_cast<QWidget*>(palette->slider()),
                           static_cast<QWidget*>(palette->lock_tick())}) {
    // The events are sent by hand, so no real pointer is needed. The hint is checked after
    // entering and again after leaving, since either could replace the refusal.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(crossed, &enter);
    EXPECT_EQ(utf8_text(palette->hint()->text()), refused)
        << "the pointer entered " << utf8_text(crossed->objectName());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(crossed, &leave);
    EXPECT_EQ(utf8_text(palette->hint()->text()), refused);
    EXPECT_EQ(palette->hint()->property("look").toString().toStdString(), "Refused.TLabel");
  }
  QTest::mouseClick(palette->stretch_button(), Qt::LeftButton);
  EXPECT_NE(utf8_text(palette->hint()->text()), refused);
  EXPECT_EQ(palette->hint()->property("look").toString().toStdString(), "Hint.TLabel");
  palette->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace quembra::app::window
