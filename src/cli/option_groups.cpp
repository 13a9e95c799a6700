/*
 * Builds the option, argument and command descriptions that the parser works from. Each builder
 * goes through make(), which pairs an option kind with a default value of the matching type; an
 * empty default (std::monostate) stands for "not given". alias() and required() take a finished
 * description, change it and hand it back, so calls can be nested. The shared groups further down
 * are these builders with fixed names and defaults, so that commands using the same group agree on
 * them.
 */
#include "cli/option_groups.hpp"

#include <utility>

#include "core/instant.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"
#include "rules/ruleset.hpp"
#include "core/solar.hpp"
#include "core/sampling.hpp"

namespace quembra::cli {

namespace {

constexpr const char* TIMEZONE_HELP = "The IANA time zone of every instant, such as Australia/Sydney; never inferred.";

// Sets the four fields common to the builders and leaves the rest as OptionSpec starts them;
// callers add a negative word, a note or an alias afterwards. The type held by `value` matters,
// because ParsedCommand's getters look for one exact type and do not convert.
OptionSpec make(std::string name, OptionKind kind, OptionValue value, std::string help) {
  OptionSpec spec;
  spec.name = std::move(name);
  spec.kind = kind;
  spec.default_value = std::move(value);
  spec.help = std::move(help);
  return spec;
}

}  // namespace

// ---- builders ---------------------------------------------------------------

OptionSpec text(std::string name, std::string value, std::string help) {
  return make(std::move(name), OptionKind::text, std::move(value), std::move(help));
}
// The default is std::monostate rather than an empty string, so ParsedCommand::text() can tell an
// option left out (no value) from one given as empty text.
OptionSpec text_none(std::string name, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::text, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
OptionSpec whole(std::string name, std::int64_t value, std::string help) {
  return make(std::move(name), OptionKind::whole, value, std::move(help));
}
// No number can stand for "not given" here, since zero and negative numbers are valid input, so
// the default holds no number at all.
OptionSpec whole_none(std::string name, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::whole, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
OptionSpec real(std::string name, double value, std::string help) {
  return make(std::move(name), OptionKind::real, value, std::move(help));
}
OptionSpec real_none(std::string name, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::real, std::monostate{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// The parser keeps a path as plain text, so it is read with ParsedCommand::text(), which gives no
// value when the option is left out.
OptionSpec path(std::string name, std::string help) {
  return make(std::move(name), OptionKind::path, std::monostate{}, std::move(help));
}
// Starts as false, not as unset, so ParsedCommand::choice() also reports false when the flag is
// absent.
OptionSpec flag(std::string name, std::string help) {
  return make(std::move(name), OptionKind::flag, false, std::move(help));
}
// Both words write to the value stored under `name`: the first sets true, `negative` sets false,
// and the last one on the command line wins.
OptionSpec pair(std::string name, std::string negative, bool on, std::string help) {
  OptionSpec spec = make(std::move(name), OptionKind::flag_pair, on, std::move(help));
  spec.negative = std::move(negative);
  return spec;
}
// The std::monostate default keeps "neither given" apart from "off", but only
// ParsedCommand::choice() shows it; flag() turns both into false.
OptionSpec pair_unset(std::string name, std::string negative, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::flag_pair, std::monostate{}, std::move(help));
  spec.negative = std::move(negative);
  spec.default_note = std::move(note);
  return spec;
}
// The default has to be a real, empty list: the parser appends through std::get on the vector and
// would throw on any other type. The note is descriptive text and adds no item to the list.
OptionSpec many(std::string name, std::string help, std::string note) {
  OptionSpec spec = make(std::move(name), OptionKind::repeatable, std::vector<std::string>{}, std::move(help));
  spec.default_note = std::move(note);
  return spec;
}
// The parser files the value under spec.name whichever word was typed, so code that reads it asks
// for the main name, not the alias.
OptionSpec alias(OptionSpec spec, std::string other) {
  spec.aliases.push_back(std::move(other));
  return spec;
}
// Clears the default so that no leftover value can pass for the user's. It suits options that take
// a single value; a repeatable one needs its list default kept for the parser to append to.
OptionSpec required(OptionSpec spec) {
  spec.required = true;
  spec.default_value = std::monostate{};
  return spec;
}

ArgumentSpec argument(std::string name, OptionKind kind, bool needed, std::string help) {
  // Filled by position, so this order must follow the order of the fields in ArgumentSpec.
  return ArgumentSpec{std::move(name), kind, needed, std::move(help)};
}

// ---- shared groups --------------------------------------------------------

OptionSpec timezone_required() { return alias(required(text_none("--timezone", TIMEZONE_HELP)), "-z"); }
OptionSpec timezone_sydney(std::string help) {
  return text("--timezone", std::string(core::STUDY_TIMEZONE), std::move(help));
}
OptionSpec area() {
  return text("--area", std::string(rules::DEFAULT_AREA_KEY),
              "The area key of the ruleset whose minimum applies (nsw_adg has sydney_metro, "
              "2 hours, and other, 3 hours).");
}
OptionSpec ruleset(std::string help) { return text("--ruleset", std::string(rules::DEFAULT_RULESET), std::move(help)); }
OptionSpec year(std::string help) { return whole("--year", core::DEFAULT_STUDY_YEAR, std::move(help)); }
// Code that reads the day asks for --date, and --day ends up under that name too. opening() also
// looks for --date to decide whether to check a day.
OptionSpec date() { return alias(text_none("--date", std::string{rules::DAY_HELP}, "the ruleset's own day"), "--day"); }
// Has no default value of its own: the command hands its default to apply_layer_prefix(), which
// uses it only when the option is left out. An option given as empty text must stay distinct from
// that, because it is refused.
OptionSpec layer_prefix(std::string note) {
  return text_none("--layer-prefix",
                   "Leads every name the run creates; runs of whitespace collapse to one blank and "
                   "an empty prefix is refused.",
                   std::move(note));
}
OptionSpec master_layout(std::string help, std::string note) {
  return text_none("--master-layout", std::move(help), std::move(note));
}
// `value` is the command's default route. The option is plain text to the parser, which does not
// compare it with the three words in the help.
OptionSpec export_route(std::string value) {
  return text("--export", std::move(value),
              "Where the geometry comes from: auto (the add-on's native model, falling back to an "
              "IFC export), ifc (always an IFC export) or native (the native model, refusing "
              "rather than falling back).");
}
OptionSpec layer_combination(std::string help) { return text_none("--layer-combination", std::move(help)); }
OptionSpec require_layer(std::string help) { return many("--require-layer", std::move(help)); }
OptionSpec hide_layer() {
  return many("--hide-layer",
              "A layer switched off in the tool's own layer combinations and sheets; give it once "
              "per layer.");
}
OptionSpec exclude_above() {
  // Zero is a height like any other, so leaving the option out has to be the empty value and not
  // 0.
  return real_none("--exclude-above", "Drop geometry lying wholly above this height, in project metres.");
}
OptionSpec exclude_above_storey() {
  return text_none("--exclude-above-storey",
                   "Top of the band of storeys kept, as a storey name; wins over --exclude-above.");
}
OptionSpec exclude_below_storey() {
  return text_none("--exclude-below-storey", "Bottom of the band of storeys kept, as a storey name.");
}
OptionSpec pen(std::string help) { return many("--pen", std::move(help)); }
// A const at namespace scope is private to its source file unless it was declared extern before;
// the header's extern declaration, included above, is what lets other files link to it.
const char* const PEN_HELP =
    "Overrides one band's fill pen, written label=index: the label is a default band label "
    "('0 hrs', '0-1 hrs', ... '5+ hrs') and the index a whole number.";

// ---- scene options shared by run and archicad-run ---------------------------

OptionSpec living_room() {
  // "Living Room" is passed as the note, not as a value: when the option is left out,
  // ParsedCommand::list() returns an empty list.
  return many("--living-room", "A zone name or category that identifies a living room; echoed in every output.",
              "Living Room");
}
OptionSpec livable_suffix() {
  return text_none("--livable-suffix",
                   "Openings (windows and doors) whose ID ends with this are the living-room "
                   "glazing; for projects whose zones are placed per unit, not per room.");
}
OptionSpec balcony() {
  return many("--balcony", "An element-name prefix that identifies private open space.", "Balcony");
}
OptionSpec apartment_zone_layer() { return many("--apartment-zone-layer", "A layer whose zones are the apartments."); }
OptionSpec apartment_zone_name() { return many("--apartment-zone-name", "Only zones with this name are apartments."); }
OptionSpec open_space_zone_layer() {
  return many("--open-space-zone-layer",
              "A layer whose zones are private open space; takes precedence over --balcony.");
}
OptionSpec open_space_zone_name() {
  return many("--open-space-zone-name", "Only zones with this name are private open space.");
}
OptionSpec grid() {
  // The default is in metres and stored as a double, so it comes back through
  // ParsedCommand::real(), as a typed value does.
  return real("--grid", core::DEFAULT_GRID_SPACING_M, "Sample grid spacing on the glazing and open space, in metres.");
}
OptionSpec offset() {
  return real("--offset", core::DEFAULT_SURFACE_OFFSET_M, "Outward offset of the samples from the glazing, in metres.");
}
OptionSpec csv(std::string help) { return path("--csv", std::move(help)); }
OptionSpec json(std::string help) { return path("--json", std::move(help)); }

CommandSpec command(std::string name, std::string description, std::vector<ArgumentSpec> arguments,
                    std::vector<OptionSpec> options, std::vector<std::string> hidden) {
  // The hidden names are the last parameter but the second field, so the arguments are
  // deliberately not passed on in parameter order.
  return CommandSpec{std::move(name), std::move(hidden), std::move(description), std::move(arguments),
                     std::move(options)};
}

// Relies on the extern declaration in the header for its linkage, as PEN_HELP does.
const char* const MODEL_FILE_HELP =
    "The model file: an IFC export or the Quembra add-on's native model, told apart by content.";

}  // namespace quembra::cli
