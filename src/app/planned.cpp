/*
 * Turns the ticked studies into a list of layouts and models without running them. `planned` walks
 * the studies in a fixed order and hands each set to one `Planner`, which makes the drawings,
 * deals them over sheets and numbers the sheets from those already in its list. The order of calls
 * therefore decides both the order of the result and the sheet numbers. Settings that do not read
 * fall back to defaults, and a sun that cannot be worked out leaves its drawing in the plan
 * without one.
 */
#include "app/planned.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <set>

#include <fmt/format.h>

#include "app/hours.hpp"
#include "app/jobs.hpp"
#include "app/studies.hpp"
#include "archicad/sheet_modes.hpp"
#include "cli/option_groups.hpp"
#include "core/instant.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"
#include "studies/commands/instant_sheets.hpp"

namespace quembra::app {

namespace {

const std::vector<std::string> PLAN_TIME_DEFAULTS{"09:00", "12:00", "15:00"};
const std::vector<std::string> SUN_VIEW_HOUR_DEFAULTS{"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"};
constexpr int WINDOW_FIRST = 9;
constexpr int WINDOW_LAST = 15;

// A whole decimal number and nothing else.
std::optional<int> whole(std::string_view text) {
  // Leading zeros are fine, so "09" gives 9, but a blank, a plus sign or trailing text gives none.
  // A minus sign is accepted, so callers check the range themselves.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// HH or HH:MM as hour and minute.
std::optional<std::pair<int, int>> hour_minute(std::string_view clock) {
  // "9" gives 9 and 0, while "9:" gives none because the minute is blank. Ranges are not checked
  // here; `sun_at` does that.
  const std::size_t colon = clock.find(':');
  const auto hour = whole(clock.substr(0, colon));
  if (!hour) return std::nullopt;
  if (colon == std::string_view::npos) return std::pair{*hour, 0};
  const auto minute = whole(clock.substr(colon + 1));
  if (!minute) return std::nullopt;
  return std::pair{*hour, *minute};
}

// A study as its sheets are headed: the label, the glyph and the job that draws them.
struct SheetStudy {
  std::string_view name;
  std::string_view glyph;
  std::string_view job;
};

constexpr SheetStudy SITE{"Site analysis", "site", SITE_JOB};
constexpr SheetStudy YIELD{"Yield", "yield", YIELD_JOB};
// The facade, plans and communal studies share a heading and a glyph; the job is what tells their
// sheets apart.
constexpr SheetStudy FACADE{"Solar analysis", "analysis", FACADE_JOB};
constexpr SheetStudy PLANS{"Solar analysis", "analysis", PLANS_JOB};
constexpr SheetStudy COMMUNAL{"Solar analysis", "analysis", COMMUNAL_JOB};
constexpr SheetStudy SHADOWS{"Shadow diagram", "shadow", SHADOW_JOB};
constexpr SheetStudy SHADOW_PLANS{"Shadow plans", "shadow", SHADOW_PLAN_JOB};
constexpr SheetStudy SUN_VIEWS{"Sun views", "views", SUN_EYE_JOB};

class Planner {
 public:
  // Both arguments are kept by reference and must outlive the planner.
  Planner(const Settings& settings, const ProjectOptions& project) : settings_(settings), project_(project) {}

  // One set of layouts: one drawing per clock (an empty clock is untimed), dealt by `mode`.
  void deal(const SheetStudy& study, std::string_view kind, std::string_view day, const std::vector<std::string>& times,
            std::string_view mode, std::string_view mark, std::string_view scale, std::string_view storey = {}) {
    std::vector<Drawing> drawings;
    for (const std::string& clock : times) drawings.push_back(drawing(kind, day, clock));
    // Each chunk is a half-open range of positions in `drawings`. The number of cells is worked
    // out once for the whole deal, so the parts share one grid and a part with fewer drawings has
    // cells left over, which `Sheet::empty` counts.
    const archicad::Deal chunks = archicad::sheet_chunks(static_cast<int>(drawings.size()), std::string{mode});
    const int cells = archicad::cells_for(chunks);
    int part = 0;
    for (const auto& [first, last] : chunks) {
      Sheet::Members sheet;
      sheet.study = study.name;
      sheet.glyph = study.glyph;
      // The count is taken before this sheet joins `sheets_`, so the first "SA" sheet is "SA.01"
      // and the fourth "SA.04". Studies that share a mark also share its series: communal sheets
      // carry on from the apartment sheets.
      sheet.number = fmt::format("{}.{:02d}", mark, numbered(mark) + 1);
      sheet.kind = kind;
      sheet.day = sheet_day(day);
      sheet.storey = storey;
      sheet.drawings.assign(drawings.begin() + first, drawings.begin() + last);
      sheet.cells = cells;
      sheet.part = ++part;
      sheet.parts = static_cast<int>(chunks.size());
      sheet.job = study.job;
      sheet.scale = scale;
      sheets_.emplace_back(std::move(sheet));
    }
  }

  void one(const SheetStudy& study, std::string_view kind, std::string_view day, std::string_view mark,
           std::string_view scale) {
    // The single empty clock makes one drawing with no time and no sun, so the set has one sheet.
    deal(study, kind, day, {std::string{}}, "each", mark, scale);
  }

  // `shown` fills the sheet's day, which for the site models is an extent such as "500 m";
  // `drawn_day` goes to the drawing and stays empty for those. The number is left empty, so models
  // do not use up a place in a layout series.
  void model(const SheetStudy& study, std::string_view kind, std::string shown, std::string drawn_day = {}) {
    Sheet::Members sheet;
    sheet.study = study.name;
    sheet.glyph = study.glyph;
    sheet.kind = kind;
    sheet.day = std::move(shown);
    sheet.drawings = {Drawing(std::string{kind}, std::move(drawn_day), {}, std::nullopt)};
    sheet.job = study.job;
    sheet.paper = false;
    sheets_.emplace_back(std::move(sheet));
  }

  Drawing drawing(std::string_view kind, std::string_view day, std::string_view clock) const {
    std::optional<Sun> sun;
    // The sun is worked out from the day as given, not from the short form the drawing shows.
    // Without a location the drawing is still made, with no sun.
    if (!clock.empty()) sun = sun_at(day, clock, settings_, project_);
    return Drawing(std::string{kind}, sheet_day(day), std::string{clock}, sun);
  }

  // Empties the planner, so it comes last, after the numbering no longer needs the list.
  std::vector<Sheet> take() { return std::move(sheets_); }

 private:
  // Matches by prefix, so no mark may begin with another one; a mark "S" would count the "SA" and
  // "SD" sheets too.
  int numbered(std::string_view mark) const {
    int count = 0;
    for (const Sheet& sheet : sheets_)
      if (sheet.number().starts_with(mark)) ++count;
    return count;
  }

  const Settings& settings_;
  const ProjectOptions& project_;
  std::vector<Sheet> sheets_;
};

}  // namespace

std::optional<double> Drawing::azimuth() const { return sun_ ? std::optional{sun_->azimuth} : std::nullopt; }

std::optional<double> Drawing::elevation() const { return sun_ ? std::optional{sun_->elevation} : std::nullopt; }

std::optional<double> Drawing::bearing() const {
  if (!sun_) return std::nullopt;
  // The remainder keeps the bearing below 360: a sun at 270 degrees gives 450, then 90, a shadow
  // falling east.
  return std::fmod(sun_->azimuth + 180.0, 360.0);
}

std::optional<double> Drawing::reach() const {
  // The limit also keeps out a sun below the horizon and the division by a tangent near zero. At
  // 45 degrees the reach is 1, at 30 about 1.73.
  if (!sun_ || sun_->elevation <= LOWEST_REACH_ELEVATION_DEG) return std::nullopt;
  return 1.0 / std::tan(sun_->elevation * std::numbers::pi / 180.0);
}

std::string Sheet::time() const {
  std::vector<std::string> times;
  // Untimed drawings are left out, so a sheet made by `one` passes an empty list on.
  for (const Drawing& drawing : m_.drawings)
    if (!drawing.time().empty()) times.push_back(drawing.time());
  return archicad::sheet_title(times);
}

// Held at 0 should there be more drawings than cells.
int Sheet::empty() const { return std::max(m_.cells - static_cast<int>(m_.drawings.size()), 0); }

// This and the three below answer for the first drawing, so on a sheet of several times they
// describe the first time listed, not the whole sheet.
std::optional<double> Sheet::azimuth() const {
  return m_.drawings.empty() ? std::nullopt : m_.drawings.front().azimuth();
}
std::optional<double> Sheet::elevation() const {
  return m_.drawings.empty() ? std::nullopt : m_.drawings.front().elevation();
}
std::optional<double> Sheet::bearing() const {
  return m_.drawings.empty() ? std::nullopt : m_.drawings.front().bearing();
}
std::optional<double> Sheet::reach() const { return m_.drawings.empty() ? std::nullopt : m_.drawings.front().reach(); }

std::optional<Sun> sun_at(std::string_view day, std::string_view clock, const Settings& settings,
                          const ProjectOptions& project) {
  const std::optional<double> latitude = project.latitude();
  const std::optional<double> longitude = project.longitude();
  if (!latitude || !longitude) return std::nullopt;
  // Written as a negated range so that a NaN, which fails every comparison, is refused too.
  if (!(*latitude >= -90.0 && *latitude <= 90.0) || !(*longitude >= -180.0 && *longitude <= 180.0)) return std::nullopt;
  const std::optional<std::string> month_day = rules::read_day(day);
  if (!month_day) return std::nullopt;
  // The day that was read has its month in the first two characters and its day of the month after
  // one separator: "06-21" gives 6 and 21.
  const auto month = whole(std::string_view(*month_day).substr(0, 2));
  const auto of_month = whole(std::string_view(*month_day).substr(3, 2));
  const auto time = hour_minute(clock);
  const auto year = whole(text_or(settings, "year", std::to_string(core::DEFAULT_STUDY_YEAR)));
  if (!month || !of_month || !time || !year) return std::nullopt;
  const auto [hour, minute] = *time;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*of_month))};
  // Catches days the calendar lacks in the chosen year, such as 29 February outside a leap year.
  if (!date.ok()) return std::nullopt;
  // The clock is read in the fixed study time zone, whatever the project's longitude; the location
  // enters only in the solar position.
  const core::TimeZone zone = core::resolve_timezone(core::STUDY_TIMEZONE);
  const core::Instant instant = core::Instant::from_local(date, core::ClockTime(hour, minute), zone);
  // The solver takes a span of instants, so one is passed and the first answer read.
  const core::SolarPosition sun = core::solar_position(std::span(&instant, 1), *latitude, *longitude);
  return Sun{sun.azimuth_deg().front(), sun.elevation_deg().front()};
}

std::string sheet_mode(const Settings& settings, std::string_view fallback) {
  const std::string text = core::trimmed(settings.text("sheets"));
  if (text.empty()) return std::string{fallback};
  // A title from the choices is matched exactly before the text is tried as a mode word.
  for (const auto& [title, word] : SHEET_CHOICES)
    if (text == title) return std::string{word};
  return archicad::read_sheet_mode(text).value_or(std::string{fallback});
}

std::vector<std::string> clocks(std::string_view field, const std::vector<std::string>& fallback) {
  std::vector<std::string> times;
  for (const std::string& piece : listed(field)) times.push_back(clock_text(piece));
  // The fallback goes through `clock_text` as well, so typed and default times are spelled alike.
  if (times.empty())
    for (const std::string& piece : fallback) times.push_back(clock_text(piece));
  return times;
}

std::vector<std::string> window_clocks(const Settings& settings) {
  const auto [start, end] = communal_window(settings);
  const auto hour_of = [](const std::string& text) {
    const std::string clock = clock_text(text);
    // Only the hour is kept, so a window starting at 09:30 begins with the 09:00 drawing.
    return whole(std::string_view(clock).substr(0, clock.find(':')));
  };
  const auto from = hour_of(start);
  const auto to = hour_of(end);
  int first = WINDOW_FIRST;
  int last = WINDOW_LAST;
  // The two ends are taken together or not at all: a window from 15 to 9 falls back to 9 to 15,
  // not to a mix. The last hour is included, so 9 to 15 gives seven clocks and equal ends give
  // one.
  if (from && to && 0 <= *from && *from <= *to && *to <= 23) {
    first = *from;
    last = *to;
  }
  std::vector<std::string> hours;
  for (int hour = first; hour <= last; ++hour) hours.push_back(fmt::format("{:02d}:00", hour));
  return hours;
}

std::vector<std::string> communal_storeys(const Settings& settings, const ProjectOptions& project) {
  const std::string layer = core::trimmed(settings.text("communal_layer"));
  const std::vector<std::string> names = listed(settings.text("communal_names"));
  // The set drops storeys shared by several kinds of Zone and sorts the rest by index, lowest
  // first.
  std::set<int> indices;
  for (const ZoneKind& kind : project.zone_kinds()) {
    // A blank layer matches nothing, whereas a blank list of names lets through every label on the
    // layer.
    if (layer.empty() || kind.layer() != layer) continue;
    if (!names.empty() && std::find(names.begin(), names.end(), kind.label()) == names.end()) continue;
    indices.insert(kind.storeys().begin(), kind.storeys().end());
  }
  std::vector<std::string> storeys;
  for (const int index : indices) {
    const auto& named = project.storey_indices();
    // The project maps names to indices, so the name is searched for by its index. A storey with
    // no name, or a blank one, gets a label made from the index.
    const auto found = std::find_if(named.begin(), named.end(),
                                    [&](const auto& entry) { return entry.second == index; });
    const std::string name = found != named.end() ? core::trimmed(found->first) : std::string{};
    storeys.push_back(name.empty() ? studies::storey_label(nullptr, index) : name);
  }
  return storeys;
}

std::string sheet_day(std::string_view day) {
  if (day.empty()) return {};
  const std::optional<std::string> month_day = rules::read_day(day);
  if (!month_day) return std::string{day};
  const auto month = whole(std::string_view(*month_day).substr(0, 2));
  const auto of_month = whole(std::string_view(*month_day).substr(3, 2));
  // The month is checked before it indexes `MONTHS`, which counts from 0: month 6 reads entry 5,
  // "Jun".
  if (!month || !of_month || *month < 1 || *month > 12) return std::string{day};
  return fmt::format("{} {}", *of_month, MONTHS[static_cast<std::size_t>(*month - 1)]);
}

std::vector<Sheet> planned(const Settings& s, const ProjectOptions& project) {
  Planner plan(s, project);
  // Shared by the facade, plans and communal studies; the shadow studies and the sun views take
  // their days from their own lists.
  const std::vector<std::string> days = chosen_days(s);
  const std::string context_scale = "1:" + text_or(s, "site_scale", "3000");
  const std::string view_scale = "1:" + text_or(s, "eye_scale", "500");
  constexpr std::string_view apartment_scale = "1:200";
  constexpr std::string_view communal_scale = "1:300";
  constexpr std::string_view shadow_scale = "1:1000";
  const PlanKinds kinds = plan_kinds(s);

  if (s.ticked("study_site")) {
    if (s.ticked("site_context")) plan.one(SITE, "Context Analysis", {}, "ST", context_scale);
    if (s.ticked("site_site")) plan.one(SITE, "Site Analysis", {}, "ST", "to fit");
    if (s.ticked("site_summary")) plan.one(SITE, "Summary of Controls", {}, "ST", {});
    if (s.ticked("site_model")) plan.model(SITE, CONTEXT_MODEL, text_or(s, "site_radius", "500") + " m");
    if (s.ticked("site_future")) plan.model(SITE, FUTURE_MODEL, text_or(s, "site_future_reach", "100") + " m reach");
  }
  if (s.ticked("study_yield")) plan.one(YIELD, AREA_SHEET, {}, "AC", {});
  if (s.ticked("study_facade"))
    for (const std::string& day : days) plan.model(FACADE, FACADE_MODEL, sheet_day(day), sheet_day(day));
  if (s.ticked("study_plans")) {
    for (const std::string& day : days) {
      if (kinds.times)
        plan.deal(PLANS, "Apartments", day, clocks(s.text("plan_instants"), PLAN_TIME_DEFAULTS), sheet_mode(s, "each"),
                  "SA", apartment_scale);
      if (kinds.total) plan.one(PLANS, "Apartments, ADG total", day, "SA", apartment_scale);
      if (kinds.heat) plan.one(PLANS, APARTMENT_HEAT_MAP, day, "SA", communal_scale);
      // The statistics sheet does not depend on the kinds of plan, so a day gets one even when
      // none is chosen.
      plan.one(PLANS, APARTMENT_STATISTICS, day, "SA", {});
    }
  }
  if (s.ticked("study_communal")) {
    const std::string threshold = core::trimmed(s.text("communal_hours"));
    std::vector<std::string> storeys = communal_storeys(s, project);
    // One nameless storey stands in when none is known, so the hourly set is still planned once a
    // day.
    if (storeys.empty()) storeys.emplace_back();
    for (const std::string& day : days) {
      // Either kind asks for the same map, so having both still makes one sheet. A second follows
      // when a threshold of hours is filled in.
      if (kinds.heat || kinds.total) {
        plan.one(COMMUNAL, "Communal open space", day, "SA", communal_scale);
        if (!threshold.empty())
          plan.one(COMMUNAL, "Communal open space, " + threshold + " h or more", day, "SA", communal_scale);
      }
      if (kinds.times)
        for (const std::string& storey : storeys)
          plan.deal(COMMUNAL, COMMUNAL_HOURLY, day, window_clocks(s), sheet_mode(s, "one"), "SA", communal_scale,
                    storey);
      plan.one(COMMUNAL, COMMUNAL_AREAS, day, "SA", {});
    }
  }
  // Both shadow studies read the same field and defaults, so they show the same hours; their marks
  // keep the numbering apart.
  const std::vector<std::string> shadow_hours = listed(cli::DEFAULT_SHADOW_HOURS);
  if (s.ticked("study_shadows"))
    for (const std::string& day : shadow_days(s))
      plan.deal(SHADOWS, "Shadow diagram", day, clocks(s.text("shadow_hours"), shadow_hours), sheet_mode(s, "two"),
                "SD", shadow_scale);
  if (s.ticked("study_shadow_plans"))
    for (const std::string& day : shadow_days(s))
      plan.deal(SHADOW_PLANS, "Shadow plan", day, clocks(s.text("shadow_hours"), shadow_hours), sheet_mode(s, "two"),
                "SP", shadow_scale);
  if (s.ticked("study_sun_eyes"))
    for (const std::string& day : chosen_view_days(s))
      plan.deal(SUN_VIEWS, "Sun view", day, clocks(s.text("eye_hours"), SUN_VIEW_HOUR_DEFAULTS), sheet_mode(s, "two"),
                "SV", view_scale);
  return plan.take();
}

}  // namespace quembra::app
