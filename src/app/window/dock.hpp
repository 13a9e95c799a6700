// The sheet panel down the window's right: every layout and 3D model a run of
// the ticked studies will make, drawn, grouped by study and day; it folds to a
// strip that still shows the count.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFrame>

#include "app/planned.hpp"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quembra::app::window {

class Scroller;
class SheetView;

inline constexpr int SHEET_W = 300;
inline constexpr int SHEET_H = 212;
inline constexpr int FOLDED = 30;
inline constexpr int LIFT = 3;

class Dock : public QFrame {
 public:
  using Pick = std::function<void(const Sheet*)>;
  using Folded = std::function<void(bool)>;

  Dock(QWidget* parent, Pick pick, Folded folded = {});

  // Does nothing when already so; only a fold by hand calls the fold callback.
  void fold(bool shut, bool by_hand = true);
  bool folded() const { return folded_; }
  void refill(const std::vector<Sheet>& sheets, const std::string& filing);

  QLabel* tally() const { return tally_; }
  QLabel* folded_tally() const { return folded_tally_; }
  QLabel* filing() const { return filing_; }
  QPushButton* fold_button() const { return fold_button_; }
  QPushButton* unfold_button() const { return unfold_button_; }
  // What the last refill laid in the pane, in order: labels' texts and thumbnails.
  std::vector<QWidget*> pieces() const { return pieces_; }
  const std::vector<SheetView*>& thumbnails() const { return thumbnails_; }

 private:
  QWidget* open_view();
  QWidget* folded_view();

  Pick pick_;
  Folded on_fold_;
  bool folded_ = false;
  std::vector<Sheet> sheets_;
  QStackedWidget* views_ = nullptr;
  QLabel* tally_ = nullptr;
  QLabel* folded_tally_ = nullptr;
  QLabel* filing_ = nullptr;
  QPushButton* fold_button_ = nullptr;
  QPushButton* unfold_button_ = nullptr;
  Scroller* pane_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::vector<QWidget*> pieces_;
  std::vector<SheetView*> thumbnails_;
};

// The sentence for a sheet that is not at one hour.
std::string untimed_note(const Sheet& sheet);
// What the information band says about a sheet: title, short line, state, detail.
struct SheetSaid {
  std::string title;
  std::string short_line;
  std::string state;
  std::string detail;
};
SheetSaid sheet_said(const Sheet& sheet);
// "Layout Book: {subsets}", the distinct non-empty ones, ADG first; empty when none.
std::string filing_line(const std::string& adg_subset, const std::string& shadow_subset);

}  // namespace quembra::app::window
