// A row of pictured choices standing where a text field stood: one tile lit, or
// in a multiple row any non-empty set. It reads and restores like the field, and
// a saved value no tile offers is kept as it is rather than lost.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "app/fields.hpp"
#include "app/window/icons.hpp"

class QToolButton;

namespace quembra::app::window {

class TileChoice {
 public:
  TileChoice(std::string value, std::string icon, std::string detail)
      : value_(std::move(value)), icon_(std::move(icon)), detail_(std::move(detail)) {}
  const std::string& value() const { return value_; }
  const std::string& icon() const { return icon_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string value_;
  std::string icon_;
  std::string detail_;
};

class Tiles : public QWidget, public TextLike {
 public:
  using Aliases = std::map<std::string, std::vector<std::string>>;

  Tiles(QWidget* parent, std::vector<TileChoice> choices, std::function<void()> on_change = {}, bool multi = false,
        Aliases aliases = {}, Icons& from = icons());

  std::string get() const override { return text_; }
  // A tile is always the choice, so there is nothing to empty.
  void clear() override {}
  void insert(std::string_view text) override { set(text); }
  void set(std::string_view value);

  // The values lit, in row order.
  std::vector<std::string> lit_values() const;
  QToolButton* button(std::size_t index) const { return buttons_.at(index); }

 private:
  void press(std::size_t index);
  void paint();

  std::vector<TileChoice> choices_;
  std::function<void()> on_change_;
  bool multi_;
  Aliases aliases_;
  std::string text_;
  std::set<std::string> lit_;
  std::vector<QToolButton*> buttons_;
};

}  // namespace quembra::app::window
