/*
 * Keeps settings as a map from key to a text or a boolean, and lays saved settings over current
 * ones. The typed reads, text and ticked, both go through find and answer with an empty text or
 * false when the key is absent or the other type is stored. apply copies an entry across only when
 * its key and its type agree.
 */
#include "app/settings.hpp"

#include <algorithm>

#include "app/studies.hpp"

namespace quembra::app {

std::string Settings::text(std::string_view key) const {
  const SettingValue* value = find(key);
  if (value == nullptr) return {};
  const auto* text = std::get_if<std::string>(value);
  return text != nullptr ? *text : std::string{};
}

bool Settings::ticked(std::string_view key) const {
  const SettingValue* value = find(key);
  if (value == nullptr) return false;
  const auto* on = std::get_if<bool>(value);
  return on != nullptr && *on;
}

// The pointer leads into this object's own map, so it must not outlive the Settings.
const SettingValue* Settings::find(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? nullptr : &found->second;
}

Settings& Settings::set(std::string_view key, std::string text) {
  values_.insert_or_assign(std::string(key), SettingValue(std::move(text)));
  return *this;
}

Settings& Settings::set(std::string_view key, bool on) {
  values_.insert_or_assign(std::string(key), SettingValue(on));
  return *this;
}

bool is_field_key(std::string_view key) {
  return std::find(FIELD_KEYS.begin(), FIELD_KEYS.end(), key) != FIELD_KEYS.end();
}

bool is_tick_key(std::string_view key) { return std::find(TICK_KEYS.begin(), TICK_KEYS.end(), key) != TICK_KEYS.end(); }

// Keys that saved lacks keep their current value. A known key with the wrong type, such as
// study_site holding text, is dropped and the current tick stays.
Settings apply(const Settings& current, const Settings& saved) {
  Settings result = current;
  for (const auto& [key, value] : saved.values()) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      if (is_field_key(key)) {
        result.set(key, *text);
      } else if (key == OPEN_SECTION) {
        if (text->empty()) {
          result.set(OPEN_SECTION, std::string(FIRST_PAGE));
        } else if (is_page(*text)) {
          result.set(OPEN_SECTION, *text);
        }
      }
    } else if (is_tick_key(key)) {
      result.set(key, std::get<bool>(value));
    }
  }
  return result;
}

}  // namespace quembra::app
