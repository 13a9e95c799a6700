/*
 * Fills one Settings record with starting values and hands it out as a shared constant. Numbers,
 * times and names are stored as text, and ticks as booleans. Several defaults come from cli
 * constants, while the shadow legend and the unit mix are walked row by row, so a row added to
 * either gets its default without an edit here.
 */
#include "app/window/pages/factory.hpp"

#include <string>

#include "app/jobs.hpp"
#include "cli/naming.hpp"
#include "cli/option_groups.hpp"

namespace quembra::app::window::pages {

namespace {

// The study ticks start off. study_floors starts on, but it only qualifies study_facade, which is
// off.
Settings build() {
  Settings s;
  const std::string none;
  // General
  s.set("master_layout", none).set("eye_title_block", "100").set("sheets", "Two layouts, half each");
  s.set("layer_prefix", std::string{cli::SOLAR_PREFIX});
  s.set("shadow_layer_prefix", std::string{cli::SHADOW_PREFIX});
  s.set("sun_view_layer_prefix", std::string{cli::SUN_VIEW_PREFIX});
  s.set("site_layer_prefix", std::string{cli::SITE_PREFIX});
  s.set("context_site_group", std::string{cli::CONTEXT_PREFIX});
  s.set("archicad_wait_minutes", "30").set("tables_folder", none);
  // Model
  for (const char* key :
       {"storey_from", "storey_to", "layer_combination", "require_layers", "context_layers", "hide_layers"})
    s.set(key, none);
  // Solar analysis
  s.set("day_winter", true).set("day_equinox", false).set("day_summer", false);
  s.set("custom_day", none).set("year", "2024").set("adg_subset", none).set("plan_combination", none);
  s.set("plan_kinds", "Sun at each time, Floor heat map, Apartment total");
  s.set("study_plans", false);
  for (const char* key : {"apartment_layer", "apartment_names", "balcony_layer", "balcony_names", "livable_suffix",
                          "shadow_subset", "subject_layers", "communal_layer", "communal_names"})
    s.set(key, none);
  // One comma-separated text holds all the times; the count of drawings follows from it.
  s.set("plan_instants", "09:00, 12:00, 15:00");
  s.set("study_facade", false).set("study_floors", true).set("skin_grid", "0.5");
  s.set("study_communal", false).set("communal_window", "08:00-15:00").set("communal_hours", "2");
  s.set("communal_height", "0").set("communal_grid", "0.5");
  // Shadow diagram
  s.set("study_shadows", false);
  // The key comes from shadow_row_key rather than being spelt here, so a legend row and its
  // setting cannot drift apart.
  for (const auto& row : SHADOW_LEGEND_ROWS) s.set(shadow_row_key(row), none);
  s.set("shadow_terrain_layers", none).set("shadow_terrain_floor", none);
  s.set("shadow_hours", cli::DEFAULT_SHADOW_HOURS).set("shadow_all_hours", false);
  s.set("shadow_storey", none).set("shadow_study_subset", none);
  s.set("shadow_day_winter", true).set("shadow_day_equinox", false).set("shadow_day_summer", false);
  s.set("shadow_dates", none).set("study_shadow_plans", false);
  // The same constant starts eye_base_combination below, so changing it moves the shadow plans and
  // the sun views together.
  s.set("shadow_plan_combination", cli::SHADOW_COMBINATION);
  s.set("shadow_plan_label", none).set("shadow_plan_pen_set", none).set("shadow_plan_pen", none);
  // Sun views
  s.set("study_sun_eyes", false).set("eye_pen_set", none).set("eye_override", "Sun Eye Views");
  s.set("eye_base_combination", cli::SHADOW_COMBINATION).set("eye_scale", "500").set("eye_hours", none);
  s.set("sun_view_day_winter", true).set("sun_view_day_equinox", false).set("sun_view_day_summer", false);
  s.set("sun_view_custom_day", none);
  // Site analysis
  s.set("study_site", false).set("site_address", none);
  s.set("site_context", true).set("site_site", true).set("site_summary", true);
  s.set("site_future", false).set("site_model", false).set("site_location", true);
  s.set("site_scale", "3000").set("site_anchor", "Project location").set("site_radius", "500");
  s.set("site_future_reach", "100").set("site_out", none);
  // Yield
  s.set("study_yield", false).set("yield_residential_layers", none).set("yield_other_layers", none);
  s.set("yield_renovation", false);
  for (const char* key : {"yield_site_area", "yield_target_fsr", "yield_target_units", "yield_view"}) s.set(key, none);
  s.set("yield_gfa_residential", "0.75").set("yield_gfa_other", "0.9");
  s.set("yield_nsa_residential", "0.85").set("yield_nsa_other", "0.9");
  // Two settings per row: the share is in percent and the size in square metres, unlike the
  // factors above, which are fractions such as "0.75".
  for (const auto& row : MIX_ROWS) {
    s.set(mix_key(row, "share"), std::to_string(row.share_percent));
    s.set(mix_key(row, "size"), std::to_string(row.size_m2));
  }
  return s;
}

}  // namespace

const Settings& FACTORY() {
  // Built on the first call and shared from then on; a caller that wants to change values needs
  // its own copy.
  static const Settings settings = build();
  return settings;
}

}  // namespace quembra::app::window::pages
