/*
 * Checks that settings survive the trip to disk and back, that files without settings are refused
 * with an exact reason, and that saving and loading end in a line for the user. The cases work
 * under the fixture's scratch root, where APPDATA also places the per-user settings file. Plain
 * reading throws on failure; remember, forget_saved and the preset calls turn the outcome into
 * text, and restore answers with an empty optional when there is nothing to use. Several cases
 * depend on that order of save, restore and forget.
 */
#include "app/preferences.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <system_error>

#include "../io/devices.hpp"
#include "app/studies.hpp"
#include "../io/json_generator.hpp"
#include "app_fixture.hpp"

namespace quembra::app {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, which matters for the cases with NULs, byte-order marks
// and exact line counts. Missing parent folders are made first, because opening the stream would
// not create them.
void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison. That
// lookup does not see into the unnamed namespace, which is why that namespace is closed before
// this function and opened again after it.
void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_text(settings); }

namespace {

class Preferences : public testing::ScratchEnvironment {};

TEST_F(Preferences, WrittenExactlyAndReadBackEqual) {
  Settings settings;
  settings.set("year", "2024").set("study_facade", true).set("layer_prefix", "14 \xC3\xA9");
  // Neither a nor b exists yet, so the write has to make the folders on the way.
  const fs::path file = root() / "a" / "b" / "preset.json";
  EXPECT_EQ(write_settings(file, settings), file);
  EXPECT_EQ(testing::text_of(file),
            "{\n  \"layer_prefix\": \"14 \\u00e9\",\n  \"study_facade\": true,\n  \"year\": \"2024\"\n}");
  EXPECT_EQ(read_settings(file), settings);
}

TEST_F(Preferences, EveryKeyOfAFullWindowRoundTrips) {
  Settings settings;
  for (std::string_view key : FIELD_KEYS) settings.set(key, std::string(key) + " \xF0\x9F\x8C\x9E, \"q\"\\");
  // The tick follows from the length of the key, so the values are the same on every run.
  for (std::string_view key : TICK_KEYS) settings.set(key, key.size() % 2 == 0);
  settings.set(OPEN_SECTION, "Solar analysis");
  const fs::path file = write_settings(root() / "full.json", settings);
  EXPECT_NE(testing::text_of(file).find("\\ud83c\\udf1e"), std::string::npos);
  EXPECT_EQ(read_settings(file), settings);
}

// One set takes both tables, so a key that appears in the fields and again in the ticks fails as
// well as a repeat within one table.
TEST_F(Preferences, KeysAreOneTableWithoutRepeats) {
  std::set<std::string_view> seen;
  for (std::string_view key : FIELD_KEYS) EXPECT_TRUE(seen.insert(key).second) << key;
  for (std::string_view key : TICK_KEYS) EXPECT_TRUE(seen.insert(key).second) << key;
  // Some field keys end in a layer group's name, spaces included, so a key is not always a single
  // word.
  EXPECT_TRUE(is_field_key("shadow_layers_existing on site"));
  EXPECT_TRUE(is_field_key("shadow_layers_adg envelope"));
  EXPECT_TRUE(is_tick_key("shadow_day_summer"));
  EXPECT_FALSE(is_field_key("study_facade"));
}

TEST_F(Preferences, FilesThatHoldNoSettings) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"list", "[1, 2]", "it is not a settings file (no settings in it)"},
      {"text at top", "\"year\"", "it is not a settings file (no settings in it)"},
      {"third line", "{\n  \"year\": \"2024\",\n  \"sheets\" \"two\"\n}", "it is not a settings file (line 3)"},
      {"cut short", "{\n  \"year\": \"2024\",\n", "it is not a settings file (line 3)"},
      {"empty", "", "it is not a settings file (line 1)"},
      {"byte-order mark", "\xEF\xBB\xBF{\"year\": \"2024\"}", "it is not a settings file (line 1)"},
      {"latin-1", "{\"layer_prefix\": \"14 \xE9\"}", "it is not a text file"},
      {"NUL after", std::string("{\"year\": \"2024\"}\n\0", 18), "it is not a settings file (line 2)"},
      {"NUL then text", std::string("{}\0{\"x\"", 7), "it is not a settings file (line 1)"},
      {"a second document", "{\"year\": \"2024\"}\n\n{}", "it is not a settings file (line 3)"},
      {"text after", "{\"year\": \"2024\"} x", "it is not a settings file (line 1)"},
  };
  for (const Case& c : cases) {
    const fs::path file = root() / "bad.json";
    put(file, c.bytes);
    try {
      read_settings(file);
      ADD_FAILURE() << c.name << " read";
    } catch (const SettingsFileError& error) {
      EXPECT_STREQ(error.what(), c.reason) << c.name;
    }
  }
}

TEST_F(Preferences, NestingPastTheLimitIsNotASettingsFile) {
  quembra::testing_json::JsonGenerator generate{quembra::testing_json::FUZZ_SEED};
  const fs::path file = root() / "deep.json";
  for (int round = 0; round < 24; ++round) {
    const std::size_t levels = generate.depth();
    put(file, "{\"year\": \"2024\",\n \"x\": " + generate.nested(levels) + "}");
    if (levels + 1 <= io::JSON_DEPTH_LIMIT) {
      EXPECT_NO_THROW(read_settings(file)) << levels;
      continue;
    }
    try {
      read_settings(file);
      ADD_FAILURE() << levels << " levels read";
    } catch (const SettingsFileError& error) {
      EXPECT_STREQ(error.what(), "it is not a settings file (line 2: nested deeper than 512 levels)") << levels;
    }
  }
}

// A file that cannot be read at all raises a different exception type from one that reads but
// holds no settings, so callers can tell the two apart. A folder counts as the first kind.
TEST_F(Preferences, MissingFileAndFolderAreOperatingSystemErrors) {
  EXPECT_THROW(read_settings(root() / "none.json"), std::system_error);
  EXPECT_THROW(read_settings(root()), std::system_error);
}

TEST_F(Preferences, ValuesOfTheWrongKindAreDroppedOneByOne) {
  const fs::path file = root() / "mixed.json";
  // Only text and true or false are kept. The number, null, list and object are dropped one at a
  // time without refusing the file, and unknown_key stays because reading does not check names.
  put(file, R"({"year": 2024, "sheets": "two", "study_facade": "true", "study_plans": false, "x": null,
                "layer_prefix": ["a"], "tables_folder": {"a": 1}, "unknown_key": "kept"})");
  const Settings read = read_settings(file);
  Settings expected;
  // A tick holding text is read as text; only `apply` turns it away.
  expected.set("sheets", "two").set("study_facade", "true").set("study_plans", false).set("unknown_key", "kept");
  EXPECT_EQ(read, expected);
}

TEST_F(Preferences, ApplyTakesOnlyWhatFitsItsKey) {
  Settings current;
  current.set("year", "2023").set("study_facade", false).set(OPEN_SECTION, "Model").set("sheets", "one");
  Settings saved;
  // Five saved values, two of which fit: text for a tick, a tick for a field and an unknown key
  // all fall away. The sheets value and the open section are missing from the saved set and keep
  // what the window had.
  saved.set("year", "2024")
      .set("study_facade", true)
      .set("study_plans", "true")
      .set("layer_prefix", true)
      .set("not_a_key", "x");
  Settings expected = current;
  expected.set("year", "2024").set("study_facade", true);
  EXPECT_EQ(apply(current, saved), expected);

  struct Case {
    const char* section;
    const char* opens;
  };
  // An unknown section leaves the current one open, while an empty one stands for General.
  for (const Case& c : {Case{"Solar tools", "Model"}, Case{"", "General"}, Case{"Yield", "Yield"}}) {
    Settings section;
    section.set(OPEN_SECTION, c.section);
    EXPECT_EQ(apply(current, section).text(OPEN_SECTION), c.opens) << c.section;
  }
}

TEST_F(Preferences, MissingKeysReadAsEmptyAndUnticked) {
  Settings settings;
  // Both keys hold the wrong kind here, and asking for the other kind gives the same answer as a
  // key that was never set.
  settings.set("year", true).set("study_facade", "yes");
  EXPECT_EQ(settings.text("year"), "");
  EXPECT_FALSE(settings.ticked("study_facade"));
  EXPECT_EQ(settings.text("sheets"), "");
  EXPECT_FALSE(settings.ticked("study_plans"));
}

TEST_F(Preferences, DefaultsSavedRestoredAndForgotten) {
  const fs::path saved_at = root() / "appdata" / "Quembra" / "settings.json";
  EXPECT_EQ(settings_path(), saved_at);
  Settings factory;
  factory.set("year", "2024").set("study_facade", false);
  // Before anything is saved, restore has nothing to offer and forgetting is not an error, only a
  // different line.
  EXPECT_FALSE(restore(factory).has_value());
  EXPECT_EQ(forget_saved(), "There were no saved settings. The page is back to its defaults.");

  Settings mine = factory;
  mine.set("study_facade", true).set("layer_prefix", "14 |");
  EXPECT_EQ(remember(mine), "Saved. These settings are what the window will open with: " + saved_at.string());
  const auto restored = restore(factory);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->settings, mine);
  EXPECT_EQ(restored->line, "Opened with the settings saved in " + saved_at.string() + ".");

  EXPECT_EQ(forget_saved(), "Saved settings deleted. The page is back to its defaults.");
  EXPECT_FALSE(fs::exists(saved_at));
  EXPECT_TRUE(load_settings().empty());
}

TEST_F(Preferences, ABadSavedFileOpensOnTheDefaultsSilently) {
  // An empty list is valid JSON but holds no settings. Reading it directly would throw, whereas
  // loading the defaults must swallow that so the window still opens.
  put(settings_path(), "[]");
  EXPECT_TRUE(load_settings().empty());
  EXPECT_FALSE(restore(Settings{}).has_value());
}

TEST_F(Preferences, SavingOverAFolderIsReportedAndKeepsTheOldFile) {
  Settings settings;
  settings.set("year", "2024");
  save_settings(settings);
  const std::string before = testing::text_of(settings_path());
  fs::create_directories(root() / "appdata" / "Quembra" / "blocked");
  // The target is an existing folder, so the file cannot be put there, and the failure comes back
  // as text instead of an exception.
  const std::string line = save_preset(root() / "appdata" / "Quembra" / "blocked", settings).line;
  EXPECT_TRUE(line.starts_with("Could not save the preset: ")) << line;

  // A folder where the per-user folder should be.
  set("APPDATA", (root() / "appdata" / "Quembra" / "settings.json").string());
  // APPDATA now names a regular file, so no folder can be made beneath it. Once the variable is
  // put back, the earlier settings must be there byte for byte.
  const std::string refused = remember(settings);
  EXPECT_TRUE(refused.starts_with("Could not save the settings: ")) << refused;
  set("APPDATA", (root() / "appdata").string());
  EXPECT_EQ(testing::text_of(settings_path()), before);
}

// A pipe or a device where the file should be stays what it is, and the error is said.
TEST_F(Preferences, SavingOntoAPipeOrADeviceIsReportedAndLeavesItAsItWas) {
  Settings settings;
  settings.set("year", "2024");
  const fs::path pipe = root() / "desk" / "pipe.json";
  fs::create_directories(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for writing normally waits until someone reads it, so a plain open would hang
  // here. The save must instead fail at once, and must not swap the pipe for a regular file.
  const PresetSaved onto_pipe = save_preset(pipe, settings);
  EXPECT_EQ(onto_pipe.line, "Could not save the preset: it is a named pipe and nothing is reading it");
  EXPECT_FALSE(onto_pipe.file.has_value());
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));

  const fs::path full = root() / "desk" / "full";
  // Skipping ends the case at this point, after the pipe checks have already run.
  if (!test_devices::make(full, test_devices::FULL)) GTEST_SKIP() << "making a device takes root";
  const PresetSaved onto_full = save_preset(full, settings);
  EXPECT_EQ(onto_full.line, "Could not save the preset: No space left on device");
  EXPECT_FALSE(onto_full.file.has_value());
  EXPECT_TRUE(fs::is_character_file(fs::status(full)));

  // The saved defaults onto a full device, through a link in the per-user folder.
  fs::create_directories(settings_folder());
  // The link has to be followed to the device it names. Replacing the link with a new file would
  // make the save appear to work, which the last check rules out.
  fs::create_symlink(full, settings_path());
  EXPECT_EQ(remember(settings), "Could not save the settings: No space left on device");
  EXPECT_TRUE(fs::is_symlink(settings_path()));
}

TEST_F(Preferences, ForgetThatCannotDeleteSaysSo) {
  // A non-empty folder in the file's place will not delete as a file.
  fs::create_directories(settings_path() / "inside");
  // The reset of the page stands even when the delete fails, so the line has to say both.
  EXPECT_EQ(forget_saved(),
            "The page is back to its defaults, but " + settings_path().string() + " could not be deleted.");
}

TEST_F(Preferences, PresetsSavedAndLoaded) {
  Settings current;
  current.set("year", "2024").set("layer_prefix", "14 |").set("study_facade", true);
  const fs::path file = root() / "desk" / "Quembra preset.json";
  const PresetSaved saved = save_preset(file, current);
  EXPECT_EQ(saved.file, file);
  EXPECT_EQ(saved.line, "Preset saved: " + file.string() + ". Load preset reads it back, here or elsewhere.");

  const fs::path only_prefix = root() / "desk" / "prefix.json";
  // A preset may hold a single key. Loading lays it over the current settings, so the year and the
  // tick stay as they were.
  put(only_prefix, R"({"layer_prefix": "15 |"})");
  const PresetLoaded loaded = load_preset(only_prefix, current);
  ASSERT_TRUE(loaded.settings.has_value());
  Settings expected = current;
  expected.set("layer_prefix", "15 |");
  EXPECT_EQ(*loaded.settings, expected);
  EXPECT_EQ(loaded.line,
            "Loaded the preset prefix.json. The open project overrules anything in it that this project does not "
            "have.");

  put(root() / "desk" / "list.json", "[]");
  const PresetLoaded refused = load_preset(root() / "desk" / "list.json", current);
  // No settings come back with a refusal, so the caller has nothing to apply, only the line to
  // show. That line gives the file name without its folder.
  EXPECT_FALSE(refused.settings.has_value());
  EXPECT_EQ(refused.line, "Could not load list.json: it is not a settings file (no settings in it)");
  EXPECT_EQ(load_preset(root() / "desk" / "gone.json", current).line,
            "Could not load gone.json: No such file or directory");
}

TEST_F(Preferences, PresetsOpenInDocumentsWhenThereIsOne) {
  // The folder is looked up afresh on each call: home serves until Documents exists, and the next
  // call already answers with Documents.
  EXPECT_EQ(presets_folder(), root() / "home");
  fs::create_directories(root() / "home" / "Documents");
  EXPECT_EQ(presets_folder(), root() / "home" / "Documents");
}

}  // namespace
}  // namespace quembra::app
