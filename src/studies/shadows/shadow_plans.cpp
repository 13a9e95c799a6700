/*
 * Makes one overhead 3D Document per sun instant, pins a view of each, and lays the views out on
 * sheets by day. shadow_plans first splits the instants by whether the sun is up;
 * make_shadow_plans then creates or reuses the documents and returns them with their views;
 * make_shadow_plan_sheets groups that result into named sheets. Names tie the steps together:
 * documents are found again by name, and outdated sheets are recognised by the stem and day their
 * names begin with.
 */
#include "studies/shadows/shadow_plans.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "cli/naming.hpp"
#include "archicad/sheet_modes.hpp"
#include "studies/sun_views/sun_eyes.hpp"
#include "studies/sun_views/view_settings.hpp"
#include "core/shadow.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

constexpr std::string_view DOCUMENT_KIND = "DocumentFrom3DItem";

// emplace keeps the first document when several share a name.
std::map<std::string, archicad::ModelSource> documents_by_name(archicad::ArchicadConnection& connection) {
  std::map<std::string, archicad::ModelSource> out;
  for (const archicad::ModelSource& source : three_d_sources(connection))
    if (source.kind() == DOCUMENT_KIND) out.emplace(source.name(), source);
  return out;
}

// Read as a double and then cast, so a value written as 3.0 is accepted as well as 3. An absent or
// non-numeric field gives no value instead of an error.
std::optional<long long> effects_of(const archicad::Json& answer) {
  if (!answer.is_object() || !answer.contains("effects3D") || !answer["effects3D"].is_number()) return std::nullopt;
  return static_cast<long long>(answer["effects3D"].get<double>());
}

archicad::Json fill_of(const ShadowPlanSettings& settings) {
  archicad::Json fill = archicad::Json::object();
  for (const auto& [key, value] : settings.shadow_fill) fill[key] = value;
  return fill;
}

// State shared by all the reset calls of one run: notes refers to the result's own list, where
// each text is entered once, and no_set_command remembers that the add-on lacks the command, so it
// is not asked again for every document.
struct Reset {
  std::vector<std::string>& notes;
  bool no_set_command = false;
  void note(const std::string& text) {
    if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
  }
};

// Brings a document that was already there to this plan's sun, fill and overhead view. fresh is
// the effects3D value reported by a document made in this run; it is sent along so that reused
// documents follow the new ones. The result is empty when the command is lacking or its answer
// holds no number.
std::optional<long long> reset(archicad::ArchicadConnection& connection, const ShadowPlan& plan,
                               const archicad::ModelSource& document, const ShadowPlanSettings& settings,
                               const std::optional<long long>& fresh, Reset& said) {
  if (!fresh)
    said.note(
        "every document was already there, so their sun shadows are as the last run left them; delete one in "
        "the Project Map and run again to have it remade");
  if (said.no_set_command) return std::nullopt;
  archicad::Json asked = {{"databaseId", archicad::guid_ref(database_of(connection, document.identifier()))},
                          {"viewAzimuth", 0},
                          {"viewAltitude", OVERHEAD_DEG},
                          {"sun", plan.sun_for_archicad()}};
  if (!settings.shadow_fill.empty()) asked["shadowFill"] = fill_of(settings);
  if (fresh) asked["effects3D"] = *fresh;
  try {
    return effects_of(connection.run_quembra("SetDocumentFrom3D", asked));
  } catch (const archicad::ArchicadError& error) {
    // Only a lacking command is tolerated, leaving the document as it was; other errors go on to
    // the caller.
    if (!lacks_command(error)) throw;
    said.no_set_command = true;
    said.note(
        "the installed Quembra add-on has no SetDocumentFrom3D, so the documents already there are kept as "
        "they were made; install the current build");
    return std::nullopt;
  }
}

// The day must end the name or be followed by a blank, so "JUNE 2" does not claim a sheet of "JUNE
// 21", while "JUNE 21 (1 of 2)" still belongs to "JUNE 21".
bool on_days(const std::string& name, const std::string& stem, const std::vector<std::string>& days) {
  for (const std::string& day : days) {
    const std::string head = stem + day;
    if (name.starts_with(head) && (name.size() == head.size() || name[head.size()] == ' ')) return true;
  }
  return false;
}

}  // namespace

std::string ShadowPlan::caption() const { return core::ShadowInstant{.moment = when_, .label = label_}.caption(); }

std::string ShadowPlan::day() const {
  const std::string text = caption();
  return text.substr(0, text.rfind(" -"));
}

std::string ShadowPlan::stamp() const { return day_stamp(when_); }

// Zero-padded month, day, hour and minute: 21 June at 9:00 gives SP0621-0900.
std::string ShadowPlan::reference() const {
  const archicad::Json sun = sun_for_archicad();
  return fmt::format("SP{:02}{:02}-{:02}{:02}", sun["month"].get<int>(), sun["day"].get<int>(), sun["hour"].get<int>(),
                     sun["minute"].get<int>());
}

// This name is also the key by which a later run finds the document, so changing its wording makes
// that run create new documents beside the old ones.
std::string ShadowPlan::name(const std::string& set_label) const {
  std::string words{PLAN_WORD};
  if (!set_label.empty()) words += " " + set_label;
  return cli::named(words + " " + stamp());
}

// The namespace is spelled out because the member's own name hides the free function.
archicad::Json ShadowPlan::sun_for_archicad() const { return studies::sun_for_archicad(when_); }

archicad::Json ShadowPlanSettings::for_view() const {
  return ViewPin{.layer_combination = layer_combination,
                 .drawing_scale = static_cast<long long>(scale),
                 .renovation_filter_guid = renovation_filter_guid,
                 .model_view_options = model_view_options,
                 .pen_set = pen_set,
                 .graphic_override = graphic_override}
      .settings();
}

// Moments and labels are parallel lists. The first result holds plans with the sun above the
// horizon, the second the rest, including an altitude of exactly 0; both keep the order given.
std::pair<std::vector<ShadowPlan>, std::vector<ShadowPlan>> shadow_plans(double latitude_deg, double longitude_deg,
                                                                         const std::vector<core::Instant>& moments,
                                                                         const std::vector<std::string>& labels) {
  if (moments.size() != labels.size())
    throw std::invalid_argument(fmt::format("{} moments but {} labels", moments.size(), labels.size()));
  std::pair<std::vector<ShadowPlan>, std::vector<ShadowPlan>> out;
  // Returns before the solar calculation, which would have no moments to work on.
  if (moments.empty()) return out;
  const core::SolarPosition sun = core::solar_position(moments, latitude_deg, longitude_deg);
  for (std::size_t i = 0; i < moments.size(); ++i) {
    ShadowPlan plan(moments[i], labels[i], sun.elevation_deg()[i]);
    (plan.altitude_deg() > 0.0 ? out.first : out.second).push_back(plan);
  }
  return out;
}

std::string plan_folder(const std::string& set_label) {
  std::string words{PLAN_SET_WORD};
  if (!set_label.empty()) words += " " + set_label;
  return cli::named(words);
}

std::string plan_sheet_stem(const std::string& set_label) { return plan_folder(set_label) + " - "; }

// Works in two passes, creating the missing documents first and resetting the reused ones second,
// because the reset needs the effects3D value that only a newly made document supplies. Plans,
// reuse flags and effects share one index throughout. An error ends the run without removing
// documents already made; the next run finds those by name and reuses them.
MadePlans make_shadow_plans(archicad::ArchicadConnection& connection, const std::vector<ShadowPlan>& plans,
                            const ShadowPlanSettings& settings, const std::string& set_label) {
  MadePlans out;
  if (plans.empty()) return out;
  std::map<std::string, archicad::ModelSource> existing = documents_by_name(connection);
  std::optional<long long> fresh;
  std::vector<std::optional<long long>> effects(plans.size());
  std::vector<bool> reused(plans.size(), false);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const ShadowPlan& plan = plans[i];
    const std::string name = plan.name(set_label);
    if (existing.count(name)) {
      reused[i] = true;
      continue;
    }
    archicad::Json asked = {{"name", name},
                            {"referenceId", plan.reference()},
                            {"viewAzimuth", 0},
                            {"viewAltitude", OVERHEAD_DEG},
                            {"sun", plan.sun_for_archicad()},
                            {"sunShadows", true},
                            {"shadowContours", settings.shadow_contours}};
    if (!settings.shadow_fill.empty()) asked["shadowFill"] = fill_of(settings);
    archicad::Json answer;
    try {
      answer = connection.run_quembra("CreateDocumentFrom3D", asked);
    } catch (const archicad::ArchicadError& error) {
      throw archicad::ArchicadError(
          fmt::format("Archicad would not make the shadow plan {}: {}. An add-on built before shadow "
                      "plans cannot turn a document's sun shadows on; install the current build.",
                      core::quoted(name), error.what()));
    }
    if (archicad::guid_in(answer, "databaseId").empty())
      throw archicad::ArchicadError(
          fmt::format("CreateDocumentFrom3D for {} answered {}", plan.stamp(), archicad::answer_text(answer)));
    effects[i] = effects_of(answer);
    // The first value reported is kept and passed to every reset.
    if (!fresh) fresh = effects[i];
  }
  Reset said{out.notes};
  for (std::size_t i = 0; i < plans.size(); ++i)
    if (reused[i])
      effects[i] = reset(connection, plans[i], existing.at(plans[i].name(set_label)), settings, fresh, said);

  // The add-on's database id is not the navigator's: the items are found by name.
  std::optional<std::map<std::string, archicad::ModelSource>> searched;
  // existing was listed before anything was created, so a new document is missing from it. The
  // Project Map is then listed a second time, once at most, and only if something was created.
  std::vector<archicad::SourceView> sources;
  for (const ShadowPlan& plan : plans) {
    const std::string name = plan.name(set_label);
    auto hit = existing.find(name);
    if (hit == existing.end()) {
      if (!searched) searched = documents_by_name(connection);
      hit = searched->find(name);
      if (hit == searched->end())
        throw archicad::ArchicadError("The 3D Document " + name + " was created but is not in the Project Map.");
    }
    sources.emplace_back(hit->second.identifier(), name);
  }
  const std::vector<archicad::StoreyView> views = views_for_sources(connection, sources, settings.layer_combination,
                                                                    plan_folder(set_label), settings.scale);
  std::vector<std::pair<std::string, archicad::Json>> pins;
  for (const archicad::StoreyView& view : views) pins.emplace_back(view.navigator_id(), settings.for_view());
  pin_views(connection, pins);
  // Views are taken by position, so views_for_sources has to answer one view per source in the
  // order asked.
  for (std::size_t i = 0; i < plans.size(); ++i) out.plans.push_back({plans[i], views[i], reused[i], effects[i]});
  return out;
}

// Groups the plans by day, even when a day's plans are not adjacent, and deals each day into one
// or more sheets. The pointers refer into made, which must stay unchanged while they are in use.
PlanSheets plan_sheet_groups(const std::vector<MadePlan>& made, const std::optional<std::string>& mode,
                             const std::string& set_label) {
  std::vector<std::string> days;
  std::map<std::string, std::vector<const MadePlan*>> by_day;
  for (const MadePlan& m : made) {
    const std::string day = m.plan.day();
    // The map sorts its keys as text, which would put DECEMBER 21 before JUNE 21; this list keeps
    // the days in order of first appearance.
    if (!by_day.count(day)) days.push_back(day);
    by_day[day].push_back(&m);
  }
  PlanSheets out;
  const std::string stem = plan_sheet_stem(set_label);
  for (const std::string& day : days) {
    const auto& plans = by_day[day];
    const archicad::Deal deal = archicad::sheet_chunks(static_cast<int>(plans.size()), mode);
    // The largest count over all days, since every sheet is placed with the same number of cells.
    out.cells = std::max(out.cells, archicad::cells_for(deal));
    for (std::size_t part = 0; part < deal.size(); ++part) {
      const auto [start, stop] = deal[part];
      std::string name = stem + day;
      // A day on one sheet is named by the day alone. When it is split, a sheet with a single plan
      // takes that plan's label and the others are numbered: five plans dealt as 0 to 4 and 4 to 5
      // give "(1 of 2)" and, say, "1PM". Each form follows the day with a blank, which on_days
      // relies on.
      if (deal.size() > 1 && stop - start == 1) name += " " + plans[start]->plan.label();
      else if (deal.size() > 1) name += fmt::format(" ({} of {})", part + 1, deal.size());
      std::vector<archicad::ViewDrawing> views;
      for (int i = start; i < stop; ++i) views.emplace_back(plans[i]->view.navigator_id(), plans[i]->plan.caption());
      out.sheets.emplace_back(name, views);
    }
  }
  return out;
}

PlacedSheets make_shadow_plan_sheets(archicad::ArchicadConnection& connection, const std::vector<MadePlan>& made,
                                     const std::optional<std::string>& mode, const std::string& set_label, double scale,
                                     const std::optional<std::string>& master, double title_block_mm) {
  const PlanSheets groups = plan_sheet_groups(made, mode, set_label);
  std::vector<std::string> keep, days;
  for (const auto& sheet : groups.sheets) keep.push_back(sheet.first);
  for (const MadePlan& m : made)
    if (std::find(days.begin(), days.end(), m.plan.day()) == days.end()) days.push_back(m.plan.day());
  const std::string stem = plan_sheet_stem(set_label);
  PlacedSheets out;
  // Outdated sheets are dealt with before the new ones are placed. If a day took two sheets last
  // time and now fits on one, the old "(1 of 2)" matches the day but is not in keep. Sheets of
  // other days, or under another set's stem, do not match and are left out of it.
  out.removed = remove_stale_layouts(connection, keep,
                                     [&](const std::string& name) { return on_days(name, stem, days); });
  out.reports = place_on_sheets(connection, groups.sheets, groups.cells, scale, master, title_block_mm);
  return out;
}

}  // namespace quembra::studies
