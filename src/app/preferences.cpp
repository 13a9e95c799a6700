/*
 * Turns Settings into a flat JSON object and back, and reports the outcome as lines for the
 * window. Saved defaults and presets share one format and the same pair, read_settings and
 * write_settings, and differ only in the path. Those two throw; load_settings swallows the error,
 * while remember, save_preset and load_preset pass it through reason_of into their line.
 */
#include "app/preferences.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/json_string.hpp"
#include "core/utf8.hpp"
#include "io/json_depth.hpp"
#include "io/result_file.hpp"
#include "package/package.hpp"

namespace quembra::app {

namespace fs = std::filesystem;

namespace {

std::string whole_file(const fs::path& file) {
  errno = 0;
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) throw std::system_error(errno, std::generic_category(), file.string());
  std::string bytes;
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
  // Taken before fclose, which ends the stream's error flag and may overwrite errno.
  const int error = std::ferror(stream) ? errno : 0;
  std::fclose(stream);
  if (error != 0) throw std::system_error(error, std::generic_category(), file.string());
  return bytes;
}

// what() of a system_error from whole_file also carries the path; the code's message is the bare
// reason, which fits behind the callers' own wording.
std::string reason_of(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
  if (const auto* failure = dynamic_cast<const io::WriteFailure*>(&error)) return failure->reason();
  return error.what();
}

}  // namespace

fs::path settings_folder() { return package::user_folder(); }
fs::path settings_path() { return settings_folder() / SETTINGS_FILE; }

fs::path presets_folder() { return package::documents_folder(); }

Settings read_settings(const fs::path& file) {
  const std::string bytes = whole_file(file);
  // Text that utf8_replacing has to alter in any way is refused here, before the parser sees it.
  if (core::utf8_replacing(bytes) != bytes) throw SettingsFileError("it is not a text file");
  // The JSON reader would skip a byte-order mark; a settings file has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) throw SettingsFileError("it is not a settings file (line 1)");
  nlohmann::json document;
  try {
    document = io::read_json<nlohmann::json>(bytes);
  } catch (const io::JsonRefusal& refusal) {
    // A line number alone would not explain a nesting limit, so this kind keeps the refusal's own
    // words.
    if (refusal.kind() == io::JsonRefusal::Kind::too_deep)
      throw SettingsFileError(fmt::format("it is not a settings file (line {}: {})", refusal.line(), refusal.what()));
    throw SettingsFileError(fmt::format("it is not a settings file (line {})", refusal.line()));
  }
  // A list, a number or a bare string is valid JSON and still refused; an empty object passes and
  // gives empty settings.
  if (!document.is_object()) throw SettingsFileError("it is not a settings file (no settings in it)");
  Settings settings;
  // {"a": "x", "b": true, "c": 3} yields a and b. Numbers, nulls, lists and objects are passed
  // over without an error.
  for (const auto& [key, value] : document.items()) {
    if (value.is_string()) {
      settings.set(key, value.get<std::string>());
    } else if (value.is_boolean()) {
      settings.set(key, value.get<bool>());
    }
  }
  return settings;
}

std::string settings_text(const Settings& settings) {
  if (settings.empty()) return "{}";
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : settings.values()) {
    // The separator goes before each entry, so none trails the last one, which JSON would not
    // allow. Two entries come out as "{", two indented lines with a comma after the first, and
    // "}".
    out += first ? "\n  " : ",\n  ";
    first = false;
    core::append_json_string(out, key);
    out += ": ";
    if (const auto* text = std::get_if<std::string>(&value)) {
      core::append_json_string(out, *text);
    } else {
      out += std::get<bool>(value) ? "true" : "false";
    }
  }
  out += "\n}";
  return out;
}

fs::path write_settings(const fs::path& file, const Settings& settings) {
  return io::write_result_file(file, settings_text(settings));
}

// A missing file and a broken one both come back empty, so restore treats either as nothing saved.
Settings load_settings() {
  try {
    return read_settings(settings_path());
  } catch (const std::exception&) {
    return {};
  }
}

fs::path save_settings(const Settings& settings) { return write_settings(settings_path(), settings); }

bool forget_settings() {
  std::error_code error;
  fs::remove(settings_path(), error);
  std::error_code ignored;
  // The answer comes from looking again, not from what remove reported, so a file that was never
  // there counts as gone. symlink_status looks at the link itself, so a dangling link still counts
  // as present.
  return !fs::exists(fs::symlink_status(settings_path(), ignored));
}

std::optional<Restored> restore(const Settings& current) {
  const Settings saved = load_settings();
  if (saved.empty()) return std::nullopt;
  return Restored{apply(current, saved),
                  fmt::format("Opened with the settings saved in {}.", settings_path().string())};
}

std::string remember(const Settings& settings) {
  try {
    const fs::path written = save_settings(settings);
    return fmt::format("Saved. These settings are what the window will open with: {}", written.string());
  } catch (const std::exception& error) {
    return fmt::format("Could not save the settings: {}", reason_of(error));
  }
}

std::string forget_saved() {
  std::error_code error;
  // Has to be asked before the deletion; afterwards a file just deleted and one that never existed
  // look the same.
  const bool existed = fs::exists(fs::symlink_status(settings_path(), error));
  const bool gone = forget_settings();
  if (!existed) return "There were no saved settings. The page is back to its defaults.";
  if (gone) return "Saved settings deleted. The page is back to its defaults.";
  return fmt::format("The page is back to its defaults, but {} could not be deleted.", settings_path().string());
}

PresetSaved save_preset(const fs::path& file, const Settings& settings) {
  try {
    const fs::path written = write_settings(file, settings);
    return {fmt::format("Preset saved: {}. Load preset reads it back, here or elsewhere.", written.string()), written};
  } catch (const std::exception& error) {
    return {fmt::format("Could not save the preset: {}", reason_of(error)), std::nullopt};
  }
}

// On failure the settings stay empty rather than repeating `current`, so the caller can tell that
// nothing was loaded.
PresetLoaded load_preset(const fs::path& file, const Settings& current) {
  Settings preset;
  try {
    preset = read_settings(file);
  } catch (const std::exception& error) {
    return {fmt::format("Could not load {}: {}", file.filename().string(), reason_of(error)), std::nullopt};
  }
  return {fmt::format("Loaded the preset {}. The open project overrules anything in it that this project does not "
                      "have.",
                      file.filename().string()),
          apply(current, preset)};
}

}  // namespace quembra::app
