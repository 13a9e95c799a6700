#include "app/window/info_band.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include "app/icon_tables.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/theme.hpp"
#include "app/window/wrapped_label.hpp"

namespace quembra::app::window {

namespace {

constexpr int PICTURE_SIZE = 20;
constexpr std::string_view NO_TITLE = "—";

QPointer<InfoBand>& shared_band() {
  static QPointer<InfoBand> band;
  return band;
}

// Every binding alive, so a band can measure what it will be asked to show.
std::vector<const Tooltip*>& live_tooltips() {
  static std::vector<const Tooltip*> live;
  return live;
}

// Counts bindings made and dropped, so a band knows its measure is stale.
std::size_t& tooltips_changed() {
  static std::size_t changes = 0;
  return changes;
}

// A label that can never widen the band, and so never the window.
QLabel* band_label(QWidget* parent, std::string_view style, bool wraps) {
  auto* label = wraps ? new WrappedLabel({}, parent) : new QLabel(parent);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  restyle(*label, style);
  return label;
}

// The text a control shows of itself, for the band's title.
std::string own_text(const QWidget& widget) {
  QString text;
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text();
  else if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text();
  return utf8_text(text.remove('&'));
}

}  // namespace

Said::Said(std::string text) : read_([text = std::move(text)] { return text; }) {}
Said::Said(const char* text) : Said(std::string{text}) {}
Said::Said(std::function<std::string()> read) : read_(std::move(read)) {}
std::string Said::operator()() const { return read_ ? read_() : std::string{}; }

InfoBand::InfoBand(QWidget* parent, Icons& from) : QFrame(parent), icons_(from) {
  restyle(*this, "Info.TFrame");
  setFixedHeight(height_);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(12, 7, 12, 7);
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(0);
  picture_ = new QLabel(this);
  picture_->setFixedWidth(PICTURE_SIZE + 9);
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  restyle(*picture_, "Info.TLabel");
  title_ = band_label(this, "InfoTitle.TLabel", false);
  state_ = band_label(this, "InfoState.TLabel", false);
  state_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The state is a few words and always shown whole; the title gives way to it.
  state_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  short_ = band_label(this, "Info.TLabel", true);
  // The detail takes what the band has left and is cut there, never the band grown.
  detail_ = band_label(this, "InfoHint.TLabel", true);
  grid->addWidget(picture_, 0, 0, 3, 1);
  grid->addWidget(title_, 0, 1);
  grid->addWidget(state_, 0, 2);
  grid->addWidget(short_, 1, 1, 1, 2);
  grid->addWidget(detail_, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  // What the lines leave of the band stays empty under them.
  grid->setRowStretch(3, 1);
  // Never shown: they measure an explanation in the lines' own faces.
  measure_short_ = band_label(this, "Info.TLabel", true);
  measure_detail_ = band_label(this, "InfoHint.TLabel", true);
  measure_short_->hide();
  measure_detail_->hide();
}

int InfoBand::wrap_width(int band_width) { return std::max(band_width - 60, 200); }

void InfoBand::show(const Explanation& shown, bool idle) {
  const auto picture = shown.glyph.empty() ? std::nullopt : icons_.named(shown.glyph, PICTURE_SIZE);
  if (picture) picture_->setPixmap(*picture);
  else picture_->clear();
  restyle(*title_, idle ? "InfoIdle.TLabel" : "InfoTitle.TLabel");
  title_->setText(qt_text(shown.title));
  short_->setText(qt_text(shown.short_line));
  // An empty short line leaves its row to the detail.
  short_->setVisible(!shown.short_line.empty());
  detail_->setText(qt_text(shown.detail));
  state_->setText(qt_text(shown.state));
  fit();
}

void InfoBand::resting(const Explanation& content) {
  resting_ = content;
  resting_.state.clear();
  rest();
}

void InfoBand::rest() { show(resting_, true); }

void InfoBand::watch(QWidget& widget, std::string glyph, std::string title, Said short_line, std::string detail,
                     Said state) {
  auto* binding = new Tooltip(widget, std::move(detail), std::move(title), std::move(short_line), std::move(glyph),
                              std::move(state));
  binding->own_band_ = this;
}

QString InfoBand::shown_title() const { return title_->text(); }
QString InfoBand::shown_short() const { return short_->text(); }
QString InfoBand::shown_detail() const { return detail_->text(); }
QString InfoBand::shown_state() const { return state_->text(); }
bool InfoBand::shows_picture() const { return !picture_->pixmap().isNull(); }

void InfoBand::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  fit();
}

void InfoBand::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  fit();
}

int InfoBand::lines_height(QLabel& label, const std::string& text, int wrap) const {
  if (text.empty()) return 0;
  label.setText(qt_text(text));
  const int line = label.fontMetrics().lineSpacing();
  const int height = label.heightForWidth(wrap);
  return (height + line - 1) / line * line;
}

int InfoBand::needs(const Explanation& shown, int wrap) const {
  const QMargins margins = layout()->contentsMargins();
  return margins.top() + margins.bottom() + title_->sizeHint().height() +
         lines_height(*measure_short_, shown.short_line, wrap) + lines_height(*measure_detail_, shown.detail, wrap);
}

void InfoBand::measure(int wrap) {
  // Measured once the window is up, from its own controls only: a binding of
  // another window may answer from parts already gone.
  if (!isVisible() || (wrap == measured_wrap_ && tooltips_changed() == measured_changes_)) return;
  measured_wrap_ = wrap;
  measured_changes_ = tooltips_changed();
  measure_short_->ensurePolished();
  measure_detail_->ensurePolished();
  int tallest = std::max(HEIGHT, needs(resting_, wrap));
  for (const Tooltip* tooltip : live_tooltips())
    if (tooltip->target() == this && tooltip->widget_.window() == window())
      tallest = std::max(tallest, needs(tooltip->explanation(), wrap));
  if (tallest != height_) {
    height_ = tallest;
    setFixedHeight(height_);
  }
}

void InfoBand::fit() {
  const int wrap = wrap_width(width());
  short_->setMaximumWidth(wrap);
  detail_->setMaximumWidth(wrap);
  // One height for every explanation a control of the window gives, the longest
  // read whole at this width, so the band does not jump as the pointer moves.
  // The title and the short line are shown whole, and the detail takes the whole
  // lines left under them, cut between two lines, never through one.
  measure(wrap);
  const QMargins margins = layout()->contentsMargins();
  int left = height_ - margins.top() - margins.bottom() - title_->sizeHint().height();
  short_->setMinimumHeight(0);  // a label counts its least height into its lines
  const int needs = short_->text().isEmpty() ? 0 : short_->heightForWidth(wrap);
  short_->setMinimumHeight(needs);
  left -= needs;
  const int line = detail_->fontMetrics().lineSpacing();
  detail_->setMaximumHeight(std::max(left, 0) / line * line);
}

void Tooltip::set_band(InfoBand* band) { shared_band() = band; }
InfoBand* Tooltip::band() { return shared_band(); }

Tooltip::Tooltip(QWidget& widget, std::string text, std::string title, Said short_line, std::string glyph, Said state)
    : QObject(&widget),
      widget_(widget),
      text_(std::move(text)),
      title_(std::move(title)),
      short_(std::move(short_line)),
      glyph_(std::move(glyph)),
      state_(std::move(state)) {
  widget.installEventFilter(this);
  live_tooltips().push_back(this);
  ++tooltips_changed();
}

Tooltip::~Tooltip() {
  auto& live = live_tooltips();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  ++tooltips_changed();
}

InfoBand* Tooltip::target() const { return own_band_ ? own_band_.data() : band(); }

Explanation Tooltip::explanation() const {
  Explanation shown;
  shown.title = title_.empty() ? own_text(widget_) : title_;
  if (shown.title.empty()) shown.title = NO_TITLE;
  shown.glyph = glyph_;
  if (shown.glyph.empty()) {
    auto icon = lookup(BY_LABEL(), shown.title);
    if (!icon) icon = lookup(BY_STUDY(), shown.title);
    if (icon) shown.glyph = std::string{*icon};
  }
  shown.short_line = short_();
  shown.detail = text_;
  shown.state = state_();
  return shown;
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &widget_) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::FocusIn:
        if (auto* shown = target()) shown->show(explanation());
        break;
      case QEvent::Leave:
      case QEvent::FocusOut:
        if (auto* shown = target()) shown->rest();
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace quembra::app::window
