/*
 * Builds one scrolling pane per page and then serves as the frame's way into them. The constructor
 * walks PAGE_TABLE, and each builder adds its boxes through the shared rows_ and leaves day ticks
 * and the floors tick in parts_. The later calls look up what the builders left there, so they
 * depend on that walk having finished.
 */
#include "app/window/pages/pages.hpp"

#include <iterator>
#include <stdexcept>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "app/studies.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"

namespace quembra::app::window::pages {

namespace {

constexpr int PAGE_MARGIN = 12;

struct PageRow {
  std::string_view title;
  Builder build;
};

// Every page in strip order, with the builder that fills it.
constexpr PageRow PAGE_TABLE[] = {
    {"General", build_general},      {"Model", build_model},           {"Site analysis", build_site},
    {"Solar analysis", build_solar}, {"Shadow diagram", build_shadow}, {"Sun views", build_sun_views},
    {"Yield", build_yield},
};

constexpr bool in_strip_order() {
  // The sizes are compared first so that the loop cannot index past the shorter table.
  if (std::size(PAGE_TABLE) != PAGES.size()) return false;
  for (std::size_t i = 0; i < PAGES.size(); ++i)
    if (PAGE_TABLE[i].title != PAGES[i]) return false;
  return true;
}
static_assert(in_strip_order(), "every page in PAGES needs its builder, in the same order");

QWidget* page_frame(Scroller* pane) {
  QWidget* frame = pane->content();
  restyle(*frame, "Page.TFrame");
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN);
  grid->setVerticalSpacing(BOX_GAP);
  grid->setColumnStretch(1, 1);
  return frame;
}

// Gives the spare height to the row after the last box, which keeps the boxes packed at the top:
// with rows 0 to 3 in use, rowCount() is 4 and row 4 stretches. It must run after the builder, and
// the cast relies on page_frame having set a grid.
void close_page(QWidget* frame) {
  auto* grid = static_cast<QGridLayout*>(frame->layout());
  grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace

Pages::Pages(PageHost& host, QWidget* parent) : rows_(host) {
  for (const PageRow& row : PAGE_TABLE) {
    auto* pane = new Scroller(parent);
    // A row of fourteen hours can be wider than the card: the page then scrolls across.
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The open page holds the focus when no field does, so the band rests on it.
    pane->setFocusPolicy(Qt::ClickFocus);
    QWidget* frame = page_frame(pane);
    row.build(rows_, frame, parts_);
    close_page(frame);
    pages_.emplace(std::string{row.title}, pane);
  }
}

Scroller* Pages::page(std::string_view title) const {
  const auto found = pages_.find(title);
  return found == pages_.end() ? nullptr : found->second;
}

void Pages::mark(std::string_view job, bool on, const std::string& count) {
  const auto found = rows_.heads().find(job);
  // A job with no head on the pages is passed over silently.
  if (found == rows_.heads().end()) return;
  const Head& head = found->second;
  restyle(*head.box, on ? "Box.TFrame" : "BoxOff.TFrame");
  restyle(*head.tick, on ? "Study.TCheckbutton" : "StudyOff.TCheckbutton");
  restyle(*head.count, on ? "PanelSays.TLabel" : "PanelSaysOff.TLabel");
  head.count->setText(qt_text(count));
  // The new text may be wider or narrower, so the count has to be positioned again.
  head.box->place();
}

// Unlike page(), an unknown study throws.
const DayMap& Pages::days(std::string_view study) const {
  const auto found = parts_.days.find(study);
  if (found == parts_.days.end()) throw std::out_of_range("no page has days for " + std::string{study});
  return found->second;
}

// Needs a builder to have stored the floors tick.
void Pages::enable_floors(bool on) { parts_.floors->setEnabled(on); }

}  // namespace quembra::app::window::pages
