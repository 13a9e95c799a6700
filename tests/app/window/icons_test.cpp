/*
 * Pins down when the icon loader reads a file, when its cache answers instead, and what it gives
 * for files it cannot use. Several tests pass it a reader that counts its calls, so a cached
 * answer shows as a count that did not move. An application must exist before a picture is asked
 * for, and pictures do not carry over from one application to the next. The last test covers the
 * folder the pictures come from, and for a moment creates an assets folder beside the test
 * program.
 */
#include "app/window/icons.hpp"

#include <QCoreApplication>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/window/resources.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using testing::PartialRoot;
using testing::source_root;

// Counts every call, failed ones included, and then reads as usual. The function it hands out
// points back to this object, so the counter must be declared before the Icons that uses it and
// must not move.
struct CountingReader {
  int reads = 0;
  Reader reader() {
    return [this](const QString& path) {
      ++reads;
      return read_with_qt(path);
    };
  }
};

TEST(Icons, ASizeOutsideTheSizesAnswersNothingWithoutARead) {
  auto app = make_app();
  CountingReader counter;
  Icons from(source_root(), counter.reader());
  EXPECT_FALSE(from.named("run", 18));
  EXPECT_FALSE(from.named("run", 0));
  EXPECT_EQ(counter.reads, 0);
  const auto run = from.named("run", 16);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->size(), QSize(16, 16));
  EXPECT_EQ(from.named("run")->width(), DEFAULT_SIZE);
  // The size 16 and the default size cost one read each, which also shows that the default is not
  // 16: the cache would have answered that and left the count at 1.
  EXPECT_EQ(counter.reads, 2);
  from.named("run", 16);
  EXPECT_EQ(counter.reads, 2) << "the cache answers the second ask";
  EXPECT_EQ(from.for_label("Apartment zones", 24)->width(), 24);
  EXPECT_TRUE(from.face("panel_on"));
}

// The first application ends with the inner block while the Icons lives on. Its two cached
// pictures are not reused, so asking for both again takes the count from 2 to 4.
TEST(Icons, PicturesOfAnEarlierApplicationAreReadAgain) {
  CountingReader counter;
  Icons from(source_root(), counter.reader());
  {
    auto first = make_app();
    ASSERT_TRUE(from.named("stop", 32));
    ASSERT_TRUE(from.face("face_up"));
    EXPECT_EQ(counter.reads, 2);
  }
  auto second = make_app();
  const auto stop = from.named("stop", 32);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->width(), 32);
  EXPECT_TRUE(from.face("face_up"));
  EXPECT_EQ(counter.reads, 4);
}

TEST(Icons, OnlyARefusalWithoutAMessageIsAskedAgain) {
  auto app = make_app();
  // Here answer is given the number of the ask, starting at 1, reads is how many asks are
  // expected, and found says whether a picture comes out in the end.
  struct Case {
    const char* what;
    std::function<ReadAnswer(int ask)> answer;
    int reads;
    bool found;
  };
  const QImage picture(16, 16, QImage::Format_ARGB32);
  // An empty ReadAnswer, with no picture and no message, is the only one worth another try, up to
  // ASKS times. A message or an exception settles it at the first ask.
  const Case cases[] = {
      {"silent refusals", [](int) { return ReadAnswer{}; }, ASKS, false},
      {"a refusal that says why",
       [](int) {
         return ReadAnswer{QImage{}, "Unsupported image format"};
       },
       1, false},
      {"a silent refusal, then the picture",
       [&](int ask) {
         // Ask 1 gets the empty answer and ask 2 the picture, so two reads are expected.
         return ask == 1 ? ReadAnswer{} : ReadAnswer{picture, {}};
       },
       2, true},
      {"a file error", [](int) -> ReadAnswer { throw std::runtime_error("locked"); }, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int reads = 0;
    // The count goes up before the call, so the first ask is number 1. A new Icons for each case
    // keeps a cached picture from hiding the reads of the next.
    Icons from(source_root(), [&](const QString&) { return c.answer(++reads); });
    EXPECT_EQ(from.named("run", 16).has_value(), c.found);
    EXPECT_EQ(reads, c.reads);
  }
}

TEST(Icons, BadFilesAnswerNothing) {
  auto app = make_app();
  PartialRoot root;
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(root.icons() / name, std::ios::binary) << bytes;
  };
  // The real bytes are read before write() empties the file, so that half of them can be put back
  // as a picture that breaks off.
  std::ifstream real(root.icons() / "run-16.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(real)), {});
  write("run-16.png", png.substr(0, png.size() / 2));  // truncated
  write("face_up.png", "");                            // zero bytes
  write("stop-16.png", "GIF89a not a picture at all");
  // The file has to go first, because a folder cannot be created under a name that is taken.
  std::filesystem::remove(root.icons() / "info-16.png");
  std::filesystem::create_directory(root.icons() / "info-16.png");  // a folder in its place
  Icons from(root.path());
  EXPECT_FALSE(from.named("run", 16));
  EXPECT_FALSE(from.face("face_up"));
  EXPECT_FALSE(from.named("stop", 16));
  EXPECT_FALSE(from.named("info", 16));
  EXPECT_FALSE(from.named("no_such_icon", 16));
  EXPECT_FALSE(from.for_label("A label with no picture", 20));
  EXPECT_TRUE(from.named("folder", 16)) << "the other pictures still load";
  // Here the root itself does not exist, which also gives empty answers and no exception.
  Icons nowhere(root.path() / "missing");
  EXPECT_FALSE(nowhere.named("run", 16));
  EXPECT_FALSE(nowhere.face("field"));
}

// No make_app() here on purpose: the loader must notice the lack of an application before it calls
// the reader, so the count stays at 0.
TEST(Icons, NothingWithoutAGuiApplication) {
  CountingReader counter;
  Icons from(source_root(), counter.reader());
  EXPECT_FALSE(from.named("run", 16));
  EXPECT_EQ(counter.reads, 0);
}

}  // namespace
}  // namespace quembra::app::window

namespace quembra::app::window {
namespace {

TEST(ResourceRoot, AssetsBesideTheExecutableElseTheSourceTree) {
  auto app = make_app();
  const std::filesystem::path beside = QCoreApplication::applicationDirPath().toStdString();
  std::error_code ignored;
  // The fallback can be tested at this point only if no assets folder stands beside the program
  // yet.
  if (!std::filesystem::exists(beside / "assets")) {
    EXPECT_EQ(resource_root(), source_root());
  }
  std::filesystem::create_directories(beside / "assets" / "icons");
  // The answer changes within one process as the folder comes and goes, so resource_root() must
  // look at the disk again at each call.
  EXPECT_EQ(resource_root(), beside);
  EXPECT_EQ(icons_folder(resource_root()), beside / "assets" / "icons");
  // A failed removal throws nothing here; the check below would fail instead.
  std::filesystem::remove_all(beside / "assets", ignored);
  EXPECT_EQ(resource_root(), source_root());
}

}  // namespace
}  // namespace quembra::app::window
