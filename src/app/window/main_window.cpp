/*
 * Builds the main window and keeps its tabs, pages, dock and explanation band agreeing with one
 * set of settings. The constructor builds the parts, measures the tab strip to decide when the
 * dock folds, lays any saved settings over the factory ones and starts the timer that calls drain.
 * The pages hold the settings; sync reads them back and repaints the tabs, the study rows and the
 * dock, so it has to follow a change to them. Explanations reach the band from a Tooltip on a
 * control, from a sheet in the dock through sheet_under, and as the resting text that show_section
 * sets.
 */
#include "app/window/main_window.hpp"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/frame_size.hpp"
#include "app/icon_tables.hpp"
#include "app/preferences.hpp"
#include "app/studies.hpp"
#include "app/window/dock.hpp"
#include "app/window/icons.hpp"
#include "app/window/info_band.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/run_progress.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "app/window/toggles.hpp"
#include "package/package.hpp"

namespace quembra::app::window {

namespace {

// This and BUTTON_ICON have to be sizes listed in SIZES: at any other size Icons::named answers
// nothing, and the tabs and buttons would show their text alone.
constexpr int TAB_ICON = 32;
constexpr int BUTTON_ICON = 16;
constexpr int TAB_GAP = 4;
constexpr int BUTTON_GAP = 6;
constexpr int STATUS_WRAP = 620;
constexpr std::string_view RESTING_LINE =
    "Point at anything, or tab to it, for what it is and what happens when it is wrong.";

// A separator one pixel thick. Only the thin side is fixed, so the layout is free to stretch the
// other.
QFrame* rule(QWidget* parent, bool vertical = false) {
  auto* line = new QFrame(parent);
  restyle(*line, "Rule.TFrame");
  if (vertical) line->setFixedWidth(1);
  else line->setFixedHeight(1);
  return line;
}

QFrame* chrome(QWidget* parent) {
  auto* frame = new QFrame(parent);
  restyle(*frame, "Chrome.TFrame");
  return frame;
}

// A button with its picture and its explanation. A width_chars of 0 sets no least width, and an
// empty title makes the button's text the title in the band. The Tooltip is a child of the button
// and is deleted with it, so nobody keeps the pointer.
QPushButton* chrome_button(QWidget* parent, std::string_view text, std::string_view icon, int width_chars,
                           std::string_view title, std::string detail) {
  auto* button = new QPushButton(qt_text(text), parent);
  restyle(*button, "Chrome.TButton");
  if (const auto picture = icons().named(icon, BUTTON_ICON)) button->setIcon(QIcon(*picture));
  button->setIconSize(QSize(BUTTON_ICON, BUTTON_ICON));
  if (width_chars > 0) button->setMinimumWidth(chars(*button, width_chars));
  new Tooltip(*button, std::move(detail), std::string{title.empty() ? text : title});
  return button;
}

// Sheets are named even when there are none, models only when there are some: 1 and 0 give "1
// sheet", 3 and 1 give "3 sheets, 1 model", 0 and 2 give "0 sheets, 2 models".
std::string count_text(int sheets, int models) {
  std::string text = std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets");
  if (models > 0) text += ", " + std::to_string(models) + (models == 1 ? " model" : " models");
  return text;
}

}  // namespace

Window::Window(WindowSettings given, QWidget* parent)
    : QWidget(parent), settings_(std::move(given)), fold_below_(FOLD_BELOW) {
  setWindowTitle(qt_text(package::PRODUCT));
  setMinimumSize(LEAST_WIDTH, LEAST_HEIGHT);
  // Without a primary screen the rectangle stays empty, and fitted then hands back the size it was
  // asked for.
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  const auto fitted = [&](int width, int height) {
    return screen.isEmpty() ? FrameSize{width, height} : on_the_screen(width, height, screen.width(), screen.height());
  };
  const FrameSize opening = fitted(OPENING_WIDTH, OPENING_HEIGHT);
  resize(opening.width, opening.height);
  queue_ = std::make_unique<RunQueue>(*this, settings_.queue);
  build();
  // The window is not shown yet, so the layout is worked out here instead of at the first show,
  // ahead of the strip being measured.
  layout()->activate();
  fold_below_ = fold_below_for(widest_strip());
  // A window narrower than fold_below_ folds its dock, so opening at OPENING_WIDTH would start
  // folded. If the strip gave 1260 against an opening width of 1200, the window asks for 1260,
  // which is not below the limit and leaves the dock open. The screen still has its say through
  // fitted.
  if (fold_below_ > OPENING_WIDTH) {
    const FrameSize wider = fitted(fold_below_, OPENING_HEIGHT);
    resize(wider.width, wider.height);
  }
  // Taken between build and restore, while the pages still hold the values they were built with.
  // After apply it would record the person's saved settings as the factory ones.
  factory_ = settings();
  if (const auto restored = restore(settings())) {
    apply(restored->settings);
    write(restored->line);
  }
  refresh();
  // The first tick needs a running event loop, so drain is not called by the timer before this
  // constructor has returned.
  drain_timer_ = new QTimer(this);
  QObject::connect(drain_timer_, &QTimer::timeout, this, [this] { drain(); });
  drain_timer_->start(DRAIN_MILLISECONDS);
}

// The members, pages_ and queue_ among them, are destroyed before the base class deletes the child
// widgets. With the shared band cleared, a focus or leave event on a control during that time
// finds no band and reads no explanation.
Window::~Window() {
  if (drain_timer_) drain_timer_->stop();
  Tooltip::set_band(nullptr);
}

void Window::build() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // The full name is needed: inside a member function a bare apply would find Window::apply and
    // never look further.
    quembra::app::window::apply(*app, icons());
    wheel_reaches_the_pointer(*app);
  }
  paint_ground(*this, CHROME);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The band exists before any control registers its explanation.
  band_ = new InfoBand(this);
  Tooltip::set_band(band_);
  auto* run_bar = chrome(this);
  column->addWidget(picker_row());
  column->addWidget(rule(this));
  auto* middle = chrome(this);
  auto* across = new QHBoxLayout(middle);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  auto* page_area = new QWidget(middle);
  across->addWidget(page_area, 1);
  across->addWidget(rule(middle, true));
  dock_ = new Dock(middle, [this](const Sheet* sheet) { sheet_under(sheet); });
  across->addWidget(dock_);
  column->addWidget(middle, 1);
  column->addWidget(rule(this));
  column->addWidget(band_);
  column->addWidget(rule(this));
  column->addWidget(run_bar);

  auto* area = new QVBoxLayout(page_area);
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  // The pages are handed this window while they are being built, so the band and the dock, which
  // show_section and sync use, are made before them.
  area->addWidget(sections(), 1);

  auto* bar = new QVBoxLayout(run_bar);
  bar->setContentsMargins(8, 6, 8, 8);
  bar->setSpacing(0);
  bar->addWidget(controls());
  // Runs once the tabs, the pages, the stack and the band all exist, since show_section uses each
  // of them without a check. It also sets showing_, which settings and showEvent read.
  show_section(FIRST_PAGE);
  sync();
}

QWidget* Window::picker_row() {
  auto* row = chrome(this);
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(8, 8, 8, 2);
  grid->setHorizontalSpacing(BUTTON_GAP);
  grid->setVerticalSpacing(2);
  grid->setColumnStretch(1, 1);
  // Shared by the label and the picker, so pointing at either one explains the same thing.
  const std::string picker_detail =
      "Every open Archicad has its own port, so there is no single right one. The studies read and draw in the "
      "chosen project, and the wrong one measures the wrong building without a word. Press Refresh after opening or "
      "closing a project.";
  auto* label = new QLabel(QStringLiteral("Archicad"), row);
  restyle(*label, "Chrome.TLabel");
  new Tooltip(*label, picker_detail, "Archicad");
  grid->addWidget(label, 0, 0);
  picker_ = new QComboBox(row);
  picker_->setEditable(false);
  restyle(*picker_, "Chrome.TCombobox");
  // The picker asks for room for one character, not for its longest entry, so a long project name
  // cannot widen the window. The stretch on column 1 gives it the width that is left.
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  picker_->setMinimumContentsLength(1);
  // The title has to be given here: a Tooltip can read the text of a button or a label but not of
  // a combo box, and the band would show a dash.
  new Tooltip(*picker_, picker_detail, "Archicad");
  // The activated signal comes from a person's choice only, so filling the list or setting its
  // index from code does not call pick.
  QObject::connect(picker_, &QComboBox::activated, this, [this](int index) { pick(index); });
  grid->addWidget(picker_, 0, 1);
  refresh_ = chrome_button(row, "Refresh", "refresh", 11, {},
                           "Looks again for running Archicads and reads the chosen project again. Press it after "
                           "opening a project, or after adding a layer or a Layout Book subset that should appear in "
                           "the lists.");
  QObject::connect(refresh_, &QPushButton::clicked, this, [this] { refresh(); });
  reference_ = chrome_button(row, "Reference image", "reference", 16, {},
                             "Lays a photograph or rendering over Archicad's 3D window, as see-through as wanted, so "
                             "the model can be orbited under it until they line up. Nothing is written into the "
                             "project.");
  QObject::connect(reference_, &QPushButton::clicked, this, [this] { reference(); });
  // The button has a picture and no text, so the title is passed in; without it the band would
  // show a dash.
  auto* info = chrome_button(row, "", "info", 3, "About Quembra",
                             "What the program is, and the public registers the site analysis fetches from, with the "
                             "credit line a sheet drawn from them should carry.");
  QObject::connect(info, &QPushButton::clicked, this, [this] { about(); });
  grid->addWidget(refresh_, 0, 2);
  grid->addWidget(reference_, 0, 3);
  grid->addWidget(info, 0, 4);

  auto* said = chrome(row);
  auto* line = new QHBoxLayout(said);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  status_icon_ = new QLabel(said);
  restyle(*status_icon_, "ChromeHint.TLabel");
  status_ = new QLabel(said);
  restyle(*status_, "ChromeHint.TLabel");
  status_->setWordWrap(true);
  status_->setMaximumWidth(STATUS_WRAP);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  line->addWidget(status_icon_, 0, Qt::AlignTop);
  line->addWidget(status_, 1);
  line->addStretch(0);
  grid->addWidget(said, 1, 1, 1, 4);
  return row;
}

QWidget* Window::sections() {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  strip_ = chrome(holder);
  auto* tabs = new QHBoxLayout(strip_);
  tabs->setContentsMargins(8, 4, 8, 0);
  tabs->setSpacing(TAB_GAP);
  for (const std::string_view title : PAGES) {
    auto* tab = new QToolButton(strip_);
    tab->setText(qt_text(title));
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tab->setIconSize(QSize(TAB_ICON, TAB_ICON));
    if (const auto icon = lookup(BY_SECTION(), title))
      if (const auto picture = icons().named(*icon, TAB_ICON)) tab->setIcon(QIcon(*picture));
    restyle(*tab, "Tab.TButton");
    // The title is passed although the tab shows it, because paint_tabs adds a mark to the tab's
    // text. Read from the button, the title would carry that mark into the band and into the
    // lookup of its picture.
    new Tooltip(*tab, std::string{blurb(title)}, std::string{title});
    const std::string page{title};
    QObject::connect(tab, &QToolButton::clicked, this, [this, page] { show_section(page); });
    tabs->addWidget(tab);
    tabs_.emplace(page, tab);
    if (title == "Model") {
      auto* gap = new QWidget(strip_);
      auto* around = new QHBoxLayout(gap);
      // The strip's own spacing of 4 is added to these margins of 8, so the rule stands 12 pixels
      // from the tab on either side.
      around->setContentsMargins(12 - TAB_GAP, 6, 12 - TAB_GAP, 6);
      around->addWidget(rule(gap, true));
      tabs->addWidget(gap);
    }
  }
  tabs->addStretch(1);
  column->addWidget(strip_);

  auto* card_holder = new QWidget(holder);
  auto* around = new QVBoxLayout(card_holder);
  around->setContentsMargins(8, 6, 8, 8);
  auto* card = new QFrame(card_holder);
  restyle(*card, "PageCard.TFrame");
  auto* inside = new QVBoxLayout(card);
  inside->setContentsMargins(6, 6, 6, 6);
  stack_ = new QStackedWidget(card);
  inside->addWidget(stack_);
  around->addWidget(card);
  column->addWidget(card_holder, 1);

  pages_ = std::make_unique<pages::Pages>(*this, stack_);
  for (const std::string_view title : PAGES) stack_->addWidget(pages_->page(title));
  return holder;
}

QWidget* Window::controls() {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* buttons = chrome(holder);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(BUTTON_GAP);
  run_ = chrome_button(buttons, "Run study", "run", 0, {},
                       "Runs every ticked study in the chosen project, one after the other, in minutes rather than "
                       "seconds. Nothing is saved in Archicad: save what you want to keep.");
  restyle(*run_, "Run.TButton");
  QObject::connect(run_, &QPushButton::clicked, this, [this] { start(); });
  row->addWidget(run_, 1);
  stop_ = chrome_button(buttons, "Stop", "stop", 0, {},
                        "Asks the run to stop and lets it put the project's layer state back on the way out, which "
                        "can take a few seconds.");
  stop_->setEnabled(false);
  QObject::connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
  row->addWidget(stop_);
  // The 22 pixels added here and the row's own spacing of 6 make 28 between Stop and the settings
  // buttons.
  row->addSpacing(28 - BUTTON_GAP);
  auto* keep = chrome_button(buttons, "Save as default", "save_default", 18, {},
                             "Remembers every page (ticks, fields, open page) and fills the window with it next time. "
                             "Meant for what belongs to the practice: prefixes, suffix, wait, which studies run. "
                             "Whatever the open project disagrees with is overruled by the project.");
  QObject::connect(keep, &QPushButton::clicked, this, [this] { remember(); });
  auto* drop = chrome_button(buttons, "Forget", "forget", 11, {},
                             "Throws the saved settings away, puts every page back to its factory settings and reads "
                             "the project again.");
  QObject::connect(drop, &QPushButton::clicked, this, [this] { forget(); });
  // The title leaves out the ellipsis of the button's text, because the band shows the title and
  // also looks up its picture by it. The Load preset button does the same.
  auto* save = chrome_button(buttons, "Save preset\u2026", "save_preset", 14, "Save preset",
                             "Writes every page to a named file, the same form as the saved defaults. Nothing about "
                             "which Archicad is open is in it.");
  QObject::connect(save, &QPushButton::clicked, this, [this] { save_preset_dialog(); });
  auto* load = chrome_button(buttons, "Load preset\u2026", "load_preset", 14, "Load preset",
                             "Fills the window from a preset file: only what the file names changes, the project "
                             "overrules it as it does the defaults, and the saved defaults are not touched.");
  QObject::connect(load, &QPushButton::clicked, this, [this] { load_preset_dialog(); });
  for (auto* button : {keep, drop, save, load}) row->addWidget(button);
  column->addWidget(buttons);

  bar_ = new RunProgress(holder);
  column->addWidget(bar_);
  column->addSpacing(8);

  auto* last = new QWidget(holder);
  auto* line = new QHBoxLayout(last);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(BUTTON_GAP);
  note_ = new QLabel(last);
  restyle(*note_, "Note.TLabel");
  note_->setFont(log_font());
  // A 160-column line never widens the window.
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(note_, 1);
  log_link_ = new QLabel(QStringLiteral("Whole log"), last);
  restyle(*log_link_, "ChromeLink.TLabel");
  log_link_->setCursor(Qt::PointingHandCursor);
  // Its room is kept while it is hidden, so the bar does not grow when it shows.
  QSizePolicy kept = log_link_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  log_link_->setSizePolicy(kept);
  log_link_->hide();
  new Tooltip(*log_link_,
              "Opens the whole transcript of the last run, every line with stage times. The newest sixty runs "
              "remain in the Logs folder beside the saved settings.",
              "Whole log");
  // A label has no clicked signal, so the window watches its events. Qt asks the filter installed
  // last first, so this one comes before the Tooltip's, and an event it swallows would not reach
  // the explanation.
  log_link_->installEventFilter(this);
  line->addWidget(log_link_);
  column->addWidget(last);
  return holder;
}

// Null for a title without a tab. paint_tabs and widest_strip use the answer unchecked, which
// holds because they ask only for titles of PAGES and sections makes a tab for each of those.
QToolButton* Window::tab(std::string_view title) const {
  const auto found = tabs_.find(title);
  return found == tabs_.end() ? nullptr : found->second;
}

// Ticks the study a word names and opens its page. An unknown word answers false before anything
// is touched. The tick is set before show_section and sync, so the tab's mark, the counts and the
// dock all include it.
bool Window::ask_for(std::string_view word) {
  const Study* study = study_for_word(word);
  if (study == nullptr) return false;
  if (BoolVar* tick = pages_->rows().tick_value(study->tick)) tick->set(true);
  pages_->rows().paint();
  show_section(study->page);
  sync();
  return true;
}

// An empty title opens FIRST_PAGE, while a title that is not a page changes nothing and leaves the
// open page standing. A settings file naming an unknown page therefore does no harm to what is
// shown.
void Window::show_section(std::string_view title) {
  std::string_view chosen = title;
  if (!is_page(chosen)) {
    if (!chosen.empty()) return;
    chosen = FIRST_PAGE;
  }
  // Current first, then sized to the card: the stack lays out only its current
  // page, so a page shown before it is current keeps whatever size it last had.
  QWidget* page = pages_->page(chosen);
  // Focus held on the leaving page goes to the new one, not on to its first field.
  QWidget* leaving = stack_->currentWidget();
  QWidget* focused = QApplication::focusWidget();
  if (leaving != nullptr && leaving != page && focused != nullptr &&
      (focused == leaving || leaving->isAncestorOf(focused)))
    page->setFocus(Qt::OtherFocusReason);
  stack_->setCurrentWidget(page);
  page->setGeometry(stack_->contentsRect());
  showing_ = std::string{chosen};
  paint_tabs();
  const auto glyph = lookup(BY_SECTION(), chosen);
  // Resting content is shown at once as well as stored, so changing page replaces whatever
  // explanation the band held. A page without an entry in BY_SECTION gets an empty glyph, which
  // the band shows as no picture.
  band_->resting(
      {std::string{glyph.value_or("")}, showing_, std::string{blurb(chosen)}, std::string{RESTING_LINE}, {}});
}

// Dresses the tabs for the measure only; paint_tabs then puts back their true style and text. It
// therefore needs the pages built and showing_ set.
int Window::widest_strip() {
  // Every tab at its widest: open (bold) and queued (with its mark).
  for (const std::string_view title : PAGES) {
    QToolButton* button = tab(title);
    restyle(*button, "TabOpenQueued.TButton");
    button->setText(qt_text(std::string{title} + " \u2022"));
  }
  const int widest = strip_->sizeHint().width();
  paint_tabs();
  return widest;
}

// A page counts as queued when at least one of its studies is ticked, and two ticked studies still
// give one mark. The text is rebuilt from the title each time, so marks never pile up.
void Window::paint_tabs() {
  const Settings now = pages_->settings();
  for (const std::string_view title : PAGES) {
    bool queued = false;
    for (const Study& study : STUDIES)
      if (study.page == title && now.ticked(study.tick)) queued = true;
    const bool open = title == showing_;
    QToolButton* button = tab(title);
    restyle(*button, open && queued ? "TabOpenQueued.TButton"
                     : open         ? "TabOpen.TButton"
                     : queued       ? "TabQueued.TButton"
                                    : "Tab.TButton");
    button->setText(qt_text(queued ? std::string{title} + " \u2022" : std::string{title}));
  }
}

void Window::sync() {
  // pages_ is assigned only after the constructor of Pages has returned, so a call arriving while
  // the pages are being built ends here.
  if (!pages_) return;
  const Settings now = pages_->settings();
  pages_->enable_floors(now.ticked("study_facade"));
  paint_tabs();
  for (Toggles* row : pages_->toggle_rows()) row->paint();
  const std::vector<Sheet> sheets = planned();
  for (const Study& study : STUDIES) {
    const bool on = now.ticked(study.tick);
    int paper = 0;
    int models = 0;
    for (const Sheet& sheet : sheets)
      if (sheet.job() == study.job_label) ++(sheet.paper() ? paper : models);
    // An unticked study reads "off" whatever the plan holds. A ticked one shows the planned sheets
    // whose job matches its label, with paper sheets and models counted apart: two paper sheets
    // and one model give "2 sheets, 1 model", and none at all gives "0 sheets".
    pages_->mark(study.job_label, on, on ? count_text(paper, models) : "off");
  }
  dock_->refill(sheets, filing_line(now.text("adg_subset"), now.text("shadow_subset")));
}

// The dock's way into the band, passed to it as a callback in build. Null means no sheet is
// pointed at and brings back the resting text of the open page.
void Window::sheet_under(const Sheet* sheet) {
  if (sheet == nullptr) {
    band_->rest();
    return;
  }
  const SheetSaid said = sheet_said(*sheet);
  band_->show({sheet->glyph(), said.title, said.short_line, said.detail, said.state});
}

// Only a window with no focused control is given one, so showing it again leaves the focus where
// the person had it.
void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Left to itself the toolkit focuses the first control, the Archicad picker, and
  // the band opens on its explanation; the open page takes the first focus instead.
  if (focusWidget() == nullptr) pages_->page(showing_)->setFocus(Qt::OtherFocusReason);
}

// The dock is told only when the width crosses fold_below_. With a limit of 1000, going from 1000
// to 999 folds it once, going on to 900 does nothing, and returning to exactly 1000 unfolds it.
void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < fold_below_;
  if (narrow == narrow_) return;
  narrow_ = narrow;
  dock_->fold(narrow, false);
}

// Without app:: the name would find this member itself and not the free function that makes the
// plan.
std::vector<Sheet> Window::planned() const { return app::planned(pages_->settings(), project_); }

// The pages' settings with the open page added, as the pages do not know which of them is showing.
// apply reads that entry back to reopen the page.
Settings Window::settings() const {
  Settings now = pages_->settings();
  now.set(OPEN_SECTION, showing_);
  return now;
}

// The saved settings are merged with the window's present ones and the result is put into the
// pages. sync comes last because the marks, counts and dock are worked out from what the pages
// then hold.
void Window::apply(const Settings& saved) {
  const Settings merged = app::apply(settings(), saved);
  pages_->put(merged);
  show_section(merged.text(OPEN_SECTION));
  sync();
}

}  // namespace quembra::app::window
