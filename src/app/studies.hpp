// The window's pages and its studies: one list that the tab marks, the sheet
// counts, the planned sheets and the job command lines all read, in this order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quembra::app {

// The pages in strip order, the set-up group then the drawing group, each with
// what it is for: the tab's explanation and the band's resting line while the
// page is open.
struct PageRow {
  std::string_view title;
  std::string_view blurb;
};

inline constexpr std::array<PageRow, 7> PAGE_ROWS{{
    {"General",
     "The sheet every output lands on: the master and its title block, the layer prefixes that file the results, the "
     "Archicad connection and where the tables go."},
    {"Model",
     "What geometry leaves Archicad: the storeys it is measured between, the layer combination it starts from, what is "
     "forced in, what the neighbours are, and what is kept off the drawings."},
    {"Site analysis",
     "An address in; the Context and Site Analysis sheets, the Summary of Controls, and a 500 m context model of "
     "terrain, blocks and neighbours out."},
    {"Solar analysis",
     "Hours of direct sun, on the days lit here. Three studies: the facade in bands at massing stage, the apartments "
     "assessed against the ADG, and communal open space."},
    {"Shadow diagram", "The shadows each massing casts, hour by hour: one drawing per hour for each day lit here."},
    {"Sun views", "3D documents aimed straight down the sun on the days lit here, and the sheets they are dealt onto."},
    {"Yield",
     "GBA, GFA, NSA and FSR from the massing slabs, and the units they hold: the area calculation on a sheet of its "
     "own, and a live workbook."},
}};

// The page titles alone, in strip order.
inline constexpr std::array<std::string_view, PAGE_ROWS.size()> PAGES = [] {
  std::array<std::string_view, PAGE_ROWS.size()> titles{};
  for (std::size_t i = 0; i < PAGE_ROWS.size(); ++i) titles[i] = PAGE_ROWS[i].title;
  return titles;
}();
inline constexpr std::string_view FIRST_PAGE = "General";

inline constexpr std::string_view FACADE_JOB = "solar analysis: facade";
inline constexpr std::string_view PLANS_JOB = "solar analysis: apartments";
inline constexpr std::string_view COMMUNAL_JOB = "solar analysis: communal open space";
inline constexpr std::string_view SHADOW_JOB = "shadow diagram";
inline constexpr std::string_view SHADOW_PLAN_JOB = "shadow plans";
inline constexpr std::string_view SUN_EYE_JOB = "sun views";
inline constexpr std::string_view SITE_JOB = "site tools";
inline constexpr std::string_view YIELD_JOB = "area and yield";

struct Study {
  std::string_view job_label;
  std::string_view tick;
  std::string_view page;
  std::string_view word;  // what --study accepts; empty when nothing does
};

inline constexpr std::array<Study, 8> STUDIES{{
    {FACADE_JOB, "study_facade", "Solar analysis", "facade"},
    {PLANS_JOB, "study_plans", "Solar analysis", "apartments"},
    {COMMUNAL_JOB, "study_communal", "Solar analysis", "communal"},
    {SHADOW_JOB, "study_shadows", "Shadow diagram", "shadow"},
    {SHADOW_PLAN_JOB, "study_shadow_plans", "Shadow diagram", "shadow plans"},
    {SUN_EYE_JOB, "study_sun_eyes", "Sun views", "views"},
    {SITE_JOB, "study_site", "Site analysis", "site"},
    {YIELD_JOB, "study_yield", "Yield", ""},
}};

bool is_page(std::string_view title);
// The page's description; empty for a title that is no page.
std::string_view blurb(std::string_view title);
// The study `--study` names (trimmed, case folded), or none; "yield" names none.
const Study* study_for_word(std::string_view word);

}  // namespace quembra::app
