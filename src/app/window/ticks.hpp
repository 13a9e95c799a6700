// A row of hour or day buttons standing where a text field stood. The text is
// sent exactly as held: a typed "9, 3pm" stays "9, 3pm" and only lights the
// buttons it names, and presses write the text in the buttons' own form.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "app/fields.hpp"
#include "app/hours.hpp"

class QToolButton;

namespace quembra::app::window {

class Ticks : public QWidget, public TextLike {
 public:
  // Spells a text the canonical way; decides which buttons a typed text lights.
  using Key = std::function<std::string(std::string_view)>;

  Ticks(QWidget* parent, std::vector<Choice> choices, Key key = {}, bool span = false, std::string joiner = ", ",
        std::function<void()> on_change = {});

  std::string get() const override { return text_; }
  void clear() override;
  void insert(std::string_view text) override;

  // The buttons lit: the pressed ones, or in a range everything between the ends.
  std::vector<std::string> lit_values() const;
  QToolButton* button(std::size_t index) const { return buttons_.at(index); }

 private:
  void press(std::size_t index);
  void paint();
  bool lights(std::size_t index) const;
  std::string keyed(std::string_view text) const;

  std::vector<Choice> choices_;
  Key key_;
  bool span_;
  std::string joiner_;
  std::function<void()> on_change_;
  std::string text_;
  std::set<std::size_t> pressed_;  // row positions
  std::vector<QToolButton*> buttons_;
};

}  // namespace quembra::app::window
