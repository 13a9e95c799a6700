// overlay_gallery STATE FOLDER: the reference picture and its palette on the
// virtual display the display fixture started, drawn as overlay.png and, locked,
// overlay-locked.png; the window manager is asked through xprop whether the
// picture is half see-through and on top. Exits 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QtTest/QTest>

#include "app/window/overlay.hpp"
#include "app/window/palette_window.hpp"
#include "screens.hpp"

namespace {

using namespace quembra::app::window;

QString xprop(WId window, const char* property) {
  QProcess run;
  run.start("xprop", {"-id", QString::number(window), property});
  if (!run.waitForFinished(60000)) return {};
  return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

// The palette and the picture as the screen shows them.
QImage screen_shot(Palette& palette) {
  QApplication::processEvents();
  QTest::qWait(200);
  const quembra::app::Placement frame = palette.overlay().placement();
  QRect area = palette.frameGeometry().united(QRect(frame.x(), frame.y(), frame.width(), frame.height()));
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: overlay_gallery STATE FOLDER\n");
    return 2;
  }
  std::string display;
  std::getline(std::ifstream(std::string(argv[1]) + "/display"), display);
  if (display.empty()) return 1;
  ::setenv("DISPLAY", (":" + display + ".0").c_str(), 1);
  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path())) return 1;

  // A picture with a gradient and a transparent band, as a rendering might have.
  QImage picture(800, 500, QImage::Format_ARGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 0, 500);
  sky.setColorAt(0, QColor(120, 170, 230));
  sky.setColorAt(1, QColor(240, 220, 180));
  painter.fillRect(picture.rect(), sky);
  painter.fillRect(300, 150, 200, 250, QColor(90, 90, 100));
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.fillRect(0, 440, 800, 60, Qt::transparent);
  painter.end();
  const QString file = QDir::temp().filePath("quembra-overlay-gallery.png");
  picture.save(file);

  int failures = 0;
  Palette* palette = show_palette(nullptr, [] { return std::string{"Tower"}; });
  if (!palette->take(file.toStdString()).empty()) ++failures;
  static_cast<void>(QTest::qWaitForWindowExposed(palette));
  static_cast<void>(QTest::qWaitForWindowExposed(&palette->overlay()));
  if (!testing::save_png(screen_shot(*palette), out.filePath("overlay.png"), "overlay_gallery")) ++failures;

  const WId picture_window = palette->overlay().winId();
  const QString opacity = xprop(picture_window, "_NET_WM_WINDOW_OPACITY");
  // Half of 0xffffffff, as the toolkit writes it.
  if (!opacity.contains("2147483647") && !opacity.contains("2147483648")) {
    std::fprintf(stderr, "overlay_gallery: the picture's opacity reads %s\n", qPrintable(opacity));
    ++failures;
  }
  QTest::qWait(100);
  const QString state = xprop(picture_window, "_NET_WM_STATE");
  if (!state.contains("_NET_WM_STATE_ABOVE")) {
    std::fprintf(stderr, "overlay_gallery: the picture is not kept on top: %s\n", qPrintable(state));
    ++failures;
  }
  palette->lock_tick()->setChecked(true);
  if (!testing::save_png(screen_shot(*palette), out.filePath("overlay-locked.png"), "overlay_gallery")) ++failures;
  palette->close();
  QFile::remove(file);
  if (failures > 0) return 1;
  std::printf("overlay_gallery: overlay.png and overlay-locked.png in %s\n", qPrintable(out.absolutePath()));
  return 0;
}
