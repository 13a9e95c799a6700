// The saved defaults and the presets: one small JSON file of settings, written
// whole beside itself and renamed into place, read back leniently (a value of
// the wrong kind costs that one setting). Opening the window never fails
// because of this file; loading a preset says why it did not load.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/settings.hpp"

namespace quembra::app {

inline constexpr std::string_view SETTINGS_FILE = "settings.json";
inline constexpr std::string_view PRESET_SUFFIX = ".json";
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> PRESET_TYPES{{
    {"Quembra preset", "*.json"},
    {"Any file", "*.*"},
}};
inline constexpr std::string_view SAVE_PRESET_TITLE = "Save these settings as a preset";
inline constexpr std::string_view LOAD_PRESET_TITLE = "Load a preset";
inline constexpr std::string_view PRESET_NAME = "Quembra preset";

// A file that opened but holds no settings; the message is the reason alone,
// such as "it is not a settings file (line 3)".
class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user folder, and settings.json in it, whether or not it exists.
std::filesystem::path settings_folder();
std::filesystem::path settings_path();
// The home folder's Documents when that is a folder, else the home folder.
std::filesystem::path presets_folder();

// The settings in a file. std::system_error for a file that is missing or will
// not open, SettingsFileError for one that holds no settings.
Settings read_settings(const std::filesystem::path& file);
// Writes the settings, making the folder; io::WriteFailure on failure.
std::filesystem::path write_settings(const std::filesystem::path& file, const Settings& settings);
// The file's text: two-space indent, keys sorted, non-ASCII escaped, no line end after the brace.
std::string settings_text(const Settings& settings);

// `read_settings` of the saved defaults, or nothing on any error.
Settings load_settings();
std::filesystem::path save_settings(const Settings& settings);
// True when settings.json is now gone, a missing one included.
bool forget_settings();

// The window's actions, each with the line it writes through the note.
struct Restored {
  Settings settings;
  std::string line;
};
// Saved defaults laid over `current`, or none when nothing is saved.
std::optional<Restored> restore(const Settings& current);
std::string remember(const Settings& settings);
// Deletes the saved defaults; the caller puts the factory settings back.
std::string forget_saved();

struct PresetSaved {
  std::string line;
  std::optional<std::filesystem::path> file;
};
PresetSaved save_preset(const std::filesystem::path& file, const Settings& settings);

struct PresetLoaded {
  std::string line;
  std::optional<Settings> settings;  // `current` with what the file names; none when it did not load
};
PresetLoaded load_preset(const std::filesystem::path& file, const Settings& current);

}  // namespace quembra::app
