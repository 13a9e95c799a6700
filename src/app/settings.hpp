// What the window's fields and ticks hold, as one value: a settings key gives a
// text (a field) or a boolean (a tick). The settings file, the presets, the
// offers and the job command lines all read and give back this one type.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace quembra::app {

using SettingValue = std::variant<std::string, bool>;

class Settings {
 public:
  using Values = std::map<std::string, SettingValue, std::less<>>;

  Settings() = default;
  explicit Settings(Values values) : values_(std::move(values)) {}

  // Empty text for a key that is missing or holds a boolean.
  std::string text(std::string_view key) const;
  // False for a key that is missing or holds text.
  bool ticked(std::string_view key) const;
  const SettingValue* find(std::string_view key) const;

  Settings& set(std::string_view key, std::string text);
  Settings& set(std::string_view key, const char* text) { return set(key, std::string(text)); }
  Settings& set(std::string_view key, bool on);

  const Values& values() const { return values_; }
  bool empty() const { return values_.empty(); }
  bool operator==(const Settings&) const = default;

 private:
  Values values_;
};

inline constexpr std::string_view OPEN_SECTION = "open_section";

// The keys of the fields, written out key by key (grouped by the page that
// shows them) so that a field moved on screen keeps its saved value. Mind the
// spaces in the shadow rows' keys.
inline constexpr auto FIELD_KEYS = std::to_array<std::string_view>({
    // General
    "master_layout",
    "eye_title_block",
    "sheets",
    "layer_prefix",
    "shadow_layer_prefix",
    "sun_view_layer_prefix",
    "site_layer_prefix",
    "context_site_group",
    "archicad_wait_minutes",
    "tables_folder",
    // Model
    "storey_from",
    "storey_to",
    "layer_combination",
    "require_layers",
    "context_layers",
    "hide_layers",
    // Solar analysis
    "custom_day",
    "year",
    "subject_layers",
    "skin_grid",
    "adg_subset",
    "plan_combination",
    "plan_kinds",
    "apartment_layer",
    "apartment_names",
    "balcony_layer",
    "balcony_names",
    "livable_suffix",
    "plan_instants",
    "shadow_subset",
    "communal_layer",
    "communal_names",
    "communal_window",
    "communal_hours",
    "communal_height",
    "communal_grid",
    // Shadow diagram
    "shadow_layers_existing",
    "shadow_layers_future",
    "shadow_layers_existing on site",
    "shadow_layers_tod",
    "shadow_layers_sears",
    "shadow_layers_adg envelope",
    "shadow_layers_proposed",
    "shadow_terrain_layers",
    "shadow_terrain_floor",
    "shadow_dates",
    "shadow_hours",
    "shadow_storey",
    "shadow_study_subset",
    "shadow_plan_combination",
    "shadow_plan_label",
    "shadow_plan_pen_set",
    "shadow_plan_pen",
    // Sun views
    "sun_view_custom_day",
    "eye_pen_set",
    "eye_override",
    "eye_base_combination",
    "eye_scale",
    "eye_hours",
    // Site analysis
    "site_address",
    "site_scale",
    "site_anchor",
    "site_out",
    "site_radius",
    "site_future_reach",
    // Yield
    "yield_residential_layers",
    "yield_other_layers",
    "yield_site_area",
    "yield_target_fsr",
    "yield_target_units",
    "yield_view",
    "yield_gfa_residential",
    "yield_gfa_other",
    "yield_nsa_residential",
    "yield_nsa_other",
    "yield_mix_studio_share",
    "yield_mix_studio_size",
    "yield_mix_1_bedroom_share",
    "yield_mix_1_bedroom_size",
    "yield_mix_2_bedroom_share",
    "yield_mix_2_bedroom_size",
    "yield_mix_3_bedroom_share",
    "yield_mix_3_bedroom_size",
});

inline constexpr auto TICK_KEYS = std::to_array<std::string_view>(
    {"study_facade",        "study_floors",         "study_plans",         "study_communal",    "study_shadows",
     "shadow_all_hours",    "study_shadow_plans",   "study_sun_eyes",      "study_site",        "site_context",
     "site_site",           "site_summary",         "site_model",          "site_future",       "site_location",
     "study_yield",         "yield_renovation",     "day_winter",          "day_equinox",       "day_summer",
     "sun_view_day_winter", "sun_view_day_equinox", "sun_view_day_summer", "shadow_day_winter", "shadow_day_equinox",
     "shadow_day_summer"});

bool is_field_key(std::string_view key);
bool is_tick_key(std::string_view key);

// `saved` laid over `current`: text only into field keys, booleans only into
// tick keys; `open_section` as text opens that page, an empty one General, and a
// title the window does not have leaves the page where it was.
Settings apply(const Settings& current, const Settings& saved);

}  // namespace quembra::app
