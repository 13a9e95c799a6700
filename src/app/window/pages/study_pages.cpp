// The Solar analysis, Shadow diagram and Sun views pages, and their Days studied box.
#include <QCheckBox>
#include <QGridLayout>

#include "app/jobs.hpp"
#include "app/palette.hpp"
#include "app/studies.hpp"
#include "app/window/pages/builders.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/pages/rows.hpp"
#include "app/window/toggles.hpp"
#include "rules/days.hpp"

namespace quembra::app::window::pages {

namespace {

// Holds only what is shown for a legend row. The settings key comes from the entry of
// SHADOW_LEGEND_ROWS at the same index.
struct LegendRow {
  const char* label;
  const char* hint;
};
// In the order of SHADOW_LEGEND_ROWS.
constexpr LegendRow LEGEND[] = {
    {"Existing", "Existing neighbouring buildings."},
    {"Future", "Future neighbouring context buildings."},
    {"Existing on site", "Existing structures within the site."},
    {"TOD", "Current LEP 2023 building height limit."},
    {"SEARs", "Council LEP building height limit."},
    {"ADG envelope", "The proposal with room to move: the envelope the ADG allows the site."},
    {"Proposed", "Proposed building envelope."},
};
// Compares the two lengths only. The order has to be kept by hand, since two swapped rows would
// compile and put one row's label on another row's layers.
static_assert(std::size(LEGEND) == SHADOW_LEGEND_ROWS.size());

// Joins three parts: the day's title, a passage that depends on the day, and a closing sentence
// naming the study. For the study "shadow diagram" the text ends with "Only the shadow diagram
// reads this row."
std::string day_detail(const rules::AssessmentDay& day, std::string_view study) {
  std::string said = std::string{day.title} + ". ";
  // The test is on the day's short name, not on its title, so a title can be reworded freely while
  // renaming "winter" would give that day the other passage.
  if (day.name == "winter")
    said +=
        "The shortest day, the worst case the ADG assesses and the only day its two-hour test means anything; "
        "leave it lit unless a council asks otherwise. ";
  else
    said +=
        "Shows the year beside the midwinter case; a run on this day carries the day in every layer, view, "
        "sheet and property it makes. ";
  return said + "Only the " + std::string{study} + " reads this row.";
}

}  // namespace

// Shared by the solar, shadow and sun view pages. The prefix keeps their settings apart: for the
// day "winter" the keys are "day_winter", "shadow_day_winter" and "sun_view_day_winter", so
// lighting a day for one study does not light it for the others.
void days_panel(Rows& rows, QWidget* page, int row, std::string_view study, std::string_view prefix,
                std::string_view custom_key, bool with_year, PageParts& parts) {
  // Filed under the study's name, so the texts passed by the three builders double as lookup keys.
  // Rewording one changes the tooltip and also the key under which the page's days are found.
  DayMap& days = parts.days[std::string{study}];
  Panel* box = rows.panel(page, row, "Days studied");
  auto* line = rows.toggles(box);
  line->setContentsMargins(0, 0, 0, 0);
  for (const auto& day : rules::ASSESSMENT_DAYS) {
    const std::string key = std::string{prefix} + std::string{day.name};
    // The button shows the title up to its first comma, while the full title goes to the toggle
    // separately. A title such as "Midwinter, 21 June" would give "Midwinter"; with no comma, find
    // returns npos and substr keeps the whole text.
    const std::string_view title = day.title.substr(0, day.title.find(','));
    // The picture's name is built from the day alone, without the study's prefix, so the three
    // pages share one set of day icons.
    rows.toggle(line, key, title, "day_" + std::string{day.name}, day.title, day_detail(day, study));
    // Looked up under the key the toggle has just been given, and stored under the bare day name,
    // so whoever reads the map needs no knowledge of the prefix.
    days[std::string{day.name}] = rows.tick_value(key);
  }
  box->set_top(PANEL_HEAD + 6);
  // Spans both columns, as the toggles have no label beside them. They take row 0, which is why
  // the entries below start at 1.
  box->grid()->addWidget(line, 0, 0, 1, 2, Qt::AlignLeft);
  int next = 1;
  // Every custom day box syncs on key release: its days change the sheets a run makes.
  rows.entry(box, next, custom_key, "Custom day",
             "Any other days, as MM-DD, comma separated. Run in addition to the lit days.", true);
  // The year is one setting shared by the solar studies and its key carries no prefix, so just one
  // page asks for this row. The solar page does; the other two pass false.
  if (with_year)
    rows.entry(box, next, "year", "Year", "Which year's sun positions to use, for every solar study.", true);
}

// Stacks five panels, numbered 0 to 4 down the page. A panel put in between means renumbering
// those after it, and row is set afresh for each new panel because each has its own grid.
void build_solar(Rows& rows, QWidget* page, PageParts& parts) {
  days_panel(rows, page, 0, "solar analysis", "day_", "custom_day", true, parts);

  Panel* box = rows.panel(page, 1, "Layout Book filing, and what the plans show");
  int row = 0;
  rows.combo(box, row, "adg_subset", "Subset — ADG sheets", "Layout Book subset the banded sheets go into.", true);
  rows.combo(box, row, "plan_combination", "Plan combination",
             "The layer combination the plans are drawn over, under the sunlight.");
  rows.tiles(box, row, "plan_kinds", "Plans",
             "What the apartment plans show: the sun at each time, the floor as a heat map, each apartment's total "
             "-- any of the three.");

  box = rows.panel(page, 2);
  rows.head(box, "study_plans", "Apartments", "apartments", PLANS_JOB);
  rows.caption(box, 1, "Hours of sun per apartment, assessed against the ADG.");
  // Row 1 holds the caption, so the controls start at 2. The communal panel below starts the same
  // way.
  row = 2;
  rows.zone_row(box, row, "apartment_layer", "apartment_names", "Apartment zones",
                "The layer, then which Zones on it are the dwellings.");
  rows.zone_row(box, row, "balcony_layer", "balcony_names", "Balcony zones",
                "The Zones that are private open space. Usually the same layer.");
  rows.entry(box, row, "livable_suffix", "Living-room glazing",
             "Suffix marking the windows and doors of a living room, e.g. _L.");
  rows.ticks_row(box, row, "plan_instants", "Plan times", "The times of day to draw the sun's patch on the floor for.",
                 true, false);
  rows.combo(box, row, "shadow_subset", "Subset — time-of-day sheets",
             "Layout Book subset the clock-time sheets go into.", true);

  box = rows.panel(page, 3);
  rows.head(box, "study_facade", "Facade (massing stage)", "facade", FACADE_JOB);
  // Starts at 1 rather than 2 because here the tick comes before the caption.
  row = 1;
  QCheckBox* floors = rows.tick(box, row, "study_floors", "including floors, balcony decks and soffits", 18, 6);
  // Starts greyed out, and nothing on this page enables it. Its pointer goes out through
  // parts.floors at the end of the function, for the code that holds the page's parts.
  floors->setEnabled(false);
  // The caption receives a copy of the old row number and cannot move the counter itself, so the
  // step is made in the call. Without it the layer picker would land on the caption's row.
  rows.caption(box, row++,
               "Every surface of the building itself, banded by hours of direct sun. A massing question rather than "
               "an ADG one.");
  rows.picker(box, row, "subject_layers", "Facade layers",
              "The layers that are the building being measured. Comma separated.");
  // "Skin cell" here and "Communal grid" and "Plans" on this page are also keys in tile_rows.cpp,
  // so a change of wording has to be made in both places.
  rows.tiles(box, row, "skin_grid", "Skin cell", {});

  box = rows.panel(page, 4);
  rows.head(box, "study_communal", "Communal open space", "communal", COMMUNAL_JOB);
  rows.caption(box, 1, "Hours of sun over a courtyard, a terrace or a playground.");
  row = 2;
  rows.zone_row(box, row, "communal_layer", "communal_names", "Communal zones",
                "The Zones covering communal open space.");
  rows.ticks_row(box, row, "communal_window", "Communal window",
                 "The hours assessed for the communal study: press the first and the last.", true, true);
  rows.entry(box, row, "communal_hours", "Communal threshold",
             "Hours. Draws a second plan: what clears this, and what does not.", true);
  rows.entry(box, row, "communal_height", "Communal height",
             "Metres above the ground to assess. 0 is at ground level.");
  rows.tiles(box, row, "communal_grid", "Communal grid", {});
  parts.floors = floors;
}

// The days panel sits between the two study panels at position 1, and the head of each study panel
// carries its own job. The fills and the 3D Document plans are thus separate runs.
void build_shadow(Rows& rows, QWidget* page, PageParts& parts) {
  Panel* box = rows.panel(page, 0);
  rows.head(box, "study_shadows", "Shadow diagram", "shadow", SHADOW_JOB);
  rows.caption(box, 1, "Shadows cast by each massing, hour by hour, one legend row to a set of layers.");
  int row = 2;
  // The index ties the two tables together: the layers key comes from SHADOW_LEGEND_ROWS[i], the
  // label and hint from LEGEND[i]. At i = 0 the picker is labelled "Existing" and stores under the
  // key of the first legend row.
  for (std::size_t i = 0; i < SHADOW_LEGEND_ROWS.size(); ++i)
    rows.picker(box, row, shadow_row_key(SHADOW_LEGEND_ROWS[i]), LEGEND[i].label, LEGEND[i].hint);
  rows.picker(box, row, "shadow_terrain_layers", "Ground it lands on",
              "The terrain layers. They receive shadow, never cast it.");
  rows.entry(box, row, "shadow_terrain_floor", "Ignore ground below", "Metres. Blank keeps all of it.");
  rows.ticks_row(box, row, "shadow_hours", "Hours", "The whole hours drawn, on each of those days.", false, false);
  rows.tick(box, row, "shadow_all_hours", "Every hour on one drawing", 18, 6);
  rows.combo(box, row, "shadow_storey", "Draw on storey",
             "The project's storey the fills are placed on. Blank is the ground, storey 0.");
  rows.combo(box, row, "shadow_study_subset", "Subset — shadow sheets", "Layout Book subset the shadow sheets go into.",
             true);

  // No year row here, since the one on the solar page serves this study too.
  days_panel(rows, page, 1, "shadow diagram", "shadow_day_", "shadow_dates", false, parts);

  box = rows.panel(page, 2);
  rows.head(box, "study_shadow_plans", "Shadow plans", "shadow", SHADOW_PLAN_JOB);
  rows.caption(box, 1,
               "The same hours as 3D Documents from overhead: Archicad draws each hour's shadows, at any size of "
               "model. The record beside the fills' argument.");
  row = 2;
  rows.combo(box, row, "shadow_plan_combination", "Layers",
             "The layer combination the plans show: what casts shadow and what catches it.");
  rows.entry(box, row, "shadow_plan_label", "Set name", "A word in every document and sheet name: Existing, Proposed.");
  rows.combo(box, row, "shadow_plan_pen_set", "Pen set",
             "The project's pen set the plans use. Blank keeps each view's own.");
  rows.entry(box, row, "shadow_plan_pen", "Shadow pen",
             "The pen the shadows are filled in. Blank keeps the project's own.");
}

// One study panel with the days below it. The days panel is what fills this page's entry in
// parts.days; without that call the page would offer no days.
void build_sun_views(Rows& rows, QWidget* page, PageParts& parts) {
  Panel* box = rows.panel(page, 0);
  rows.head(box, "study_sun_eyes", "Sun views", "views", SUN_EYE_JOB);
  rows.caption(box, 1,
               "Seven views along the sun, 9am to 3pm on each day lit below, each exact to the sun's own bearing; "
               "the documents on two sheets.");
  int row = 2;
  rows.combo(box, row, "eye_pen_set", "Pen set", "The project's pen set the views use. Blank keeps each view's own.");
  rows.combo(box, row, "eye_override", "Graphic override", "The override combination that paints the glazing.");
  rows.combo(box, row, "eye_base_combination", "Layers, from",
             "The layer combination the views start from. Zones are then hidden.");
  rows.entry(box, row, "eye_scale", "Scale", "Denominator of the documents' scale on the sheet.");
  rows.ticks_row(box, row, "eye_hours", "Hours", "None pressed is the ruleset's window, 9 to 15.", false, false);

  days_panel(rows, page, 1, "sun views", "sun_view_day_", "sun_view_custom_day", false, parts);
}

}  // namespace quembra::app::window::pages
