// window_gallery STATE FOLDER: the whole window on the virtual display that the
// display fixture started (its number in STATE/display), opened on the sun
// views, then each page opened by its tab and drawn as window-{page}.png. Exits 1 when a picture is
// not written or the sun views are not open and queued.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/studies.hpp"
#include "app/window/dock.hpp"
#include "app/window/info_band.hpp"
#include "app/window/main_window.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/scroller.hpp"
#include "app/window/thumbnails.hpp"
#include "app/window/qt_text.hpp"
#include "screens.hpp"

namespace {

using namespace quembra::app;
using namespace quembra::app::window;

std::string file_name(std::string_view title) {
  std::string name = "window-";
  for (const char c : title) name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".png";
}

// The widget's picture once drawing has settled: posted layouts and repaints
// run, then two grabs in a row agree. On a loaded machine a fixed pause could
// catch the sheet panel mid-layout, its cards still at their smallest.
QImage settled(QWidget* widget) {
  QImage last;
  QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired()) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QImage now = widget->grab().toImage();
    if (now == last) return now;
    last = std::move(now);
    QTest::qWait(20);
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_gallery STATE FOLDER\n");
    return 2;
  }
  std::string display;
  std::getline(std::ifstream(std::string(argv[1]) + "/display"), display);
  if (display.empty()) {
    std::fprintf(stderr, "window_gallery: no display number in %s/display\n", argv[1]);
    return 1;
  }
  ::setenv("DISPLAY", (":" + display + ".0").c_str(), 1);
  const std::string home = QDir::tempPath().toStdString() + "/quembra-window-gallery-" + std::to_string(::getpid());
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("APPDATA", (home + "/appdata").c_str(), 1);
  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path())) return 1;

  WindowSettings settings = default_window_settings();
  // A stand-in project with a location, so the thumbnails carry the sun.
  settings.running = [] {
    return std::vector<quembra::archicad::Instance>{quembra::archicad::Instance(19999, "Sample")};
  };
  settings.read = [](int) {
    ProjectOptions::Members members;
    members.project = "Sample";
    members.tapir = "1.2.3";
    members.latitude = -33.87;
    members.longitude = 151.21;
    return ProjectOptions(std::move(members));
  };
  Window window(std::move(settings));
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  int failures = 0;
  const int strip = window.tab_strip()->sizeHint().width();
  const int wanted = std::max(1072, window.fold_below());
  // The fold leaves room for the strip at its widest, every tab bold and marked.
  if (window.fold_below() < std::max(960, strip + 337) || window.width() != wanted || window.height() != 856) {
    std::fprintf(stderr,
                 "window_gallery: the strip asks %d px and folds at %d, so the window should be %dx856, not %dx%d\n",
                 strip, window.fold_below(), wanted, window.width(), window.height());
    ++failures;
  }
  if (!window.ask_for("views") || window.open_section() != "Sun views" ||
      utf8_text(window.tab("Sun views")->text()) != "Sun views \u2022") {
    std::fprintf(stderr, "window_gallery: the sun views are not open and queued\n");
    ++failures;
  }
  for (const auto title : PAGES) {
    // Opened as a person opens it, by its tab.
    QTest::mouseClick(window.tab(title), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return window.open_section() == title; }, 120000)) {
      std::fprintf(stderr, "window_gallery: clicking its tab did not open %s\n", std::string{title}.c_str());
      ++failures;
    }
    // A page smaller than its stack is a clip on a blank card, not a picture of it.
    const QWidget* page = window.pages().page(title);
    if (page->size() != page->parentWidget()->size()) {
      std::fprintf(stderr, "window_gallery: %s is %dx%d in a card of %dx%d\n", std::string{title}.c_str(),
                   page->width(), page->height(), page->parentWidget()->width(), page->parentWidget()->height());
      ++failures;
    }
    // The pointer leaves the tab, so the picture shows the page at rest.
    QTest::mouseMove(window.band(), QPoint(window.band()->width() - 4, window.band()->height() - 4));
    const QImage image = settled(&window);
    if (!quembra::app::window::testing::save_png(image, out.filePath(QString::fromStdString(file_name(title))),
                                                 "window_gallery"))
      ++failures;
  }
  // The sheet panel: apartments in winter, shadows for winter and equinox, a site with its 3D context.
  window.pages().put(Settings()
                         .set("study_sun_eyes", false)
                         .set("study_plans", true)
                         .set("study_shadows", true)
                         .set("shadow_day_winter", true)
                         .set("shadow_day_equinox", true)
                         .set("study_site", true)
                         .set("site_context", true)
                         .set("site_site", false)
                         .set("site_summary", false)
                         .set("site_model", true));
  window.sync();
  window.show_section("Shadow diagram");
  const auto save = [&](QWidget* widget, const char* name) {
    if (!quembra::app::window::testing::save_png(settled(widget), out.filePath(name), "window_gallery")) ++failures;
  };
  save(window.dock(), "sheet-panel.png");
  // Pointing at SD.02 puts its figures in the band.
  const std::vector<Sheet> sheets = window.planned();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].number() != "SD.02") continue;
    SheetView* view = window.dock()->thumbnails()[i];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view, &enter);
    if (!QTest::qWaitFor([&] { return utf8_text(window.band()->shown_title()) == "SD.02"; }, 10000)) {
      std::fprintf(stderr, "window_gallery: pointing at SD.02 shows %s\n", qPrintable(window.band()->shown_title()));
      ++failures;
    }
    save(&window, "window-sheet-hover.png");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
  }
  window.dock()->fold(true);
  save(&window, "sheet-panel-folded.png");
  QDir(QString::fromStdString(home)).removeRecursively();
  if (failures > 0) return 1;
  std::printf("window_gallery: the seven pages of the window in %s\n", qPrintable(out.absolutePath()));
  return 0;
}
