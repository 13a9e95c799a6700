/*
 * Keeps the held text and the set of pressed button positions in step. Text arriving through
 * insert is held untouched and parsed into positions; a press works the other way, changing the
 * positions first and then writing the text from them. Both end in a repaint that asks lights()
 * about each button, so the lit look follows from the positions alone. A press reports through
 * on_change_, while insert and clear change the row silently.
 */
#include "app/window/ticks.hpp"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QToolButton>

#include "app/name_rules.hpp"
#include "app/window/info_band.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/tile_button.hpp"
#include "core/text.hpp"

namespace quembra::app::window {

namespace {

// More buttons than this go in two rows, the morning over the afternoon, so the
// fourteen hours fit beside a label at the window's least width.
constexpr std::size_t ONE_ROW = 7;
constexpr int TICK_BUTTON_GAP = 2;

// Works left to right and does not look again at what it put in. The searched text must not be
// empty, or start would stop advancing and the loop would not end.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  return out.append(text.substr(start));
}

}  // namespace

Ticks::Ticks(QWidget* parent, std::vector<Choice> choices, Key key, bool span, std::string joiner,
             std::function<void()> on_change)
    : QWidget(parent),
      choices_(std::move(choices)),
      key_(std::move(key)),
      span_(span),
      joiner_(std::move(joiner)),
      on_change_(std::move(on_change)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(TICK_BUTTON_GAP);
  // Rounds up, so an odd count puts the extra button in the first row: 14 choices give 7 across, 9
  // give 5 over 4. With no choices this is 0, but the loop that divides by it does not run then.
  const std::size_t across = choices_.size() > ONE_ROW ? (choices_.size() + 1) / 2 : choices_.size();
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    auto* tick = tile_button(this);
    tick->setText(qt_text(choices_[i].label()));
    // At least two characters wide, so a row of hours lines up.
    const int two = tick->fontMetrics().horizontalAdvance(QStringLiteral("00"));
    tick->setMinimumWidth(std::max(tick->sizeHint().width(), two + 2 * 4));
    new Tooltip(*tick, choices_[i].detail());
    connect(tick, &QToolButton::clicked, this, [this, i] { press(i); });
    grid->addWidget(tick, static_cast<int>(i / across), static_cast<int>(i % across));
    buttons_.push_back(tick);
  }
  // The empty column after the last button takes the spare width, which keeps the buttons packed
  // to the left.
  grid->setColumnStretch(static_cast<int>(across), 1);
  paint();
}

std::string Ticks::keyed(std::string_view text) const { return key_ ? key_(text) : std::string{text}; }

void Ticks::clear() {
  text_.clear();
  pressed_.clear();
  paint();
}

void Ticks::insert(std::string_view text) {
  text_ = std::string{text};
  // A span may be typed with the word or the dash: "9 to 17" is split as "9 - 17".
  const auto parts = span_ ? pieces(replaced(text_, "to", "-"), "-") : pieces(text_, ",");
  // Typed parts and button values both go through keyed(), so they match whenever the key spells
  // them alike. A part whose key is empty names no button.
  std::set<std::string> keys;
  for (const auto& part : parts)
    if (auto key = keyed(part); !key.empty()) keys.insert(std::move(key));
  pressed_.clear();
  for (std::size_t i = 0; i < choices_.size(); ++i)
    if (keys.contains(keyed(choices_[i].value()))) pressed_.insert(i);
  paint();
}

bool Ticks::lights(std::size_t index) const {
  // The set is ordered, so its first and last entries are the ends: positions 2 and 5 light 2, 3,
  // 4 and 5.
  if (span_ && pressed_.size() >= 2) return index >= *pressed_.begin() && index <= *pressed_.rbegin();
  return pressed_.contains(index);
}

std::vector<std::string> Ticks::lit_values() const {
  std::vector<std::string> values;
  for (std::size_t i = 0; i < choices_.size(); ++i)
    if (lights(i)) values.push_back(choices_[i].value());
  return values;
}

void Ticks::press(std::size_t index) {
  // erase returns 0 for a position that was not pressed, which makes this a toggle.
  if (!pressed_.erase(index)) pressed_.insert(index);
  if (pressed_.empty()) {
    text_.clear();
  } else if (span_) {
    text_ = choices_[*pressed_.begin()].value();
    if (pressed_.size() >= 2) text_ += "-" + choices_[*pressed_.rbegin()].value();
  } else {
    std::vector<std::string> values;
    for (const auto i : pressed_) values.push_back(choices_[i].value());
    text_ = core::join(values, joiner_);
  }
  paint();
  if (on_change_) on_change_();
}

void Ticks::paint() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) light(*buttons_[i], lights(i));
}

}  // namespace quembra::app::window
