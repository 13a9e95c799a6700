// kit_gallery FOLDER: the window's own controls and the information box, drawn
// into FOLDER as about-top.png, about-sources.png, chooser.png and kit.png. Run
// under a display (a virtual one in CI); exits 1 when a picture is not written or
// a control is not where it should be.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "app/hours.hpp"
#include "app/window/about.hpp"
#include "app/window/chips.hpp"
#include "app/window/chooser.hpp"
#include "app/window/icons.hpp"
#include "app/window/info_band.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "app/window/ticks.hpp"
#include "app/window/tiles.hpp"
#include "app/window/toggles.hpp"
#include "screens.hpp"

namespace {

using namespace quembra::app;
using namespace quembra::app::window;

// Upper bound in milliseconds for the polled waits below. A condition that comes true sooner ends
// its wait at once, so a generous figure costs time only when a check fails.
constexpr int DEADLINE_MS = 20000;

// Counts failures instead of stopping at the first, so one run still attempts the later pictures
// and reports each thing that went wrong. main turns a count above zero into exit code 1.
struct Run {
  QDir out;
  int failures = 0;
  void save(const QImage& image, const char* name) {
    if (!testing::save_png(image, out.filePath(name), "kit_gallery")) ++failures;
  }
  void expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "kit_gallery: %s\n", what);
    ++failures;
  }
};

// The second show_about call's result is dropped and the checks go on through the first pointer,
// so this relies on the call reusing the open box and scrolling it to the sources.
void about_pictures(Run& run, QWidget& main) {
  auto* box = show_about(&main, TOP);
  run.expect(QTest::qWaitForWindowExposed(box), "the information box did not show");
  run.expect(QTest::qWaitFor([&] { return box->page()->verticalScrollBar()->value() == 0; }, DEADLINE_MS),
             "the information box did not open at its top");
  run.save(box->grab().toImage(), "about-top.png");
  show_about(&main, SOURCES_SECTION);
  // Maps the heading's top left corner into the viewport, so y is its distance below the visible
  // top edge and changes as the page scrolls.
  const auto heading_at = [&] { return box->sources_heading()->mapTo(box->page()->viewport(), QPoint(0, 0)).y(); };
  run.expect(QTest::qWaitFor([&] { return heading_at() == 12; }, DEADLINE_MS),
             "the sources heading is not 12 px below the page's top");
  run.save(box->grab().toImage(), "about-sources.png");
  box->close();
}

void chooser_picture(Run& run, QWidget& main) {
  ChooserRequest request;
  request.title = "Apartment zone layers";
  request.hint = "Tick the layers whose Zones are apartments. The search narrows the list; ticks it hides are kept.";
  const char* kinds[] = {"Walls", "Slabs", "Zones", "Roof", "Columns"};
  // Eight storeys by five kinds make forty names, from "01 | Walls" to "08 | Columns". The leading
  // zero is literal, so the two-digit form holds for storeys below ten.
  for (int storey = 1; storey <= 8; ++storey)
    for (const char* kind : kinds) request.available.push_back(QString("0%1 | %2").arg(storey).arg(kind).toStdString());
  // Two of these four ticks contain "zones" and two do not; the count after the search depends on
  // that split.
  request.chosen = {"01 | Zones", "02 | Zones", "03 | Walls", "04 | Slabs"};
  request.typed = true;
  // ask runs the dialog in its own modal loop and returns once it is closed, so the timer has to
  // be started before the call and its callback does the typing, checking and closing from inside
  // that loop.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&run, poll] {
    auto* open = dynamic_cast<LayerChooser*>(QApplication::activeModalWidget());
    // Until the chooser is up and visible the callback does nothing, and the next tick tries
    // again.
    if (open == nullptr || !open->isVisible()) return;
    // Stopped before any events are processed, since a further tick during processEvents would
    // enter this callback a second time.
    poll->stop();
    QTest::keyClicks(open->findChild<QLineEdit*>("find"), "zones");
    QApplication::processEvents();
    int shown = 0;
    // Counts the ticked boxes that exist as children, visible or not, so a filtered row that was
    // kept as a hidden child would still be counted.
    for (auto* row : open->findChildren<QCheckBox*>()) shown += row->isChecked() ? 1 : 0;
    // "01 | Zones" and "02 | Zones" match the search, giving 2 rows, while ticked() must still
    // hold the Walls and Slabs layers as well, giving 4.
    run.expect(shown == 2 && open->ticked().size() == 4, "the search should hide two of the four ticks");
    run.save(open->grab().toImage(), "chooser.png");
    // Ends the modal loop so that ask returns; without it the program would wait here for a
    // person.
    open->reject();
  });
  poll->start(5);
  LayerChooser::ask(&main, request);
  delete poll;
}

void kit_picture(Run& run) {
  QWidget window;
  window.setWindowTitle("Widget kit");
  window.resize(640, 520);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The kit's controls stand on a box's white, as they do on every page.
  auto* pane = new Scroller(&window, SURFACE);
  column->addWidget(pane, 1);
  auto* band = new InfoBand(&window);
  column->addWidget(band);
  Tooltip::set_band(band);
  band->resting({"analysis", "Solar analysis", "Hours of direct sun to each apartment.", "Point at a control.", ""});

  auto* fields = new QVBoxLayout(pane->content());
  fields->setContentsMargins(14, 14, 14, 14);
  fields->setSpacing(8);
  auto* content = pane->content();
  fields->addWidget(new QLabel("Grid", content));
  auto* grid = new Tiles(content, {{"2.0", "grid_rough", "A coarse grid: quick."},
                                   {"1.0", "grid_normal", "The usual grid."},
                                   {"0.5", "grid_fine", "A fine grid: slow."}});
  grid->insert("1.0");
  fields->addWidget(grid);
  fields->addWidget(new QLabel("Surfaces", content));
  auto* surfaces = new Tiles(content,
                             {{"glazing", "glazing", "Glazing."},
                              {"floors", "plans_bands", "Floors."},
                              {"ground", "ground_plane", "Open ground."}},
                             {}, true);
  surfaces->insert("glazing, ground");
  fields->addWidget(surfaces);
  fields->addWidget(new QLabel("Plan times", content));
  auto* hours = new Ticks(content, hour_choices(true), clock_text, true);
  hours->insert("08:00-15:00");
  fields->addWidget(hours);
  fields->addWidget(new QLabel("Draw", content));
  // Plain locals declared here would be destroyed before window and the toggles bound to them;
  // static storage outlives both. One starts on and one off, so the picture shows both states.
  static BoolVar trees(true);
  static BoolVar roads(false);
  auto* toggles = new Toggles(content);
  toggles->add(trees, "Trees", "neighbours");
  toggles->add(roads, "Roads", "site");
  fields->addWidget(toggles);
  fields->addWidget(new QLabel("Apartment zone layers", content));
  auto* chips = new Chips(content, {}, {}, "none chosen", "Apartment zone layers");
  chips->insert(
      "01 | Zone.Units, 02 | Zone.Units, 03 | Zone.Units, 04 | Zone.Units, 05 | Zone.Units Penthouse, "
      "06 | Zone.Units, 07 | Zone.Balconies");
  fields->addWidget(chips);
  fields->addStretch(1);

  window.show();
  run.expect(QTest::qWaitForWindowExposed(&window), "the kit window did not show");
  // Chips on the same row share a top edge, so the number of distinct y values is the number of
  // rows.
  const auto rows = [&] {
    std::set<int> tops;
    for (auto* piece : chips->pieces()) tops.insert(piece->y());
    return tops.size();
  };
  run.expect(QTest::qWaitFor([&] { return rows() == 2; }, DEADLINE_MS), "the chips should flow into two rows");
  auto* cross = chips->pieces().at(1)->findChild<QToolButton*>();
  // The event is sent straight to the cross of the second chip, so the check does not depend on
  // where the display's pointer is.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(cross, &enter);
  run.expect(band->shown_title() == "Drop 02 | Zone.Units", "the band should explain the chip's ×");
  QApplication::processEvents();
  run.save(window.grab().toImage(), "kit.png");
  // The band is a child of the local window and dies with it on return, so the shared tooltip
  // pointer has to be cleared first.
  Tooltip::set_band(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Counted after QApplication is built, because Qt removes the options it knows, such as
  // -platform, from argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_gallery FOLDER (where the pictures go)\n");
    return 2;
  }
  Run run{QDir(QString::fromLocal8Bit(argv[1]))};
  if (!QDir().mkpath(run.out.path())) {
    std::fprintf(stderr, "kit_gallery: cannot make the folder %s\n", qPrintable(run.out.path()));
    return 1;
  }
  Icons from(QUEMBRA_SOURCE_DIR);
  apply(app, from);
  wheel_reaches_the_pointer(app);
  // Stands in as the parent for the information box and the chooser; the kit picture builds a
  // window of its own.
  QWidget main;
  main.resize(900, 700);
  main.show();
  about_pictures(run, main);
  chooser_picture(run, main);
  kit_picture(run);
  if (run.failures > 0) return 1;
  std::printf("kit_gallery: about-top.png, about-sources.png, chooser.png and kit.png in %s\n",
              qPrintable(run.out.absolutePath()));
  return 0;
}
