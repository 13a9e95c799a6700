/*
 * Builds the table that describes every command this program accepts: its name, help text,
 * positional arguments, and options with their kinds and defaults. Small builders turn a name and
 * a default into an OptionSpec, shared groups wrap them so that several commands word and default
 * an option alike, and one function per command gathers the results into a CommandSpec.
 * build_registry puts those in order, and registry() keeps the finished list for the life of the
 * program. find_command goes from a typed word to a command, and CommandSpec::option from there to
 * one option. The code here is data and lookup: it parses no command line and runs no study.
 */
#include "registry.hpp"

#include <algorithm>
#include <utility>

#include "archicad/datum.hpp"
#include "core/shadow_plane.hpp"
#include "frame.hpp"
#include "ingest/massing_config.hpp"
#include "rules/days.hpp"

namespace quembra {

namespace {

// Defaults owned by the Archicad link, the site data and the drawing commands.
constexpr std::int64_t DEFAULT_PORT = 19723;
// Half an hour, counted for one Archicad command and not for a whole run, so a run of several
// commands may last longer than this.
constexpr double DEFAULT_TIMEOUT_SECONDS = 1800.0;
// Default of title_block(), which sun-views, shadow-plans and site share; a change here moves the
// kept-clear strip in all three.
constexpr double TITLE_BLOCK_MM = 100.0;
// Feeds --zone-max-residual of massing. It equals DEFAULT_TOLERANCE_M by value only: this one
// limits a frame fit, the other a label's distance from an apartment, so either can change alone.
constexpr double MAX_FIT_RESIDUAL_M = 0.5;
constexpr double DEFAULT_TOLERANCE_M = 0.5;
// Scale denominators are written as plain numbers, so 200.0 is a drawing at 1:200. This one is the
// default of --model-scale in massing.
constexpr double DEFAULT_LAYOUT_SCALE = 200.0;
constexpr double DEFAULT_REACH_M = 100.0;
// Default --scale of sun-views, that is 1:500.
constexpr double DOCUMENT_SCALE = 500.0;
// Default --scale of shadow-plans, that is 1:1000. The shadows command writes its own 1000.0 for
// --drawing-scale, so changing this constant leaves that one as it is.
constexpr double PLAN_SCALE = 1000.0;
// A layer combination's name, spaces and bar included. Both sun-views and shadow-plans start from
// it, so an edit here changes the default of --base-combination and of --layer-combination
// together.
constexpr const char* SHADOW_COMBINATION = "04 | Shadow Diagrams";
// Stays one comma-separated string in the option table, because --future-zones is a text option
// and not a repeatable one; whoever reads the value has to split it.
constexpr const char* DEFAULT_FUTURE_ZONES = "R1,R3,R4,B1,B2,B3,B4,E1,E2,MU1";

// One wording for every command with --sheets, though the default differs: massing takes 'one',
// archicad-run 'each', and shadows, sun-views and shadow-plans take 'two'.
constexpr const char* SHEETS_HELP =
    "How the drawings are dealt onto layouts: 'one' puts them all on one sheet, 'two' splits them "
    "across two sheets on the same grid (seven is four and three), 'each' makes a sheet per "
    "drawing.";

// ---- option builders ------------------------------------------------------

OptionSpec make(std::string name, OptionKind kind, OptionValue value, std::string help) {
  // The common root of the builders below. It fills the four fields an option needs in any case;
  // aliases, negative, default_note and required keep the state OptionSpec starts with until a
  // builder or wrapper sets them.
  OptionSpec spec;
  spec.name = std::move(name);
  spec.kind = kind;
  // Nothing here checks that the value suits the kind. The typed builders keep that rule: text
  // holds a string, whole a 64-bit integer, real a double, flags a bool, repeatable options a list
  // of strings, and std::monostate stands for no default at all.
  spec.default_value = std::move(value);
  spec.help = std::move(help);
  return spec;
}

// Taking the default as std::string means a literal at the call is already a string when it
// reaches OptionValue, so the text alternative is the one chosen.
OptionSpec text(std::string name, std::string value, std::string help) {
  return make(std::move(name), OptionKind::text, std::move(value), std::move(help));
}
// For text that may be left out. The default is std::monostate and not an empty string, so "not
// given" stays distinct from "given as empty". The note says in words what happens without the
// option and is never stored as a value.
OptionSpec text_none(std::string name, std::string help, std::string note = {}) {
  OptionSpec spec = make(std::move(name), OptionKind::text, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// The 64-bit parameter widens a plain literal such as 20 before it reaches OptionValue, so the
// integer alternative is picked and not the double.
OptionSpec whole(std::string name, std::int64_t value, std::string help) {
  return make(std::move(name), OptionKind::whole, value, std::move(help));
}
// For whole numbers where zero already means something. In shadow-plans, 0 for
// --shadow-background-pen asks for no pen, while leaving the option out has to remain a different
// state.
OptionSpec whole_none(std::string name, std::string help, std::string note = {}) {
  OptionSpec spec = make(std::move(name), OptionKind::whole, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// An integer passed by mistake is converted to double by the parameter, so the stored default
// still matches OptionKind::real.
OptionSpec real(std::string name, double value, std::string help) {
  return make(std::move(name), OptionKind::real, value, std::move(help));
}
// Used where no number can stand for "not given". A height of 0 is a usable answer for
// --exclude-above or --plan-ground, so absence is kept as std::monostate.
OptionSpec real_none(std::string name, std::string help, std::string note = {}) {
  OptionSpec spec = make(std::move(name), OptionKind::real, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// Paths start without a default. A command that wants one assigns default_value afterwards, as
// archicad_report_command does.
OptionSpec path(std::string name, std::string help) {
  return make(std::move(name), OptionKind::path, std::monostate{}, std::move(help));
}
// A switch that starts off and can only be turned on. Where a user must also be able to turn
// something off, pair() is the builder to use.
OptionSpec flag(std::string name, std::string help) {
  return make(std::move(name), OptionKind::flag, false, std::move(help));
}
// One option with two spellings: name stands for true and negative for false, with on as the
// default. The negative is spelled out in full because it need not be the name with "no" in front;
// archicad-run pairs --on-sheet with --on-plan.
OptionSpec pair(std::string name, std::string negative, bool on, std::string help) {
  OptionSpec spec = make(std::move(name), OptionKind::flag_pair, on, std::move(help));
  spec.negative = std::move(negative);
  return spec;
}
// A flag pair whose third state, neither given, leaves the choice to the command.
OptionSpec pair_unset(std::string name, std::string negative, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::flag_pair, std::monostate{}, std::move(help));
  spec.negative = std::move(negative);
  spec.default_note = std::move(note);
  return spec;
}
// The default is an empty list and not std::monostate. A note such as "Living Room" is wording
// only: default_value remains empty, so code that needs the noted value cannot read it from there.
OptionSpec many(std::string name, std::string help, std::string note = {}) {
  OptionSpec spec =
      make(std::move(name), OptionKind::repeatable, std::vector<std::string>{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// Takes the spec by value and hands it back, so it can be wrapped round any builder. Each call
// appends one more spelling; wrapping twice gives two. CommandSpec::option does not look at these
// spellings.
OptionSpec alias(OptionSpec spec, std::string other) {
  spec.aliases.push_back(std::move(other));
  return spec;
}
// Also clears the default, so a required option can never carry a value that would hide its
// absence. It touches other fields than alias() does, so the two may be nested in either order.
OptionSpec required(OptionSpec spec) {
  spec.required = true;
  spec.default_value = std::monostate{};
  return spec;
}

// The fields are filled by position, so this line depends on the order name, kind, needed, help in
// ArgumentSpec.
ArgumentSpec argument(std::string name, OptionKind kind, bool needed, std::string help) {
  return ArgumentSpec{std::move(name), kind, needed, std::move(help)};
}

// ---- shared groups --------------------------------------------------------

OptionSpec port() {
  // Each function in this group builds a fresh spec on every call, so a command may alter its own
  // copy without touching another command's.
  return whole("--port", DEFAULT_PORT,
               "The port of the Archicad to talk to. When nothing answers there and exactly one "
               "other Archicad runs, that one is used.");
}
OptionSpec timeout() {
  return real("--timeout", DEFAULT_TIMEOUT_SECONDS,
              "Seconds allowed for any one Archicad command before it counts as unanswered.");
}
// The wording for commands that insist on a zone through timezone_required(). Commands with a
// default zone use timezone_sydney() and its own text.
constexpr const char* TIMEZONE_HELP =
    "The IANA time zone of every instant, such as Australia/Sydney; never inferred.";
// Three builders in one: text_none gives a text option without a default, required marks it as one
// that must be given, and alias adds -z.
OptionSpec timezone_required() {
  return alias(required(text_none("--timezone", TIMEZONE_HELP)), "-z");
}
// Defines no -z and is not required. The shadows, sun-views and shadow-plans commands use it, so a
// plain run of those works in Sydney time.
OptionSpec timezone_sydney(std::string help = "The IANA time zone of the instants.") {
  return text("--timezone", "Australia/Sydney", std::move(help));
}
// The default is a key of nsw_adg, which is the default of ruleset(). Change the two together, or
// a run with neither option given would ask a ruleset for an area it may not have.
OptionSpec area() {
  return text("--area", "sydney_metro",
              "The area key of the ruleset whose minimum applies (nsw_adg has sydney_metro, "
              "2 hours, and other, 3 hours).");
}
// The help can be replaced because sun-views takes only the day and the hours from the ruleset,
// while the other callers assess against it and keep the standard wording.
OptionSpec ruleset(std::string help = "A built-in ruleset's name, or the path of a ruleset file.") {
  return text("--ruleset", "nsw_adg", std::move(help));
}
// A fixed year gives the same sun positions whenever a run is repeated. The sun-views command does
// not use this builder: it declares its own --year without a default, noted as the current year.
OptionSpec year(std::string help = "Which year's study day is used; fixed so a run is repeatable.") {
  return whole("--year", 2024, std::move(help));
}
// Carries no default, so a command can tell that no day was asked for and use the ruleset's.
// DAY_HELP is converted to std::string explicitly. The lookup name is --date; --day is just a
// second spelling.
OptionSpec date() {
  return alias(text_none("--date", std::string{rules::DAY_HELP}, "the ruleset's own day"), "--day");
}
// The prefix each command passes, such as "14 |", goes into the note and not into default_value.
// Editing it at a call changes what is described, while the spec goes on saying that no prefix was
// given. Commands share numbers: 14 for massing and archicad-run, 15 for shadows and shadow-plans.
OptionSpec layer_prefix(std::string note) {
  return text_none("--layer-prefix",
                   "Leads every name the run creates; runs of whitespace collapse to one blank and "
                   "an empty prefix is refused.",
                   std::move(note));
}
// The default is a parameter because commands deal their drawings differently; the accepted words
// are the same for all and live in SHEETS_HELP.
OptionSpec sheets(std::string value) { return text("--sheets", std::move(value), SHEETS_HELP); }
// Both texts can be replaced: yield changes the help alone, site changes the help and adds a note,
// and the other callers use it bare.
OptionSpec master_layout(std::string help =
                             "The master layout a new layout is built on, by name; none leaves the "
                             "choice to the command.",
                         std::string note = {}) {
  return text_none("--master-layout", std::move(help), std::move(note));
}
OptionSpec title_block() {
  return real("--title-block-mm", TITLE_BLOCK_MM,
              "Millimetres at the master's right edge kept clear of drawings (the title block).");
}
// The caller's default decides how strict a plain run is. With "auto", as in massing and
// archicad-run, a missing native model falls back to an IFC export; with "native", as in shadows,
// the run is refused instead.
OptionSpec export_route(std::string value) {
  return text("--export", std::move(value),
              "Where the geometry comes from: auto (the add-on's native model, falling back to an "
              "IFC export), ifc (always an IFC export) or native (the native model, refusing "
              "rather than falling back).");
}
// Starts without a default. shadow-plans has an option of the same name that it builds with
// text(), because there the combination decides what is shown and has a default of its own.
OptionSpec layer_combination(std::string help =
                                 "The project's own layer combination the export's layer state "
                                 "starts from, by name.") {
  return text_none("--layer-combination", std::move(help));
}
// A repeatable option: three layers take three uses of --require-layer, not one comma-separated
// value. The same goes for --hide-layer.
OptionSpec require_layer(std::string help = "A layer forced visible for the export; give it once per layer.") {
  return many("--require-layer", std::move(help));
}
OptionSpec hide_layer() {
  return many("--hide-layer",
              "A layer switched off in the tool's own layer combinations and sheets; give it once "
              "per layer.");
}
// The test described is "wholly above": with 12 given, a wall from 10 to 15 metres stays in and
// one from 13 to 15 is dropped.
OptionSpec exclude_above() {
  return real_none("--exclude-above",
                   "Drop geometry lying wholly above this height, in project metres.");
}
// Names the upper end of a band whose lower end is --exclude-below-storey. If a height is given as
// well, this option decides, so code that reads the options must look at it before
// --exclude-above.
OptionSpec exclude_above_storey() {
  return text_none("--exclude-above-storey",
                   "Top of the band of storeys kept, as a storey name; wins over --exclude-above.");
}
OptionSpec exclude_below_storey() {
  return text_none("--exclude-below-storey", "Bottom of the band of storeys kept, as a storey name.");
}
// The help is passed in because massing applies the option to the facade skin, while archicad-run
// and archicad-selftest share PEN_HELP for their fills.
OptionSpec pen(std::string help) { return many("--pen", std::move(help)); }
// An override is read as label=index, so "0-1 hrs=20" would give pen 20 to the band from zero to
// one hour. The label contains a blank and has to be quoted in a shell.
constexpr const char* PEN_HELP =
    "Overrides one band's fill pen, written label=index: the label is a default band label "
    "('0 hrs', '0-1 hrs', ... '5+ hrs') and the index a whole number.";

// ---- scene options shared by run and archicad-run ---------------------------

OptionSpec living_room() {
  // The living-room options offer two routes to the same openings: by the name or category of a
  // room's zone here, or by the end of an opening's ID in livable_suffix() when a project has one
  // zone per unit.
  return many("--living-room",
              "A zone name or category that identifies a living room; echoed in every output.",
              "Living Room");
}
OptionSpec livable_suffix() {
  return text_none("--livable-suffix",
                   "Openings (windows and doors) whose ID ends with this are the living-room "
                   "glazing; for projects whose zones are placed per unit, not per room.");
}
// The name-prefix route to private open space. Zones chosen by open_space_zone_layer() take
// precedence over it.
OptionSpec balcony() {
  return many("--balcony", "An element-name prefix that identifies private open space.", "Balcony");
}
// The layer and the name each narrow which zones count as apartments. Both default to an empty
// list, which is how a command sees that no narrowing was asked for.
OptionSpec apartment_zone_layer() {
  return many("--apartment-zone-layer", "A layer whose zones are the apartments.");
}
OptionSpec apartment_zone_name() {
  return many("--apartment-zone-name", "Only zones with this name are apartments.");
}
OptionSpec open_space_zone_layer() {
  return many("--open-space-zone-layer",
              "A layer whose zones are private open space; takes precedence over --balcony.");
}
OptionSpec open_space_zone_name() {
  return many("--open-space-zone-name", "Only zones with this name are private open space.");
}
// Halving the spacing roughly quadruples the samples on a surface: one square metre holds about 25
// at 0.2 m and about 100 at 0.1 m. That is the price in run time of a finer grid.
OptionSpec grid() { return real("--grid", 0.2, "Sample grid spacing on the glazing and open space, in metres."); }
// Moves the samples off the glass, so that a ray does not start exactly on the surface it is
// testing.
OptionSpec offset() {
  return real("--offset", 0.05, "Outward offset of the samples from the glazing, in metres.");
}
// The help is left to the caller because commands name their output differently: run adds the
// study day to the file's name in some cases, while massing writes to the name as given.
OptionSpec csv(std::string help) { return path("--csv", std::move(help)); }
OptionSpec json(std::string help) { return path("--json", std::move(help)); }

// ---- the commands -----------------------------------------------------------

CommandSpec command(std::string name, std::string description, std::vector<ArgumentSpec> arguments,
                    std::vector<OptionSpec> options, std::vector<std::string> hidden = {}) {
  // The order here follows CommandSpec, where the other names come second; as a parameter they
  // come last so that most commands can leave them out. Keep the two orders in mind when adding a
  // field, since the fields are filled by position.
  return CommandSpec{std::move(name), std::move(hidden), std::move(description),
                     std::move(arguments), std::move(options)};
}

// Shared by info and run, where the model file must be given. massing words its own argument
// because it can do without one.
const char* const MODEL_FILE_HELP =
    "The model file: an IFC export or the Quembra add-on's native model, told apart by content.";

// The zone is optional here, unlike in run, because it is used only to describe the site line and
// no sun position depends on it.
CommandSpec info_command() {
  return command("info", "Read a model and echo its georeferencing and contents, without assessing.",
                 {argument("IFC", OptionKind::path, true, MODEL_FILE_HELP)},
                 {alias(text_none("--timezone",
                                  "The IANA zone the site line is described in; without it the "
                                  "site line says the zone is not yet supplied."),
                        "-z")});
}

CommandSpec rulesets_command() {
  return command("rulesets", "List the built-in rulesets and their thresholds.", {}, {});
}

// The file-based counterpart of archicad-run. Both take their scene options from the same
// builders, so a change to, say, grid() reaches both. This one has no --port or --timeout, since
// it works from a file.
CommandSpec run_command() {
  return command(
      "run",
      "Assess every apartment of a model file against a ruleset and write the per-apartment files.",
      {argument("IFC", OptionKind::path, true, MODEL_FILE_HELP)},
      {timezone_required(), area(), ruleset(), year("The year of the study day."), date(),
       living_room(), livable_suffix(), balcony(), apartment_zone_layer(), apartment_zone_name(),
       open_space_zone_layer(), open_space_zone_name(), grid(), offset(),
       real_none("--context-radius", "Drop occluders beyond this many metres.", "unlimited"),
       exclude_above(),
       csv("Write the per-apartment CSV here; its name carries the study day when that is not the "
           "ruleset's."),
       json("Write the per-apartment JSON here; its name carries the study day when that is not "
            "the ruleset's.")});
}

// The largest option set beside archicad-run's, covering facade, ground and zone surfaces. Zones
// picked by layer or name replace the facade and ground surfaces and are not added to them, so the
// options for one group have little effect in a run of the other.
CommandSpec massing_command() {
  // The facade and ground grids share one default, but --zone-grid has none and is noted as
  // following --ground-grid: a run with --ground-grid 2 and no --zone-grid is described as
  // measuring zones at 2 m as well. Drawing is off by default; --zone-sheet brings --zone-draw
  // with it, so a reader of these values must treat either one as a request to draw.
  return command(
      "massing",
      "Area-weighted sunlight bands on facades, open ground and named zones of a massing, and "
      "what it draws from them.",
      {argument("IFC", OptionKind::path, false,
                "The massing's model file (IFC or the add-on's native model); left out, the open "
                "project is exported first.")},
      {
          alias(text("--timezone", "",
                     "The IANA time zone of every instant, such as Australia/Sydney; required."),
                "-z"),
          area(),
          ruleset(),
          year(),
          date(),
          real("--facade-grid", ingest::DEFAULT_MASSING_SPACING_M, "Sample spacing on the facades, in metres."),
          real("--ground-grid", ingest::DEFAULT_MASSING_SPACING_M, "Sample spacing on the open ground, in metres."),
          many("--context",
               "An element-name prefix that marks context: it shades the subject but stays out of "
               "the measured area.",
               "Context"),
          real("--ground-margin", 10.0, "Metres of ground gridded beyond the subject."),
          exclude_above(),
          exclude_above_storey(),
          exclude_below_storey(),
          real_none("--ground-level",
                    "Height of the ground plane assessed, in project metres; none takes the lowest "
                    "point of the subject."),
          many("--zone-layer",
               "Measure the zones on this layer as a surface of their own; facade and open ground "
               "are then not computed."),
          many("--zone-name",
               "Measure only zones with this name as a surface of their own; facade and open "
               "ground are then not computed."),
          export_route("auto"),
          text("--zone-fill", "20 %",
               "The fill attribute the zone patches are drawn with, by name; empty leaves the fill "
               "tool's own default."),
          pair("--zone-outline", "--no-zone-outline", false,
               "A contour round each zone patch; drawing without one needs the Quembra add-on."),
          many("--zone-storey",
               "Narrows the zones measured to this storey, by name; occluders are not narrowed."),
          real("--zone-height", 1.0,
               "Metres above the zone floor assessed; 0 is taken as the 0.05 m ground clearance, "
               "not the floor itself."),
          real_none("--zone-grid", "Grid spacing of the zone surface, in metres.",
                    "--ground-grid"),
          text("--zone-subset", "",
               "The Layout Book subset the zone layouts are filed under; empty leaves them at the "
               "root."),
          real_none("--zone-hours",
                    "Also split the zones into the area receiving at least this many hours and the "
                    "rest."),
          sheets("one"),
          pair("--zone-hourly", "--no-zone-hourly", false,
               "Also one plan per whole hour of the window showing what is in sun then."),
          pair("--zone-bands", "--no-zone-bands", true,
               "Draw the whole-day banded zone plans (and the threshold split); the areas sheet "
               "and the CSV are written either way."),
          text("--zone-view-combination", "",
               "The layer combination the zone sheets are drawn over; empty takes "
               "--layer-combination."),
          path("--zone-csv",
               "Write every zone figure (band, threshold and hour, with area and share) to this "
               "CSV; its name carries the study day."),
          path("--zone-table",
               "Write the communal open space schedules to this workbook; its name carries the "
               "study day."),
          real("--zone-max-residual", MAX_FIT_RESIDUAL_M,
               "Metres the fitted frame may be out before the zone plans are refused."),
          pair("--zone-stats", "--no-zone-stats", false,
               "Write the zone areas onto a sheet of their own, one line per band, with the "
               "settings that produced them."),
          text("--window-start", "",
               "Override the start of the ruleset's assessment window, as a clock time (09:00)."),
          text("--window-end", "",
               "Override the end of the ruleset's assessment window, as a clock time (15:00)."),
          pair("--zone-sheet", "--no-zone-sheet", false,
               "Put the drawn zones on a layout, one linked drawing per storey; implies "
               "--zone-draw."),
          pair("--zone-draw", "--no-zone-draw", false,
               "Draw the measured zones on the plan, banded by hours, with a legend of areas and "
               "shares."),
          many("--context-layer", "A layer whose elements only shade."),
          many("--subject-layer", "A layer whose elements are measured."),
          flag("--model-bands",
               "Colour the model in Archicad: a thin skin of 3D elements over the facade, one "
               "colour per band."),
          real("--model-grid", 0.5, "Cell size of the facade skin, in metres."),
          layer_prefix("14 |"),
          text_none("--model-layer", "The facade skin's layer.",
                    "the layer Facade under the run's group"),
          pair("--model-flat", "--no-model-flat", true,
               "Colour horizontal faces too (decks, terraces, soffits); their slab layers must be "
               "among the --subject-layer layers."),
          flag("--model-views",
               "Make views of the coloured model (the 3D window and an existing 3D Document) and "
               "put them on a layout."),
          text_none("--model-document", "Which existing 3D Document the model views use, by name."),
          real("--model-scale", DEFAULT_LAYOUT_SCALE, "Scale of the model views on the sheet."),
          master_layout(),
          text_none("--model-favorite", "The wall favourite whose settings the skin takes."),
          hide_layer(),
          port(),
          timeout(),
          layer_combination(),
          require_layer(
              "A layer forced visible for the export (the subject and zone layers are forced "
              "visible too); give it once per layer."),
          pen("Overrides one band's pen of the facade skin, written label=index with a default "
              "band label ('0 hrs', '0-1 hrs', ... '5+ hrs')."),
          csv("Write the band tables as CSV here (without the day tag)."),
          json("Write the band tables as JSON here (without the day tag)."),
      });
}

// --altitude has no default because 0 is a real altitude at sea level. Leaving it out must keep
// the project's altitude, and a default of 0 would overwrite it.
CommandSpec locate_command() {
  return command("locate", "Set the open project's location from a street address.",
                 {argument("ADDRESS", OptionKind::text, true, "The site's street address.")},
                 {port(), timeout(),
                  real_none("--altitude",
                            "Metres AHD that project zero stands for; without it the project's "
                            "altitude is left as it is.")});
}

// Has no --port, since its purpose is to find which ports answer.
CommandSpec archicad_ports_command() {
  return command("archicad-ports", "List the Archicads answering on this machine.", {}, {});
}

// The list of zone names is cut at 20 by default. 0 lifts the limit and does not mean "none", so
// code that uses the number must test for it before counting.
CommandSpec archicad_info_command() {
  return command(
      "archicad-info",
      "Describe the open project: zones, classifications, zone layers and names, optionally "
      "properties.",
      {},
      {port(), timeout(),
       whole("--zone-names", 20,
             "How many distinct zone names are listed, the most common first; 0 lists them all."),
       flag("--properties", "Also list the project's property groups and property names.")});
}

// Recreating is a plain flag that starts off because it throws away every value written so far;
// without it existing properties are left in place.
CommandSpec init_properties_command() {
  return command("init-properties", "Create the tool's zone properties, or recreate them.", {},
                 {port(), timeout(),
                  flag("--recreate",
                       "Delete the tool's own properties and create them again: the only way to "
                       "replace a default already in the project, and it discards every value "
                       "written so far.")});
}

// Option names belong to one command at a time. Here --zone-layer picks the apartments, which run
// calls --apartment-zone-layer, while in massing --zone-layer names a surface to measure.
CommandSpec archicad_rooms_command() {
  return command(
      "archicad-rooms", "Match room labels to apartment zones and report the living rooms.", {},
      {port(), timeout(), many("--zone-layer", "A layer whose zones are the apartments."),
       many("--zone-name",
            "Only zones with this name are apartments (a layer can hold dwellings and balconies "
            "together)."),
       many("--living", "A room code counted as a living room on top of the built-in vocabulary."),
       real("--tolerance", DEFAULT_TOLERANCE_M,
            "Metres outside an apartment that a room label may sit and still belong to it; 0 asks "
            "for strict containment.")});
}

// --match also decides how much work is done: without it parts are counted but none is opened, so
// there are no parameters for --sample to dump.
CommandSpec archicad_objects_command() {
  return command(
      "archicad-objects", "Count library objects and dump their parameters.", {},
      {port(), timeout(),
       text_none("--match",
                 "Only library parts whose name contains this, case folded; without it every "
                 "library part is counted and none is opened."),
       whole("--sample", 3, "How many matching objects have their parameters dumped."),
       text_none("--parameter",
                 "One GDL parameter read across every matching object, reported with its values "
                 "and the storeys the objects stand on.")});
}

CommandSpec archicad_report_command() {
  // path() leaves the default empty, so the spec is held in a local and given a file name before
  // it joins the list. The name is stored as a std::string, the same alternative that text options
  // use.
  OptionSpec out = path("--out", "Where the report text file is written.");
  out.default_value = std::string{"orvant-report.txt"};
  return command("archicad-report", "Write one text report of the project for sending on.", {},
                 {port(), timeout(), std::move(out)});
}

// Needs only the connection options, because it tests what the project accepts and has nothing to
// configure.
CommandSpec archicad_probe_command() {
  return command("archicad-probe",
                 "Probe which property definitions the project accepts for its zones.", {},
                 {port(), timeout()});
}

// Here --properties and --draw start on, so a plain run changes the open project with invented
// numbers. In archicad-run the matching --write and --draw start off. A maintainer who moves an
// option between the two must carry the right default with it.
CommandSpec archicad_selftest_command() {
  return command(
      "archicad-selftest",
      "Exercise the write and draw exchange with Archicad on invented numbers.", {},
      {port(), timeout(),
       whole("--zones", 8, "How many zones receive invented results; 0 or less takes them all."),
       many("--zone-layer",
            "Test only against zones on this layer; without it the first zones of the project are "
            "used."),
       text_none("--layer", "The layer the test fills and legend are drawn on.",
                 "the tool's results layer"),
       pen(PEN_HELP),
       pair("--properties", "--no-properties", true,
            "Also create the tool's zone properties and write the invented results into them."),
       pair("--draw", "--no-draw", true, "Also draw the fills and the legend.")});
}

// Takes no model file as an argument because the open project is exported and assessed. Writing
// results, drawing fills and making layouts all start off, so a plain run assesses and reports
// without putting results into the project.
CommandSpec archicad_run_command() {
  // --on-sheet is on by default but works only together with --sheet, which is off. The floor
  // patch costs a second ray cast: --patch-grid has no default so that a command can see whether
  // it was asked for, and the note gives the 0.25 m used when a plan drawing needs one.
  // --layer-combination and --require-layer replace the shared help, since here the layers are
  // changed for the export and put back afterwards.
  return command(
      "archicad-run",
      "Export the open project, assess it, write results back and draw them.", {},
      {
          timezone_required(),
          port(),
          timeout(),
          area(),
          ruleset(),
          year(),
          date(),
          living_room(),
          livable_suffix(),
          balcony(),
          apartment_zone_layer(),
          apartment_zone_name(),
          many("--apartment-storey",
               "Assess only the apartments on this storey, by name; the rest of the building "
               "still shades."),
          open_space_zone_layer(),
          open_space_zone_name(),
          grid(),
          offset(),
          exclude_above(),
          pair("--write", "--no-write", false, "Write the results into the project's zone properties."),
          pair("--draw", "--no-draw", false,
               "Draw one coloured fill per apartment and a legend on the results layer, replacing "
               "the previous run's."),
          layer_prefix("14 |"),
          text_none("--layer", "The layer of the drawing.", "the layer Results under the run's group"),
          pair("--sheet", "--no-sheet", false,
               "Also make layouts: the band diagram's and those of the plan instants and area "
               "bands; a rerun first removes the previous run's views and layouts."),
          text_none("--sheet-name", "The band diagram layout's name.",
                    "the run's named Solar Analysis"),
          pair("--stats", "--no-stats", true,
               "Write the study's figures and settings onto a statistics sheet of their own."),
          text("--layout-subset", "SHADOW DIAGRAMS",
               "Layout Book subset for the clock-time sheets; named, never created; empty leaves "
               "them at the root."),
          text("--plan-combination", "",
               "The layer combination the plan sheets are drawn over; empty takes "
               "--layer-combination."),
          text("--adg-subset", "ADG DIAGRAMS",
               "Layout Book subset for the sheets that are not a time of day and the statistics "
               "sheet; empty leaves them at the root."),
          text_none("--series-worksheet",
                    "Draw the series of instants into this existing worksheet, one small plan per "
                    "instant."),
          real_none("--patch-grid",
                    "Spacing of the floor patch, in metres; it enables the floor patch (a second "
                    "ray cast).",
                    "0.25 when a plan drawing needs it"),
          many("--plan-instant",
               "Draw the sun patch on the floor at this clock time (such as 12:00), one layer per "
               "instant."),
          sheets("each"),
          real_none("--plan-ground",
                    "Assess and draw the open ground at this height, in project metres, building "
                    "footprints removed."),
          pair("--plan-bands", "--no-plan-bands", false,
               "Draw the whole day banded by hours on the floor, with a legend of areas and "
               "shares."),
          pair("--on-sheet", "--on-plan", true,
               "Where the floor diagrams are drawn: on the layout over the placed plan (only with "
               "--sheet), or as fills on a floor-plan layer per diagram."),
          real_none("--plan-hours",
                    "Draw the floor area receiving at least this many hours as its own diagram."),
          whole("--series-every", 3, "Draw every Nth instant of the series."),
          master_layout(),
          layer_combination(
              "The project's layer combination copied onto the layers for the export and put back "
              "afterwards; none: every layer on but those named by --hide-layer."),
          require_layer(
              "A layer that must be visible when the export runs; give it once per layer."),
          hide_layer(),
          flag("--allow-georeference-mismatch",
               "Carry on when the live project and its export disagree about the site, with a "
               "warning that no figure may be quoted."),
          pen(PEN_HELP),
          exclude_above_storey(),
          exclude_below_storey(),
          export_route("auto"),
          flag("--layers-as-shown", "Export exactly what Archicad shows and change no layer."),
          path("--ifc-out",
               "Keep the exported model here; without it the export goes to a temporary folder "
               "removed at the end."),
          csv("The per-apartment CSV, written as run writes it."),
          json("The per-apartment JSON, written as run writes it."),
      });
}

// Defaults to the native model, unlike massing and archicad-run. With neither --draw nor --sheet
// the areas are printed and nothing is drawn.
CommandSpec shadows_command() {
  // The order of --shadow-source values matters. If two sources both darken the same 10 square
  // metres, the first is charged with them and the second is not, so swapping the two changes both
  // areas while the total stays the same. Scenarios do not affect each other: each is cast against
  // all the sources alone. The default dates and hours come from constants that shadow-plans uses
  // too, so both commands change with them.
  return command(
      "shadows", "Shadow diagrams of what stands and what the proposal adds.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days drawn."),
          text("--shadow-date", std::string{DEFAULT_SHADOW_DATES},
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", std::string{DEFAULT_SHADOW_HOURS},
               "The whole hours drawn on each day, comma separated."),
          many("--subject-layer", "A layer that is the proposal."),
          many("--context-layer", "A layer that already stands."),
          real("--shadow-edge", 0.001,
               "Metres: how close a drawn outline is brought to the true shadow edge; 0 draws on "
               "the grid's cell edges."),
          text_none("--shadow-favourite",
                    "A fill favourite, by name, that the shadows are drawn with."),
          real_none("--shadow-terrain-floor", "Ignore terrain below this level."),
          path("--shadow-from-views",
               "A folder of per-view IFC files: the sources then name views rather than layers and "
               "nothing is exported."),
          many("--shadow-terrain",
               "A layer name or Element ID prefix of the ground the shadows land on; terrain "
               "receives shadows and never casts them."),
          many("--shadow-source",
               "A legend row that will be there, written LABEL=SELECTOR[,SELECTOR...]; each source "
               "is charged only for ground the earlier ones had not darkened."),
          many("--shadow-scenario",
               "A legend row that might be there, written LABEL=SELECTOR[,SELECTOR...]; each is "
               "cast against every source and no other scenario."),
          require_layer(),
          hide_layer(),
          layer_combination(),
          exclude_above(),
          exclude_above_storey(),
          exclude_below_storey(),
          real_none("--shadow-datum", "The level the shadows land on.", "project zero"),
          real("--shadow-grid", 1.0, "Sample spacing on the shadow plane, in metres."),
          real("--shadow-margin", core::DEFAULT_MARGIN_M, "Metres gridded beyond everything drawn."),
          layer_prefix("15 |"),
          pair("--draw", "--no-draw", false, "Draw the fills into the project."),
          pair("--sheet", "--no-sheet", false,
               "Build views and layouts from the fills (drawing them too); with neither this nor "
               "--draw only the areas are printed."),
          whole("--shadow-storey", 0,
                "The storey index the fills are drawn on and the sheets' views are made of."),
          pair("--shadow-all-hours", "--no-shadow-all-hours", false,
               "Also draw the designed building's own shadow at every hour on one plan, with a "
               "view and a sheet per day."),
          real("--drawing-scale", 1000.0, "The scale denominator of the drawings on the sheets."),
          master_layout(),
          text_none("--shadow-subset", "The Layout Book subset the sheets are filed under."),
          sheets("two"),
          export_route("native"),
          path("--ifc-out", "Keep the exported model here instead of discarding it."),
          path("--ifc-in", "Analyse this model file (IFC or native) instead of exporting."),
      });
}

// Also answers to "sun-eyes". The year has no default here, unlike year(), so the views follow the
// current year unless one is given, and the same command can give other sun positions next year.
CommandSpec sun_views_command() {
  // Hours come from the ruleset's window unless --hour lists them. The documents and the layouts
  // both start on, and it is the documents that are placed on the layouts, so the two pairs should
  // be read together.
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
          text("--model-view-options", "DA General Arrangement",
               "The model view options the views use, by name."),
          text_none("--pen-set", "The pen set the views use, by name."),
          text("--3d-style", "OpenGL Shading with Contours with Shadows",
               "The 3D style of the views of the 3D window."),
          pair("--documents", "--no-documents", true,
               "Also make one 3D Document per hour, with its own projection."),
          real("--scale", DOCUMENT_SCALE,
               "Scale denominator of the documents' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the documents on layouts."),
          sheets("two"),
          master_layout(),
          title_block(),
          layer_prefix("16 |"),
      },
      {"sun-eyes"});
}

// Draws the same days and hours as shadows by default, but as 3D Documents and not as measured
// fills, so it has no grid, source or scenario options.
CommandSpec shadow_plans_command() {
  // Most of the looks are left without a default, so that a command can keep the project's own
  // setting unless told otherwise. For the two pens this matters most: 0 for the background pen
  // means none, which is not the same as leaving it out. --label keeps a second set apart from the
  // first, because the name is carried into the documents and sheets.
  return command(
      "shadow-plans", "Shadow plans as 3D Documents, one per instant, with sheets.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days."),
          text("--shadow-date", std::string{DEFAULT_SHADOW_DATES},
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", std::string{DEFAULT_SHADOW_HOURS},
               "The whole hours drawn on each day, comma separated."),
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
          text_none("--shadow-fill",
                    "The fill type of the shadows, by name; blank keeps the project's."),
          whole_none("--shadow-pen", "The pen of the shadow fill."),
          whole_none("--shadow-background-pen", "The shadow fill's background pen; 0 is none."),
          pair("--shadow-contours", "--no-shadow-contours", false, "Outline each shadow."),
          real("--scale", PLAN_SCALE, "Scale denominator of the plans' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the plans on layouts."),
          sheets("two"),
          master_layout(),
          text_none("--subset", "The Layout Book subset the sheets go into."),
          title_block(),
          layer_prefix("15 |"),
      });
}

// The address is optional because --from can take its place with bundles saved earlier. The spec
// cannot express "one of the two", so each is declared optional on its own and the pair has to be
// checked by the command.
CommandSpec site_command() {
  // The parts of a normal run start on (context, site, summary, aerial, view, layout), while the
  // heavier --model and --future start off. For --model-radius, 0 means the extent of the site
  // sheet and not an empty model. --set-location is the one option built with pair_unset: its
  // third state lets the run decide, so reading it as a plain bool would lose that.
  // "site-analysis" is a second name for the command.
  return command(
      "site",
      "Fetch open data for an address and draw the site sheets and the 3D neighbourhood.",
      {argument("ADDRESS", OptionKind::text, false,
                "The site's street address, in New South Wales; needed unless --from is given.")},
      {
          port(),
          timeout(),
          pair("--context", "--no-context", true, "The context analysis worksheet."),
          pair("--site", "--no-site", true, "The site analysis worksheet."),
          pair("--summary", "--no-summary", true, "The summary of controls, on a layout of its own."),
          real("--scale", 3000.0, "Scale denominator of the context sheet."),
          real_none("--site-scale", "Scale denominator of the site sheet.", "chosen to fit the site"),
          text("--anchor", "location",
               "Where the site lands: location puts it where the project's georeferencing says; "
               "site puts the site's centre at the project origin."),
          path("--out",
               "The run folder for what is fetched; none takes a folder named for the address in "
               "Quembra/site-analysis under Documents."),
          path("--from", "Draw the bundles saved in this folder's data/ instead of fetching."),
          pair("--aerial", "--no-aerial", true,
               "Fetch the aerial photograph and place it under both sheets."),
          flag("--fetch-only", "Fetch and save the bundles; Archicad is not touched."),
          pair("--view", "--no-view", true, "Make a view of each worksheet in the View Map."),
          pair("--layout", "--no-layout", true, "Also put each sheet's view on a layout of its own."),
          master_layout("The sheets' master layout.", "the office's A1 master without scale"),
          title_block(),
          pair("--model", "--no-model", false,
               "Also model the terrain and the neighbouring buildings, on the site-context layers."),
          text("--fit-layer", "auto",
               "The layer the site boundary is drawn on; the fetched lot is turned and moved onto "
               "it. auto finds a layer named for a boundary, none skips the fit."),
          text("--north", "true",
               "What the project's north angle means: true (Archicad's own meaning) or grid (an "
               "MGA bearing typed from the survey plan)."),
          real("--model-radius", 500.0,
               "Metres each way around the site that the model covers; 0 takes the site sheet's "
               "extent."),
          pair("--future", "--no-future", false,
               "The future context: nearby buildings raised to the storeys the height control "
               "allows, drawn and stood as slabs."),
          real("--future-reach", DEFAULT_REACH_M,
               "Metres from the site's boundary within which a building is still its future "
               "context."),
          text("--datum", "project", std::string{archicad::DATUM_HELP}),
          text("--aerial-as", "figure",
               "How the orthophoto is placed: figure (a picture on the sheet) or drawing (a "
               "drawing with a frame)."),
          text("--future-zones", DEFAULT_FUTURE_ZONES,
               "The planning zones, comma separated, in which a building may be raised."),
          pair_unset("--set-location", "--keep-location",
                     "Set the project's location to the site, or keep it.", "the run decides"),
          real("--wait-minutes", 5.0,
               "How long to wait for a worksheet to be opened by hand when Archicad refuses to "
               "make it current."),
          layer_prefix("17 |"),
          text_none("--context-prefix",
                    "The office's own site group, the number in front of the site-context layer "
                    "names.",
                    "03 |"),
      },
      {"site-analysis"});
}

// Also answers to "area-yield". --site-area and --target-fsr have no default because absence is
// meaningful: each one left out can be filled from the address, while a given one is kept.
CommandSpec yield_command() {
  // The ratios chain from gross to net. Taken as shares of the larger area, 1000 square metres of
  // residential GBA gives 750 of GFA at 0.75, and then 637.5 of NSA at 0.85. The two uses have
  // their own ratios, so a slab's layer decides which pair applies. In --unit the share is in per
  // cent and the shares must total 100, so changing one type means adjusting another.
  return command(
      "yield", "Area calculation (GBA, GFA, NSA, FSR, yield) from the massing slabs.", {},
      {
          port(),
          timeout(),
          many("--residential-layer", "A layer whose slabs are residential floor."),
          many("--non-residential-layer",
               "A layer whose slabs are any other floor (retail, office, a podium)."),
          pair("--renovation-filter", "--any-renovation-status", false,
               "Count only the slabs the floor plan's renovation filter shows."),
          real("--gfa-residential", 0.75, "Ratio of GBA to GFA, residential."),
          real("--gfa-non-residential", 0.9, "Ratio of GBA to GFA, non-residential."),
          real("--nsa-residential", 0.85, "Ratio of GFA to NSA, residential."),
          real("--nsa-non-residential", 0.9, "Ratio of GFA to NSA, non-residential."),
          many("--unit",
               "One unit type of the mix, written name=share,size (share in per cent, size in "
               "square metres of NSA); the shares come to 100.",
               "the default mix"),
          real_none("--site-area", "The site's area in square metres, for the FSR."),
          real_none("--target-fsr", "The FSR the massing is measured against."),
          whole_none("--target-units", "The unit count the brief asks for."),
          text_none("--address",
                    "The site's address: the site area and planning FSR are read there for "
                    "whichever of --site-area and --target-fsr is not given."),
          path("--xlsx", "Write the calculation as a workbook with live formulas."),
          pair("--sheet", "--no-sheet", true, "Draw the area calculation sheet on a layout."),
          text_none("--view", "A view of the View Map placed beside the table."),
          master_layout("The master the sheet is made on."),
          layer_prefix("18 |"),
      },
      {"area-yield"});
}

// Takes no options: standard input and output carry the exchange with the agent, so nothing else
// may be printed there while it runs.
CommandSpec mcp_command() {
  return command("mcp", "Serve the studies to an AI agent over standard input and output.", {}, {});
}

// A command exists for the rest of the program only once it is pushed here; writing its function
// is not enough. The order is kept as written, so it is the order anyone walking registry() sees,
// and it settles which command find_command returns if two should ever share a word.
std::vector<CommandSpec> build_registry() {
  std::vector<CommandSpec> commands;
  commands.push_back(info_command());
  commands.push_back(rulesets_command());
  commands.push_back(run_command());
  commands.push_back(massing_command());
  commands.push_back(locate_command());
  commands.push_back(archicad_ports_command());
  commands.push_back(archicad_info_command());
  commands.push_back(init_properties_command());
  commands.push_back(archicad_rooms_command());
  commands.push_back(archicad_objects_command());
  commands.push_back(archicad_report_command());
  commands.push_back(archicad_probe_command());
  commands.push_back(archicad_selftest_command());
  commands.push_back(archicad_run_command());
  commands.push_back(shadows_command());
  commands.push_back(sun_views_command());
  commands.push_back(shadow_plans_command());
  commands.push_back(site_command());
  commands.push_back(yield_command());
  commands.push_back(mcp_command());
  return commands;
}

}  // namespace

// Compares the full name, dashes included. Aliases and negative spellings are not searched:
// "--date" finds the spec made by date(), while "--day", "-z" or "--no-sheet" give a null pointer.
// The result points into this command's own options, so it is valid as long as they are neither
// changed nor destroyed.
const OptionSpec* CommandSpec::option(std::string_view option_name) const {
  for (const OptionSpec& spec : options)
    if (spec.name == option_name) return &spec;
  // Not every command has every option, so callers must be ready for null; asking info for
  // "--port" ends here.
  return nullptr;
}

// The one way in to the table. The span owns nothing, but it looks at a static list that is never
// changed after it is built, so it and pointers taken from it stay good until the program ends.
std::span<const CommandSpec> registry() {
  // Built on the first call and not at start-up. The language guarantees that this happens once
  // even when several threads arrive together, so no lock is needed. Being const, the list cannot
  // grow and move its elements under pointers already handed out.
  static const std::vector<CommandSpec> commands = build_registry();
  return commands;
}

// Needs an exact, case-sensitive word; there is no matching by prefix. For example, "sun-eyes"
// fails against the names and aliases of the fifteen commands before sun-views and is then found
// among that command's aliases, so the caller receives the sun-views spec and its proper name.
const CommandSpec* find_command(std::string_view word) {
  for (const CommandSpec& spec : registry()) {
    // Name and aliases are tried for one command before moving to the next, so an alias of an
    // earlier command would win over the same word as a later command's name. New names should be
    // checked against both.
    if (spec.name == word) return &spec;
    if (std::ranges::find(spec.hidden_aliases, word) != spec.hidden_aliases.end()) return &spec;
  }
  // An unknown or empty word ends as null, and it is up to the caller to report it.
  return nullptr;
}

}  // namespace quembra
