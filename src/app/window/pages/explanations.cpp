/*
 * Answers a lookup by settings key with a fixed piece of English text, or with an empty view when
 * the key has none. The texts sit in one constant map that is built on the first call and then
 * only read. detail_of is the way in from outside; it asks table() for the map, and two wordings
 * that suit several keys are kept once as PREFIX and PEN_SET above it. The map keys and the
 * returned texts are views of string literals, so a caller may keep an answer for as long as the
 * program runs.
 */
#include "app/window/pages/explanations.hpp"

#include <map>

namespace quembra::app::window::pages {

namespace {

// One text for four keys, layer_prefix, shadow_layer_prefix, sun_view_layer_prefix and
// site_layer_prefix, so its wording has to hold for each of them; context_site_group has a text of
// its own. The pieces are joined with nothing between them, which is why each piece but the last
// ends in a space: without it the quoted "14 |" and the word "gives" would run together. The view
// can be a constant because the literal behind it lasts as long as the program, and the table's
// four entries point at that same text.
constexpr std::string_view PREFIX =
    "Files the output inside the office's own layer numbering: on a project whose groups run 00 to 13, \"14 |\" "
    "gives \"14 | Solar Analysis.Results\", which sorts where a reader expects. A rerun finds its own sheets to "
    "replace by it, so changing it leaves the last run's behind, to delete by hand. An empty box sends no prefix "
    "and the tool's own number is used.";
// Shared by shadow_plan_pen_set and eye_pen_set, so the wording names no study: it has to read
// well for the shadow plans and for the sun views alike, and an edit here changes both. If one of
// them needs a remark of its own, such as a limit that holds for one kind of drawing, give that
// key its own literal in the table rather than stretching this one. Both settings start empty in
// the factory values; the text tells what choosing a set is for, not what an empty box does.
constexpr std::string_view PEN_SET =
    "The practice's drawing pens, so the sheet prints the way its other drawings for the application do.";

// Hands out the map by reference, built by whichever call comes first. Holding it inside the
// function rather than at namespace scope means a lookup made while another file's globals are
// being constructed still finds it filled, and the language makes that construction happen once
// even if two threads arrive together. After that the map is const, so concurrent reads need no
// lock. The reference matters as much: detail_of calls this twice in one lookup and compares an
// iterator from one call with the end from the other, which is valid only when both calls give the
// same map.
const std::map<std::string_view, std::string_view, std::less<>>& table() {
  // Keys have to match the settings keys letter for letter, spaces included, as in
  // "shadow_layers_existing on site"; a misspelt one compiles and its control gets an empty text.
  // A key entered twice would keep one text without an error. The map sorts by key, so the group
  // headings and the order of entries are for the reader alone. Entries are views: put a literal
  // or a constant here, since a temporary std::string would be gone after this statement. Some
  // texts quote factory values: "a hundred metres" for site_future_reach is its "100".
  static const std::map<std::string_view, std::string_view, std::less<>> details{
      // General
      {"master_layout",
       "A master without a scale is the right one: the drawings are shrunk to fit the page and so are at no stated "
       "scale. A layout keeps the master it was made on, so delete old study sheets before changing this."},
      {"eye_title_block",
       "Archicad reports a layout's margins but nothing of its master, so without this strip the drawings would be "
       "tiled under the title block. About 100 mm on the practice's masters; every tool that places a sheet keeps "
       "it clear."},
      {"sheets",
       "The same for every solar tool. One layout carries a whole set; two split it, the first half on one and the "
       "rest on the second, on the same grid (seven drawings are four and three); a layout per drawing gives each "
       "its full sheet. A sheet whose name no longer matches is replaced on the next run."},
      {"layer_prefix", PREFIX},
      {"shadow_layer_prefix", PREFIX},
      {"sun_view_layer_prefix", PREFIX},
      {"site_layer_prefix", PREFIX},
      {"context_site_group",
       "Not one of the tool's own numbers: the fetched neighbours and the ground under them go into the site group "
       "the office template already has (\"03 | Site Context.3D\"). A layer already there is used, not duplicated; "
       "naming a group the project lacks makes the layers there."},
      {"archicad_wait_minutes",
       "Only the model export comes near the limit, and on a big project it takes minutes. Too short, and the run "
       "stops partway with \"Archicad did not answer\"; raising it costs nothing on a run that works. Minutes here, "
       "sent as seconds."},
      {"tables_folder",
       "One folder for every table: \"Apartments.csv\", \"COS areas.csv\", \"COS schedule.xlsx\" and \"Area "
       "calculation.xlsx\". A run on another day puts the day in the file's name. The tables are written before "
       "anything is drawn, so the numbers survive whatever Archicad does next."},
      // Model
      {"storey_from",
       "The band is given as storeys rather than metres, because a storey carries from project to project while a "
       "metre figure is wrong without showing it."},
      {"storey_to",
       "Everything outside the two storeys is dropped before anything is measured, which keeps parked hotlinked "
       "masters out of the result. An element stays in when any part of it reaches the band."},
      {"layer_combination",
       "The add-on reads the 3D model Archicad has built, which holds only what is shown, so the layer state "
       "decides every number. The run sets this combination, forces on what the study needs and puts every layer "
       "back afterwards."},
      {"require_layers",
       "Shared by all three solar studies. The zone layers must be in the model or the drawings cannot be placed on "
       "the building; left empty, each study adds the zone layers it needs itself."},
      {"context_layers",
       "Switched on for every solar study, since a neighbour that is not in the model shades nothing. Named by "
       "layer, because survey context usually arrives without names. These layers are never measured."},
      {"hide_layers",
       "Usually grids and dimensions, which clutter a study drawing. What counts as clutter is a decision about the "
       "drawing, so it is named here and not guessed from layer names."},
      // Solar analysis
      {"custom_day",
       "For a council that asks for a date the three buttons do not cover. Written MM-DD, for example 07-15, "
       "several with commas between; it runs in addition to whatever is lit. Only this box's study reads it."},
      {"shadow_dates",
       "For a council that asks for a date the three buttons do not cover. Written MM-DD, for example 07-15, "
       "several with commas between; it runs in addition to whatever is lit. Only this box's study reads it."},
      {"sun_view_custom_day",
       "For a council that asks for a date the three buttons do not cover. Written MM-DD, for example 07-15, "
       "several with commas between; it runs in addition to whatever is lit. Only this box's study reads it."},
      {"year",
       "The year only shifts the sun positions slightly; it lets a study repeat the day of an earlier report. The "
       "sun views and the shadow diagram read it too."},
      {"adg_subset",
       "The sheets sit with the practice's own drawings of that kind. The subset has to exist already: the run "
       "never creates one, and a missing one is reported, the sheets left at the root."},
      {"plan_combination",
       "What a reader expects under the colours: the office's own plan with walls, doors and names. Used by the "
       "apartment and communal plans; left empty, the plans are drawn over the Model page's combination."},
      {"plan_kinds",
       "Three plans for three questions: where the sun falls at each time, how far in it gets over the day, and "
       "each apartment's total. Each tile switches by itself and the last one lit stays lit."},
      {"study_plans",
       "The ADG assessment proper: hours of direct sun per apartment, the sun patch drawn on each floor plan and a "
       "sheet per time of day. It needs Zones and windows in the model, so it starts off."},
      {"apartment_layer",
       "The layers that carry Zones are found by asking the Zones, not by reading layer names. The names matter as "
       "much: a balcony assessed as an apartment fails without a word and drags the percentage down."},
      {"apartment_names",
       "The layers that carry Zones are found by asking the Zones, not by reading layer names. The names matter as "
       "much: a balcony assessed as an apartment fails without a word and drags the percentage down."},
      {"balcony_layer",
       "Half of the ADG test: each apartment is judged on its living room and on its private open space, and the "
       "better governs. Left empty, no Zone is open space."},
      {"balcony_names",
       "Half of the ADG test: each apartment is judged on its living room and on its private open space, and the "
       "better governs. Left empty, no Zone is open space."},
      {"livable_suffix",
       "The ADG counts sun into living rooms. Where the office marks living-room openings with a suffix on the "
       "opening ID, that is used; left empty, rooms named \"Living Room\" are looked for."},
      {"plan_instants",
       "One floor-plan drawing per time; nine, twelve and three are the conventional set. Each time adds a set of "
       "views, so a long row makes a long run."},
      {"shadow_subset",
       "A time-of-day sheet belongs with the practice's own, usually another subset from the banded plans; it too "
       "must exist already."},
      {"study_facade",
       "Paints the outside of the building with one colour per band of direct-sun hours, as real 3D elements on the "
       "tool's own layer. It measures surface area, not apartments: a massing question rather than an ADG one."},
      {"study_floors",
       "Horizontal surfaces take far more sun than any wall; leaving them out studies the least-lit half of the "
       "building. It needs the slab layers among the facade layers."},
      {"subject_layers",
       "The building being measured. Everything else still casts shade but is not counted in the area; the slab "
       "layers belong here too, or there are no floors to colour."},
      {"skin_grid",
       "Finer looks better and makes many more elements: half the cell is about four times the count. A face "
       "narrower than one cell is not drawn at all."},
      {"study_communal",
       "Hours of direct sun over an outdoor area that belongs to no dwelling, banded and drawn on the plan. It needs "
       "only a Zone around the area, and reports area and share without a verdict."},
      {"communal_layer",
       "Nothing is guessed: a courtyard and a big flat can have the same area. The Zone's outline is the extent "
       "measured."},
      {"communal_names",
       "Nothing is guessed: a courtyard and a big flat can have the same area. The Zone's outline is the extent "
       "measured."},
      {"communal_window",
       "The ADG measures 09:00 to 15:00; a council may ask a wider window for communal open space. This moves the "
       "communal study alone, and every drawing carries the window it was made with."},
      {"communal_hours",
       "Draws how much of the space clears this many hours, and how much does not, on a sheet of its own. Empty "
       "for the bands alone."},
      {"communal_height",
       "The height sunlight is measured at. 0 is on the ground, taken as 50 mm clear of it so no ray starts inside "
       "the ground."},
      {"communal_grid",
       "Half a metre reads a courtyard properly. It is apart from the ground grid, which would cost four times the "
       "samples at this size."},
      // Shadow diagram
      {"study_shadows",
       "The shadow the site casts across itself and its neighbours at each hour, drawn as fills in the legend's "
       "colours. Off at first: it needs a layer chosen for at least one legend row."},
      {"shadow_layers_existing",
       "The lightest grey. Each baseline row is charged only for ground the rows before it had not darkened, so "
       "their areas add up."},
      {"shadow_layers_future", "The middle grey: what the controls allow next door, drawn as already there."},
      {"shadow_layers_existing on site",
       "The darkest grey: what stands on the site today, so the new shadow reads against it."},
      {"shadow_layers_tod",
       "The palest blue. A scenario, cast against every grey row and against no other blue one, so the blues "
       "overlap on the sheet."},
      {"shadow_layers_sears", "The middle blue. Compared, not accumulated."},
      {"shadow_layers_adg envelope",
       "A lilac drawn just under the proposal: what shows is the fringe of extra shadow the room to move would "
       "cost. Left empty, the row is left off the sheet."},
      {"shadow_layers_proposed", "The strongest blue, drawn last so it is on top: the scheme being applied for."},
      {"shadow_terrain_layers",
       "The terrain receives shadow and never casts it; among the casters it would shade every sample below the "
       "hill. Left empty, shadows fall on a flat plane at the datum."},
      {"shadow_terrain_floor",
       "A survey often runs into ground tens of metres lower, where a shadow runs on for hundreds of metres."},
      {"shadow_hours",
       "One drawing per hour per day; nine to three is the assessed window. On 21 June the sun is about 19 degrees "
       "up at either end, so the long shadows are correct."},
      {"eye_hours",
       "Only for a sheet that needs fewer hours: the assessment window is the ruleset's, and a set drawn at other "
       "hours is not the study."},
      {"shadow_all_hours",
       "Adds per day a drawing of the designed building's own shadow at every hour ticked above, as outlines "
       "labelled by hour."},
      {"shadow_storey",
       "Where the fills land, not what casts them. A number typed here is taken as the storey's index."},
      {"shadow_study_subset",
       "It has to exist already; a missing one is reported rather than invented, and the sheets stay at the root."},
      {"study_shadow_plans",
       "The hours and days above as 3D Documents looking straight down, with Archicad's own sun shadows, placed on "
       "sheets by day. Run once per layer combination, with a set name for each."},
      {"shadow_plan_combination",
       "Everything showing casts a shadow and catches one, so the ground has to be in it. The office's shadow "
       "diagram combination is the usual answer."},
      {"shadow_plan_label", "Two sets side by side are the comparison: Existing and Proposed. Empty names neither."},
      {"shadow_plan_pen_set", PEN_SET},
      {"eye_pen_set", PEN_SET},
      {"shadow_plan_pen", "A pen number of the project's pen set; blank keeps the project's default shadow fill."},
      // Sun views
      {"study_sun_eyes",
       "The model seen from the sun's own position at each hour, as saved views, 3D Documents and sheets. It needs "
       "the Quembra add-on and a floor plan tab in front."},
      {"eye_override",
       "The yellow is an override rule, not drawn geometry; a view given the wrong combination shows plain glass."},
      {"eye_base_combination",
       "Every layer that carries a zone is hidden on top of this combination, since zones sit inside the glazing."},
      {"eye_scale", "1:500 shows the street around the building, as the practice's sheets do."},
      // Site analysis
      {"study_site",
       "Fetches the neighbourhood of the address from NSW open data and makes whichever outputs are lit. It needs "
       "the Quembra add-on and an internet connection, and takes NSW addresses only."},
      {"sources",
       "The public registers a site analysis fetches from, what each answers for, its licence and the wording it "
       "asks to be credited with, and the one line a sheet drawn from them should carry."},
      {"site_address",
       "Looked up in the NSW address register: it may be written loosely, but the suburb has to be right. A unit "
       "number is taken as its building, a ranged number as every lot in the range."},
      {"site_scale",
       "Sets how much neighbourhood is fetched: the A1 map field at this scale, centred on the site. The site sheet "
       "picks its own scale."},
      {"site_anchor",
       "Project location trusts the project's own location setting; Project origin puts the site's centre at "
       "(0, 0)."},
      {"site_radius",
       "A square of this half-width around the site is fetched for the model; the fetch and the slabs grow with "
       "its square."},
      {"site_future_reach",
       "The buildings across the street and the two lots behind are what matter, and a hundred metres covers them. "
       "It cannot exceed the model radius."},
      {"site_out",
       "Every run writes the data it fetched here as JSON, with the aerial photo as tiles; a saved run can be drawn "
       "again without the internet."},
      // Yield
      {"study_yield",
       "Measures the massing slabs and works the office's area calculation: GBA, GFA and NSA for each use, the FSR "
       "and the units at the mix below; drawn as a sheet and written as a workbook."},
      {"yield_residential_layers",
       "Each slab on these layers is a residential floor; a slab on a layer named for neither use is not counted."},
      {"yield_other_layers",
       "Counted at the non-residential factors and left out of the yield. A layer cannot be both."},
      {"yield_renovation",
       "Counts only what the floor plan's renovation filter shows, so a massing over a building that stays counts "
       "the new floors only."},
      {"yield_site_area", "The FSR is the GFA over this area; read from the address it is the lots' own area."},
      {"yield_target_fsr", "The FSR the massing is measured against; its GFA is shown beside the proposed total."},
      {"yield_target_units", "Only said beside the yield; it changes nothing the run works out."},
      {"yield_view",
       "The office's own 3D view of the massing, placed on the sheet right of the table. A name the View Map lacks "
       "costs the picture, not the sheet."},
      {"yield_gfa_residential", "What walls, cores, plant and circulation take out of a residential floor."},
      {"yield_gfa_other", "A retail or office floor loses less to cores and circulation."},
      {"yield_nsa_residential", "The yield is worked from this: the residential NSA over the mix's average unit."},
      {"yield_nsa_other", "Said on the sheet; nothing else is worked from it."},
  };
  // The map lives until the program ends, so the reference stays good after the call, and no
  // lookup pays for copying the entries. Wording that is written out more than once above stands
  // as separate entries: custom_day, shadow_dates and sun_view_custom_day carry one text three
  // times, and apartment_layer and apartment_names carry another twice, as do the balcony and
  // communal pairs. A change to one of these has to be made in its twins by hand, or moved into a
  // shared constant as PREFIX is.
  return details;
}

}  // namespace

// The match is exact and case counts: "year" finds its text, "Year" does not. The argument is read
// only during the call, so a view of a temporary string will do, while the result refers to static
// text and needs no copy. A hit gives a view of a whole zero-terminated literal, but a miss gives
// a view whose data() is null. Test empty() or go by the size before handing data() to code that
// wants a C string.
std::string_view detail_of(std::string_view label) {
  // The search compares characters rather than addresses, so a key joined together at run time
  // matches a literal of the same spelling. Nothing is trimmed or folded to lower case, and a miss
  // adds no entry. An empty label takes the same road and misses, as the table has no empty key. A
  // key can be a real setting and still miss: day_winter and site_radius both have factory values,
  // but only site_radius has a text here. The reverse holds for "sources", which has a text though
  // the factory names no such setting.
  const auto found = table().find(label);
  // The end test has to come first, because reading through an end iterator is undefined. Both
  // outcomes are views, so the caller gets one kind of answer: for "eye_scale" the sentence that
  // begins "1:500 shows the street", for "site_context" a view of length 0. No entry holds an
  // empty text, so an empty result means that the key is missing; an entry added with an empty
  // text could not be told from none. A miss raises no error and writes no message, which leaves a
  // control without an explanation free to ask.
  return found == table().end() ? std::string_view{} : found->second;
}

}  // namespace quembra::app::window::pages
