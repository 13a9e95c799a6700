/*
 * Runs a modal dialog over two pieces of state: available_, the ordered list of names, and
 * ticked_, the set of those chosen. Searching, clearing and typing a name in each end by
 * rebuilding the checkbox rows from that state, so a tick survives while its row is filtered out.
 * Toggling a row writes straight back to ticked_ and refreshes the count. "Use these" copies the
 * ticked names into result_ before closing; a cancelled dialog leaves result_ without a value.
 */
#include "app/window/chooser.hpp"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/name_rules.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app::window {

namespace {

// A function static that lasts as long as the process; it stays empty until a first dialog has
// closed.
QByteArray& remembered_geometry() {
  static QByteArray geometry;
  return geometry;
}

// Plain text format shows angle brackets in a hint as written instead of reading them as markup.
QLabel* hint_label(const std::string& text, int wrap, QWidget* parent) {
  auto* label = new QLabel(qt_text(text), parent);
  label->setWordWrap(true);
  label->setMaximumWidth(wrap);
  label->setTextFormat(Qt::PlainText);
  restyle(*label, "Hint.TLabel");
  return label;
}

QPushButton* plain_button(const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Return belongs to the typed box; no button is pressed by it.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// The moved members must be read from here on, not from the request; its title, typed and chosen
// are left in place for the body.
LayerChooser::LayerChooser(QWidget* parent, ChooserRequest request)
    : QDialog(parent ? parent->window() : nullptr),
      hint_(std::move(request.hint)),
      available_(std::move(request.available)),
      describe_(std::move(request.describe)),
      empty_(std::move(request.empty)) {
  setWindowTitle(qt_text(request.title));
  setMinimumSize(520, 460);
  setModal(true);
  if (!remembered_geometry().isEmpty()) restoreGeometry(remembered_geometry());

  // With typing allowed, a chosen name missing from the list is added at its end. Without it, the
  // next loop drops that name: chosen {A, X} against available {A} ticks A alone.
  if (request.typed)
    for (const auto& name : request.chosen)
      if (std::find(available_.begin(), available_.end(), name) == available_.end()) available_.push_back(name);
  for (const auto& name : request.chosen)
    if (std::find(available_.begin(), available_.end(), name) != available_.end()) ticked_.insert(name);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->addWidget(hint_label(hint_, 470, this));

  auto* find_row = new QHBoxLayout;
  find_row->addWidget(new QLabel("Find", this));
  search_ = new QLineEdit(this);
  search_->setObjectName("find");
  find_row->addWidget(search_, 1);
  column->addLayout(find_row);

  list_ = new Scroller(this);
  rows_ = new QVBoxLayout(list_->content());
  rows_->setContentsMargins(4, 4, 4, 4);
  rows_->setSpacing(2);
  column->addWidget(list_, 1);

  count_ = new QLabel(this);
  count_->setObjectName("count");
  restyle(*count_, "Hint.TLabel");
  column->addWidget(count_);

  if (request.typed) {
    auto* typed_row = new QHBoxLayout;
    typed_row->addWidget(new QLabel("Not listed", this));
    typed_ = new QLineEdit(this);
    typed_->setObjectName("typed");
    typed_row->addWidget(typed_, 1);
    auto* add = plain_button("Add name", this);
    typed_row->addWidget(add);
    column->addLayout(typed_row);
    connect(add, &QPushButton::clicked, this, [this] { add_typed(typed_->text()); });
    connect(typed_, &QLineEdit::returnPressed, this, [this] { add_typed(typed_->text()); });
  }

  auto* buttons = new QHBoxLayout;
  auto* clear_all = plain_button("Clear all", this);
  auto* cancel = plain_button("Cancel", this);
  auto* use = plain_button("Use these", this);
  buttons->addWidget(clear_all);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(use);
  column->addLayout(buttons);

  connect(search_, &QLineEdit::textChanged, this, [this] { repaint_list(); });
  // Clears every tick, including those on names the search is hiding.
  connect(clear_all, &QPushButton::clicked, this, [this] {
    ticked_.clear();
    repaint_list();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Walking available_ rather than ticked_ gives list order instead of the set's sorted order, and
  // takes in ticked names the search hides.
  connect(use, &QPushButton::clicked, this, [this] {
    std::vector<std::string> names;
    for (const auto& name : available_)
      if (ticked_.contains(name)) names.push_back(name);
    result_ = std::move(names);
    accept();
  });

  // Needs search_, rows_, list_ and count_, so it comes after all of them are built.
  repaint_list();
  if (typed_ != nullptr && available_.empty()) typed_->setFocus();
  else search_->setFocus();
}

// Blocks in exec() until the dialog closes. The result is copied out before the delete, since
// result() returns a reference into the chooser.
std::optional<std::vector<std::string>> LayerChooser::ask(QWidget* parent, ChooserRequest request) {
  auto* chooser = new LayerChooser(parent, std::move(request));
  chooser->exec();
  auto result = chooser->result();
  delete chooser;
  return result;
}

// accept() and reject() both end here, so the geometry is saved whichever button closed the
// dialog, and before the base class hides it.
void LayerChooser::done(int code) {
  const QByteArray geometry = saveGeometry();
  if (!geometry.isEmpty()) remembered_geometry() = geometry;
  QDialog::done(code);
}

// Matches without regard to case and keeps the listed spelling: typing "a-wall" when "A-WALL" is
// listed ticks "A-WALL" and adds nothing. Blank input is ignored, and a name already ticked stays
// ticked once.
void LayerChooser::add_typed(const QString& typed) {
  std::string name = core::collapse_whitespace(utf8_text(typed));
  if (name.empty()) return;
  const auto folded = ingest::case_fold(name);
  const auto listed = std::find_if(available_.begin(), available_.end(),
                                   [&](const std::string& known) { return ingest::case_fold(known) == folded; });
  if (listed != available_.end()) name = *listed;
  else available_.push_back(name);
  ticked_.insert(name);
  if (typed_ != nullptr) typed_->clear();
  // Emptying the search repaints; repaint again for a search that was empty already.
  const bool searched = !search_->text().isEmpty();
  search_->clear();
  if (!searched) repaint_list();
}

// Rebuilds the rows from nothing. The trailing stretch has no widget, so its item->widget() is
// null and deleting it does nothing.
void LayerChooser::repaint_list() {
  while (auto* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto* content = list_->content();
  if (available_.empty() && !empty_.empty()) {
    rows_->addWidget(hint_label(empty_, 460, content));
  } else {
    // The search is given the names, not the descriptions shown in their place.
    for (const auto& name : matching(available_, utf8_text(search_->text()))) {
      const auto described = describe_.find(name);
      auto* row = new QCheckBox(qt_text(described == describe_.end() ? name : described->second), content);
      // Set before the signal is connected, so building a row does not run the toggle handler. The
      // handler holds its own copy of the name, as it outlives this loop.
      row->setChecked(ticked_.contains(name));
      connect(row, &QCheckBox::toggled, this, [this, name](bool on) {
        if (on) ticked_.insert(name);
        else ticked_.erase(name);
        recount();
      });
      rows_->addWidget(row);
    }
  }
  rows_->addStretch(1);
  recount();
}

// Counts all ticks against the whole list, whatever the search shows.
void LayerChooser::recount() { count_->setText(QString("%1 of %2 chosen").arg(ticked_.size()).arg(available_.size())); }

}  // namespace quembra::app::window
