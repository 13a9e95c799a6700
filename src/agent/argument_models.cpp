// The field tables of every tool's arguments. Each model is built once and never
// destroyed, so a tool thread still running at exit finds it intact.

#include "agent/arguments.hpp"
#include "app/probe.hpp"
#include "core/solar.hpp"

namespace quembra::agent {

namespace {

using K = FieldKind;

// The default of null comes from nullable(), so leaving the field out and passing null both reach
// the command as null.
Field text_or_null(const char* name, const char* description) { return Field{name, K::text, description}.nullable(); }

// Has a default but is not nullable: leaving it out gives the default, while an explicit null is
// refused.
Field flag(const char* name, bool value, const char* description) {
  return Field{name, K::boolean, description}.otherwise(value);
}

// The bound is exclusive, so 1 is the smallest value accepted. Null is let through before the
// bound is looked at.
Field positive_integer(const char* name, const char* description) {
  return Field{name, K::integer, description}.above(0).nullable();
}

// Zero is refused but any fraction above it passes, such as 0.5. An integer is accepted too and
// handed on as a real number.
Field positive_number(const char* name, const char* description) {
  return Field{name, K::number, description}.above(0).nullable();
}

// An explicit empty list is refused, while a missing one becomes ["winter"]. Because of days(),
// every item must read as a day, and two spellings of the same day count as a repeat.
Field dates(const char* description) {
  return Field{"dates", K::text_list, description}.at_least_items(1).days().otherwise(Json::array({"winter"}));
}

// The commands take the hours of one day, each once.
Field hours(const char* description) {
  // Both ends are inclusive, so 0 and 23 pass and 24 does not. No minimum count is set, so an
  // empty list is accepted and stays distinct from null.
  return Field{"hours", K::integer_list, description}.items_within(0, 23).distinct().nullable();
}

Field subset() { return text_or_null("subset", "The Layout Book subset the sheets are filed in."); }

Field pen_set(const char* description) { return text_or_null("pen_set", description); }

// Missing rows become an empty object, but null is refused. A row whose list of layers is empty
// passes.
Field legend_rows(const char* name, const char* description) {
  return Field{name, K::legend_rows, description}.otherwise(Json::object());
}

// The number is taken from the same constant project_arguments() uses as its default, so the text
// and the default cannot drift apart.
std::string port_description() {
  return "Archicad's JSON API port: " + std::to_string(app::DEFAULT_PORT) +
         " for the first Archicad started on the machine, one more for each after it. archicad_instances lists "
         "them.";
}

// The example is printed by the JSON library, so it shows the very shape the field accepts: a list
// of strings, with the port as text and not as a number.
std::string args_description() {
  return "The command line after the program's name, one item each: the command, then its options and values as "
         "quembra_help shows them, e.g. " +
         Json::array({"archicad-info", "--port", "19723"}).dump() + ".";
}

}  // namespace

// With no fields, an empty object is the only input that passes; any key is refused with the
// remark that the tool takes none.
const ArgumentModel& no_arguments() {
  static const auto* model = new ArgumentModel{"NoArguments", {}};
  return *model;
}

// The root that study_arguments() extends, and through it every sheet-making tool. A field added
// here appears in all of those models, ahead of their own fields.
const ArgumentModel& project_arguments() {
  static const auto* model = new ArgumentModel{
      "ProjectArguments", {Field{"port", K::integer, port_description()}.otherwise(app::DEFAULT_PORT)}};
  return *model;
}

// A missing command arrives as an empty string and never as null, so the reader has one blank case
// to handle.
const ArgumentModel& help_arguments() {
  static const auto* model = new ArgumentModel{
      "HelpArguments",
      {Field{"command", K::text,
             "A command name -- site, shadows, shadow-plans, sun-views, massing, archicad-run, archicad-info -- for "
             "that command's options; blank for the list of commands."}
           .otherwise("")}};
  return *model;
}

// The list has no default and must hold at least one item, so neither leaving it out nor passing
// [] is accepted.
const ArgumentModel& run_arguments() {
  static const auto* model = new ArgumentModel{"RunArguments",
                                               {Field{"args", K::text_list, args_description()}.at_least_items(1)}};
  return *model;
}

// Copies the fields of project_arguments() and adds its own after them. Calling that function here
// also makes sure the base is built first, whichever model is asked for first.
const ArgumentModel& study_arguments() {
  static const auto* model = new ArgumentModel{
      "StudyArguments",
      project_arguments(),
      {Field{"timeout_seconds", K::number, "How long to wait for any one Archicad command before giving up."}
           .above(0)
           .otherwise(app::DEFAULT_TIMEOUT_SECONDS),
       text_or_null("layer_prefix",
                    "The number the study's layers, views and layouts are filed under, e.g. '14', instead of the "
                    "tool's own."),
       text_or_null("master_layout", "The master layout the sheets are made from, instead of the project's.")}};
  return *model;
}

// The sheets field takes null or exactly one of the three words, in lower case. Both year bounds
// are inclusive, and a missing year is passed on as null, so 2024 is not filled in by this table.
const ArgumentModel& sheeted_arguments() {
  static const auto* model = new ArgumentModel{
      "SheetedArguments",
      study_arguments(),
      {text_or_null("sheets",
                    "How the drawings are dealt onto layouts: all on one, a morning and an afternoon sheet, or one "
                    "layout each. The command's own way otherwise.")
           .one_of({"one", "two", "each"}),
       Field{"year", K::integer, "The year the sun is computed for; 2024 otherwise."}
           .at_least(core::FIRST_STATED_YEAR)
           .at_most(core::LAST_STATED_YEAR)
           .nullable()}};
  return *model;
}

// The address is the one field without a default, inherited ones included. Its three-character
// minimum counts characters and not bytes, and blanks count too. The flags model and future start
// as false, so the extra 3D work happens only when asked for, while the three sheets and the
// location start as true.
const ArgumentModel& site_arguments() {
  static const auto* model = new ArgumentModel{
      "SiteArguments",
      study_arguments(),
      {Field{"address", K::text, "The site, e.g. '1 Martin Place, Sydney NSW 2000'. New South Wales only."}
           .at_least_characters(3),
       flag("context", true, "Draw the Context Analysis sheet."), flag("site", true, "Draw the Site Analysis sheet."),
       flag("summary", true, "Draw the Summary of Controls layout."),
       flag("model", false, "Also make the 3D context model: terrain, street blocks, neighbours."),
       positive_number("model_radius_m", "How far around the site the context model reaches, in metres."),
       flag("future", false, "Also make the future context: the neighbours raised to what the controls allow."),
       positive_number("future_reach_m", "How far the future context reaches, in metres."),
       flag("set_location", true,
            "Set the project location from the address, which is the default; false keeps the project's own."),
       positive_integer("scale", "The context sheet's scale, e.g. 3000 for 1:3000."),
       text_or_null("anchor",
                    "Where the drawings are anchored: at the project location, or with the site at the project "
                    "origin.")
           .one_of({"location", "site"}),
       text_or_null("context_prefix", "The number the context analysis is filed under, when not the site's."),
       text_or_null("out", "A folder to save the fetched data and the aerial photo into.")}};
  return *model;
}

// Every field has a default, so an empty object passes validation with no sources and no
// scenarios. The order of the rows in sources carries meaning, since each row is charged only for
// what earlier ones left lit. terrain_floor_m has no bound and may be negative, whereas storey
// starts at 0.
const ArgumentModel& shadow_arguments() {
  static const auto* model = new ArgumentModel{
      "ShadowArguments",
      sheeted_arguments(),
      {dates("The days to draw: winter, equinox, summer, or MM-DD; several for a sheet each."),
       hours("Whole hours of the day to draw, e.g. [9, 12, 15]; 9 to 15 otherwise."),
       legend_rows("sources",
                   "The shadow that already stands, one legend row each: the row's short name to the layers that "
                   "hold it, e.g. {'EXISTING': ['03 | Site Context.Buildings']}. Rows accumulate: each is charged "
                   "only for ground the earlier ones left lit."),
       legend_rows("scenarios",
                   "Each proposal, drawn against every source and against no other scenario: the row's short name "
                   "to its layers, e.g. {'PROPOSED': ['20 | Massing']}."),
       Field{"terrain_layers", K::text_list,
             "The ground the shadows land on: the layers, or element ID prefixes, of the terrain mesh. The terrain "
             "receives shadow and casts none."}
           .otherwise(Json::array()),
       Field{"terrain_floor_m", K::number, "The level below which nothing counts as terrain, in metres."}.nullable(),
       Field{"storey", K::integer, "The index of the storey the fills are placed on."}.at_least(0).nullable(),
       flag("all_hours", false,
            "Also draw the proposal's own shadow at every hour on one plan, as outlines labelled by hour."),
       subset()}};
  return *model;
}

// Leaving out layer_combination, label or the pens gives null, which leaves the choice to the
// command. Pen 0 passes because at_least(0) is inclusive, whereas a scale of 0 is refused.
const ArgumentModel& shadow_plan_arguments() {
  static const auto* model = new ArgumentModel{
      "ShadowPlanArguments",
      sheeted_arguments(),
      {dates("The days to draw: winter, equinox, summer, or MM-DD; a sheet or two for each."),
       hours("Whole hours of the day to draw, e.g. [9, 12, 15]; 9 to 15 otherwise."),
       text_or_null("layer_combination",
                    "The layer combination the plans show -- what casts the shadows and what they fall on, so the "
                    "ground must be in it; the office's shadow diagram one otherwise."),
       text_or_null("label",
                    "A word in the documents' and sheets' names, e.g. 'Existing' or 'Proposed', so two sets under "
                    "two layer combinations sit side by side."),
       pen_set("The pen set the plans print in."),
       Field{"shadow_pen", K::integer, "The pen the shadows are filled in."}.at_least(0).nullable(),
       positive_integer("scale", "The scale the plans are placed at, e.g. 1000."), subset()}};
  return *model;
}

// Takes a single day as plain text where the shadow tools take a list through dates(). The field
// checks only that it is text, so reading it as a day is left to whoever receives the arguments.
const ArgumentModel& sun_view_arguments() {
  static const auto* model = new ArgumentModel{
      "SunViewArguments",
      sheeted_arguments(),
      {text_or_null("day", "The day: winter, equinox, summer, or MM-DD; the ruleset's own day otherwise."),
       hours("Whole hours to make a view at, e.g. [9, 12, 15]; the ruleset's window otherwise."),
       pen_set("The pen set the views print in."),
       text_or_null("override", "The graphic override combination the views are pinned to."),
       text_or_null("base_combination", "The layer combination the views start from."),
       positive_integer("scale", "The scale the documents are placed at, e.g. 500 for 1:500."),
       positive_number("title_block_mm", "The width of the master's title block, kept clear of drawings.")}};
  return *model;
}

}  // namespace quembra::agent
