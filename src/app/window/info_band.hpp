// The explanation strip at the window's foot, and the bindings that feed it: a
// control explains itself there when pointed at or reached by the keyboard, so
// nothing pops up over the window. The strip keeps one height while the pointer
// moves, the least that shows every control's explanation whole at its width, so
// the window never jumps as the pointer crosses controls with long explanations.
#pragma once

#include <functional>
#include <string>

#include <QFrame>
#include <QPointer>

#include "app/window/icons.hpp"

class QLabel;

namespace quembra::app::window {

// A line of the band given as a text, or as a function read at the moment it shows.
class Said {
 public:
  Said() = default;
  Said(std::string text);  // NOLINT: a plain text is the common case
  Said(const char* text);  // NOLINT
  Said(std::function<std::string()> read);
  std::string operator()() const;
  explicit operator bool() const { return static_cast<bool>(read_); }

 private:
  std::function<std::string()> read_;
};

struct Explanation {
  std::string glyph;
  std::string title;
  std::string short_line;
  std::string detail;
  std::string state;
};

class InfoBand : public QFrame {
 public:
  // The least height, what a short explanation takes.
  static constexpr int HEIGHT = 78;

  explicit InfoBand(QWidget* parent = nullptr, Icons& from = icons());

  using QFrame::show;
  // Shows the texts and the glyph's picture (none for an empty glyph); an idle
  // band titles in the hint colour.
  void show(const Explanation& shown, bool idle = false);
  // Stores what the band shows at rest, and shows it.
  void resting(const Explanation& content);
  // Back to the resting content, idle, with no state text.
  void rest();
  // Explains a widget in this band, on pointer and focus alike.
  void watch(QWidget& widget, std::string glyph, std::string title, Said short_line, std::string detail,
             Said state = {});

  // The wrap width of the short line and the detail for the band's width.
  static int wrap_width(int band_width);
  QString shown_title() const;
  QString shown_short() const;
  QString shown_detail() const;
  QString shown_state() const;
  bool shows_picture() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Wraps the lines at the band's width and shares its height among them.
  void fit();
  // Takes the height the longest explanation of a live binding needs at `wrap`.
  void measure(int wrap);
  int needs(const Explanation& shown, int wrap) const;
  int lines_height(QLabel& label, const std::string& text, int wrap) const;

  Icons& icons_;
  QLabel* picture_;
  QLabel* title_;
  QLabel* state_;
  QLabel* short_;
  QLabel* detail_;
  QLabel* measure_short_;
  QLabel* measure_detail_;
  Explanation resting_;
  int height_ = HEIGHT;
  int measured_wrap_ = -1;
  std::size_t measured_changes_ = 0;
};

// One explained widget. It binds pointer enter and leave and focus in and out on
// the widget without taking them from it, and lives as long as the widget.
class Tooltip : public QObject {
 public:
  // The band every tooltip of the process shows in; none until the frame sets it.
  static void set_band(InfoBand* band);
  static InfoBand* band();

  Tooltip(QWidget& widget, std::string text, std::string title = {}, Said short_line = {}, std::string glyph = {},
          Said state = {});
  ~Tooltip() override;
  Tooltip(const Tooltip&) = delete;
  Tooltip& operator=(const Tooltip&) = delete;

  // What the band shows for this widget now.
  Explanation explanation() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class InfoBand;
  InfoBand* target() const;

  QWidget& widget_;
  std::string text_;
  std::string title_;
  Said short_;
  std::string glyph_;
  Said state_;
  QPointer<InfoBand> own_band_;  // set for a binding made by InfoBand::watch
};

}  // namespace quembra::app::window
