// How the commands declare their signatures: builders of one option each, and
// the option groups many commands share, with the same name, kind and default
// wherever they appear.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/registry.hpp"

namespace quembra::cli {

// ---- builders ---------------------------------------------------------------

OptionSpec text(std::string name, std::string value, std::string help);
// `note` describes in words what happens when the option is left out; it never becomes a value.
OptionSpec text_none(std::string name, std::string help, std::string note = {});
// The 64-bit type is the one ParsedCommand::whole() looks for. Asking for the same option with
// text() or real() gives no value.
OptionSpec whole(std::string name, std::int64_t value, std::string help);
OptionSpec whole_none(std::string name, std::string help, std::string note = {});
OptionSpec real(std::string name, double value, std::string help);
OptionSpec real_none(std::string name, std::string help, std::string note = {});
OptionSpec path(std::string name, std::string help);
OptionSpec flag(std::string name, std::string help);
// `negative` is the complete word with its dashes, since the parser compares whole words and
// derives no "no" form from `name`.
OptionSpec pair(std::string name, std::string negative, bool on, std::string help);
// A flag pair whose third state, neither given, leaves the choice to the command.
OptionSpec pair_unset(std::string name, std::string negative, std::string help, std::string note);
// Each use on the command line adds one item as written. Commas are not split, so "a,b" stays a
// single item.
OptionSpec many(std::string name, std::string help, std::string note = {});
// `other` is also a complete word, such as "-z" or "--day".
OptionSpec alias(OptionSpec spec, std::string other);
// The parser checks that the option was typed, under its name or an alias, and not what value it
// holds.
OptionSpec required(OptionSpec spec);

// Words fill the arguments from left to right in the order they are listed, so the needed ones
// belong before the optional ones.
ArgumentSpec argument(std::string name, OptionKind kind, bool needed, std::string help);

CommandSpec command(std::string name, std::string description, std::vector<ArgumentSpec> arguments,
                    std::vector<OptionSpec> options, std::vector<std::string> hidden = {});

// ---- shared groups ----------------------------------------------------------

inline constexpr const char* SHADOW_COMBINATION = "04 | Shadow Diagrams";
// read_shadow_instants() pairs each date with each hour, so these three dates and the seven hours
// below make 3 x 7 = 21 instants.
inline constexpr const char* DEFAULT_SHADOW_DATES = "06-21,09-21,12-21";
// Whole hours on a 24-hour clock; hour_label() turns this range into "9AM" to "3PM".
inline constexpr const char* DEFAULT_SHADOW_HOURS = "9,10,11,12,13,14,15";

// Defined once in the source file; the extern here gives both texts linkage across files.
extern const char* const MODEL_FILE_HELP;
extern const char* const PEN_HELP;

// A command takes either this or timezone_sydney(), not both: they share the name --timezone, and
// the parser stops at the first option that matches.
OptionSpec timezone_required();
OptionSpec timezone_sydney(std::string help = "The IANA time zone of the instants.");
OptionSpec area();
OptionSpec ruleset(std::string help = "A built-in ruleset's name, or the path of a ruleset file.");
OptionSpec year(std::string help = "Which year's study day is used; fixed so a run is repeatable.");
OptionSpec date();
// Needed by each command that gives opening() a default prefix, because the prefix is read from
// this option.
OptionSpec layer_prefix(std::string note);
OptionSpec master_layout(std::string help =
                             "The master layout a new layout is built on, by name; none leaves the "
                             "choice to the command.",
                         std::string note = {});
OptionSpec export_route(std::string value);
OptionSpec layer_combination(std::string help =
                                 "The project's own layer combination the export's layer state "
                                 "starts from, by name.");
OptionSpec require_layer(std::string help = "A layer forced visible for the export; give it once per layer.");
OptionSpec hide_layer();
// Left out, it reads as no value rather than as a height of 0.
OptionSpec exclude_above();
OptionSpec exclude_above_storey();
OptionSpec exclude_below_storey();
OptionSpec pen(std::string help);

// ---- scene options shared by run and archicad-run ---------------------------

OptionSpec living_room();
OptionSpec livable_suffix();
OptionSpec balcony();
OptionSpec apartment_zone_layer();
OptionSpec apartment_zone_name();
OptionSpec open_space_zone_layer();
OptionSpec open_space_zone_name();
OptionSpec grid();
OptionSpec offset();
OptionSpec csv(std::string help);
OptionSpec json(std::string help);

}  // namespace quembra::cli
