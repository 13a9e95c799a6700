/*
 * Builds labelled rows inside boxes and keeps the tables through which their values are read and
 * written by key. A typical row starts in open_row, which lays the label and remembers its title,
 * detail and hint; the control is then made, registered and explained from what was remembered,
 * and close_row puts it in column 1. Text is reached through TextLike faces in fields_, and ticks
 * through BoolVar objects in ticks_ that the controls refer to. A press on a tick updates its
 * value before host_.sync() runs. settings() collects both tables; put() writes values back and
 * repaints.
 */
#include "app/window/pages/rows.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/hours.hpp"
#include "app/jobs.hpp"
#include "app/name_rules.hpp"
#include "app/window/chips.hpp"
#include "app/window/icons.hpp"
#include "app/window/pages/explanations.hpp"
#include "app/window/pages/factory.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/pages/tile_rows.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/text_fields.hpp"
#include "app/window/theme.hpp"
#include "app/window/ticks.hpp"
#include "app/window/tiles.hpp"
#include "app/window/toggles.hpp"
#include "app/window/wrapped_label.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app::window::pages {

namespace {

constexpr int LABEL_ICON = 20;
constexpr int ICON_GAP = 6;
constexpr int GAP_CLOSE = 3;  // drop-down and folder rows
// Gap above the entry, picker, zone, tile, hour and mix rows, and also the space between controls
// that share a row.
constexpr int GAP = 6;
// Widths counted in characters; each is passed to chars() with the widget it sizes.
constexpr int ZONE_BOX_CHARS = 22;
constexpr int MIX_BOX_CHARS = 6;
constexpr int BROWSE_CHARS = 11;

constexpr std::string_view ZONE_HINT =
    "Zones on the chosen layer. The size beside each name is what says what it is: a dwelling is tens of square "
    "metres, a balcony is a few, a storage cupboard is less.";

// Calls back on every key release in the widgets it watches.
class KeyWatch : public QObject {
 public:
  explicit KeyWatch(std::function<void()> call) : call_(std::move(call)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees the release before the widget does, but typed text already changed on the
    // press, so the call reads the new text. The event then goes on to the widget as usual.
    if (event->type() == QEvent::KeyRelease) call_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> call_;
};

// A holder for a row's control with the row's gap above it.
QWidget* holder(Panel* box, int gap) {
  // The gap is a top margin inside the holder, not grid spacing, so each row kind can have its
  // own. open_row gives the label the same margin, which keeps the two columns level.
  auto* frame = new QWidget(box);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, gap, 0, 0);
  row->setSpacing(0);
  return frame;
}

// The cast is unchecked: the frame must come from holder() or label(), which both install a
// QHBoxLayout.
QHBoxLayout* row_of(QWidget* frame) { return static_cast<QHBoxLayout*>(frame->layout()); }

}  // namespace

// The two dialogs are held as functions so that set_ask and set_ask_folder can replace them.
// Callbacks made here and in the rows capture this, so the Rows object has to live as long as its
// controls can still call back.
Rows::Rows(PageHost& host)
    : host_(host),
      ask_([](QWidget* over, ChooserRequest request) { return LayerChooser::ask(over, std::move(request)); }),
      ask_folder_([](QWidget* over, const std::string& title) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getExistingDirectory(over, qt_text(title), QString(),
                                                                 QFileDialog::ShowDirsOnly);
        // A cancelled dialog gives an empty string, which becomes nullopt so that browse() leaves
        // the field alone.
        if (chosen.isEmpty()) return std::nullopt;
        return utf8_text(chosen);
      }),
      key_watch_(std::make_unique<KeyWatch>([this] { host_.sync(); })) {}

// key_watch_ is held as a plain QObject pointer; QObject's virtual destructor lets it delete the
// KeyWatch, and Qt drops a destroyed filter from the widgets it watched.
Rows::~Rows() = default;

// ---- boxes -------------------------------------------------------------------

Panel* Rows::panel(QWidget* page, int row, std::string_view title) {
  auto* box = new Panel(page, qt_text(title));
  // The page must already have a QGridLayout, as the cast is not checked. The box spans two page
  // columns, so row alone decides its place.
  auto* grid = static_cast<QGridLayout*>(page->layout());
  grid->addWidget(box, row, 0, 1, 2);
  return box;
}

void Rows::head(Panel* box, std::string_view tick_key, std::string_view text, std::string_view icon,
                std::string_view job) {
  auto* tick = new QCheckBox(qt_text(text), box);
  restyle(*tick, "StudyOff.TCheckbutton");
  if (const auto picture = icons().named(icon, LABEL_ICON)) tick->setIcon(QIcon(*picture));
  tick->setIconSize(QSize(LABEL_ICON, LABEL_ICON));
  auto* count = new QLabel(box);
  restyle(*count, "PanelSaysOff.TLabel");
  BoolVar& value = add_tick(tick_key);
  // The starting state is set before the connections exist, so building the box neither writes the
  // value back nor syncs.
  tick->setChecked(value.get());
  boxes_.emplace_back(tick, &value);
  // toggled fires on every change of state and stores the value. clicked fires only for a press,
  // and after toggled, so sync already finds the new value.
  QObject::connect(tick, &QCheckBox::toggled, tick, [&value](bool on) { value.set(on); });
  QObject::connect(tick, &QCheckBox::clicked, tick, [this] { host_.sync(); });
  new Tooltip(*tick, std::string{detail_of(tick_key)}, std::string{text});
  box->head(tick, count);
  // emplace keeps the first head given for a job, so each box needs a job name of its own to be
  // found through heads().
  heads_.emplace(std::string{job}, Head{box, tick, count});
}

// Takes row by value and does not move it on, so the caller has to start its next row below the
// caption.
void Rows::caption(Panel* box, int row, std::string_view text, int indent) {
  auto* words = new WrappedLabel(qt_text(text), box);
  restyle(*words, "Hint.TLabel");
  // Adding the indent to the limit keeps the text's own width at 620: the default indent of 18
  // gives a label of at most 638, of which 18 is margin.
  words->setMaximumWidth(620 + indent);
  words->setContentsMargins(indent, 0, 0, GAP);
  box->grid()->addWidget(words, row, 0, 1, 2);
}

QCheckBox* Rows::tick(Panel* box, int& row, std::string_view key, std::string_view text, int indent, int above,
                      std::string_view title) {
  auto* frame = holder(box, above);
  // Replaces the margins holder() set, adding the indent at the left and keeping the gap above.
  row_of(frame)->setContentsMargins(indent, above, 0, 0);
  auto* tick = new QCheckBox(qt_text(text), frame);
  row_of(frame)->addWidget(tick);
  row_of(frame)->addStretch(1);
  BoolVar& value = add_tick(key);
  tick->setChecked(value.get());
  boxes_.emplace_back(tick, &value);
  QObject::connect(tick, &QCheckBox::toggled, tick, [&value](bool on) { value.set(on); });
  QObject::connect(tick, &QCheckBox::clicked, tick, [this] { host_.sync(); });
  new Tooltip(*tick, std::string{detail_of(key)}, std::string{title.empty() ? text : title});
  box->grid()->addWidget(frame, row, 0, 1, 2);
  ++row;
  return tick;
}

// Leaves the title, detail and hint in the last_ members, which explain() and the field_hints_
// entries read afterwards. Whatever relies on them must run before another label is laid.
QWidget* Rows::label(Panel* box, int row, std::string_view text, std::string_view hint, std::string_view detail,
                     std::string_view title, bool top, Said state) {
  auto* frame = new QWidget(box);
  auto* line = new QHBoxLayout(frame);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  if (const auto picture = icons().for_label(text, LABEL_ICON)) {
    auto* picture_label = new QLabel(frame);
    picture_label->setPixmap(*picture);
    line->addWidget(picture_label);
    line->addSpacing(ICON_GAP);
  }
  auto* words = new QLabel(qt_text(text), frame);
  line->addWidget(words);
  line->addStretch(1);
  last_title_ = std::string{title.empty() ? text : title};
  last_detail_ = std::string{detail};
  // One string is shared by the tooltip, hints_ and field_hints_, so a rewrite through either
  // table reaches the tooltip. Separate copies would leave it with the old text.
  last_hint_ = std::make_shared<std::string>(hint);
  hints_.emplace_back(std::string{text}, last_hint_);
  new Tooltip(*frame, last_detail_, last_title_, hint_said(), {}, std::move(state));
  box->grid()->addWidget(frame, row, 0, top ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignVCenter | Qt::AlignLeft);
  return frame;
}

// First step of a row. It does not move row on; close_row does that once the control is in the
// returned holder.
QWidget* Rows::open_row(Panel* box, int row, std::string_view text, std::string_view hint, std::string_view detail,
                        int gap, bool top, Said state, std::string_view title) {
  auto* head = label(box, row, text, hint, detail, title, top, std::move(state));
  row_of(head)->setContentsMargins(0, gap, 0, 0);
  return holder(box, gap);
}

void Rows::close_row(Panel* box, int& row, QWidget* frame) {
  box->grid()->addWidget(frame, row, 1);
  ++row;
}

// The control must also derive from TextLike, as the cast's result is used without a test. Since
// the widget is its own face, nothing is added to faces_. The stretch takes the spare width, so
// the control is not widened.
void Rows::hold_fixed(QWidget* frame, std::string_view key, QWidget* control) {
  row_of(frame)->addWidget(control);
  row_of(frame)->addStretch(1);
  auto* face = dynamic_cast<TextLike*>(control);
  face->insert(FACTORY().text(key));
  add_field(key, face);
}

// ---- rows --------------------------------------------------------------------

QComboBox* Rows::combo(Panel* box, int& row, std::string_view key, std::string_view label_text, std::string_view hint,
                       bool syncs) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP_CLOSE);
  auto* field = new QComboBox(frame);
  field->setEditable(true);
  field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // A minimum of one character lets the drop-down shrink below its longest entry; the stretch
  // factor below then gives it the free width of the row.
  field->setMinimumContentsLength(1);
  row_of(frame)->addWidget(field, 1);
  // faces_ owns the adapter while fields_ holds a bare pointer. That pointer stays good when the
  // vector grows, because each adapter is allocated on its own.
  faces_.push_back(std::make_unique<ComboText>(*field));
  add_field(key, faces_.back().get());
  faces_.back()->insert(FACTORY().text(key));
  combos_.emplace(std::string{key}, field);
  field_hints_.emplace(std::string{key}, last_hint_);
  // activated fires when the user picks from the list and not when code changes the box, so
  // offer() and put() set off no sync through it.
  if (syncs) QObject::connect(field, &QComboBox::activated, field, [this] { host_.sync(); });
  explain(field);
  close_row(box, row, frame);
  return field;
}

QLineEdit* Rows::entry(Panel* box, int& row, std::string_view key, std::string_view label_text, std::string_view hint,
                       bool syncs, std::string_view title) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP, false, {}, title);
  auto* field = new QLineEdit(frame);
  row_of(frame)->addWidget(field, 1);
  add_line(key, field, FACTORY().text(key));
  // Only key releases are watched, so text that put() writes sets off no sync through this filter.
  if (syncs) sync_on_keys(field);
  explain(field);
  close_row(box, row, frame);
  return field;
}

Chips* Rows::picker(Panel* box, int& row, std::string_view key, std::string_view label_text, std::string_view hint) {
  // Copies, because the chips' callback runs later, when the text behind the views may be gone.
  const std::string name{label_text};
  const std::string said{hint};
  // The label needs its state before the chips exist, so the state looks through a shared slot
  // that is filled further down. Until then it is empty; afterwards the tally is worked out at
  // each reading.
  auto shown = std::make_shared<Chips*>(nullptr);
  Said state{[this, shown] { return *shown ? tally(**shown) : std::string{}; }};
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP, true, state);
  auto* chips = new Chips(
      frame, [this, name, said](Chips& field) { choose(field, name, said); }, [this] { host_.sync(); },
      "no layers chosen", name);
  row_of(frame)->addWidget(chips, 1);
  chips->insert(FACTORY().text(key));
  add_field(key, chips);
  *shown = chips;
  explain(chips, state);
  close_row(box, row, frame);
  return chips;
}

ZoneRow Rows::zone_row(Panel* box, int& row, std::string_view layer_key, std::string_view names_key,
                       std::string_view label_text, std::string_view hint) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(layer_key), GAP, true);
  auto* layer = new QComboBox(frame);
  layer->setEditable(true);
  layer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  layer->setMinimumContentsLength(1);
  layer->setFixedWidth(chars(*layer, ZONE_BOX_CHARS));
  row_of(frame)->addWidget(layer, 0, Qt::AlignTop);
  row_of(frame)->addSpacing(GAP);
  const std::string name{label_text};
  // The layer box is read when the callback runs, so the names offered belong to the layer shown
  // at that moment.
  auto* chips = new Chips(
      frame, [this, layer, name](Chips& field) { choose_zone_names(field, *layer, name); }, [this] { host_.sync(); },
      "no names chosen", name);
  row_of(frame)->addWidget(chips, 1);
  // No FACTORY text is inserted in this row, so both controls keep their initial content until
  // something else fills them.
  faces_.push_back(std::make_unique<ComboText>(*layer));
  add_field(layer_key, faces_.back().get());
  add_field(names_key, chips);
  combos_.emplace(std::string{layer_key}, layer);
  field_hints_.emplace(std::string{layer_key}, last_hint_);
  // Both keys point at the row's one hint line, so set_field_hint with either key rewrites it for
  // both controls.
  field_hints_.emplace(std::string{names_key}, last_hint_);
  const std::string key{layer_key};
  // Picking a layer goes to offer_zone_names rather than sync. The key is captured as a string,
  // since the view may not last that long.
  QObject::connect(layer, &QComboBox::activated, layer, [this, key] { host_.offer_zone_names(key); });
  explain(layer);
  explain(chips);
  close_row(box, row, frame);
  return {layer, chips};
}

Tiles* Rows::tiles(Panel* box, int& row, std::string_view key, std::string_view label_text, std::string_view hint) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP);
  // The choices, their aliases and whether several may be chosen are looked up by the label's
  // wording, not by key. Rewording a label therefore means changing the tile rows with it.
  const TileRow& kind = tile_row_of(label_text);
  auto* field = new Tiles(
      frame, kind.choices, [this] { host_.sync(); }, kind.multi, kind.aliases);
  hold_fixed(frame, key, field);
  close_row(box, row, frame);
  return field;
}

Ticks* Rows::ticks_row(Panel* box, int& row, std::string_view key, std::string_view label_text, std::string_view hint,
                       bool clock, bool span) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP);
  // clock picks both the list of hours and the separator handed to the control.
  auto* field = new Ticks(frame, hour_choices(clock), clock_text, span, clock ? ", " : ",", [this] { host_.sync(); });
  hold_fixed(frame, key, field);
  close_row(box, row, frame);
  return field;
}

QLineEdit* Rows::folder_row(Panel* box, int& row, std::string_view key, std::string_view label_text,
                            std::string_view hint) {
  auto* frame = open_row(box, row, label_text, hint, detail_of(key), GAP_CLOSE);
  auto* field = new QLineEdit(frame);
  auto* browse_button = new QPushButton(QStringLiteral("Browse…"), frame);
  if (const auto picture = icons().named("folder", 16)) browse_button->setIcon(QIcon(*picture));
  browse_button->setFixedWidth(chars(*browse_button, BROWSE_CHARS) + 24);
  row_of(frame)->addWidget(field, 1);
  row_of(frame)->addSpacing(GAP);
  row_of(frame)->addWidget(browse_button);
  add_line(key, field, FACTORY().text(key));
  const std::string name{label_text};
  // The line edit is the connection's context, so the connection ends with it and the callback
  // cannot reach a deleted field.
  QObject::connect(browse_button, &QPushButton::clicked, field, [this, field, name] { browse(*field, name); });
  explain(field);
  explain(browse_button);
  close_row(box, row, frame);
  return field;
}

std::pair<QLineEdit*, QLineEdit*> Rows::mix_row(Panel* box, int& row, std::string_view name, std::string_view share_key,
                                                std::string_view size_key) {
  // For the name "Studio" the title is "Studio in the mix" and the detail speaks of "studio
  // apartments".
  const std::string title = std::string{name} + " in the mix";
  const std::string lower = core::ascii_lower(name);
  const std::string detail =
      "How many of the units are " + lower +
      " apartments, as a share of all of them, and the net saleable area of "
      "one. The shares add up to 100, and a type at nothing is left out of the mix. The yield is the residential NSA "
      "over the average unit these make, rounded down, and split into the mix so the types add back up.";
  // The label is built directly, not through open_row, so the last_ members still describe an
  // earlier row. That is why the tooltips are given detail and title here instead of through
  // explain(), and why the row has no line in hints_.
  auto* top = new QLabel(qt_text(name), box);
  top->setContentsMargins(0, GAP, 0, 0);
  new Tooltip(*top, detail, title);
  box->grid()->addWidget(top, row, 0, Qt::AlignVCenter | Qt::AlignLeft);
  auto* frame = holder(box, GAP);
  auto* share = new QLineEdit(frame);
  auto* size = new QLineEdit(frame);
  for (auto* edit : {share, size}) edit->setFixedWidth(chars(*edit, MIX_BOX_CHARS) + 10);
  auto words = [frame](const char* text, int before, int after) {
    auto* said = new QLabel(QString::fromUtf8(text), frame);
    restyle(*said, "Hint.TLabel");
    said->setContentsMargins(before, 0, after, 0);
    return said;
  };
  row_of(frame)->addWidget(share);
  row_of(frame)->addWidget(words("% of the units, at", GAP, 8));
  row_of(frame)->addWidget(size);
  row_of(frame)->addWidget(words("m² NSA each", GAP, 0));
  row_of(frame)->addStretch(1);
  add_line(share_key, share, FACTORY().text(share_key));
  add_line(size_key, size, FACTORY().text(size_key));
  new Tooltip(*share, detail, title);
  new Tooltip(*size, detail, title);
  close_row(box, row, frame);
  return {share, size};
}

Toggles* Rows::toggles(QWidget* parent) {
  auto* row = new Toggles(parent, [this] { host_.sync(); });
  // Listed so that paint() refreshes these buttons too.
  toggle_rows_.push_back(row);
  return row;
}

void Rows::toggle(Toggles* row, std::string_view key, std::string_view text, std::string_view icon,
                  std::string_view title, std::string detail) {
  // The button is bound to the stored BoolVar, the same one settings() reads and put() sets. The
  // paint at the end shows its starting value.
  BoolVar& value = add_tick(key);
  auto* button = row->add(value, text, icon);
  new Tooltip(*button, std::move(detail), std::string{title});
  row->paint();
}

// ---- choosing ----------------------------------------------------------------

void Rows::choose(TextLike& field, const std::string& label_text, const std::string& hint_text,
                  std::optional<std::vector<std::string>> offered, std::map<std::string, std::string> describe,
                  bool typed, std::string empty) {
  // A given list is used even when it is empty; the project's pickable layers stand in only when
  // no list was given.
  std::vector<std::string> names = offered ? *offered : pickable(host_.options().layers());
  // Stops only when the layer list came up empty and typing is not allowed. Otherwise the chooser
  // opens, with the empty text passed along.
  if (!offered && names.empty() && !typed) {
    host_.tell(label_text, "Nothing to choose from for " + label_text +
                               ": no project has been read. Pick the Archicad at the top of the window and press "
                               "Refresh.");
    return;
  }
  ChooserRequest request;
  request.title = label_text;
  request.hint = hint_text;
  request.available = std::move(names);
  request.chosen = pieces(field.get(), ",");
  request.describe = std::move(describe);
  request.typed = typed;
  request.empty = std::move(empty);
  const auto answer = ask_(host_.window(), std::move(request));
  // No answer leaves the field as it was, whereas an answer with no names goes on and clears it.
  if (!answer) return;
  field.clear();
  field.insert(core::join(*answer, ", "));
  host_.sync();
}

void Rows::choose_zone_names(Chips& names, QComboBox& layer_box, const std::string& label_text) {
  // Trimming makes a box that holds only spaces count as no layer.
  const std::string layer = core::trimmed(utf8_text(layer_box.currentText()));
  if (layer.empty()) {
    host_.tell(label_text + ": no layer",
               "Choose the layer the Zones are on first, in the box to the left of Add. The names offered are the "
               "ones on that layer.");
    return;
  }
  std::vector<std::string> offered;
  std::map<std::string, std::string> describe;
  for (const auto& kind : host_.options().zone_kinds()) {
    // Both names are normalised before they are compared, so the text in the box is not matched
    // letter for letter.
    if (ingest::normalise_name(kind.layer()) != ingest::normalise_name(layer)) continue;
    offered.push_back(kind.label());
    describe.emplace(kind.label(), kind.described());
  }
  std::string empty;
  if (offered.empty()) {
    empty = "The project read found no Zones on " + layer + ". ";
    const auto& problems = host_.options().problems();
    // The first problem line starting with "zones:" supplies the reason. From "zones: timed out",
    // cutting the six characters of the prefix and trimming leaves "timed out".
    const auto zones = std::find_if(problems.begin(), problems.end(),
                                    [](const std::string& line) { return line.starts_with("zones:"); });
    if (zones != problems.end())
      empty += "Reading the Zones failed (" + core::trimmed(zones->substr(6)) + "), so press Refresh to try again, ";
    else empty += "If they were drawn since, press Refresh; ";
    empty += "or type the names below as they are written on the plan.";
  }
  // The list is passed even when empty, so choose() cannot fall back to layer names here, and
  // typed keeps the chooser useful with nothing to offer.
  choose(names, label_text + ": which names", std::string{ZONE_HINT}, std::move(offered), std::move(describe), true,
         std::move(empty));
}

void Rows::browse(QLineEdit& field, const std::string& label_text) {
  const auto chosen = ask_folder_(host_.window(), label_text);
  if (!chosen) return;
  field.setText(qt_text(*chosen));
  // Setting the text in code makes no key release, so the host is told here.
  host_.sync();
}

// ---- the tables --------------------------------------------------------------

Settings Rows::settings() const {
  Settings values;
  for (const auto& [key, face] : fields_) values.set(key, face->get());
  for (const auto& [key, value] : ticks_) values.set(key, value->get());
  return values;
}

// Changes only what has a control: a text with no field and a flag with no tick are passed over,
// and controls whose keys are absent keep their values. A value for a tick must hold a bool, or
// std::get throws. It does not call sync itself.
void Rows::put(const Settings& values) {
  for (const auto& [key, value] : values.values()) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      if (auto* face = field(key)) {
        face->clear();
        face->insert(*text);
      }
    } else if (auto* tick = tick_value(key)) {
      tick->set(std::get<bool>(value));
    }
  }
  paint();
}

void Rows::paint() {
  for (auto [box, value] : boxes_) {
    // Without the blocker, setChecked would fire toggled and set the value again while it is only
    // being shown.
    const QSignalBlocker quiet(box);
    box->setChecked(value->get());
  }
  for (auto* row : toggle_rows_) row->paint();
}

TextLike* Rows::field(std::string_view key) const {
  const auto found = fields_.find(key);
  return found == fields_.end() ? nullptr : found->second;
}

BoolVar* Rows::tick_value(std::string_view key) const {
  const auto found = ticks_.find(key);
  return found == ticks_.end() ? nullptr : found->second.get();
}

std::string Rows::hint(std::string_view label_text) const {
  // Labels may repeat, so hints_ is a list in laying order and the first match answers; an unknown
  // label gives an empty string.
  for (const auto& [label_key, line] : hints_)
    if (label_key == label_text) return *line;
  return {};
}

void Rows::set_hint(std::string_view label_text, std::string text) {
  // The text is copied, not moved, because several rows may carry the label. Their tooltips pick
  // it up through the shared strings.
  for (auto& [label_key, line] : hints_)
    if (label_key == label_text) *line = text;
}

void Rows::set_field_hint(std::string_view key, std::string text) {
  const auto found = field_hints_.find(key);
  if (found != field_hints_.end()) *found->second = std::move(text);
}

void Rows::offer(std::string_view key, const std::vector<std::string>& values) {
  QComboBox* box = combo_of(key);
  if (box == nullptr) return;
  const QSignalBlocker quiet(box);
  // Clearing and refilling an editable drop-down changes its text, so the text is kept and put
  // back. It stays even when it is not among the new values, and the blocker keeps the box's
  // signals quiet meanwhile.
  const QString text = box->currentText();
  box->clear();
  for (const std::string& value : values) box->addItem(qt_text(value));
  box->setCurrentText(text);
}

QComboBox* Rows::combo_of(std::string_view key) const {
  const auto found = combos_.find(key);
  return found == combos_.end() ? nullptr : found->second;
}

std::string Rows::tally(const Chips& picker) const {
  const std::string chosen = std::to_string(picker.names().size());
  // With three names picked this gives "3 chosen" before a project is read, and "3 of 12 chosen"
  // once twelve layers can be picked.
  if (!host_.project_read()) return chosen + " chosen";
  return chosen + " of " + std::to_string(pickable(host_.options().layers()).size()) + " chosen";
}

// emplace keeps the first face under a key, so a key must belong to one control only.
void Rows::add_field(std::string_view key, TextLike* face) { fields_.emplace(std::string{key}, face); }

void Rows::add_line(std::string_view key, QLineEdit* edit, std::string_view initial) {
  faces_.push_back(std::make_unique<LineText>(*edit));
  add_field(key, faces_.back().get());
  faces_.back()->insert(initial);
}

BoolVar& Rows::add_tick(std::string_view key) {
  // Register a key once only: a second call replaces the BoolVar that controls already refer to.
  // Each one sits on the heap, so the returned reference outlasts later additions to the map.
  auto& value = ticks_[std::string{key}];
  value = std::make_unique<BoolVar>(FACTORY().ticked(key));
  return *value;
}

Said Rows::hint_said() const {
  // The callback copies the pointer, so a tooltip stays with its own row's line after last_hint_
  // moves on, and still shows later rewrites.
  return Said{[line = last_hint_] { return *line; }};
}

void Rows::sync_on_keys(QWidget* widget) { widget->installEventFilter(key_watch_.get()); }

void Rows::explain(QWidget* widget, Said state) {
  new Tooltip(*widget, last_detail_, last_title_, hint_said(), {}, std::move(state));
}

}  // namespace quembra::app::window::pages
