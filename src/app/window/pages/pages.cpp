#include "app/window/pages/pages.hpp"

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

QWidget* page_frame(Scroller* pane) {
  QWidget* frame = pane->content();
  restyle(*frame, "Page.TFrame");
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN, PAGE_MARGIN);
  grid->setVerticalSpacing(BOX_GAP);
  grid->setColumnStretch(1, 1);
  return frame;
}

void close_page(QWidget* frame) {
  auto* grid = static_cast<QGridLayout*>(frame->layout());
  grid->setRowStretch(grid->rowCount(), 1);
}

}  // namespace

Pages::Pages(PageHost& host, QWidget* parent) : rows_(host) {
  for (const auto title : PAGES) {
    auto* pane = new Scroller(parent);
    QWidget* frame = page_frame(pane);
    if (title == "General") build_general(rows_, frame);
    else if (title == "Model") build_model(rows_, frame);
    else if (title == "Site analysis") build_site(rows_, frame);
    else if (title == "Solar analysis") floors_ = build_solar(rows_, frame, days_["solar analysis"]);
    else if (title == "Shadow diagram") build_shadow(rows_, frame, days_["shadow diagram"]);
    else if (title == "Sun views") build_sun_views(rows_, frame, days_["sun views"]);
    else if (title == "Yield") build_yield(rows_, frame);
    close_page(frame);
    pages_.emplace(std::string{title}, pane);
  }
}

Scroller* Pages::page(std::string_view title) const {
  const auto found = pages_.find(title);
  return found == pages_.end() ? nullptr : found->second;
}

void Pages::mark(std::string_view job, bool on, const std::string& count) {
  const auto found = rows_.heads().find(job);
  if (found == rows_.heads().end()) return;
  const Head& head = found->second;
  restyle(*head.box, on ? "Box.TFrame" : "BoxOff.TFrame");
  restyle(*head.tick, on ? "Study.TCheckbutton" : "StudyOff.TCheckbutton");
  restyle(*head.count, on ? "PanelSays.TLabel" : "PanelSaysOff.TLabel");
  head.count->setText(qt_text(count));
  head.box->place();
}

const DayMap& Pages::days(std::string_view study) const {
  const auto found = days_.find(study);
  if (found == days_.end()) throw std::out_of_range("no page has days for " + std::string{study});
  return found->second;
}

void Pages::enable_floors(bool on) { floors_->setEnabled(on); }

}  // namespace quembra::app::window::pages
