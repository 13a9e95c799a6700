// The shadow-plans command: its signature and its body.

#include <string>

#include <fmt/format.h>

#include "studies/drawing/attributes.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "studies/shadows/shadow_plans.hpp"
#include "studies/sun_views/sun_eyes.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "studies/commands/study_documents.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"
#include "studies/commands/shadow_report.hpp"
#include "cli/study_steps.hpp"
#include "core/resources.hpp"
#include "core/text.hpp"

namespace quembra::cli::commands {

using archicad::connect;
using archicad::port;
using archicad::sheets;
using archicad::timeout;
using archicad::title_block;

namespace {

// Declares the options and their defaults. The body and its helpers read them back by the same
// names, so a renamed option has to change in both places. Options made with text_none and
// whole_none have no default, and the code below relies on that to tell "not given" from a value.
CommandSpec signature() {
  return command(
      "shadow-plans", "Shadow plans as 3D Documents, one per instant, with sheets.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days."),
          text("--shadow-date", DEFAULT_SHADOW_DATES,
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", DEFAULT_SHADOW_HOURS, "The whole hours drawn on each day, comma separated."),
          text("--layer-combination", SHADOW_COMBINATION,
               "What the plans show, and so what casts and catches the shadows; the ground must be "
               "in it."),
          text("--label", "",
               "A name for this set, carried in its documents' and sheets' names, so two sets stand "
               "side by side."),
          text_none("--renovation-filter",
                    "The GUID of the renovation filter to pin; none takes the one most of the "
                    "project's views carry."),
          text_none("--model-view-options", "The model view options to pin, by name."),
          text_none("--pen-set", "The pen set to pin, by name."),
          text_none("--override", "The graphic override combination to pin."),
          text_none("--shadow-fill", "The fill type of the shadows, by name; blank keeps the project's."),
          whole_none("--shadow-pen", "The pen of the shadow fill."),
          whole_none("--shadow-background-pen", "The shadow fill's background pen; 0 is none."),
          pair("--shadow-contours", "--no-shadow-contours", false, "Outline each shadow."),
          real("--scale", studies::PLAN_SCALE, "Scale denominator of the plans' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the plans on layouts."),
          sheets("two"),
          master_layout(),
          text_none("--subset", "The Layout Book subset the sheets go into."),
          title_block(),
          layer_prefix("15 |"),
      });
}

// Counts a blank or whitespace-only text as not given, so an empty --pen-set pins nothing. The
// collapsed form serves the test only; the text comes back as it was typed.
std::optional<std::string> given(const ParsedCommand& parsed, const char* option) {
  const auto text = parsed.text(option);
  if (!text || core::collapse_whitespace(*text).empty()) return std::nullopt;
  return text;
}

// The fill the shadows take; a name the project lacks keeps the project's own.
std::map<std::string, int> shadow_fill(archicad::ArchicadConnection& connection, const ParsedCommand& parsed) {
  // A key is written only when its option was given and, for the fill, found in the project, so
  // the map may stay empty. Pen 0 is a value like the others and is stored.
  std::map<std::string, int> fill;
  if (const auto name = given(parsed, "--shadow-fill")) {
    const std::vector<std::string> wanted{*name};
    if (const auto index = studies::attribute_index(connection, studies::FILL_KIND, wanted, true))
      fill["fillIndex"] = *index;
    else
      printer().warning("  the project has no fill called " + core::quoted(*name) +
                        "; the shadows keep the project's own fill");
  }
  // The casts to int lose nothing, because check_values has already held both pens to 0 to 255
  // before the connection is made.
  if (const auto pen = parsed.whole("--shadow-pen")) fill["fillPen"] = static_cast<int>(*pen);
  if (const auto pen = parsed.whole("--shadow-background-pen")) fill["backgroundPen"] = static_cast<int>(*pen);
  return fill;
}

// Names are padded to 38 characters but not cut, so a longer one pushes its altitude to the right.
void print_table(const std::vector<studies::MadePlan>& made) {
  printer().line("    document                               sun altitude");
  for (const auto& m : made)
    printer().line(fmt::format("    {:<38} {:>6}{}", m.view.name(), core::fixed(m.plan.altitude_deg(), 1),
                               m.reused ? "  (already there, re-set)" : ""));
}

// Pens outside 0 to 255 and sizes not above 0 are usage errors.
void check_values(const ParsedCommand& parsed) {
  // An option that was not given is skipped. Both ends of the range pass: 0 and 255 are accepted,
  // -1 and 256 are refused.
  for (const char* option : {"--shadow-pen", "--shadow-background-pen"})
    if (const auto pen = parsed.whole(option); pen && (*pen < 0 || *pen > 255))
      throw UsageError{option, fmt::format("{} is {}; a pen is a number from 0 to 255.", option, *pen)};
  refuse_non_positive(parsed, {"--scale", "--title-block-mm"});
}

// The instants drawn and their labels; none at all is a bad input.
std::pair<std::vector<core::Instant>, std::vector<std::string>> moments_of(const ParsedCommand& parsed) {
  // The date and hour texts have defaults in signature(), so they can be dereferenced unchecked.
  // An unknown timezone, a day the year lacks or a repeated instant leaves shadow_moments as a
  // UsageError; what is left to check here is an empty list.
  auto moments = studies::shadow_moments(*parsed.text("--shadow-date"), *parsed.text("--shadow-hour"),
                                         study_year(parsed.whole("--year")), *parsed.text("--timezone"));
  if (moments.first.empty()) {
    printer().error("No instants to draw.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  return moments;
}

// The plans of the instants the sun is up at, each one it is down at warned
// of; the sun down at all of them is a bad input.
std::vector<studies::ShadowPlan> plans_in_sun(archicad::ArchicadConnection& connection,
                                              const std::vector<core::Instant>& moments,
                                              const std::vector<std::string>& labels) {
  std::vector<studies::ShadowPlan> up, down;
  try {
    const archicad::GeoLocation where = archicad::read_geo_location(connection);
    // Sorts the moments by whether the sun is up at the latitude and longitude Archicad holds for
    // the project, so the result depends on the open project and not on the options alone.
    std::tie(up, down) = studies::shadow_plans(where.latitude_deg(), where.longitude_deg(), moments, labels);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  // Hours with the sun down cost a warning each and the rest go on: of three instants with one
  // before sunrise, two plans are drawn. Only when none is left does the run end.
  for (const auto& plan : down)
    printer().warning("  " + plan.caption() + ": the sun is below the horizon, so there is no plan to draw");
  if (up.empty()) {
    printer().error("  the sun is down at every hour asked for.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  return up;
}

// What every plan's view pins: the fill, the layer combination, the
// renovation filter and the options given, said in one line.
studies::ShadowPlanSettings plan_settings(archicad::ArchicadConnection& connection, const ParsedCommand& parsed,
                                          std::size_t plans) {
  studies::ShadowPlanSettings settings;
  try {
    settings.shadow_fill = shadow_fill(connection, parsed);
    // The office's combination with the tool's other studies hidden, so none shows through the plans.
    settings.layer_combination = archicad::ensure_layer_combination(connection, cli::named(studies::PLAN_SET_WORD), {},
                                                                    {}, *parsed.text("--layer-combination"));
    settings.renovation_filter_guid = given(parsed, "--renovation-filter");
    // A filter typed by the user wins. Without one the project is asked, and that may give none as
    // well, which the summary line then says.
    if (!settings.renovation_filter_guid)
      settings.renovation_filter_guid = studies::planned_renovation_filter(connection);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  settings.model_view_options = given(parsed, "--model-view-options");
  settings.pen_set = given(parsed, "--pen-set");
  settings.graphic_override = given(parsed, "--override");
  settings.scale = *parsed.real("--scale");
  settings.shadow_contours = parsed.flag("--shadow-contours");
  printer().line(
      fmt::format("  {} plans, overhead with north up, each with Archicad's sun and shadows; views on {} ({} "
                  "with the other studies' layers hidden) at 1:{}{}",
                  plans, core::quoted(settings.layer_combination), core::quoted(*parsed.text("--layer-combination")),
                  core::general(settings.scale),
                  settings.renovation_filter_guid ? "" : ", no renovation filter pinned (no view carries one)"));
  return settings;
}

// Makes the documents, lifts their storey filters and lists them; gives the plans made.
studies::MadePlans make_documents(archicad::ArchicadConnection& connection, const std::vector<studies::ShadowPlan>& up,
                                  const studies::ShadowPlanSettings& settings, const std::string& label,
                                  core::Stopwatch& stopwatch) {
  studies::MadePlans made;
  try {
    // A failure here goes to stop_on, since without documents there is nothing to list or place.
    // The storey filter step below is milder and only leaves a note.
    made = studies::make_shadow_plans(connection, up, settings, label);
  } catch (const archicad::ArchicadError& error) {
    stop_on(error);
  }
  for (const auto& note : made.notes) say_note(note);
  // This has a try of its own because the documents already exist by now: when the filters will
  // not come off, the table and the timing are still printed and the plans are still returned.
  try {
    const studies::MendedFilters mended = studies::mend_document_filters(connection);
    if (mended.mended > 0)
      printer().line(fmt::format("  took the storey filter off {} of {} documents", mended.mended, mended.looked));
    say_note(mended.note);
  } catch (const archicad::ArchicadError& error) {
    say_note(std::string("the documents' storey filters would not come off: ") + error.what());
  }
  print_table(made.plans);
  printer().line(stopwatch.said("made the documents"));
  return made;
}

// Places the documents on sheets and files them under --subset; a refusal is
// said and leaves the documents standing.
void place_sheets(archicad::ArchicadConnection& connection, const ParsedCommand& parsed, const studies::MadePlans& made,
                  const std::optional<std::string>& mode, const std::string& label, double scale,
                  core::Stopwatch& stopwatch) {
  try {
    const studies::PlacedSheets placed = studies::make_shadow_plan_sheets(
        connection, made.plans, mode, label, scale, parsed.text("--master-layout"), *parsed.real("--title-block-mm"));
    say_sheets(placed);
    if (const auto subset = given(parsed, "--subset")) {
      // Only the sheets placed by this call are filed, found by the names in their reports.
      std::vector<std::string> names;
      for (const auto& report : placed.reports) names.push_back(report.layout_name());
      // The inner try keeps a filing failure apart from a placing failure. The sheets are made at
      // this point, so the user is told they are unfiled, and the timing line below still appears.
      try {
        printer().line(archicad::file_under_subset(connection, names, *subset, "--subset").describe());
      } catch (const archicad::ArchicadError& error) {
        say_note(std::string("the sheets are made but not filed: ") + error.what());
      }
    }
    printer().line(stopwatch.said("placed them on sheets"));
  } catch (const archicad::ArchicadError& error) {
    say_sheets_refused(error);
  }
}

// Goes from options to instants, plans in sun, settings, documents and sheets, each step using
// what the one before it returned. A 3D Document takes its state from the 3D window, so the storey
// filter has to be lifted before make_documents runs.
void body(const ParsedCommand& parsed) {
  banner();
  apply_layer_prefix(parsed, cli::SHADOW_PREFIX);
  core::Stopwatch stopwatch;
  // Pens, sizes, sheet mode and instants are all settled before connecting, so a bad option is
  // refused without waiting for Archicad.
  check_values(parsed);
  const bool layout = parsed.flag("--layout");
  // With --no-layout the sheet mode is not worked out, and place_sheets is not called further
  // down.
  const std::optional<std::string> mode = layout ? sheet_mode_for(parsed) : std::nullopt;
  const auto [moments, labels] = moments_of(parsed);
  // Collapsed once here so that documents and sheets carry the same label; without --label it is
  // empty.
  const std::string label = core::collapse_whitespace(parsed.text("--label").value_or(""));

  archicad::ArchicadConnection connection = connect(parsed, false);
  require_floor_plan(connection,
                     "a 3D Document is made from the 3D window's state, and this command must not move the database "
                     "from under it.");
  // Comes before the storey filter and the layer combination are touched, so a run with the sun
  // down at every hour ends without changing either.
  const std::vector<studies::ShadowPlan> up = plans_in_sun(connection, moments, labels);
  // A filter that stays on is worth a note but does not end the run.
  try {
    say_note(studies::show_every_storey(connection));
  } catch (const archicad::ArchicadError& error) {
    say_note(std::string("the 3D storey filter would not come off: ") + error.what());
  }
  const studies::ShadowPlanSettings settings = plan_settings(connection, parsed, up.size());
  const studies::MadePlans made = make_documents(connection, up, settings, label, stopwatch);
  // The scale is taken from the settings the views were given, so a drawing on a sheet and its
  // view cannot differ in scale.
  if (layout) place_sheets(connection, parsed, made, mode, label, settings.scale, stopwatch);
  printer().line(
      "  Archicad draws the shadows when a document is opened or its drawing updated; open one to check the "
      "shadows are on and fall where the fills say.");
  printer().line("  timing: the whole run took " + core::duration_text(stopwatch.total()));
}

}  // namespace

// The signature and the body are local to this file, so this pair is how the command table reaches
// them.
Command shadow_plans_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
