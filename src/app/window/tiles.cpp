/*
 * Shows choices as picture buttons and holds the chosen values as text. The lit set stores values
 * rather than positions, and the constructor, set and press bring it and the text up to date
 * before painting. In a single row a press goes through set; in a multiple row it toggles one
 * value. The callback runs after a press, not after a value set from code.
 */
#include "app/window/tiles.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QToolButton>

#include "app/name_rules.hpp"
#include "app/window/info_band.hpp"
#include "app/window/tile_button.hpp"
#include "core/text.hpp"

namespace quembra::app::window {

namespace {
constexpr int TILE_ICON = 16;
}  // namespace

Tiles::Tiles(QWidget* parent, std::vector<TileChoice> choices, std::function<void()> on_change, bool multi,
             Aliases aliases, Icons& from)
    : QWidget(parent),
      choices_(std::move(choices)),
      on_change_(std::move(on_change)),
      multi_(multi),
      aliases_(std::move(aliases)) {
  auto* row = tile_row(this);
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    auto* tile = tile_button(this);
    if (const auto picture = from.named(choices_[i].icon(), TILE_ICON)) tile->setIcon(QIcon(*picture));
    tile->setIconSize(QSize(TILE_ICON, TILE_ICON));
    // No title: a tile has no text, so the band titles it with a dash.
    new Tooltip(*tile, choices_[i].detail());
    connect(tile, &QToolButton::clicked, this, [this, i] { press(i); });
    row->addWidget(tile);
    buttons_.push_back(tile);
  }
  row->addStretch(1);
  // A multiple row starts with every tile lit, a single one with its first choice. A single row
  // without choices starts with empty text.
  if (multi_) {
    for (const auto& choice : choices_) lit_.insert(choice.value());
    text_ = core::join(lit_values(), ", ");
  } else if (!choices_.empty()) {
    text_ = choices_.front().value();
    lit_.insert(text_);
  }
  paint();
}

std::vector<std::string> Tiles::lit_values() const {
  std::vector<std::string> values;
  for (const auto& choice : choices_)
    if (lit_.contains(choice.value())) values.push_back(choice.value());
  return values;
}

void Tiles::set(std::string_view value) {
  if (!multi_) {
    // The value is held even if no tile offers it; the row then shows nothing lit.
    text_ = std::string{value};
    lit_.clear();
    if (std::any_of(choices_.begin(), choices_.end(), [&](const TileChoice& c) { return c.value() == value; }))
      lit_.insert(text_);
    paint();
    return;
  }
  std::set<std::string> wanted;
  for (const auto& part : pieces(value, ",")) {
    // An alias is replaced by its whole list of values; other parts stand for themselves.
    const auto alias = aliases_.find(part);
    if (alias == aliases_.end()) wanted.insert(part);
    else wanted.insert(alias->second.begin(), alias->second.end());
  }
  lit_.clear();
  for (const auto& choice : choices_)
    if (wanted.contains(choice.value())) lit_.insert(choice.value());
  // Joining the lit values puts them in row order and drops unknown parts: with tiles a, b and c,
  // "c,x,a" becomes "a, c". If no tile matched, the given text stays as it came.
  text_ = lit_.empty() ? std::string{value} : core::join(lit_values(), ", ");
  paint();
}

void Tiles::press(std::size_t index) {
  const auto& value = choices_[index].value();
  if (!multi_) {
    set(value);
  } else {
    // The last lit tile cannot be switched off, which keeps the set from going empty. Such a press
    // changes nothing, so the callback is skipped too.
    if (lit_.size() == 1 && lit_.contains(value)) return;
    if (!lit_.erase(value)) lit_.insert(value);
    text_ = core::join(lit_values(), ", ");
    paint();
  }
  if (on_change_) on_change_();
}

void Tiles::paint() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) light(*buttons_[i], lit_.contains(choices_[i].value()));
}

}  // namespace quembra::app::window
