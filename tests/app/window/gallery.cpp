// theme_gallery FOLDER: draws every named style in each of its states, with the
// real pictures and with none, and every icon at every size, into FOLDER as
// theme-gallery.png, theme-gallery-plain.png and icons.png. Run under a display
// (a virtual one in CI); exits 1 when a ground it checks has the wrong colour.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHoverEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/icon_tables.hpp"
#include "app/styles.hpp"
#include "app/window/icons.hpp"
#include "app/window/options.hpp"
#include "app/window/picture_label.hpp"
#include "app/window/run_progress.hpp"
#include "app/window/theme.hpp"
#include "screens.hpp"

namespace {

using namespace quembra::app;
using namespace quembra::app::window;

QColor qt(Colour colour) { return QColor(colour.r, colour.g, colour.b); }

enum class State { Normal, Disabled, On, Focused, Hovered };
// The order here is the column order of the gallery. The loops in gallery() count to a literal 5,
// so a new state needs an entry here, a case in state_name() and a higher count in both loops.
constexpr State STATES[] = {State::Normal, State::Disabled, State::On, State::Focused, State::Hovered};
const char* state_name(State state) {
  switch (state) {
    case State::Normal: return "normal";
    case State::Disabled: return "disabled";
    case State::On: return "ticked / pressed";
    case State::Focused: return "focused";
    case State::Hovered: return "hovered";
  }
  return "";
}

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The part after the last dot: "Dock.Vertical.TScrollbar" gives "TScrollbar", and a name with no
// dot, such as "TSeparator", comes back whole.
std::string_view kind_of(std::string_view style) {
  const auto dot = style.rfind('.');
  return dot == std::string_view::npos ? style : style.substr(dot + 1);
}

// A control of the style's kind, showing a sample of what it dresses.
QWidget* sample(std::string_view style, State state, Icons& from) {
  // The widget is made without a parent; the layout in gallery() hands it to the page, which then
  // deletes it. Focus and hover are not set here, because they need a window that is already
  // shown.
  const auto kind = kind_of(style);
  QWidget* made = nullptr;
  if (kind == "TButton") {
    if (style.starts_with("Tab")) {
      made = tab("Solar analysis", nullptr, from);
    } else if (style.starts_with("Tile")) {
      auto* tile = new QToolButton;
      tile->setText("Plans");
      dress(*tile, button_options("plans_bands", 16, from));
      made = tile;
    } else {
      made = button(style.starts_with("Run") ? "Run" : "Button", style.starts_with("Run") ? "run" : "", nullptr, from);
    }
    // setDown() gives the pressed look without a click and without emitting pressed().
    if (state == State::On) static_cast<QAbstractButton*>(made)->setDown(true);
  } else if (kind == "TLabel") {
    made = label("Apartment zones", nullptr, from);
  } else if (kind == "TFrame" || kind == "TSeparator") {
    auto* frame = new QFrame;
    // An empty frame has no contents to give it a size, so each one gets a fixed size that leaves
    // its ground or line visible.
    frame->setFixedSize(kind == "TSeparator" ? QSize(140, 1) : QSize(140, style.starts_with("Box") ? 48 : 28));
    made = frame;
  } else if (kind == "TEntry") {
    auto* entry = new QLineEdit("14 |");
    // A text field has nothing to press, so its "On" column shows the read-only look instead.
    if (state == State::On) entry->setReadOnly(true);
    made = entry;
  } else if (kind == "TCombobox") {
    auto* combo = new QComboBox;
    combo->addItems({"04 | Shadow Diagrams", "01 | Plans"});
    made = combo;
  } else if (kind == "TSpinbox") {
    auto* spin = new QSpinBox;
    spin->setValue(60);
    made = spin;
  } else if (kind == "TCheckbutton") {
    auto* tick = style.starts_with("Study") ? study("Apartments", nullptr, from) : new QCheckBox("Draw on sheets");
    // The plain study header is ticked in every column, Normal included; the ground check at the
    // end of gallery() reads that Normal sample and expects the colour of a study that is on.
    if (state == State::On || style == "Study.TCheckbutton") tick->setChecked(true);
    made = tick;
  } else if (kind == "TProgressbar") {
    auto* bar = new RunProgress(nullptr, from);
    bar->set_value(state == State::On ? 100 : 60);
    bar->setFixedWidth(140);
    made = bar;
  } else if (kind == "TScale") {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    made = slider;
  } else if (kind == "TScrollbar") {
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setPageStep(30);
    bar->setFixedHeight(56);
    made = bar;
  }
  // A style of a kind not handled above has no sample: its row keeps the name and the cell stays
  // empty.
  if (made == nullptr) return nullptr;
  // A name without a dot, such as "TButton", is the plain look, so the control keeps what it was
  // built with; "TSeparator" is the exception and is restyled. The plain sliders, progress bars
  // and scrollbars are left alone too, while "Dock.Vertical.TScrollbar" begins differently and is
  // restyled.
  const bool bare = style.find('.') == std::string_view::npos && style != "TSeparator";
  if (!bare && !style.starts_with("Horizontal.T") && style != "Vertical.TScrollbar") restyle(*made, style);
  if (state == State::Disabled) made->setEnabled(false);
  made->setFocusPolicy(Qt::StrongFocus);
  return made;
}

// The list holds views, not copies, so the text behind them must outlive the rows and map keys
// made from it. A name listed twice would get two rows but only one map entry, the later one, and
// the earlier row would never be shown focused or hovered.
std::vector<std::string_view> every_style() {
  std::vector<std::string_view> names;
  for (const auto& style : named_styles()) names.push_back(style.name);
  for (std::string_view extra :
       {"Horizontal.TProgressbar", "Horizontal.TScale", "Vertical.TScrollbar", "Dock.Vertical.TScrollbar"})
    names.push_back(extra);
  return names;
}

bool save(const QImage& image, const QString& path) {
  return quembra::app::window::testing::save_png(image, path, "theme_gallery");
}

// A mismatch is reported and counted rather than ending the run, so one run names every wrong
// ground; main() turns a count above zero into exit code 1.
struct Checks {
  int failures = 0;
  void expect(const QImage& image, QPoint at, Colour colour, const char* what) {
    const QColor got = image.pixelColor(at);
    // The match is exact, with no tolerance, and the expected colour is opaque.
    if (got == qt(colour)) return;
    std::fprintf(stderr, "theme_gallery: %s is %s at (%d, %d), not %s\n", what, qPrintable(got.name()), at.x(), at.y(),
                 colour.hex().c_str());
    ++failures;
  }
};

// One gallery page: every style in every state, grabbed from a shown window.
QImage gallery(QApplication& app, const std::filesystem::path& root, Checks& checks, bool check) {
  // Declared before the page, so it is destroyed after the widgets that were built with it.
  Icons from(root);
  // The look belongs to the whole application. main() calls gallery() twice in one process, so
  // each call applies its own root again before it builds a widget.
  apply(app, from);
  QFrame page;
  restyle(page, "Page.TFrame");
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(PAD, PAD, PAD, PAD);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  for (int column = 0; column < 5; ++column) {
    auto* head = new QLabel(state_name(STATES[column]));
    restyle(*head, "Strong.TLabel");
    grid->addWidget(head, 0, column + 1);
  }
  // Finds a sample again by style and state. The pointers do not own anything, and a style without
  // a sample has no entry.
  std::map<std::pair<std::string_view, State>, QWidget*> cells;
  int row = 1;
  for (auto style : every_style()) {
    auto* name = new QLabel(text_of(style));
    restyle(*name, "Hint.TLabel");
    grid->addWidget(name, row, 0);
    for (int column = 0; column < 5; ++column) {
      if (QWidget* cell = sample(style, STATES[column], from)) {
        // With an alignment the grid leaves the control at its own preferred size instead of
        // stretching it to fill the cell.
        grid->addWidget(cell, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
        cells[{style, STATES[column]}] = cell;
      }
    }
    ++row;
  }
  page.show();
  // Running out of time here or below only prints a message: the page is still grabbed and the
  // exit code does not change.
  if (!QTest::qWaitForWindowExposed(&page, 60000)) std::fprintf(stderr, "theme_gallery: the window was never shown\n");
  page.activateWindow();
  if (!QTest::qWaitForWindowActive(&page, 60000))
    std::fprintf(stderr, "theme_gallery: the window never became active\n");
  // Taken once the window is up, so the layout has given every cell its real place. The focused
  // and hovered columns still look normal in this first picture.
  QImage image = page.grab().toImage();
  // One control has focus at a time, and the pointer is over one at a time: put each
  // focused and hovered sample in its state in turn and lay its picture over.
  QPainter painter(&image);
  for (const auto& [key, cell] : cells) {
    if (key.second == State::Focused) {
      cell->setFocus(Qt::OtherFocusReason);
      // The wait runs the event loop for up to five seconds, since focus may arrive only with
      // later events. A control that never gets it is reported and still drawn as it is.
      if (!QTest::qWaitFor([cell] { return cell->hasFocus(); }, 5000))
        std::fprintf(stderr, "theme_gallery: %s never took the focus\n", key.first.data());
    } else if (key.second == State::Hovered) {
      // The gallery is taller than the screen, so the pointer cannot reach every
      // sample: tell each it is under the pointer as the toolkit would.
      const QPointF inside(cell->width() - 4, cell->height() / 2);
      // Styles learn of the pointer through underMouse(), which this attribute answers, while the
      // event informs controls that follow the pointer themselves. The point lies four pixels
      // inside the right edge at half height, which on a combo or spin box is over its arrows; the
      // old position of (-1, -1) means the pointer came from outside.
      cell->setAttribute(Qt::WA_UnderMouse, true);
      QHoverEvent hover(QEvent::HoverEnter, inside, cell->mapToGlobal(inside), QPointF(-1, -1));
      QCoreApplication::sendEvent(cell, &hover);
    } else {
      continue;
    }
    // The cell's position within the page is also its position in the image, so the new picture
    // covers exactly the old one.
    painter.drawPixmap(cell->mapTo(&page, QPoint(0, 0)), cell->grab());
  }
  painter.end();
  // Only the run with real pictures asks for these checks. The points follow each sample's own
  // size and place, so a change of layout does not move them off the control; at() throws if one
  // of the two styles is no longer listed.
  if (check) {
    checks.expect(image, QPoint(2, 2), PAGE, "the page ground");
    const auto* run = cells.at({"Run.TButton", State::Normal});
    checks.expect(image, run->mapTo(&page, QPoint(8, run->height() / 2)), BLUE_TINT, "the middle of the Run button");
    const auto* header = cells.at({"Study.TCheckbutton", State::Normal});
    checks.expect(image, header->mapTo(&page, QPoint(header->width() - 3, header->height() / 2)), BLUE_TINT,
                  "the header of a study that is on");
  }
  return image;
}

// Every icon at every size, on the surround grey and on white.
QImage icon_sheet(const std::filesystem::path& root) {
  Icons from(root);
  const auto& names = icon_names();
  constexpr int columns = 3;
  constexpr int row_height = 56;
  // The width of one ground's strip: a gap first, then each size with a gap after it. With sizes
  // 16 and 24 and a gap of 10 it would be 10 + 26 + 34 = 70.
  int half = PAD;
  for (int size : SIZES) half += size + PAD;
  // Rounded up so that no name is left over: 10 names in 3 columns give (10 + 2) / 3 = 4 rows,
  // filled as 4, 4 and 2.
  const int per_column = static_cast<int>((names.size() + columns - 1) / columns);
  QImage image(columns * 2 * half, per_column * row_height, QImage::Format_ARGB32);
  image.fill(qt(CHROME));
  QPainter painter(&image);
  // Each column is two strips wide. The left one keeps the grey of the fill and the right one is
  // painted white here.
  for (int column = 0; column < columns; ++column)
    painter.fillRect(QRect(column * 2 * half + half, 0, half, image.height()), qt(SURFACE));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Names run down a column before starting the next. With 4 rows to a column, name 5 lands in
    // column 1, row 1, and its top is 56 + 4 = 60.
    const int column = static_cast<int>(i) / per_column;
    const int top = (static_cast<int>(i) % per_column) * row_height + (row_height - 48) / 2;
    for (int ground = 0; ground < 2; ++ground) {
      int x = column * 2 * half + ground * half + PAD;
      for (int size : SIZES) {
        // Icons stand on a common base line: with top at 60, a 16 pixel icon starts at 92 and ends
        // at 108, as a 48 pixel one does. A picture that is not found leaves a gap, because x
        // moves on either way.
        if (const auto picture = from.named(names[i], size)) painter.drawPixmap(x, top + 48 - size, *picture);
        x += size + PAD;
      }
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Counted after QApplication is built, since it takes the options meant for Qt out of argc and
  // argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: theme_gallery FOLDER (where the pictures go)\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "theme_gallery: cannot make the folder %s\n", qPrintable(out.path()));
    return 1;
  }
  const std::filesystem::path source = QUEMBRA_SOURCE_DIR;
  // A root with no pictures in it gives the plain gallery. The process id in the name keeps runs
  // at the same time out of each other's folder.
  const auto empty = std::filesystem::temp_directory_path() /
                     ("quembra-empty-root-" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::create_directories(empty);
  Checks checks;
  bool saved = save(gallery(app, source, checks, true), out.filePath("theme-gallery.png"));
  // save() stands before && so that it runs even when an earlier picture failed; the other way
  // round, one failure would skip the rest.
  saved = save(gallery(app, empty, checks, false), out.filePath("theme-gallery-plain.png")) && saved;
  saved = save(icon_sheet(source), out.filePath("icons.png")) && saved;
  std::error_code ignored;
  std::filesystem::remove_all(empty, ignored);
  // Tested last, so a run with a wrong ground still leaves its pictures to look at.
  if (!saved || checks.failures > 0) return 1;
  std::printf("theme_gallery: theme-gallery.png, theme-gallery-plain.png and icons.png in %s\n",
              qPrintable(out.absolutePath()));
  return 0;
}
