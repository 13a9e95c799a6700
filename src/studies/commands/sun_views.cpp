// The sun-views command: its signature and its body.

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "archicad/georeferencing.hpp"
#include "cli/naming.hpp"
#include "studies/sun_views/sun_eye_views.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "studies/commands/study_documents.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"
#include "cli/study_steps.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"
#include "rules/ruleset.hpp"

namespace quembra::cli::commands {

using archicad::connect;
using archicad::port;
using archicad::sheets;
using archicad::timeout;
using archicad::title_block;

namespace {

// Options built with text or real carry a default, so the code below can dereference
// --base-combination and --scale; the _none ones may be absent and are tested first. An option
// that body or its helpers dereference has to keep its default.
CommandSpec signature() {
  return command(
      "sun-views", "Views of the 3D window from the sun, with documents and sheets.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          whole_none("--year", "The year of the study day.", "the current year"),
          date(),
          ruleset("Where the day and the hours come from: the ruleset's assessment window."),
          text_none("--hour",
                    "Whole hours, comma separated, instead of every whole hour of the ruleset's "
                    "window."),
          text("--base-combination", SHADOW_COMBINATION,
               "The layer combination the sun-view set starts from; the zone layers are then "
               "hidden."),
          text("--override", "Sun Eye Views", "The graphic override combination that paints the glazing."),
          text_none("--renovation-filter",
                    "The GUID of the renovation filter to pin; none takes the one most of the "
                    "project's views carry."),
          text("--model-view-options", "DA General Arrangement", "The model view options the views use, by name."),
          text_none("--pen-set", "The pen set the views use, by name."),
          text("--3d-style", "OpenGL Shading with Contours with Shadows",
               "The 3D style of the views of the 3D window."),
          pair("--documents", "--no-documents", true, "Also make one 3D Document per hour, with its own projection."),
          real("--scale", studies::DOCUMENT_SCALE,
               "Scale denominator of the documents' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the documents on layouts."),
          sheets("two"),
          master_layout(),
          title_block(),
          layer_prefix("16 |"),
      },
      {"sun-eyes"});
}

// Indexed by month minus one: June, month 6, is entry 5.
constexpr const char* MONTH_NAMES[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// A blank value counts as not given, which lets --override "" switch off the default and leave
// that setting empty. The text is tested with its whitespace collapsed but returned as typed.
std::optional<std::string> given(const ParsedCommand& parsed, const char* option) {
  const auto text = parsed.text(option);
  if (!text || core::collapse_whitespace(*text).empty()) return std::nullopt;
  return text;
}

// --hour's whole hours, blank pieces skipped; none when not given.
std::optional<std::vector<int>> asked_hours(const ParsedCommand& parsed) {
  const auto text = parsed.text("--hour");
  if (!text) return std::nullopt;
  std::vector<int> hours;
  for (const std::string& piece : list_pieces(*text)) {
    const auto hour = read_whole(piece);
    // The range is checked before the cast to int. Midnight is 0, so 24 is refused.
    if (!hour || *hour < 0 || *hour > 23)
      throw UsageError{"--hour", "--hour takes whole hours from 0 to 23, comma separated. " + core::quoted(piece) +
                                     " is not one."};
    hours.push_back(static_cast<int>(*hour));
  }
  // No value at all means the ruleset's window is used; a list left empty because every piece was
  // blank is still an answer, and gives a study with no instants.
  return hours;
}

int this_year() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day{today}.year());
}

// The study day with its instants in the order asked for, no instant twice. The list may be empty,
// and aim_eyes and body allow for that.
struct Study {
  std::chrono::year_month_day day;
  std::vector<core::Instant> instants;
};

// The day and its instants, every value checked before Archicad is asked anything.
Study study_of(const ParsedCommand& parsed, const rules::Ruleset& ruleset) {
  const int year = parsed.whole("--year") ? study_year(parsed.whole("--year")) : this_year();
  core::TimeZone zone;
  try {
    // aim_eyes resolves the same name again without this handler, relying on the check made here.
    zone = core::resolve_timezone(*parsed.text("--timezone"));
  } catch (const core::UnknownTimezoneError& error) {
    throw UsageError{"--timezone", error.what()};
  }
  // The month and day come from the ruleset; --date has its effect only through the ruleset that
  // body chose with it, which is why the refusal below names both options.
  const auto [month, day] = ruleset.assessment().month_day();
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // A ruleset day of 29 February with --year 2027 stops here: "2027 has no 02-29".
  if (!date.ok())
    throw UsageError{"--year",
                     fmt::format("{} has no {:02}-{:02}; choose another --year or --date.", year, month, day)};
  std::vector<int> hours;
  if (const auto asked = asked_hours(parsed)) {
    hours = *asked;
  } else {
    // Both ends count and only the hour parts are read: a window from 9:00 to 15:00 gives 9, 10
    // and so on to 15, seven hours.
    for (int h = ruleset.assessment().start_time().hour; h <= ruleset.assessment().end_time().hour; ++h)
      hours.push_back(h);
  }
  std::vector<core::Instant> instants;
  for (const int hour : hours) {
    const core::Instant when = core::Instant::from_local(date, core::ClockTime(hour, 0), zone);
    // "--hour 9,12,9" stops at its third piece. The list is at most a day of hours long, so a
    // linear search is enough.
    if (std::find(instants.begin(), instants.end(), when) != instants.end())
      throw UsageError{"--hour", fmt::format("{} is asked for twice; give each hour once.", hour)};
    instants.push_back(when);
  }
  return {date, instants};
}

void print_eyes(const Study& study, const std::vector<studies::SunEye>& eyes, double plus_y) {
  // fmod keeps the sign of its dividend, so 720 is added to make it positive: project 10 and true
  // 350 give -340, then 380, then 20. The first eye speaks for all, since one project frame turns
  // every bearing alike.
  const double turn = eyes.empty()
                          ? 0.0
                          : std::fmod(eyes.front().project_bearing_deg() - eyes.front().true_bearing_deg() + 720.0,
                                      360.0);
  printer().line(
      fmt::format("  {:02} {} {}, {} instants; project +Y at true bearing {}, so bearings turn by {}",
                  static_cast<unsigned>(study.day.day()), MONTH_NAMES[static_cast<unsigned>(study.day.month()) - 1],
                  static_cast<int>(study.day.year()), eyes.size(), core::fixed(plus_y, 3), core::fixed(turn, 3)));
  printer().line("    hour   altitude   true bearing   project frame");
  for (const auto& eye : eyes) {
    // The label has to end in its five-character hour; with fewer than five characters the
    // subtraction would wrap and substr would throw.
    const std::string label = eye.label();
    printer().line(fmt::format("    {}   {:>7}    {:>9}      {:>9}", label.substr(label.size() - 5),
                               core::fixed(eye.altitude_deg(), 2), core::fixed(eye.true_bearing_deg(), 2),
                               core::fixed(eye.project_bearing_deg(), 2)));
  }
}

void print_made(const std::vector<studies::MadeEye>& made, const char* reused) {
  for (const auto& m : made) printer().line("    " + m.view.name() + (m.reused ? reused : ""));
}

// Takes the storey filter off the 3D window and the documents already there;
// a refusal is said and the run goes on.
void lift_storey_filters(archicad::ArchicadConnection& connection) {
  try {
    // Both steps share one try, so when the window refuses, the documents are not attempted and
    // the note tells of that first refusal.
    say_note(studies::show_every_storey(connection));
    const studies::MendedFilters mended = studies::mend_document_filters(connection);
    if (mended.mended > 0)
      printer().line(
          fmt::format("  took the storey filter off {} of {} documents already there", mended.mended, mended.looked));
    say_note(mended.note);
  } catch (const archicad::ArchicadError& error) {
    say_note(std::string("the storey filters would not come off: ") + error.what());
  }
}

struct Eyes {
  std::vector<studies::SunEye> eyes;
  double plus_y = 0.0;
};

// Clears the day's earlier set, then aims an eye at the sun for each instant
// in the project's frame; gives the eyes and the bearing of the project's +Y.
Eyes aim_eyes(archicad::ArchicadConnection& connection, const ParsedCommand& parsed, const Study& study) {
  Eyes aimed;
  try {
    // Only the day part of the stamp is used: its last six characters, which hold the clock time,
    // are cut below. That is why noon can stand in when there are no instants.
    const std::string day_label = studies::day_stamp(
        study.instants.empty() ? core::Instant::from_local(study.day, core::ClockTime(12, 0),
                                                           core::resolve_timezone(*parsed.text("--timezone")))
                               : study.instants.front());
    const auto [gone, left] = studies::remove_sun_view_set(connection, day_label.substr(0, day_label.size() - 6));
    if (gone > 0)
      printer().line(fmt::format("  removed {} views and layouts, so the new ones take the window as it is", gone));
    if (left > 0)
      printer().warning(fmt::format("  {} could not be removed and will keep the filter they were saved with", left));
    const archicad::GeoLocation where = archicad::read_geo_location(connection);
    aimed.plus_y = where.project_north_bearing_deg();
    // The project's +Y bearing goes in with the position, so each eye has both its true bearing
    // and its bearing in the project's frame.
    aimed.eyes = studies::sun_eyes(study.instants, where.latitude_deg(), where.longitude_deg(), aimed.plus_y);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  return aimed;
}

// What every view pins, its layer combination said as it is made.
studies::SunEyeSettings eye_settings(archicad::ArchicadConnection& connection, const ParsedCommand& parsed) {
  // An ArchicadError raised in here is left to body, whose try covers the call.
  studies::SunEyeSettings settings;
  const std::string base = *parsed.text("--base-combination");
  const auto [combination, hidden] = studies::sun_eye_layer_combination(connection, base);
  printer().line(fmt::format("  layer combination {}: {} with {} zone layers hidden", core::quoted(combination),
                             core::quoted(base), hidden.size()));
  settings.layer_combination = combination;
  // The option wins, then the filter that planned_renovation_filter finds; when neither gives one,
  // a warning is printed and the setting stays empty.
  settings.renovation_filter_guid = given(parsed, "--renovation-filter");
  if (!settings.renovation_filter_guid)
    settings.renovation_filter_guid = studies::planned_renovation_filter(connection);
  if (!settings.renovation_filter_guid)
    printer().warning("  no view in the project carries a renovation filter; none pinned.");
  settings.graphic_override = given(parsed, "--override");
  settings.model_view_options = given(parsed, "--model-view-options");
  settings.pen_set = given(parsed, "--pen-set");
  settings.d3_style = given(parsed, "--3d-style");
  // body hands this same scale to place_sheets, so the documents' views and their drawings agree.
  settings.document_scale = *parsed.real("--scale");
  return settings;
}

// Makes the documents, lifts their storey filters and lists them; gives the documents made.
std::vector<studies::MadeEye> make_documents(archicad::ArchicadConnection& connection,
                                             const std::vector<studies::SunEye>& eyes,
                                             const studies::SunEyeSettings& settings) {
  std::vector<studies::MadeEye> made;
  try {
    // Sheets are placed from these documents, so a refusal ends the run; nothing here takes back
    // the views made earlier.
    made = studies::make_sun_eye_documents(connection, eyes, settings);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  try {
    // lift_storey_filters ran before these documents existed, so they need a pass of their own. A
    // refusal here is only noted, since the documents are made.
    const studies::MendedFilters mended = studies::mend_document_filters(connection);
    printer().line(
        fmt::format("  took the storey filter off {} of {} documents just made", mended.mended, mended.looked));
    say_note(mended.note);
  } catch (const archicad::ArchicadError& error) {
    say_note(std::string("the documents' storey filters would not come off: ") + error.what());
  }
  printer().line("  3D Documents, with views in " + core::quoted(studies::sun_view_document_folder()) + ":");
  print_made(made, "  (document already there, kept)");
  return made;
}

// Places the documents on sheets; a refusal is said and leaves the documents standing.
void place_sheets(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                  const std::vector<studies::MadeEye>& made, double scale, const std::optional<std::string>& mode) {
  try {
    const studies::PlacedSheets placed = studies::make_sun_eye_sheets(
        connection, made, scale, mode, parsed.text("--master-layout"), *parsed.real("--title-block-mm"));
    say_sheets(placed);
    printer().line(
        "  each drawing's origin is at the centre of its cell and its frame clips to the cell; the content "
        "fills the frame when the layout is next opened.");
  } catch (const archicad::ArchicadError& error) {
    say_sheets_refused(error);
  }
}

// Works in three stages: the options are checked and the study fixed, then Archicad is connected
// and the eyes aimed, then views, documents and sheets are made in that order. A wrong option ends
// the run before Archicad is touched. A refusal while aiming or while making views or documents
// ends it with EXIT_BAD_INPUT, but one about storey filters or sheets is only printed.
void body(const ParsedCommand& parsed) {
  banner();
  apply_layer_prefix(parsed, cli::SUN_VIEW_PREFIX);
  refuse_non_positive(parsed, {"--scale", "--title-block-mm"});
  // --layout counts only with documents: "--no-documents --layout" gives false, and --sheets is
  // then not read, so an unknown word there raises nothing.
  const bool documents = parsed.flag("--documents"), layout = documents && parsed.flag("--layout");
  const std::optional<std::string> mode = layout ? sheet_mode_for(parsed) : std::nullopt;
  const ChosenRules rules = ruleset_for(*parsed.text("--ruleset"), study_date(parsed.text("--date")));
  const Study study = study_of(parsed, rules.ruleset);
  set_day_and_print_notices(rules);

  archicad::ArchicadConnection connection = connect(parsed, false);
  require_floor_plan(connection,
                     "the 3D projection can only be read and written with the window and the current database "
                     "agreeing, and this command must not move one without the other.");
  // Views keep the storey filter they are saved with, so the window is freed before aim_eyes
  // clears the old set and the new views are made.
  lift_storey_filters(connection);
  const Eyes aimed = aim_eyes(connection, parsed, study);
  print_eyes(study, aimed.eyes, aimed.plus_y);
  // Checked before eye_settings, so no layer combination is set up for a set without eyes.
  if (aimed.eyes.empty()) {
    printer().error("  the sun is down at every hour asked for; nothing to draw.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }

  // Declared outside the try because the documents and sheets below need the settings again.
  studies::SunEyeSettings settings;
  std::vector<studies::MadeEye> views;
  try {
    settings = eye_settings(connection, parsed);
    views = studies::make_sun_eye_views(connection, aimed.eyes, settings);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  printer().line("  views of the 3D window, in " + core::quoted(studies::sun_view_folder()) + ":");
  print_made(views, "  (already there, left as aimed)");
  if (!documents) return;
  const std::vector<studies::MadeEye> made = make_documents(connection, aimed.eyes, settings);
  if (layout) place_sheets(connection, parsed, made, settings.document_scale, mode);
}

}  // namespace

// Pairs the declared options with the code that reads them by name, so an option renamed in
// signature has to be renamed in body and its helpers too.
Command sun_views_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
