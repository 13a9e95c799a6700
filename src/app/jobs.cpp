/*
 * Turns the window's settings into command lines, each a Job with a label and its argument words.
 * jobs() goes through the ticked studies in a fixed order and calls a builder for each: facade,
 * plans, communal and sun views get one job per day, while the two shadow jobs put all their days
 * into one option. The builders chain calls on a Line, whose flag methods leave out blank fields
 * and whose option() keeps a value with a leading dash attached to its option. refusal_before_run
 * answers separately whether a run may start at all.
 */
#include "app/jobs.hpp"

#include <filesystem>
#include <optional>

#include "app/name_rules.hpp"
#include "app/studies.hpp"
#include "core/instant.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"

namespace quembra::app {

namespace {

using Args = std::vector<std::string>;

// Held as text because it goes onto the command line as it stands, with no number formatting in
// between.
constexpr std::string_view DEFAULT_GRID = "0.5";

bool blank(std::string_view text) { return core::trimmed(text).empty(); }

// One command line, built option by option.
class Line {
 public:
  // Copies every word into args_, so callers may pass views of temporary strings, which live until
  // the end of the whole statement. These words go in as given, without the dash handling of
  // option().
  Line& add(std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) args_.emplace_back(word);
    return *this;
  }
  Line& add(const Args& words) {
    args_.insert(args_.end(), words.begin(), words.end());
    return *this;
  }
  Line& option(std::string_view option, std::string_view value) { return add(option_words(option, value)); }
  // The option and the field's trimmed text, when there is any.
  Line& trimmed_flag(std::string_view option, std::string_view text) {
    // A blank field leaves the option out altogether, so the command falls back on its own
    // behaviour instead of being handed an empty word.
    if (!blank(text)) this->option(option, core::trimmed(text));
    return *this;
  }
  // The option and the field's text exactly as it is held, when not blank.
  Line& field_flag(std::string_view option, std::string_view text) {
    if (!blank(text)) this->option(option, text);
    return *this;
  }
  // Each option with its settings key's trimmed text, in order, those that hold any.
  Line& trimmed_flags(const Settings& settings,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> options) {
    for (const auto& [option, key] : options) trimmed_flag(option, settings.text(key));
    return *this;
  }
  // Repeats the option for each item, as in "--hide-layer A --hide-layer B", so a name is never
  // split or joined; an empty list adds nothing.
  Line& each(std::string_view option, const Args& items) {
    for (const std::string& item : items) this->option(option, item);
    return *this;
  }
  // Moves the words out, so this is the last call on a Line; a second job from the same one would
  // not have them.
  Job job(std::string label) { return Job(std::move(label), std::move(args_)); }

 private:
  Args args_;
};

// " -- 21 June" when several days run, the title's part after its last comma for a named day.
std::string day_label(std::string_view day, std::size_t days) {
  // A single day needs no telling apart, so its job keeps the plain label.
  if (days < 2) return {};
  for (const rules::AssessmentDay& named : rules::ASSESSMENT_DAYS) {
    // A title without a comma is used whole: rfind then gives npos, and adding 1 wraps it round to
    // 0.
    if (named.name == day) return " -- " + core::trimmed(named.title.substr(named.title.rfind(',') + 1));
  }
  return " -- " + std::string(day);
}

// With a blank folder this would give the bare file name, so callers ask has_tables_folder first
// and leave the option out.
std::string table_path(const Settings& settings, std::string_view file) {
  return (std::filesystem::path(core::trimmed(settings.text("tables_folder"))) / file).string();
}

bool has_tables_folder(const Settings& settings) { return !blank(settings.text("tables_folder")); }

// Layers typed by the user replace the project's zone defaults entirely; the two lists are never
// merged.
Args require_or_zone_defaults(const Settings& settings, const ProjectOptions& project) {
  const Args required = listed(settings.text("require_layers"));
  return required.empty() ? zone_defaults(project) : required;
}

// The opening shared by the solar commands: the subcommand comes first, then the connection words
// in common. The shadow and sun view jobs write their own opening because their layer prefix comes
// from other settings.
Line solar_head(std::string_view command, const Args& common, const Settings& settings) {
  Line line;
  line.add({command, "--timezone", core::STUDY_TIMEZONE})
      .add(common)
      .trimmed_flag("--layer-prefix", settings.text("layer_prefix"));
  return line;
}

void year_day_and_sheets(Line& line, const Settings& settings, std::string_view day) {
  line.option("--year", text_or(settings, "year", std::to_string(core::DEFAULT_STUDY_YEAR)))
      .add(day_args(day))
      .add(sheet_args(settings));
}

// Layers reach --require-layer from two places, the required ones (or the zone defaults) and the
// context layers. Both calls only append, so neither list displaces the other.
Job facade_job(const Settings& s, const Args& common, const ProjectOptions& project, std::string_view day,
               std::size_t days) {
  Line line = solar_head("massing", common, s);
  line.add({"--export", "native"})
      .each("--subject-layer", listed(s.text("subject_layers")))
      .each("--require-layer", require_or_zone_defaults(s, project))
      .each("--hide-layer", listed(s.text("hide_layers")))
      .field_flag("--layer-combination", s.text("layer_combination"))
      .each("--require-layer", listed(s.text("context_layers")))
      .add(band_args(s))
      .add({"--model-bands", s.ticked("study_floors") ? "--model-flat" : "--no-model-flat"})
      .option("--model-grid", text_or(s, "skin_grid", DEFAULT_GRID))
      .field_flag("--master-layout", s.text("master_layout"));
  year_day_and_sheets(line, s, day);
  return line.job(std::string(FACADE_JOB) + day_label(day, days));
}

// The plan kinds steer separate switches: total decides between --draw and --no-draw, heat adds
// the bands, and times lets the typed plan times through. Unlike the facade and communal jobs,
// this one takes the required layers as typed, with no zone defaults.
Job plans_job(const Settings& s, const Args& common, std::string_view day, std::size_t days) {
  const PlanKinds kinds = plan_kinds(s);
  Line line = solar_head("archicad-run", common, s);
  line.add({kinds.total ? "--draw" : "--no-draw", "--sheet", "--export", "native"});
  if (kinds.heat) line.add({"--plan-bands"});
  line.field_flag("--apartment-zone-layer", s.text("apartment_layer"))
      .each("--apartment-zone-name", listed(s.text("apartment_names")));
  const std::string balcony_layer = s.text("balcony_layer");
  const Args balcony_names = listed(s.text("balcony_names"));
  // Balconies need something to tell them from apartments: names of their own or another layer.
  // With both on layer "Zones" and no balcony names, the pair is left out; with the name
  // "Balcony", or on layer "Terraces", it is sent. Layers are compared trimmed, so a stray space
  // does not count as a difference.
  if (!blank(balcony_layer) &&
      (!balcony_names.empty() || core::trimmed(balcony_layer) != core::trimmed(s.text("apartment_layer")))) {
    line.field_flag("--open-space-zone-layer", balcony_layer).each("--open-space-zone-name", balcony_names);
  }
  line.trimmed_flag("--livable-suffix", s.text("livable_suffix"))
      .field_flag("--layer-combination", s.text("layer_combination"))
      .each("--hide-layer", listed(s.text("hide_layers")))
      .each("--require-layer", listed(s.text("require_layers")))
      .each("--require-layer", listed(s.text("context_layers")))
      .field_flag("--plan-combination", s.text("plan_combination"));
  // Times left in the field stay out of the command while their plan kind is off.
  if (kinds.times) line.each("--plan-instant", listed(s.text("plan_instants")));
  line.add(band_args(s))
      .field_flag("--master-layout", s.text("master_layout"))
      .field_flag("--layout-subset", s.text("shadow_subset"))
      .field_flag("--adg-subset", s.text("adg_subset"));
  if (has_tables_folder(s)) line.option("--csv", table_path(s, APARTMENTS_TABLE));
  year_day_and_sheets(line, s, day);
  return line.job(std::string(PLANS_JOB) + day_label(day, days));
}

// Runs the same massing command as the facade job, but aimed at zones: the layer, names, height
// and grid describe the communal space, and the --zone options say what to produce for it.
Job communal_job(const Settings& s, const Args& common, const ProjectOptions& project, std::string_view day,
                 std::size_t days) {
  const PlanKinds kinds = plan_kinds(s);
  Line line = solar_head("massing", common, s);
  line.add({"--export", "native"})
      .field_flag("--zone-layer", s.text("communal_layer"))
      .each("--zone-name", listed(s.text("communal_names")))
      .each("--require-layer", require_or_zone_defaults(s, project))
      .field_flag("--layer-combination", s.text("layer_combination"))
      .each("--hide-layer", listed(s.text("hide_layers")))
      .add(band_args(s))
      .field_flag("--master-layout", s.text("master_layout"))
      .field_flag("--zone-subset", s.text("adg_subset"))
      .field_flag("--zone-view-combination", s.text("plan_combination"));
  // Each context layer goes in twice, once as required and once as context, so the two options
  // always list the same layers.
  for (const std::string& layer : listed(s.text("context_layers")))
    line.option("--require-layer", layer).option("--context-layer", layer);
  line.trimmed_flag("--zone-height", s.text("communal_height")).trimmed_flag("--zone-grid", s.text("communal_grid"));
  if (has_tables_folder(s)) {
    line.option("--zone-csv", table_path(s, COS_AREAS_TABLE)).option("--zone-table", table_path(s, COS_SCHEDULE_TABLE));
  }
  const auto [start, end] = communal_window(s);
  line.trimmed_flag("--window-start", start).trimmed_flag("--window-end", end);
  line.trimmed_flag("--zone-hours", s.text("communal_hours")).add({"--zone-sheet", "--zone-stats"});
  if (kinds.times) line.add({"--zone-hourly"});
  // Bands are turned off only when neither heat nor total plans are wanted; either one alone keeps
  // them.
  if (!kinds.heat && !kinds.total) line.add({"--no-zone-bands"});
  year_day_and_sheets(line, s, day);
  return line.job(std::string(COMMUNAL_JOB) + day_label(day, days));
}

std::string joined_days(const Settings& s) { return core::join(shadow_days(s), ","); }

// One job covers all the shadow days, so it takes no day and its label never carries one.
Job shadow_job(const Settings& s, const Args& common, const ProjectOptions& project) {
  Line line;
  line.add({"shadows", "--timezone", core::STUDY_TIMEZONE})
      .add(common)
      .trimmed_flag("--layer-prefix", s.text("shadow_layer_prefix"));
  for (const ShadowLegendRow& row : SHADOW_LEGEND_ROWS) {
    const Args layers = listed(s.text(shadow_row_key(row)));
    // A legend row without layers is skipped, so the command never sees a scenario with an empty
    // list, such as "key=".
    if (layers.empty()) continue;
    // A row with layers A and B becomes the single word "key=A,B". The baseline flag of the row
    // chooses whether that counts as a source or as a scenario to compare.
    line.add(
        {row.baseline ? "--shadow-source" : "--shadow-scenario", std::string(row.key) + "=" + core::join(layers, ",")});
  }
  line.each("--shadow-terrain", listed(s.text("shadow_terrain_layers")))
      .add({"--export", "native", "--draw", "--sheet"});
  if (s.ticked("shadow_all_hours")) line.add({"--shadow-all-hours"});
  line.trimmed_flag("--shadow-terrain-floor", s.text("shadow_terrain_floor"))
      .add({"--shadow-date", joined_days(s)})
      .trimmed_flag("--shadow-hour", s.text("shadow_hours"))
      .field_flag("--shadow-storey", shadow_storey_index(s, project))
      .add(band_args(s))
      .field_flag("--master-layout", s.text("master_layout"))
      .field_flag("--shadow-subset", s.text("shadow_study_subset"))
      .option("--year", text_or(s, "year", std::to_string(core::DEFAULT_STUDY_YEAR)))
      .add(sheet_args(s));
  return line.job(std::string(SHADOW_JOB));
}

// Shares its days, hours, layer prefix and subset settings with shadow_job, so a change to one of
// those fields affects both jobs when both are ticked.
Job shadow_plan_job(const Settings& s, const Args& common) {
  Line line;
  line.add({"shadow-plans", "--timezone", core::STUDY_TIMEZONE})
      .add(common)
      .trimmed_flag("--layer-prefix", s.text("shadow_layer_prefix"))
      .add({"--shadow-date", joined_days(s)})
      .trimmed_flags(s, {{"--shadow-hour", "shadow_hours"},
                         {"--layer-combination", "shadow_plan_combination"},
                         {"--label", "shadow_plan_label"},
                         {"--pen-set", "shadow_plan_pen_set"},
                         {"--shadow-pen", "shadow_plan_pen"},
                         {"--subset", "shadow_study_subset"},
                         {"--master-layout", "master_layout"}})
      .option("--year", text_or(s, "year", std::to_string(core::DEFAULT_STUDY_YEAR)))
      .add(sheet_args(s));
  return line.job(std::string(SHADOW_PLAN_JOB));
}

// The day comes from chosen_view_days rather than the list the other studies use, and days is the
// length of that list, so the label follows the number of view days.
Job sun_view_job(const Settings& s, const Args& common, std::string_view day, std::size_t days) {
  Line line;
  line.add({"sun-views", "--timezone", core::STUDY_TIMEZONE})
      .add(common)
      .trimmed_flags(s, {{"--layer-prefix", "sun_view_layer_prefix"},
                         {"--pen-set", "eye_pen_set"},
                         {"--override", "eye_override"},
                         {"--base-combination", "eye_base_combination"},
                         {"--scale", "eye_scale"},
                         {"--title-block-mm", "eye_title_block"},
                         {"--hour", "eye_hours"}})
      .field_flag("--master-layout", s.text("master_layout"));
  year_day_and_sheets(line, s, day);
  return line.job(std::string(SUN_EYE_JOB) + day_label(day, days));
}

Job site_job(const Settings& s, const Args& common) {
  Line line;
  // No time zone, year or day here: the site command gets only the connection words and its own
  // options.
  line.add({"site"})
      .add(common)
      .trimmed_flag("--layer-prefix", s.text("site_layer_prefix"))
      .trimmed_flag("--context-prefix", s.text("context_site_group"))
      .add({s.ticked("site_context") ? "--context" : "--no-context", s.ticked("site_site") ? "--site" : "--no-site",
            s.ticked("site_summary") ? "--summary" : "--no-summary"});
  if (s.ticked("site_model")) line.add({"--model"}).trimmed_flag("--model-radius", s.text("site_radius"));
  if (s.ticked("site_future")) {
    line.add({"--future"});
    // The model and the future context share one radius field. It is sent here only when the model
    // has not sent it already, so the option appears at most once.
    if (!s.ticked("site_model")) line.trimmed_flag("--model-radius", s.text("site_radius"));
    line.trimmed_flag("--future-reach", s.text("site_future_reach"));
  }
  if (!s.ticked("site_location")) line.add({"--keep-location"});
  // The anchor is read by looking for "origin" anywhere in the text, in any case: "Project Origin"
  // gives "site", and anything else, a blank included, gives "location".
  line.trimmed_flag("--scale", s.text("site_scale"))
      .add({"--anchor",
            core::ascii_lower(s.text("site_anchor")).find("origin") != std::string::npos ? "site" : "location"})
      .trimmed_flag("--out", s.text("site_out"));
  // Last and after "--": an address is never read as an option.
  line.add({"--", core::trimmed(s.text("site_address"))});
  return line.job(std::string(SITE_JOB));
}

}  // namespace

// Winter is expressed by saying nothing: an empty day, "winter" and any date that reads as 06-21
// all give no words. The other two named days pass by name, and other readable dates go through
// rules::day_name.
std::vector<std::string> day_args(std::string_view day) {
  if (day.empty() || day == "winter") return {};
  if (day == "equinox" || day == "summer") return {"--date", std::string(day)};
  const std::optional<std::string> month_day = rules::read_day(day);
  // A text that cannot be read as a day is passed on as typed instead of being dropped, which
  // would quietly run winter in its place.
  if (!month_day) return option_words("--date", day);
  if (*month_day == "06-21") return {};
  return {"--date", rules::day_name(*month_day)};
}

// A value such as "-1" for a storey would look like an option if it stood alone, so it is joined:
// "--exclude-below-storey=-1". Other values stay a separate word.
std::vector<std::string> option_words(std::string_view option, std::string_view value) {
  if (value.starts_with('-')) return {std::string(option) + "=" + std::string(value)};
  return {std::string(option), std::string(value)};
}

// The field may hold a title from SHEET_CHOICES, which is translated to its command word, or free
// text, which is passed on trimmed. The title must match exactly.
std::vector<std::string> sheet_args(const Settings& settings) {
  const std::string sheets = core::trimmed(settings.text("sheets"));
  if (sheets.empty()) return {};
  for (const auto& [title, word] : SHEET_CHOICES) {
    if (sheets == title) return {"--sheets", std::string(word)};
  }
  return option_words("--sheets", sheets);
}

// Borrows a Line for its blank and dash handling, then takes the words back through a job with an
// empty label. Either limit can be given without the other.
std::vector<std::string> band_args(const Settings& settings) {
  Line line;
  line.trimmed_flag("--exclude-below-storey", settings.text("storey_from"))
      .trimmed_flag("--exclude-above-storey", settings.text("storey_to"));
  return line.job({}).args();
}

std::vector<std::string> yield_args(const Settings& s, const std::vector<std::string>& common) {
  Line line;
  line.add({"yield"})
      .add(common)
      .each("--residential-layer", listed(s.text("yield_residential_layers")))
      .each("--non-residential-layer", listed(s.text("yield_other_layers")));
  if (s.ticked("yield_renovation")) line.add({"--renovation-filter"});
  line.trimmed_flags(s, {{"--gfa-residential", "yield_gfa_residential"},
                         {"--gfa-non-residential", "yield_gfa_other"},
                         {"--nsa-residential", "yield_nsa_residential"},
                         {"--nsa-non-residential", "yield_nsa_other"},
                         {"--site-area", "yield_site_area"},
                         {"--target-fsr", "yield_target_fsr"},
                         {"--target-units", "yield_target_units"}});
  // The address goes along when the site area or the target ratio is blank; with both typed it is
  // not sent.
  if (blank(s.text("yield_site_area")) || blank(s.text("yield_target_fsr"))) {
    line.trimmed_flag("--address", s.text("site_address"));
  }
  for (const MixRow& row : MIX_ROWS) {
    std::string share = core::trimmed(s.text(mix_key(row, "share")));
    // "40 %" becomes "40": the sign goes first, then the space before it.
    if (share.ends_with('%')) share = core::trimmed(std::string_view(share).substr(0, share.size() - 1));
    const std::optional<double> number = typed_number(share);
    // A share that reads as zero or less drops the row, as does an empty one. Text that is not a
    // number is still sent, so a typing mistake reaches the command instead of vanishing.
    if (number ? *number <= 0 : share.empty()) continue;
    const std::string size = core::trimmed(s.text(mix_key(row, "size")));
    // The word has the form "name=share,size", with the row's own size standing in for a blank
    // one.
    line.add(
        {"--unit", std::string(row.name) + "=" + share + "," + (size.empty() ? std::to_string(row.size_m2) : size)});
  }
  line.trimmed_flag("--view", s.text("yield_view")).field_flag("--master-layout", s.text("master_layout"));
  if (has_tables_folder(s)) line.option("--xlsx", table_path(s, AREA_TABLE));
  return line.job({}).args();
}

// The order here is the order of the list: all days of one study come before the next study
// begins. The total number of days goes to each builder because day_label names the day only when
// there are several.
std::vector<Job> jobs(const Settings& s, std::optional<int> port, const ProjectOptions& project) {
  const Args common{"--port", port ? std::to_string(*port) : std::string{}, "--timeout", wait_seconds(s)};
  std::vector<Job> built;
  const std::vector<std::string> days = chosen_days(s);
  if (s.ticked("study_facade"))
    for (const std::string& day : days) built.push_back(facade_job(s, common, project, day, days.size()));
  if (s.ticked("study_plans"))
    for (const std::string& day : days) built.push_back(plans_job(s, common, day, days.size()));
  if (s.ticked("study_communal"))
    for (const std::string& day : days) built.push_back(communal_job(s, common, project, day, days.size()));
  if (s.ticked("study_shadows")) built.push_back(shadow_job(s, common, project));
  if (s.ticked("study_shadow_plans")) built.push_back(shadow_plan_job(s, common));
  if (s.ticked("study_sun_eyes")) {
    const std::vector<std::string> view_days = chosen_view_days(s);
    for (const std::string& day : view_days) built.push_back(sun_view_job(s, common, day, view_days.size()));
  }
  // Ticked without an address, the site study is left out here; refusal_before_run gives the user
  // the reason.
  if (s.ticked("study_site") && !blank(s.text("site_address"))) built.push_back(site_job(s, common));
  if (s.ticked("study_yield")) built.emplace_back(std::string(YIELD_JOB), yield_args(s, common));
  return built;
}

// Answers with the first obstacle only, starting with the connection, since the later ones mean
// little without it. No answer means the run may go ahead; apart from the site address, typed
// values are not checked here.
std::optional<std::string> refusal_before_run(const Settings& settings, bool archicad_found,
                                              const ProjectOptions& project) {
  if (!archicad_found) return "No Archicad to run against. Open a project, then Refresh.";
  if (project.tapir_missing()) return "The Quembra add-on is not installed in this Archicad.";
  if (settings.ticked("study_site") && blank(settings.text("site_address")))
    return "Site analysis is ticked but has no address. Type one in its section.";
  return std::nullopt;
}

}  // namespace quembra::app
