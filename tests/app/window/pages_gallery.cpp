// pages_gallery FOLDER: each page of the window drawn whole at 720 px wide, with
// a project built here applied, as page-{name}.png, and the Solar analysis page
// again with the apartments marked on as page-solar-analysis-on.png. Run under a
// display; exits 1 when a picture is not written or the marked header is not tinted.
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QtTest/QTest>

#include "app/palette.hpp"
#include "app/studies.hpp"
#include "app/window/chips.hpp"
#include "app/window/icons.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "page_host_stub.hpp"
#include "screens.hpp"

namespace {

using namespace quembra::app;
using namespace quembra::app::window;
using namespace quembra::app::window::pages;

constexpr int WIDE = 720;

// Turns a page title into a file name: "Solar analysis" becomes page-solar-analysis. The cast to
// unsigned char keeps tolower defined for characters with a negative value.
std::string file_name(std::string_view title) {
  std::string name = "page-";
  for (const char c : title) name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Fills the lists and a few fields as a project read would.
void apply_project(Pages& pages, HostStub& host) {
  // The last layer name is long on purpose: draw counts a page that grows wider than it may as a
  // failure. The two zone kinds give the zone rows something to name.
  host.read_project({"01 | Walls.Wall.External", "02 | Floor.Slab", "03 | Site Context.3D", "Zones",
                     "A very long layer name that a careless drop-down would let widen the whole page to fit it"},
                    {}, {ZoneKind("Zones", "Unit", 15, 75.0), ZoneKind("Zones", "Balcony", 20, 8.0)});
  // The stub's project read stores options and touches no widget, so the drop-downs on these five
  // pages are filled directly, again with one name that is too long to fit.
  for (auto* pane : {pages.page("General"), pages.page("Model"), pages.page("Solar analysis"),
                     pages.page("Shadow diagram"), pages.page("Sun views")})
    for (auto* combo : pane->content()->findChildren<QComboBox*>())
      combo->addItems({"04 | Shadow Diagrams", "A very long combination name that must not widen the page at all"});
  Settings chosen;
  chosen.set("subject_layers", "01 | Walls.Wall.External, 02 | Floor.Slab");
  chosen.set("apartment_layer", "Zones").set("apartment_names", "Unit");
  chosen.set("balcony_layer", "Zones").set("balcony_names", "Balcony");
  chosen.set("context_layers", "03 | Site Context.3D");
  chosen.set("site_address", "10 Sample Street, Exampleton NSW 2999");
  pages.put(chosen);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes the options it knows out of argc and argv, so the count is checked after the
  // application is made and covers only what is left.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: pages_gallery FOLDER (where the pictures go)\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // mkpath also succeeds when the folder is already there, so the gallery can be run again into
  // the same place.
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "pages_gallery: cannot make the folder %s\n", qPrintable(out.path()));
    return 1;
  }
  Icons from(QUEMBRA_SOURCE_DIR);
  // The theme goes on before a page is built, so the pages are made and drawn under it.
  apply(app, from);
  HostStub host;
  Pages pages(host);
  apply_project(pages, host);
  int failures = 0;
  // Draws one page and returns its picture. The page is first shown at a plain 600 px height to be
  // laid out, then made as tall as its content so that the grab takes all of it. Faults are
  // counted, not returned, so one bad page does not keep the others from being drawn.
  auto draw = [&](std::string_view title, const std::string& name) {
    Scroller* pane = pages.page(title);
    pane->resize(WIDE, 600);
    pane->show();
    static_cast<void>(QTest::qWaitForWindowExposed(pane));
    QWidget* content = pane->content();
    // heightForWidth is negative when a widget's height does not depend on its width; the size
    // hint is used then.
    const int tall = content->heightForWidth(WIDE) > 0 ? content->heightForWidth(WIDE) : content->sizeHint().height();
    pane->resize(WIDE, tall + 2);
    // The new size reaches the layout through events, so they are run, with a short wait after
    // them, before the width is measured and the picture taken.
    QApplication::processEvents();
    QTest::qWait(50);
    // Long names never widen a page: only a row of fourteen hour buttons may.
    if (content->width() > std::max(WIDE, content->minimumSizeHint().width()) ||
        ((title == "General" || title == "Model") && content->width() > WIDE)) {
      std::fprintf(stderr, "pages_gallery: %s is %d px wide\n", name.c_str(), content->width());
      ++failures;
    }
    const QImage image = content->grab().toImage();
    if (!quembra::app::window::testing::save_png(image, out.filePath(QString::fromStdString(name + ".png")),
                                                 "pages_gallery"))
      ++failures;
    pane->hide();
    return image;
  };
  // The plain pictures come first, because the mark and the hints set below stay on the Solar
  // analysis page.
  for (const auto title : PAGES) draw(title, file_name(title));

  pages.mark(PLANS_JOB, true, "1 sheet");
  pages.rows().set_hint("Apartment zones", "Zones holds 15 Unit and 20 Balcony; Unit taken as the dwellings.");
  pages.rows().set_hint("Balcony zones", "Zones holds 15 Unit and 20 Balcony; Balcony taken as open space.");
  pages.rows().set_hint("Communal zones", "Zones holds 15 Unit and 20 Balcony.");
  const QImage marked = draw("Solar analysis", "page-solar-analysis-on");
  const Head& head = pages.rows().heads().at(std::string{PLANS_JOB});
  // Takes a point 4 px in from the right edge of the study's box and 16 px down, and maps it to
  // the content widget, whose top left corner is the origin of the grabbed picture.
  const QPoint corner = head.box->mapTo(pages.page("Solar analysis")->content(), QPoint(head.box->width() - 4, 16));
  const QColor seen = marked.pixelColor(corner);
  if (seen != QColor(BLUE_TINT.r, BLUE_TINT.g, BLUE_TINT.b)) {
    std::fprintf(stderr, "pages_gallery: the marked header is %s, not the blue tint\n", qPrintable(seen.name()));
    ++failures;
  }
  // Reads one hint back by its row label, to see that the text set before the drawing is still
  // held.
  if (pages.rows().hint("Apartment zones").find("Unit taken") == std::string::npos) ++failures;
  if (failures > 0) return 1;
  std::printf("pages_gallery: the seven pages and page-solar-analysis-on.png in %s\n", qPrintable(out.absolutePath()));
  return 0;
}
