/*
 * Holds the fixed tables that pair a shown text with an icon name, and gathers from them the full
 * list of names to draw. A caller picks the table for its kind of text and passes it to lookup;
 * icon_names walks the same four tables, so an icon named in one of them is listed without a
 * second entry. Tables and lists are built on first use and then shared by reference for the rest
 * of the run.
 */
#include "app/icon_tables.hpp"

#include <algorithm>

namespace quembra::app {

// Checks SIZES alone, so 256 is refused although APP_ICON_SIZES has it.
bool is_icon_size(int size) { return std::find(SIZES.begin(), SIZES.end(), size) != SIZES.end(); }

// The views in each entry point at string literals, which last as long as the program, so entries
// can be copied and kept freely. An entry made from a temporary string would dangle.
const std::vector<IconEntry>& BY_SECTION() {
  static const std::vector<IconEntry> table{
      {"General", "general"},       {"Model", "model"},     {"Site analysis", "site"}, {"Solar analysis", "analysis"},
      {"Shadow diagram", "shadow"}, {"Sun views", "views"}, {"Yield", "yield"},
  };
  return table;
}

// Kept apart from BY_SECTION because the texts differ even where the picture is the same: "Area
// and yield" here and "Yield" there both give "yield".
const std::vector<IconEntry>& BY_STUDY() {
  static const std::vector<IconEntry> table{
      {"Facade (massing stage)", "facade"}, {"Apartments", "apartments"}, {"Communal open space", "communal"},
      {"Shadow diagram", "shadow"},         {"Sun views", "views"},       {"Site analysis", "site"},
      {"Area and yield", "yield"},
  };
  return table;
}

// The same word can need another picture here: "Site" gives "site_analysis", while the page "Site
// analysis" gives "site".
const std::vector<IconEntry>& BY_OUTPUT() {
  static const std::vector<IconEntry> table{
      {"Context", "site_analysis"},       {"Site", "site_analysis"}, {"Controls", "subset"},
      {"Future context", "being_tested"}, {"3D context", "model"},   {"Location", "address"},
  };
  return table;
}

// Several labels may share one icon, as the layer prefixes do. Rewording a label in the window
// without changing it here raises no error; lookup just stops finding its icon.
const std::vector<IconEntry>& BY_LABEL() {
  static const std::vector<IconEntry> table{
      {"Master layout", "general"},
      {"Title block width (mm)", "title_block_width"},
      {"Sheets", "sheets"},
      {"Layer prefix \u2014 solar analysis", "prefix"},
      {"Layer prefix \u2014 shadow diagram", "prefix"},
      {"Layer prefix \u2014 sun views", "prefix"},
      {"Layer prefix \u2014 site analysis", "prefix"},
      {"Layer group \u2014 context model", "group"},
      {"Archicad wait (min)", "wait"},
      {"Tables", "table"},
      {"Measure from storey", "storey_datum"},
      {"...to storey", "storey_datum"},
      {"Custom day", "custom_day"},
      {"Year", "year"},
      {"Layer combination", "combination"},
      {"Plan combination", "combination"},
      {"Layers forced visible", "also_export"},
      {"Neighbouring buildings", "neighbours"},
      {"Layers hidden on sheets", "keep_off"},
      {"Facade layers", "facade_layers"},
      {"Skin cell", "skin_cell"},
      {"Apartment zones", "zones"},
      {"Balcony zones", "balcony"},
      {"Living-room glazing", "glazing"},
      {"Plan times", "plan_times"},
      {"Hours", "plan_times"},
      {"Subset \u2014 time-of-day sheets", "subset"},
      {"Subset \u2014 ADG sheets", "subset"},
      {"Subset \u2014 shadow sheets", "subset"},
      {"Communal zones", "communal"},
      {"Communal window", "communal_window"},
      {"Communal threshold", "threshold"},
      {"Communal height", "height"},
      {"Communal grid", "grid"},
      {"Existing", "always_there"},
      {"Future", "always_there"},
      {"Existing on site", "always_there"},
      {"TOD", "being_tested"},
      {"SEARs", "being_tested"},
      {"ADG envelope", "being_tested"},
      {"Proposed", "being_tested"},
      {"Ground it lands on", "ground_plane"},
      {"Ignore ground below", "ground_cut"},
      {"Draw on storey", "storey_draw"},
      {"Pen set", "pen_set"},
      {"Graphic override", "override"},
      {"Layers, from", "layers_from"},
      {"Scale", "scale"},
      {"Context scale", "scale"},
      {"Address", "address"},
      {"Project", "model"},
      {"Site lands at", "site"},
      {"Model radius (m)", "radius"},
      {"Future reach (m)", "radius"},
      {"Run folder", "run_folder"},
  };
  return table;
}

// A linear search for an exact match, case and punctuation included. The first match wins, so a
// repeated text further down a table would never be reached.
std::optional<std::string_view> lookup(const std::vector<IconEntry>& table, std::string_view text) {
  for (const auto& entry : table)
    if (entry.text == text) return entry.icon;
  return std::nullopt;
}

const std::vector<std::string_view>& icon_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    const auto add = [&all](std::string_view name) {
      // Keeps the first appearance and drops repeats, so "prefix", used by four labels, is listed
      // once and the order stays that of the tables.
      if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    };
    for (const auto* table : {&BY_SECTION(), &BY_STUDY(), &BY_OUTPUT(), &BY_LABEL()})
      for (const auto& entry : *table) add(entry.icon);
    // Names the window uses without a table text. A few, such as "sheets" and "site", are in the
    // tables as well, and add ignores them the second time.
    for (std::string_view name :
         {"refresh",    "reference",   "info",        "folder",      "run",          "stop",       "save_default",
          "forget",     "save_preset", "load_preset", "connected",   "disconnected", "tick_off",   "tick_on",
          "drop",       "plans_times", "plans_bands", "plans_total", "sheets",       "sheets_two", "sheets_each",
          "grid_rough", "grid_normal", "grid_fine",   "site",        "origin",       "day_winter", "day_equinox",
          "day_summer", "analysis",    "shadow",      "views",       "yield"})
      add(name);
    return all;
  }();
  return names;
}

// Listed as written, with no check for repeats, so a name added here must be new. None of these is
// also an icon name.
const std::vector<std::string_view>& face_names() {
  static const std::vector<std::string_view> names{
      "face_up",       "face_hover", "face_down",   "face_off",  "face_run",  "face_run_hover",
      "face_run_down", "field",      "field_focus", "field_off", "add",       "add_hover",
      "add_down",      "chip",       "tab_rest",    "tab_hover", "tab_open",  "bar_trough",
      "bar_fill",      "thumb",      "thumb_hover", "panel_on",  "panel_off", "page",
  };
  return names;
}

}  // namespace quembra::app
