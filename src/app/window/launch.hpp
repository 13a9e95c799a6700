// The window face of the executable: the toolkit's application, the icon, the
// window and the study asked for, then the main loop. The only place a
// QApplication is made; the command line and the agent never make one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QApplication;

namespace quembra::app::window {

inline constexpr int EXIT_NO_DISPLAY = 2;
inline constexpr std::string_view NO_DISPLAY =
    "Cannot open the window: no display. Run a command instead, such as orvant run MODEL.ifc --timezone "
    "Australia/Sydney.";

// True when the environment names somewhere to draw: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
bool display_named();

// assets/quembra.ico under the resource root, or none when it is missing.
std::optional<std::filesystem::path> icon_path();
// Sets the application icon every later window and dialog carries; a missing
// or unreadable icon leaves the toolkit's own.
void wear_the_icon(QApplication& app);

// Opens the window on the study word (empty for none) and runs until it closes.
// With no display it says so in one line and answers EXIT_NO_DISPLAY.
int launch(int argc, char** argv, const std::string& study);

}  // namespace quembra::app::window
