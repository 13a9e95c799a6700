/*
 * Builds the information box from top to bottom in the constructor, and keeps at most one
 * registered as open through a guarded pointer. show_about either brings that box forward or reads
 * the sources and makes a new one; a failed read becomes a message inside the box. Scrolling is
 * put off until the event loop runs again, because the heading has no useful position before
 * layout. Closing goes through done, which forgets the box before its deletion is queued.
 */
#include "app/window/about.hpp"

#include <algorithm>

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "app/window/wrapped_label.hpp"
#include "package/disclaimer.hpp"
#include "package/package.hpp"

namespace quembra::app::window {

namespace {

constexpr const char* SOURCES_INTRO =
    "The site analysis takes the neighbourhood from public registers, not from a survey of the site. None of it is "
    "this program's own, and all of it is owed a credit: a sheet drawn from it should carry the line at the foot "
    "of this box.";
constexpr const char* CREDIT_INTRO =
    "The line below names every publisher above once, in the wording each asks for. It belongs in the title block, "
    "or beside the north point, of anything drawn from a site analysis run.";
// Text lines the credit field shows at once; its fixed height is worked out from this, and longer
// credit scrolls.
constexpr int CREDIT_LINES = 7;

// QPointer goes back to null when its object is destroyed, so a box deleted along with its parent
// leaves no dangling address. Returning a reference lets callers assign to it as well as read it.
QPointer<About>& open_box() {
  static QPointer<About> box;
  return box;
}

// Plain text is forced because a QLabel otherwise guesses, and a source text with something like a
// tag in it would be shown as rich text. With wraps off the label is an ordinary one-line QLabel
// without the WRAP limit. The parent owns the result.
QLabel* text_label(std::string_view text, std::string_view style, QWidget* parent, bool wraps = true) {
  QLabel* label = wraps ? new WrappedLabel(qt_text(text), parent) : new QLabel(qt_text(text), parent);
  label->setTextFormat(Qt::PlainText);
  if (wraps) label->setMaximumWidth(WRAP);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  restyle(*label, style);
  return label;
}

// A terms address: shown to be read or typed, and handed to the browser when
// clicked. A browser that will not start is not worth a message.
class Link : public WrappedLabel {
 public:
  // The base class is initialised before address_, so the text is read from the parameter before
  // it is moved from. Swapping the two in the list would not change that order.
  Link(std::string address, QWidget* parent) : WrappedLabel(qt_text(address), parent), address_(std::move(address)) {
    setTextFormat(Qt::PlainText);
    setMaximumWidth(WRAP);
    setCursor(Qt::PointingHandCursor);
    restyle(*this, "Link.TLabel");
  }

 protected:
  // The widget that took the press also gets the release, wherever the pointer is by then. Testing
  // the position lets a user back out by dragging off the link before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      QDesktopServices::openUrl(QUrl(qt_text(address_)));
    WrappedLabel::mouseReleaseEvent(event);
  }

 private:
  std::string address_;
};

// Room for that many zeros in the widget's own font, plus 20 pixels for the button's surround.
// With zeros 8 pixels wide, a count of 9 gives 92.
int chars_wide(const QWidget& widget, int count) {
  return widget.fontMetrics().horizontalAdvance(QString(count, '0')) + 20;
}

// Adds a gap, a one-pixel rule, a gap and the title. The heading is handed back through the
// optional pointer when the caller needs to scroll to it later.
void add_section(QVBoxLayout& column, QWidget* parent, std::string_view title, QLabel** heading = nullptr) {
  column.addSpacing(14);
  auto* rule = new QFrame(parent);
  // A filled pixel in the separator's colour: a drawn line would take the text colour.
  rule->setFrameShape(QFrame::NoFrame);
  rule->setFixedHeight(1);
  restyle(*rule, "TSeparator");
  column.addWidget(rule);
  column.addSpacing(10);
  auto* label = text_label(title, "Heading.TLabel", parent);
  column.addWidget(label);
  column.addSpacing(4);
  if (heading != nullptr) *heading = label;
}

void add_paragraph(QVBoxLayout& column, QWidget* parent, std::string_view text, std::string_view style = "TLabel") {
  column.addWidget(text_label(text, style, parent));
  column.addSpacing(2);
}

// Name and publisher are put in for every source; the other lines are left out when their text is
// empty, together with the gap above them.
void add_source(QVBoxLayout& column, QWidget* parent, const site::Source& source) {
  column.addSpacing(6);
  column.addWidget(text_label(source.name(), "Strong.TLabel", parent));
  column.addWidget(text_label(source.publisher(), "Hint.TLabel", parent));
  const auto line = [&](const std::string& text, std::string_view style = "TLabel") {
    if (text.empty()) return;
    column.addSpacing(3);
    column.addWidget(text_label(text, style, parent));
  };
  line(source.provides());
  // The empty case is settled before the prefix goes on, since "Licence: " alone would pass the
  // empty test in line and be shown.
  line(source.licence().empty() ? std::string{} : "Licence: " + source.licence());
  line(source.note());
  if (!source.key_var().empty()) line("Needs a free key in " + source.key_var() + ".", "Hint.TLabel");
  if (!source.terms().empty()) {
    column.addSpacing(3);
    column.addWidget(new Link(source.terms(), parent));
  }
  column.addSpacing(8);
}

}  // namespace

// The order of the calls is the order on screen. Only the scroller gets a stretch factor in the
// outer column, so the product name, version and Close button stay in place while the page takes
// the spare height. The widgets are children of the box or of the scrolled content, and Qt
// destroys them with it.
About::About(QWidget* parent, std::vector<site::Source> sources, std::string problem) : QDialog(parent) {
  setWindowTitle(qt_text("About " + std::string{package::PRODUCT}));
  setModal(false);
  setMinimumSize(560, 480);
  resize(620, 680);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, Qt::white);
  setPalette(ground);
  setAutoFillBackground(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  outer->setSpacing(0);
  outer->addWidget(text_label(package::PRODUCT, "Heading.TLabel", this, false));
  outer->addWidget(text_label("Version " + std::string{package::VERSION}, "Hint.TLabel", this, false));
  outer->addSpacing(8);

  page_ = new Scroller(this, SURFACE);
  outer->addWidget(page_, 1);
  auto* content = page_->content();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 12, 8);
  column->setSpacing(0);

  column->addWidget(text_label("What this is", "Heading.TLabel", content));
  column->addSpacing(4);
  add_paragraph(*column, content, package::STATUS, "Refused.TLabel");
  add_paragraph(*column, content, package::DISCLAIMER);

  add_section(*column, content, SOURCES_TITLE, &sources_heading_);
  add_paragraph(*column, content, SOURCES_INTRO);
  if (!problem.empty()) add_paragraph(*column, content, problem, "Refused.TLabel");
  for (const auto& source : sources) add_source(*column, content, source);

  add_section(*column, content, "The credit for a drawing");
  add_paragraph(*column, content, CREDIT_INTRO);
  auto* credit_row = new QHBoxLayout;
  credit_row->setSpacing(6);
  credit_ = new QPlainTextEdit(qt_text(site::credit_line(sources)), content);
  credit_->setReadOnly(true);
  credit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  credit_->setWordWrapMode(QTextOption::WordWrap);
  // Wrapped at words, the line never needs a bar across; its padding would ask for one.
  credit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  credit_->setMaximumWidth(WRAP);
  credit_->document()->setDocumentMargin(0);
  credit_->setStyleSheet(
      QString("QPlainTextEdit { border: 1px solid %1; background: %2; color: %3; padding: 5px 6px; }")
          .arg(qt_text(EDGE.hex()), qt_text(SURFACE.hex()), qt_text(INK.hex())));
  // Seven lines plus 5 pixels of padding and 1 of border, above and below: with a line spacing of
  // 16 that is 112 + 10 + 2 = 124. The padding and border repeat the figures in the style sheet
  // just above, so change them together.
  credit_->setFixedHeight(credit_->fontMetrics().lineSpacing() * CREDIT_LINES + 2 * 5 + 2);
  credit_row->addWidget(credit_, 1);
  copy_ = new QPushButton("Copy", content);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // this one.
  copy_->setAutoDefault(false);
  // Wide enough from the start for "Copied" and "Cannot", so the row does not shift when the text
  // changes.
  copy_->setMinimumWidth(chars_wide(*copy_, 9));
  credit_row->addWidget(copy_, 0, Qt::AlignTop);
  column->addLayout(credit_row);
  column->addStretch(1);
  // Owned by the button, so a pending "Copy" dies with the box.
  copied_ = new QTimer(copy_);
  copied_->setSingleShot(true);
  connect(copied_, &QTimer::timeout, copy_, [this] { copy_->setText("Copy"); });
  connect(copy_, &QPushButton::clicked, this, [this] { copy(); });

  outer->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton("Close", this);
  close->setAutoDefault(false);
  close->setMinimumWidth(chars_wide(*close, 11));
  buttons->addWidget(close);
  outer->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The name is copied into a string because the caller's view may be gone when the timer fires.
// With the box as context, the call is dropped if the box is destroyed first.
void About::look_at(std::string_view where) {
  // Positions are only known once the layout has settled.
  QTimer::singleShot(0, this, [this, where = std::string{where}] { settle_at(where); });
}

// Any name other than SOURCES_SECTION goes to the top. The heading is placed 12 pixels below the
// upper edge: at y 400 the bar is set to 388, and max keeps a heading nearer than 12 from giving a
// negative value.
void About::settle_at(const std::string& where) {
  auto* bar = page_->verticalScrollBar();
  if (where != SOURCES_SECTION) {
    bar->setValue(0);
    return;
  }
  auto* content = page_->content();
  // A height of 1 or less means the content has not been laid out, so the page is left where it
  // is.
  if (sources_heading_ == nullptr || content->height() <= 1) return;
  bar->setValue(std::max(0, sources_heading_->mapTo(content, QPoint(0, 0)).y() - 12));
}

// The text is read back to find out whether the clipboard took it. Clearing first matters: the
// same line left from an earlier copy would otherwise pass for success. On failure the timer is
// stopped, or a pending reset would soon replace "Cannot" with "Copy".
void About::copy() {
  const QString line = credit_->toPlainText();
  auto* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(line);
  if (clipboard->text() == line) {
    copy_->setText("Copied");
    copied_->start(COPIED_MS);
  } else {
    copied_->stop();
    copy_->setText("Cannot");
  }
}

// The box is forgotten at once, so a show_about before the deletion makes a new one instead of
// raising this one. The test keeps an unregistered box from clearing another's entry. deleteLater
// is needed because this can run inside the click of the box's own Close button.
void About::done(int code) {
  if (open_box() == this) open_box() = nullptr;
  QDialog::done(code);
  deleteLater();
}

// With a box already open, the parent is ignored and the sources are not read again. Otherwise an
// exception from reading them leaves the list empty and its text is shown in the box, which still
// opens.
About* show_about(QWidget* parent, std::string_view where) {
  if (auto* open = open_box().data()) {
    open->showNormal();
    open->raise();
    open->activateWindow();
    open->look_at(where);
    return open;
  }
  std::vector<site::Source> sources;
  std::string problem;
  try {
    sources = site::SOURCES();
  } catch (const std::exception& error) {
    problem = error.what();
  }
  auto* made = new About(parent, std::move(sources), std::move(problem));
  open_box() = made;
  made->show();
  made->look_at(where);
  return made;
}

About* open_about() { return open_box().data(); }

}  // namespace quembra::app::window
