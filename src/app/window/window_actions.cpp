// What the window's buttons do: read the project, run and stop the studies,
// keep and load settings, and close only once a study has put the layers back.
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/jobs.hpp"
#include "app/preferences.hpp"
#include "app/probe.hpp"
#include "app/window/about.hpp"
#include "app/window/icons.hpp"
#include "app/window/main_window.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/palette_window.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "app/window/run_progress.hpp"

namespace quembra::app::window {

namespace {

constexpr int STATUS_ICON = 16;
constexpr std::string_view CLOSING_NOTE =
    "Stopping the run: the window closes once the study has put the project's layers back.";

// Gives each type in the form Qt's file dialog expects: a name "Preset" with the pattern "*.abc"
// becomes "Preset (*.abc)".
QStringList preset_filters() {
  QStringList filters;
  for (const auto& [name, pattern] : PRESET_TYPES)
    filters << qt_text(std::string{name} + " (" + std::string{pattern} + ")");
  return filters;
}

}  // namespace

// The scan and the probe are handed over as functions to be called at each refresh, so nothing is
// read from Archicad here.
WindowSettings default_window_settings() {
  return {QueueSettings{}, [] { return app::running(); }, [](int port) { return app::options(port); }, std::nullopt};
}

// ---- the project ---------------------------------------------------------------

void Window::refresh() {
  if (busy()) return;  // the probe makes a plan current, which would move Archicad under a study
  const std::vector<archicad::Instance> running = settings_.running ? settings_.running()
                                                                    : std::vector<archicad::Instance>{};
  const Refreshed scan = refreshed(running, picked_);
  // Kept in the order of the scan, because pick() uses a picker index directly as an index into
  // this list; the picker's entries must follow the same order.
  ports_.clear();
  for (const archicad::Instance& instance : running) ports_.push_back(instance.port());
  {
    // Clearing and filling the picker changes its current index. Blocking its signals keeps
    // listeners from acting on a half-built list.
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    for (const std::string& entry : scan.entries) picker_->addItem(qt_text(entry));
  }
  show_status(scan.status);
  // With no port to read, the old project's options and the pick are dropped, so nothing later
  // works from a project that is gone.
  if (!scan.port) {
    project_ = ProjectOptions();
    picked_.reset();
    sync();
    return;
  }
  picked_ = scan.port;
  for (std::size_t i = 0; i < ports_.size(); ++i)
    if (ports_[i] == *picked_) picker_->setCurrentIndex(static_cast<int>(i));
  // The read blocks this thread; the line must be on the screen before it does.
  status_->repaint();
  status_icon_->repaint();
  project_ = settings_.read ? settings_.read(*picked_) : ProjectOptions();
  offer();
}

void Window::pick(int index) {
  // Qt reports -1 when a combo box has no current entry.
  if (index < 0 || static_cast<std::size_t>(index) >= ports_.size()) return;
  picked_ = ports_[static_cast<std::size_t>(index)];
  refresh();
}

void Window::offer() { take_offer(app::offer(settings(), project_, solar_prefix(settings()))); }

void Window::take_offer(const Offered& offered) {
  // Choices go in before the settings, so the values put next meet the new lists.
  for (const auto& [key, values] : offered.choices) pages_->rows().offer(key, values);
  pages_->put(offered.settings);
  for (const auto& [key, hint] : offered.hints) pages_->rows().set_field_hint(key, hint);
  show_status(offered.status);
  // Kept apart from the button's state because set_run_enabled() needs the verdict again when the
  // queue turns Run back on.
  run_allowed_ = offered.run_enabled;
  run_->setEnabled(run_allowed_ && !busy() && !closing_);
  for (const std::string& line : offered.lines) write(line);
  sync();
}

// Narrower than offer(): the choice lists, the status line and the permission to run stay as they
// are.
void Window::offer_zone_names(std::string_view) {
  const Offered offered = app::offer_zone_names(settings(), project_);
  pages_->put(offered.settings);
  for (const auto& [key, hint] : offered.hints) pages_->rows().set_field_hint(key, hint);
  for (const std::string& line : offered.lines) write(line);
  sync();
}

void Window::show_status(const StatusLine& line) {
  status_->setText(qt_text(line.text));
  // The empty style sheet takes off the colour left by an earlier alarm.
  status_->setStyleSheet(line.alarm ? QStringLiteral("color: %1;").arg(qt_text(ALARM_COLOUR)) : QString());
  const auto picture = icons().named(line.state == Connection::connected ? "connected" : "disconnected", STATUS_ICON);
  if (picture) status_icon_->setPixmap(*picture);
  else status_icon_->clear();
}

// ---- the run -------------------------------------------------------------------

bool Window::busy() const { return queue_->busy(); }

const std::optional<std::filesystem::path>& Window::last_log() const { return queue_->last_log(); }

void Window::start() {
  if (busy() || closing_) return;
  // Read once, so the check and the jobs work from the same values.
  const Settings now = settings();
  // A refusal is written out and nothing is queued.
  if (const auto refusal = refusal_before_run(now, !ports_.empty(), project_)) {
    write(*refusal);
    return;
  }
  queue_->start(jobs(now, picked_, project_));
}

void Window::stop() { queue_->stop(); }

void Window::drain() {
  queue_->drain();
  // Completes a close that was asked for during a run: with the queue idle, closeEvent() now
  // accepts.
  if (closing_ && !busy()) close();
}

void Window::write(std::string_view line) { queue_->write(line); }

void Window::show_note(const std::string& line) { note_->setText(qt_text(line)); }

void Window::set_run_enabled(bool enabled) {
  // A focused Run that goes off hands its focus to Stop when Stop comes on, not
  // to the next button along.
  if (!enabled && run_->hasFocus()) {
    run_->clearFocus();
    focus_to_stop_ = true;
  }
  // The queue alone cannot bring Run on: the last offer must have allowed it and no close may be
  // pending.
  run_->setEnabled(enabled && run_allowed_ && !closing_);
  // Refresh and the picker stay off while a study runs.
  refresh_->setEnabled(enabled && !closing_);
  picker_->setEnabled(enabled && !closing_);
}

// Relies on set_run_enabled() being called first at both ends of a run. At the start it sets
// focus_to_stop_; at the end it enables Run, which must be on before it can take the focus back.
void Window::set_stop_enabled(bool enabled) {
  // And a focused Stop that goes off gives it back to Run.
  const bool back = !enabled && stop_->hasFocus();
  // The focus was noted before this point because disabling a focused widget makes Qt move the
  // focus on.
  if (back) stop_->clearFocus();
  stop_->setEnabled(enabled);
  if (enabled && focus_to_stop_) stop_->setFocus(Qt::OtherFocusReason);
  if (back && run_->isEnabled()) run_->setFocus(Qt::OtherFocusReason);
  // Good for one handover, so a later call does not pull the focus to Stop.
  focus_to_stop_ = false;
}

void Window::set_bar_moving(bool moving) {
  if (moving) bar_->start();
  else bar_->stop();
}

void Window::show_log_link() { log_link_->show(); }

bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == log_link_ && event->type() == QEvent::MouseButtonRelease) {
    queue_->open_log();
    // Ends the handling of this release; other events go on to the base class.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void Window::ask_to_close() { close(); }

// Takes two passes when a study is running. The first refuses the event, asks for a stop and
// switches the controls off; drain() or the timer then calls close() again. Further attempts in
// between are refused at the closing_ test, so there is one stop request and one timer.
void Window::closeEvent(QCloseEvent* event) {
  if (!busy()) {
    queue_->close();
    event->accept();
    return;
  }
  event->ignore();
  if (closing_) return;
  closing_ = true;
  stop();
  run_->setEnabled(false);
  refresh_->setEnabled(false);
  picker_->setEnabled(false);
  show_note(std::string{CLOSING_NOTE});
  // A child that never answers is ended by the queue past twice its grace and a second.
  const int patience_ms = static_cast<int>((2 * settings_.queue.grace_seconds + 1.0) * 1000.0);
  close_timer_ = new QTimer(this);
  close_timer_->setSingleShot(true);
  QObject::connect(close_timer_, &QTimer::timeout, this, [this] {
    // The queue is closed first, because a close() while it still counts as busy would be refused
    // again.
    queue_->close();
    close();
  });
  // With a grace of 5 seconds the wait is 2 * 5 + 1 = 11 seconds, or 11000 ms.
  close_timer_->start(patience_ms);
}

// ---- settings and presets ------------------------------------------------------

void Window::remember() { write(app::remember(settings())); }

void Window::forget() {
  const std::string line = forget_saved();
  apply(factory_);
  // What is offered depends on the settings as well as the project, so it is worked out again once
  // the factory settings are in.
  if (project_read()) offer();
  // Written last, so it stands below any lines offer() writes.
  write(line);
}

std::optional<std::filesystem::path> Window::save_preset(const std::filesystem::path& file) {
  const PresetSaved saved = app::save_preset(file, settings());
  write(saved.line);
  return saved.file;
}

bool Window::load_preset(const std::filesystem::path& file) {
  const PresetLoaded loaded = app::load_preset(file, settings());
  // A preset that gives no settings leaves the fields untouched; its line is written and the
  // caller gets false.
  if (!loaded.settings) {
    write(loaded.line);
    return false;
  }
  apply(*loaded.settings);
  if (project_read()) offer();
  write(loaded.line);
  return true;
}

void Window::save_preset_dialog() {
  // A presets folder given in the window's settings wins over the default one.
  QFileDialog dialog(this, qt_text(SAVE_PRESET_TITLE), qt_path(settings_.presets.value_or(presets_folder())));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Drops the leading dot, since Qt puts its own between the name and the suffix.
  dialog.setDefaultSuffix(qt_text(PRESET_SUFFIX.substr(1)));
  dialog.setNameFilters(preset_filters());
  dialog.selectFile(qt_text(std::string{PRESET_NAME} + std::string{PRESET_SUFFIX}));
  // A cancelled dialog saves nothing and writes no line.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  save_preset(utf8_text(dialog.selectedFiles().front()));
}

void Window::load_preset_dialog() {
  QFileDialog dialog(this, qt_text(LOAD_PRESET_TITLE), qt_path(settings_.presets.value_or(presets_folder())));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Limits the choice to a single file that exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(preset_filters());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  load_preset(utf8_text(dialog.selectedFiles().front()));
}

// ---- the rest ------------------------------------------------------------------

void Window::tell(const std::string& title, const std::string& message) {
  // Written before the message box, which blocks here until it is dismissed.
  write(message);
  QMessageBox::information(this, qt_text(title), qt_text(message));
}

void Window::reference() {
  // The palette gets a function rather than a value, so each call reads the project as last
  // refreshed, not as it was when the palette opened.
  show_palette(this, [this] { return project_.project(); });
}

void Window::about(std::string_view where) { show_about(this, where); }

}  // namespace quembra::app::window
