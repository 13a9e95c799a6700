/*
 * Shows the planned sheets as a scrolling column of thumbnails, with a narrow strip to stand in
 * for it when folded. Both views are built once and kept in a stack; fold() switches between them
 * and changes the width, while refill() throws away the column's contents and lays them again from
 * a new list of sheets. The thumbnails hold pointers into the dock's own copy of that list and
 * pass them to the pick callback, so the copy must not change while they exist. The free functions
 * at the end turn a sheet's data into sentences and touch no widget.
 */
#include "app/window/dock.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/frame_size.hpp"
#include "app/icon_tables.hpp"
#include "app/palette.hpp"
#include "app/window/icons.hpp"
#include "app/window/info_band.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "app/window/thumbnails.hpp"
#include "core/text.hpp"

namespace quembra::app::window {

namespace {

// "Sheets" written upwards on the folded strip.
class Spine : public QWidget {
 public:
  explicit Spine(QWidget* parent) : QWidget(parent) { setFixedSize(22, 60); }

 protected:
  // Moves the origin to the centre and turns a quarter anticlockwise, so the text reads upwards.
  // The rectangle therefore swaps the sides: for the 22 by 60 widget it starts at (-30, -11) and
  // is 60 wide and 22 high.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), qt(CHROME));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(qt(HINT));
    painter.setFont(face(8, false));
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(-90);
    painter.drawText(QRectF(-height() / 2.0, -width() / 2.0, height(), width()), Qt::AlignCenter,
                     QStringLiteral("Sheets"));
  }
};

QLabel* label(QWidget* parent, const std::string& text, std::string_view look) {
  auto* shown = new QLabel(qt_text(text), parent);
  restyle(*shown, look);
  return shown;
}

// The paper lifted inside its canvas, with three shadow rectangles beneath it.
DisplayList lifted(DisplayList items, bool paper) {
  // Shifts the drawing 3 right and 2 down before any shadow is added, so the shadows keep their
  // own coordinates. A 3D model gets the shift but no shadow.
  for (Item& item : items)
    for (QPointF& p : item.points) p += QPointF(LIFT, 2);
  if (!paper) return items;
  const char* shades[] = {"#E9E9E8", "#E0E0DE", "#D3D3D0"};
  // The halves are integer divisions: step 3 uses the first shade with corners (3, 5) and (304,
  // 217), step 1 the last shade with (2, 3) and (303, 215). Inserting at the front puts all three
  // ahead of the paper's own items.
  for (int step = 3; step >= 1; --step) {
    Item shade{Item::Kind::rectangle};
    shade.tag = "shadow";
    shade.points = {QPointF(2 + step / 2, 2 + step), QPointF(303 + step / 2, 214 + step)};
    shade.fill = QColor(QString::fromLatin1(shades[3 - step]));
    items.insert(items.begin(), shade);
  }
  return items;
}

std::string count_of(int n) { return std::to_string(n); }

}  // namespace

// The open view must be added first, as fold() picks the views by index: 0 open, 1 folded. The
// closing refill writes to labels in both, so it has to wait until they exist, and it leaves the
// "Nothing ticked" text showing.
Dock::Dock(QWidget* parent, Pick pick, Folded folded)
    : QFrame(parent), pick_(std::move(pick)), on_fold_(std::move(folded)) {
  restyle(*this, "Dock.TFrame");
  setFixedWidth(DOCK_WIDTH);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  views_ = new QStackedWidget(this);
  views_->addWidget(open_view());
  views_->addWidget(folded_view());
  layout->addWidget(views_);
  refill({}, {});
}

// Besides returning the view, fills in tally_, fold_button_, filing_, pane_ and column_, which
// refill() uses without checking for null.
QWidget* Dock::open_view() {
  auto* view = new QWidget(this);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* head = new QWidget(view);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(10, 7, 4, 3);
  row->setSpacing(0);
  row->addWidget(label(head, "Sheets", "DockTitle.TLabel"));
  row->addSpacing(7);
  tally_ = label(head, "0", "DockCount.TLabel");
  row->addWidget(tally_);
  row->addStretch(1);
  fold_button_ = new QPushButton(QStringLiteral("\u203a"), head);
  restyle(*fold_button_, "Fold.TButton");
  fold_button_->setFixedWidth(chars(*fold_button_, 2) + 10);
  new Tooltip(*fold_button_,
              "Folds the panel to its edge, to give the page beside it the room. The count stays on the strip, and the "
              "window folds it by itself when it is dragged too narrow to hold both.",
              "Fold the sheets away");
  // fold() is called with by_hand left at true, so a press is reported through the fold callback.
  QObject::connect(fold_button_, &QPushButton::clicked, this, [this] { fold(true); });
  row->addWidget(fold_button_);
  column->addWidget(head);
  filing_ = label(view, "", "DockHint.TLabel");
  filing_->setContentsMargins(10, 0, 10, 5);
  filing_->setWordWrap(true);
  column->addWidget(filing_);
  pane_ = new Scroller(view, CHROME);
  column_ = new QVBoxLayout(pane_->content());
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column->addWidget(pane_, 1);
  return view;
}

// The strip's counterpart of open_view(); it sets unfold_button_ and folded_tally_. The strip
// keeps its own count label because the one in the open view is hidden with it.
QWidget* Dock::folded_view() {
  auto* view = new QWidget(this);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(0);
  unfold_button_ = new QPushButton(QStringLiteral("\u2039"), view);
  restyle(*unfold_button_, "Fold.TButton");
  new Tooltip(
      *unfold_button_,
      "Brings the panel back: every sheet the ticked studies will make, drawn at the hour and the day it is for.",
      "Show the sheets");
  QObject::connect(unfold_button_, &QPushButton::clicked, this, [this] { fold(false); });
  column->addWidget(unfold_button_, 0, Qt::AlignHCenter);
  column->addSpacing(6);
  folded_tally_ = label(view, "0", "DockCount.TLabel");
  column->addWidget(folded_tally_, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addWidget(new Spine(view), 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

// The state is stored before the callback runs, so a callback that asks folded() gets the new
// answer. Calls that pass by_hand as false change the panel silently.
void Dock::fold(bool shut, bool by_hand) {
  if (shut == folded_) return;
  folded_ = shut;
  views_->setCurrentIndex(shut ? 1 : 0);
  setFixedWidth(shut ? FOLDED : DOCK_WIDTH);
  if (by_hand && on_fold_) on_fold_(shut);
}

// Replaces everything in the column. The old pieces go first, because their thumbnails point into
// sheets_, which is overwritten just below. Deleting a widget also takes it out of its layout, so
// the takeAt loop is left with the stretch.
void Dock::refill(const std::vector<Sheet>& sheets, const std::string& filing) {
  for (QWidget* piece : pieces_) delete piece;
  pieces_.clear();
  thumbnails_.clear();
  while (QLayoutItem* item = column_->takeAt(0)) delete item;
  sheets_ = sheets;
  int paper = 0;
  // Counts paper layouts and leaves 3D models out, though these are drawn below: four layouts and
  // one model show as 4.
  for (const Sheet& sheet : sheets_) paper += sheet.paper();
  tally_->setText(qt_text(count_of(paper)));
  folded_tally_->setText(qt_text(count_of(paper)));
  filing_->setText(qt_text(filing));
  filing_->setVisible(!filing.empty());
  QWidget* content = pane_->content();
  // Wraps a piece in a holder that supplies its margins. The holder becomes its parent, so
  // deleting what pieces_ lists deletes the piece as well.
  const auto add = [&](QWidget* piece, int left, int top, int right, int bottom) {
    auto* holder = new QWidget(content);
    auto* around = new QHBoxLayout(holder);
    around->setContentsMargins(left, top, right, bottom);
    piece->setParent(holder);
    around->addWidget(piece);
    column_->addWidget(holder);
    pieces_.push_back(holder);
  };
  if (sheets_.empty()) {
    auto* nothing = label(content,
                          "Nothing ticked.\n\nThe sheets a run would make appear here as you switch studies on.",
                          "DockHint.TLabel");
    nothing->setWordWrap(true);
    nothing->setFixedWidth(280);
    nothing->setAlignment(Qt::AlignCenter);
    add(nothing, 10, 24, 10, 24);
    column_->addStretch(1);
    return;
  }
  // The study and day last given a heading. Two sheets of study A and one of B, all on the same
  // day, give: A, day, sheet, sheet, B, day, sheet.
  std::string study;
  std::string day;
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    const Sheet& sheet = sheets_[i];
    // A heading starts whenever the study differs from the sheet before, so sheets must arrive
    // grouped by study; a study split in two would get two headings. Clearing the day makes the
    // new study repeat its day label.
    if (sheet.study() != study) {
      study = sheet.study();
      day.clear();
      int count = 0;
      // Every sheet of the study counts here, models included, unlike the tally at the top.
      for (const Sheet& other : sheets_) count += other.study() == study;
      auto* header = new QWidget(content);
      auto* row = new QHBoxLayout(header);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(4);
      auto* icon = new QLabel(header);
      restyle(*icon, "DockStudy.TLabel");
      // With no picture to be had, the heading shows its text alone.
      if (const auto picture = icons().named(sheet.glyph(), 16)) icon->setPixmap(*picture);
      row->addWidget(icon);
      row->addWidget(label(header, study, "DockStudy.TLabel"));
      row->addStretch(1);
      row->addWidget(label(header, count_of(count), "DockCount.TLabel"));
      add(header, 10, 9, 10, 3);
    }
    // A sheet without a day gets no label and leaves the remembered day as it was.
    if (!sheet.day().empty() && sheet.day() != day) {
      day = sheet.day();
      add(label(content, day, "DockDay.TLabel"), 10, 4, 10, 2);
    }
    // Points into sheets_, not into the caller's vector, so it stays valid until the next refill.
    const Sheet* picked = &sheets_[i];
    auto* view = new SheetView(
        content,
        lifted(sheet.paper() ? draw_sheet(sheet, SHEET_W, SHEET_H) : draw_model(sheet, SHEET_W, SHEET_H),
               sheet.paper()),
        sheet.paper(), [this, picked](bool in) {
          // Passes the sheet when the flag is true and null when it is false, so the receiver must
          // accept null.
          if (pick_) pick_(in ? picked : nullptr);
        });
    // The six spare pixels make room for the lift and the shadow: 306 by 218 holds the farthest
    // shadow corner at (304, 217).
    view->setFixedSize(SHEET_W + 6, SHEET_H + 6);
    add(view, 7, 0, 7, 6);
    thumbnails_.push_back(view);
  }
  column_->addStretch(1);
}

// The study is tested before the kind, so any Site analysis sheet gets the first sentence. A kind
// not matched here is described as the plan of the whole assessment window.
std::string untimed_note(const Sheet& sheet) {
  if (sheet.study() == "Site analysis")
    return "Drawn from the address in Site analysis and NSW open data, so it has no hour and no sun on it.";
  if (sheet.kind() == COMMUNAL_AREAS)
    return "The measured area of every communal space, tabled on a sheet of its own, so it has no hour and no sun on "
           "it.";
  if (sheet.kind() == APARTMENT_STATISTICS)
    return "The study's figures and the settings that made them, written out as text on a sheet of its own, so it has "
           "no hour and no sun on it.";
  if (sheet.kind() == AREA_SHEET)
    return "Worked from the massing slabs' areas, so it has no hour and no sun on it: the table on a layout of its "
           "own, "
           "and the view named on the page beside it.";
  return "The whole assessment window on one plan, banded by hours of sun, so it is not at any one hour and the Sheets "
         "row does not deal it.";
}

// Models are answered first and return early, with the kind as title since they are not numbered
// here. For the two models of surroundings, day() is worded as a distance, "within ... of the
// site".
SheetSaid sheet_said(const Sheet& sheet) {
  const std::string& kind = sheet.kind();
  if (!sheet.paper()) {
    std::string detail;
    if (kind == FACADE_MODEL)
      detail =
          "A thin skin of 3D elements over every surface of the building, one colour per band of sun hours, on its "
          "own layers -- the massing-stage answer, read in the 3D window.";
    else if (kind == FUTURE_MODEL)
      detail =
          "The envelopes the controls allow on the lots within " + sheet.day() +
          " of the site, at the street setback, as 3D geometry on its own layers -- what could stand next door, for "
          "the shadow diagrams to cast.";
    else
      detail =
          "The terrain and the buildings within " + sheet.day() +
          " of the site, as 3D geometry on its own layers from NSW open data -- the context every other study casts "
          "against.";
    return {kind, kind + ", " + sheet.day() + ".", "3D model", detail};
  }
  // Says as much as the sheet knows: kind, day and time, then kind and day, then kind alone, as in
  // "Plan, 21 June at 9 am." or "Plan, 21 June."
  std::string short_line = !sheet.time().empty()  ? kind + ", " + sheet.day() + " at " + sheet.time() + "."
                           : !sheet.day().empty() ? kind + ", " + sheet.day() + "."
                                                  : kind + ".";
  const auto whole = [](double v) { return core::fixed(v, 0); };
  std::string detail;
  const auto& drawings = sheet.drawings();
  // The order matters: a sheet with no time is explained before its drawings are looked at, and a
  // first drawing without an azimuth means no sun, so the single-drawing case can read its
  // azimuth.
  if (sheet.time().empty()) {
    detail = untimed_note(sheet);
  } else if (!drawings.empty() && !drawings.front().azimuth()) {
    detail =
        "No project location, so there is no sun to put on it. Set one in Options > Project Preferences > Project "
        "Location, then press Refresh.";
  } else if (drawings.size() == 1) {
    const Drawing& d = drawings.front();
    detail = "Sun " + core::fixed(*d.elevation(), 1) + " degrees up, at azimuth " + whole(*d.azimuth()) + ".";
    if (sheet.study() == "Shadow diagram" && d.reach())
      detail += " The shadow falls towards " + whole(*d.bearing()) + " degrees and runs " + core::fixed(*d.reach(), 1) +
                " times the height of what casts it.";
  } else {
    detail = std::to_string(drawings.size()) + " drawings on this layout, " + std::to_string(sheet.part()) + " of " +
             std::to_string(sheet.parts());
    // One empty cell reads "1 cell left empty", three read "3 cells left empty", and none adds
    // nothing.
    if (sheet.empty() > 0)
      detail += ", with " + std::to_string(sheet.empty()) + " cell" + (sheet.empty() == 1 ? "" : "s") + " left empty";
    std::vector<std::string> suns;
    // Drawings without an azimuth are skipped here but still counted in the number of drawings
    // above.
    for (const Drawing& d : drawings)
      if (d.azimuth()) suns.push_back(d.time() + " " + whole(*d.elevation()) + " degrees up at " + whole(*d.azimuth()));
    detail += ". Sun: " + core::join(suns, "; ") + ".";
  }
  // Added to whichever detail was chosen above, untimed sheets included; the leading space parts
  // it from the sentence before.
  if (!sheet.storey().empty()) detail += " For the spaces on " + sheet.storey() + ".";
  return {sheet.number(), short_line, "not drawn yet", detail};
}

// Trims before comparing, so " Solar " and "Solar" give "Layout Book: Solar" once. The comparison
// minds case. Two blank names give an empty string, for which refill() hides its filing label.
std::string filing_line(const std::string& adg_subset, const std::string& shadow_subset) {
  std::vector<std::string> names;
  for (const std::string& name : {core::trimmed(adg_subset), core::trimmed(shadow_subset)})
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names.empty() ? std::string{} : "Layout Book: " + core::join(names, ", ");
}

}  // namespace quembra::app::window
