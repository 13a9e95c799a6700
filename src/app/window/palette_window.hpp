// The reference picture's controls: open, opacity, fit or stretch, lay over
// Archicad, lock, hide and close, in a small always-on-top window of its own,
// since a picture the mouse falls through cannot hold a slider.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace quembra::app::window {

class Overlay;

inline constexpr std::string_view STANDING_HINT =
    "Drag the picture to move it and its blue corner to size it. Lock it, then orbit the model under it until the "
    "two line up.";

class Palette : public QWidget {
 public:
  using Project = std::function<std::string()>;

  Palette(QWidget* parent, Project project);

  // Loads the picture: empty, or the sentence that says why it did not.
  std::string take(const std::filesystem::path& file);
  // A refusal stays until the person acts again: pointing at a control does not
  // overwrite it, pressing one does.
  void say(const std::string& text, bool refusal = false);
  // A control's hint, pointed at or, with `acting`, pressed.
  void hover(const std::string& text, bool acting = false);
  void open_dialog();
  void over_archicad();

  Overlay& overlay() const { return *overlay_; }
  QSlider* slider() const { return slider_; }
  QLabel* percent() const { return percent_; }
  QLabel* picture_line() const { return picture_line_; }
  QLabel* hint() const { return hint_; }
  QCheckBox* lock_tick() const { return lock_; }
  QCheckBox* hide_tick() const { return hide_; }
  QPushButton* fit_button() const { return fit_; }
  QPushButton* stretch_button() const { return stretch_; }
  const std::filesystem::path& folder() const { return folder_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void choose_mode(std::string_view mode);
  void level(int value);
  void explain(QWidget& widget, std::string text);
  // The rows of controls top to bottom, each made in the order its controls
  // take focus: the picture, the opacity, the fit and the ticks.
  QHBoxLayout* picture_row();
  QHBoxLayout* opacity_row();
  QHBoxLayout* mode_row();
  QHBoxLayout* ticks_row();
  // Fixed at the size its rows ask for, near the primary screen's top right.
  void place_fitted();

  Project project_;
  Overlay* overlay_;
  std::filesystem::path folder_;
  QSlider* slider_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* picture_line_ = nullptr;
  QLabel* hint_ = nullptr;
  QCheckBox* lock_ = nullptr;
  QCheckBox* hide_ = nullptr;
  QPushButton* fit_ = nullptr;
  QPushButton* stretch_ = nullptr;
  bool refusing_ = false;
};

// The open palette raised, or a new one made; there is one at most.
Palette* show_palette(QWidget* parent, Palette::Project project);
Palette* open_palette();

}  // namespace quembra::app::window
