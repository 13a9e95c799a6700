#include "app/window/launch.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include "app/window/main_window.hpp"
#include "app/window/resources.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quembra::app::window {

namespace {

void say_no_display() {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(NO_DISPLAY.size()), NO_DISPLAY.data());
  std::fflush(stderr);
}

QtMessageHandler toolkit_handler = nullptr;

struct HeldMessage {
  QtMsgType type;
  QString text;
};

// What the toolkit says while it starts. A display that will not open is a few
// warnings and then a fatal message; the person gets only our one line.
std::mutex held_lock;
std::vector<HeldMessage> held;

void pass_on(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (toolkit_handler != nullptr) {
    toolkit_handler(type, context, message);
    return;
  }
  const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
  std::fprintf(stderr, "%s\n", line.constData());
}

// A platform plug-in that cannot start ends in a fatal message, and the toolkit
// would abort after it; a person gets our one line and exit code 2 instead.
void fatal_means_no_display(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type == QtFatalMsg) {
    say_no_display();
    std::_Exit(EXIT_NO_DISPLAY);
  }
  const std::lock_guard<std::mutex> hold(held_lock);
  held.push_back({type, message});
}

// The toolkit started: what it said on the way is said now, in order.
void release_held() {
  std::vector<HeldMessage> said;
  {
    const std::lock_guard<std::mutex> hold(held_lock);
    said.swap(held);
  }
  for (const HeldMessage& message : said) pass_on(message.type, QMessageLogContext(), message.text);
}

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

#ifndef _WIN32
// SIGTERM, SIGINT and SIGHUP close the window the way its close box does, so a
// running study still puts the layers back. The handler only writes a byte.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

void close_on_signals(Window& window) {
  if (::pipe(signal_pipe) != 0) return;
  for (int end : signal_pipe) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
    window.ask_to_close();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}
#else
void close_on_signals(Window&) {}
#endif

}  // namespace

bool display_named() { return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("QT_QPA_PLATFORM"); }

std::optional<std::filesystem::path> icon_path() {
  std::error_code error;
  const std::filesystem::path icon = resource_root() / "assets" / "quembra.ico";
  if (!std::filesystem::is_regular_file(icon, error)) return std::nullopt;
  return icon;
}

void wear_the_icon(QApplication& app) {
  const auto icon = icon_path();
  if (!icon) return;
  const QIcon picture(qt_path(*icon));
  if (!picture.isNull()) app.setWindowIcon(picture);
}

int launch(int argc, char** argv, const std::string& study) {
  if (!display_named()) {
    say_no_display();
    return EXIT_NO_DISPLAY;
  }
  toolkit_handler = qInstallMessageHandler(fatal_means_no_display);
  QApplication app(argc, argv);
  qInstallMessageHandler(toolkit_handler);
  release_held();
  wear_the_icon(app);
  Window window;
  close_on_signals(window);
  // The page asked for opens before the first show, so the window never opens on another.
  if (!study.empty()) window.ask_for(study);
  window.show();
  return app.exec();
}

}  // namespace quembra::app::window
