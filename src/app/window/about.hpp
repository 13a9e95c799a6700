// The information box: what the program is and what its numbers are worth, whose
// data a site analysis draws on and under which licence, and the credit line a
// drawing made from it carries, ready to copy. One box at a time, non-modal,
// built whole when opened and then only scrolled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "site/sources.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace quembra::app::window {

class Scroller;

constexpr int WRAP = 520;
constexpr std::string_view TOP = "";
constexpr std::string_view SOURCES_SECTION = "sources";
constexpr std::string_view SOURCES_TITLE = "Where the site analysis data comes from";
// How long "Copied" stays on the button, milliseconds.
constexpr int COPIED_MS = 1600;

class About : public QDialog {
 public:
  // `problem` stands in for the sources when they could not be read.
  About(QWidget* parent, std::vector<site::Source> sources, std::string problem = {});

  // Scrolls the page: to the sources heading for SOURCES_SECTION, else to the top.
  void look_at(std::string_view where);
  // Puts the credit line on the clipboard and says on the button whether it took.
  void copy();
  // Close, Escape and the close box all forget the box and destroy it.
  void done(int code) override;

  Scroller* page() const { return page_; }
  QLabel* sources_heading() const { return sources_heading_; }
  QPlainTextEdit* credit() const { return credit_; }
  QPushButton* copy_button() const { return copy_; }

 private:
  void settle_at(const std::string& where);

  Scroller* page_ = nullptr;
  QLabel* sources_heading_ = nullptr;
  QPlainTextEdit* credit_ = nullptr;
  QPushButton* copy_ = nullptr;
  QTimer* copied_ = nullptr;
};

// The open box brought forward and scrolled to `where`, or a new one made.
About* show_about(QWidget* parent, std::string_view where = TOP);
// The open box, or none.
About* open_about();

}  // namespace quembra::app::window
