// The one main window: the project picker, a strip of seven tabs over the open
// page with the sheet panel down the right, the information band and the run
// bar. It computes nothing itself: the ticks and fields become command lines
// that the run queue runs as children of the program.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "app/offers.hpp"
#include "app/planned.hpp"
#include "app/project_options.hpp"
#include "app/run_queue.hpp"
#include "app/settings.hpp"
#include "app/window/pages/page_host.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace quembra::app::window {

class Dock;
class InfoBand;
class RunProgress;
namespace pages {
class Pages;
}

// What the window reads from outside; tests point each elsewhere.
struct WindowSettings {
  QueueSettings queue;  // the child program, its grace and the transcripts' folder
  std::function<std::vector<archicad::Instance>()> running;
  std::function<ProjectOptions(int port)> read;
  // Where the preset dialogs open; none: the user's Documents.
  std::optional<std::filesystem::path> presets;
};
WindowSettings default_window_settings();

class Window : public QWidget, public RunView, public pages::PageHost {
 public:
  explicit Window(WindowSettings settings = default_window_settings(), QWidget* parent = nullptr);
  ~Window() override;

  // True when the word names a study: ticks it, opens its page and syncs.
  bool ask_for(std::string_view word);
  void show_section(std::string_view title);
  const std::string& open_section() const { return showing_; }
  // Brings the tab marks, box styles, counts and the sheet panel in step with the ticks.
  void sync() override;
  std::vector<Sheet> planned() const;
  Settings settings() const;
  void apply(const Settings& saved);

  // The buttons.
  void refresh();
  void start();
  void stop();
  void remember();
  void forget();
  void save_preset_dialog();
  void load_preset_dialog();
  std::optional<std::filesystem::path> save_preset(const std::filesystem::path& file);
  bool load_preset(const std::filesystem::path& file);
  void reference();
  // What the band says of the sheet under the pointer; none returns it to rest.
  void sheet_under(const Sheet* sheet);
  void about(std::string_view where = {});
  // The one way a line reaches the note and the transcript.
  void write(std::string_view line);
  // Closing as a signal asks it: refused while a run lasts, until its layers are back.
  void ask_to_close();

  int fold_below() const { return fold_below_; }
  bool busy() const;
  const ProjectOptions& project() const { return project_; }
  const std::optional<std::filesystem::path>& last_log() const;

  // The parts a test looks at.
  QComboBox* picker() const { return picker_; }
  QLabel* status() const { return status_; }
  QPushButton* run_button() const { return run_; }
  QPushButton* stop_button() const { return stop_; }
  QPushButton* refresh_button() const { return refresh_; }
  QLabel* note() const { return note_; }
  QLabel* log_link() const { return log_link_; }
  QToolButton* tab(std::string_view title) const;
  QWidget* tab_strip() const { return strip_; }
  Dock* dock() const { return dock_; }
  pages::Pages& pages() const { return *pages_; }
  InfoBand* band() const { return band_; }

  // RunView
  void show_note(const std::string& line) override;
  void set_run_enabled(bool enabled) override;
  void set_stop_enabled(bool enabled) override;
  void set_bar_moving(bool moving) override;
  void show_log_link() override;

  // PageHost
  void tell(const std::string& title, const std::string& message) override;
  const ProjectOptions& options() const override { return project_; }
  bool project_read() const override { return project_.reachable(); }
  void offer_zone_names(std::string_view layer_key) override;
  void show_sources() override { about("sources"); }
  QWidget* window() override { return this; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Folds the sheet panel when the window's width crosses the fold line.
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  QWidget* picker_row();
  QWidget* sections();
  QWidget* controls();
  void paint_tabs();
  // The strip's width with every tab open and queued, the widest it can be.
  int widest_strip();
  void show_status(const StatusLine& line);
  void take_offer(const Offered& offered);
  void offer();
  void pick(int index);
  void drain();

  WindowSettings settings_;
  std::unique_ptr<RunQueue> queue_;
  std::unique_ptr<pages::Pages> pages_;
  ProjectOptions project_;
  std::vector<int> ports_;
  std::optional<int> picked_;
  Settings factory_;
  std::string showing_;
  int fold_below_;
  bool closing_ = false;
  bool run_allowed_ = true;

  QComboBox* picker_ = nullptr;
  QLabel* status_icon_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* reference_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* stop_ = nullptr;
  RunProgress* bar_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* log_link_ = nullptr;
  bool focus_to_stop_ = false;
  InfoBand* band_ = nullptr;
  QWidget* strip_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  Dock* dock_ = nullptr;
  bool narrow_ = false;
  std::map<std::string, QToolButton*, std::less<>> tabs_;
  QTimer* drain_timer_ = nullptr;
  QTimer* close_timer_ = nullptr;
};

}  // namespace quembra::app::window
