/*
 * Tests the path from the JSON an agent sends to the command line a child process is given: the
 * schema, the validator, the argv builders, and the command line parser that reads the result.
 * refusal and line_of turn an InvalidArgumentsError into text, so that accepted and refused input
 * can stand in the same tables. LINE_CASES serves two tests, one for the exact wording of each
 * line and one for whether the registry's parser takes it. The message texts are compared in full,
 * so a reworded message has to be changed here too.
 */
#include "agent/arguments.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "agent/command_lines.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/parser.hpp"
#include "cli/registry.hpp"
#include "cli/study_steps.hpp"
#include "core/text.hpp"
#include "studies/commands/shadow_report.hpp"

namespace quembra::agent {
namespace {

// What the validator says of `arguments`, or "" when it takes them.
std::string refusal(const ArgumentModel& model, const std::string& arguments) {
  // Only the validator's own error becomes text. Malformed JSON in a test row throws something
  // else, which escapes and fails the test, so a typing slip cannot pass for a refusal.
  try {
    model.validated(Json::parse(arguments));
    return "";
  } catch (const InvalidArgumentsError& error) {
    return error.what();
  }
}

TEST(Arguments, TheSchemaComesFromTheSameDeclaration) {
  // The dumped text is compared whole, so the order of the keys and the wording of the description
  // count as well as the values.
  EXPECT_EQ(project_arguments().schema().dump(),
            R"({"title":"ProjectArguments","type":"object","additionalProperties":false,"properties":{"port":)"
            R"({"type":"integer","default":19723,"description":"Archicad's JSON API port: 19723 for the first )"
            R"(Archicad started on the machine, one more for each after it. archicad_instances lists them."}}})");
  // A tool without arguments still closes its object: additionalProperties is false and the
  // properties are an empty object, not a missing key.
  EXPECT_EQ(no_arguments().schema().dump(),
            R"({"title":"NoArguments","type":"object","additionalProperties":false,"properties":{}})");

  const Json site = site_arguments().schema();
  EXPECT_EQ(site["required"], Json::array({"address"}));
  // The names are gathered in the schema's own order and joined into one text, so the test checks
  // the order too and a failure shows the complete list.
  std::vector<std::string> names;
  for (const auto& [name, property] : site["properties"].items()) names.push_back(name);
  EXPECT_EQ(core::join(names, " "),
            "port timeout_seconds layer_prefix master_layout address context site summary model model_radius_m "
            "future future_reach_m set_location scale anchor context_prefix out");
  // An optional choice names null twice, in the type and among the enum values, and its default is
  // null.
  EXPECT_EQ(site["properties"]["anchor"].dump(),
            R"({"type":["string","null"],"enum":["location","site",null],"default":null,"description":"Where the )"
            R"(drawings are anchored: at the project location, or with the site at the project origin."})");
  // `sources` has free keys, so here additionalProperties is itself a schema, saying what each
  // row's value must be, and not the plain false used for the tool's own arguments.
  EXPECT_EQ(shadow_arguments().schema()["properties"]["sources"]["additionalProperties"].dump(),
            R"({"type":"array","items":{"type":"string"}})");
  EXPECT_EQ(sheeted_arguments().schema()["properties"]["year"]["minimum"], 1901.0);
  EXPECT_EQ(sheeted_arguments().schema()["properties"]["year"]["maximum"], 2099.0);
  EXPECT_EQ(shadow_arguments().schema()["properties"]["dates"]["uniqueItems"], true);
  // The limits are kept as floating point even for an integer field, which is why the dump shows
  // 0.0 and 23.0.
  EXPECT_EQ(shadow_arguments().schema()["properties"]["hours"]["items"].dump(),
            R"({"type":"integer","minimum":0.0,"maximum":23.0})");
}

// A message is the path to the value, a colon and the problem. List positions count from 0, so
// "hours.1" is the second hour, and several problems in one call are joined with semicolons.
TEST(Arguments, ValidationIsStrictAndNamesEachProblemWhereItIs) {
  struct Case {
    const ArgumentModel& model;
    std::string arguments;
    std::string refusal;  // empty: taken
  };
  // Repeats are judged by meaning: "winter" and "06-21" are one day and clash. An integer may be
  // written 2000.0, but 2000.5, true and "2000" are refused. The port 18446744073709551615 is the
  // largest unsigned 64-bit number, beyond the signed range, and gets its own message. Null passes
  // only where the field is optional, so `year` takes it and `port` does not. The last row gives
  // `sheets` before `port`, yet the message names `port` first: problems follow the declared
  // order, not the order sent.
  const Case cases[] = {
      {shadow_arguments(), R"({"colour":"red"})",
       "colour: not an argument of this tool; it takes port, timeout_seconds, layer_prefix, master_layout, sheets, "
       "year, dates, hours, sources, scenarios, terrain_layers, terrain_floor_m, storey, all_hours, subset"},
      {no_arguments(), R"({"port":1})", "port: not an argument of this tool; it takes none"},
      {shadow_arguments(), R"({"year":1900})", "year: must be at least 1901, not 1900"},
      {shadow_arguments(), R"({"year":2100})", "year: must be at most 2099, not 2100"},
      {shadow_arguments(), R"({"year":2099})", ""},
      {shadow_arguments(), R"({"dates":["winter","06-21"]})",
       "dates.1: '06-21' is the same as dates.0 ('winter'); give each once"},
      {shadow_arguments(), R"({"dates":["summer","summer"]})",
       "dates.1: 'summer' is the same as dates.0; give each once"},
      {shadow_arguments(), R"({"dates":["someday"]})",
       "dates.0: not a day: 'someday' (winter, equinox, summer, or MM-DD)"},
      {shadow_plan_arguments(), R"({"hours":[9,24,9]})",
       "hours.1: must be at most 23, not 24; hours.2: 9 is the same as hours.0; give each once"},
      {sun_view_arguments(), R"({"hours":[-1]})", "hours.0: must be at least 0, not -1"},
      {shadow_arguments(), R"({"year":2000.0})", ""},
      {shadow_arguments(), R"({"year":2000.5})", "year: must be an integer or null, not 2000.5"},
      {shadow_arguments(), R"({"year":true})", "year: must be an integer or null, not true"},
      {shadow_arguments(), R"({"year":"2000"})", "year: must be an integer or null, not '2000'"},
      {shadow_arguments(), R"({"year":null})", ""},
      {project_arguments(), R"({"port":null})", "port: must be an integer, not null"},
      {project_arguments(), R"({"port":18446744073709551615})", "port: is too large: 18446744073709551615"},
      {study_arguments(), R"({"timeout_seconds":0})", "timeout_seconds: must be greater than 0, not 0"},
      {study_arguments(), R"({"timeout_seconds":0.5})", ""},
      {site_arguments(), R"({})", "address: required, and missing"},
      {site_arguments(), R"({"address":"ab"})", "address: must be at least 3 characters long, not 'ab'"},
      {site_arguments(), R"({"address":"äöü"})", ""},
      {site_arguments(), R"({"address":"1 A St","anchor":"north"})",
       "anchor: must be one of 'location', 'site' or null, not 'north'"},
      {site_arguments(), R"({"address":"1 A St","model":"yes"})", "model: must be true or false, not 'yes'"},
      {run_arguments(), R"({"args":[]})", "args: must hold at least 1 item"},
      {run_arguments(), R"({"args":"info"})", "args: must be a list of text, not 'info'"},
      {shadow_arguments(), R"({"dates":["winter",5]})", "dates.1: must be text, not 5"},
      {shadow_arguments(), R"({"hours":[9,"noon"]})", "hours.1: must be an integer, not 'noon'"},
      {shadow_arguments(), R"({"sources":{"A":"x"}})", "sources.A: must be a list of layers, not 'x'"},
      {shadow_arguments(), R"({"sources":{"A":["x",[]]}})", "sources.A.1: must be text, not a list"},
      {shadow_arguments(), R"({"storey":-1})", "storey: must be at least 0, not -1"},
      {shadow_arguments(), R"({"sheets":"three","port":"x"})",
       "port: must be an integer, not 'x'; sheets: must be one of 'one', 'two', 'each' or null, not 'three'"},
  };
  // All rows share this one line, so the arguments are added to the failure to tell which row it
  // was.
  for (const Case& c : cases) EXPECT_EQ(refusal(c.model, c.arguments), c.refusal) << c.arguments;
}

// What the shadow tool's schema takes the command takes: its own readers of the
// year, the days and the hours accept exactly the values the validator does.
TEST(Arguments, TheShadowSchemaTakesWhatTheCommandTakes) {
  // Puts the JSON through the command's own readers: lists become the comma-separated text an
  // option would hold, so [9,12,15] turns into "9,12,15", and a missing field takes the default
  // set here.
  const auto command_takes = [](const Json& given) {
    std::vector<std::string> days;
    for (const Json& day : given.value("dates", Json::array({"winter"}))) days.push_back(day.get<std::string>());
    std::string hours = cli::DEFAULT_SHADOW_HOURS;
    if (given.contains("hours")) {
      std::vector<std::string> each;
      for (const Json& hour : given["hours"]) each.push_back(hour.dump());
      hours = core::join(each, ",");
    }
    try {
      // A missing year goes in as an empty optional, leaving study_year to choose one; a given
      // year is passed on to be judged.
      const int year = cli::study_year(given.contains("year") ? std::optional{given["year"].get<std::int64_t>()}
                                                              : std::nullopt);
      // The moments themselves are not used; what counts is whether building them throws.
      studies::shadow_moments(core::join(days, ","), hours, year, "Australia/Sydney");
      return true;
    } catch (const cli::UsageError&) {
      // Only a UsageError counts as a refusal. Any other exception leaves the lambda and fails the
      // test.
      return false;
    }
  };
  // The years stand on both sides of each limit: 1900 and 1901, 2099 and 2100. The other rows
  // cover repeats, the same day under two names, a month and an hour out of range, and input with
  // nothing wrong.
  for (const char* given :
       {R"({"year":1900})", R"({"year":1901})", R"({"year":2099})", R"({"year":2100})", R"({"year":2200})",
        R"({"dates":["winter","winter"]})", R"({"dates":["winter","06-21"]})", R"({"dates":["winter","equinox"]})",
        R"({"dates":["13-45"]})", R"({"dates":["12-21","summer"]})", R"({"hours":[9,9]})", R"({"hours":[24]})",
        R"({"hours":[0,23]})", R"({"hours":[9,12,15],"dates":["summer"],"year":2030})"}) {
    const Json arguments = Json::parse(given);
    // Compares two verdicts with each other, so it shows that schema and command agree, not which
    // verdict is wanted. The validation table above states that for several of these values.
    EXPECT_EQ(refusal(shadow_arguments(), given).empty(), command_takes(arguments)) << given;
  }
}

TEST(Arguments, DefaultsAreFilledInFieldOrder) {
  // The input gives `year` before `port` and the result has them the other way round, in declared
  // order. The year 2000.0 comes out as the integer 2000, the timeout keeps its floating point
  // default, and optional fields that were not sent appear as null.
  EXPECT_EQ(sheeted_arguments().validated(Json::parse(R"({"year":2000.0,"port":19724})")).dump(),
            R"({"port":19724,"timeout_seconds":1800.0,"layer_prefix":null,"master_layout":null,"sheets":null,)"
            R"("year":2000})");
}

// A value nested far deeper than any field wants is refused without being walked.
TEST(Arguments, DeepNestingIsRefusedWithoutRecursion) {
  // 100,000 nested lists: a check that called itself for each level could run out of stack here.
  // Json::parse has to get through the text as well before the validator sees it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The first item is refused for being a list, whatever it contains, so the path stops at args.0.
  EXPECT_EQ(refusal(run_arguments(), R"({"args":[)" + deep + "]}"), "args.0: must be text, not a list");
  // An unknown argument is refused by its name, so its value need not be looked at.
  EXPECT_EQ(refusal(no_arguments(), R"({"x":)" + deep + "}"), "x: not an argument of this tool; it takes none");
}

using Builder = std::function<std::vector<std::string>(const Json&)>;

// Pairs a tool's model with the builder that expects its fields. The builders are handed validated
// JSON, with defaults filled in, and never the raw input.
struct Built {
  const ArgumentModel& model;
  Builder build;
};

// One object per tool. The cases refer to these and do not copy them, and the last test tells the
// tools apart by comparing addresses.
const Built SITE{site_arguments(), site_argv};
const Built SHADOW{shadow_arguments(), shadow_argv};
const Built SHADOW_PLANS{shadow_plan_arguments(), shadow_plans_argv};
const Built SUN_VIEWS{sun_view_arguments(), sun_views_argv};

// Validation and building both stand inside the try, so a refusal may come from either. The
// "refused: " head keeps it apart from a command line in the tables.
std::string line_of(const Built& built, const std::string& arguments) {
  try {
    const auto argv = built.build(built.model.validated(Json::parse(arguments)));
    // Joining with blanks hides where one argument ends: "12 Test St" is a single argument but
    // reads as three words. Tests that depend on those limits look at argv itself.
    return core::join(argv, " ");
  } catch (const InvalidArgumentsError& error) {
    return std::string{"refused: "} + error.what();
  }
}

// `line` holds either the whole command line or the refusal with its "refused: " head.
struct LineCase {
  const Built& built;
  std::string arguments;
  std::string line;
};

// Zero is a value and is passed on, as with storey 0 and shadow pen 0, while an empty text or
// list, such as a blank layer prefix or no hours, leaves its option out. The negative terrain
// floor is joined with an equals sign, because a separate -1.5 would look like an option. For
// shadows and shadow plans a missing day becomes 06-21, but sun views drop the date when it is
// winter, by name or as 06-21. "December" is sent on as summer.
const LineCase LINE_CASES[] = {
    {SHADOW, "{}",
     "shadows --timezone Australia/Sydney --port 19723 --timeout 1800 --export native --draw --sheet "
     "--shadow-date 06-21"},
    {SITE, R"({"address":"12 Test St","future":true,"model_radius_m":800})",
     "site --port 19723 --timeout 1800 --context --site --summary --model-radius 800 --future -- 12 Test St"},
    {SHADOW_PLANS, R"({"dates":["equinox","12-21"],"label":"Existing"})",
     "shadow-plans --timezone Australia/Sydney --port 19723 --timeout 1800 --shadow-date 09-21,12-21 "
     "--label Existing"},
    {SHADOW_PLANS, R"({"dates":["equinox","12-21","September"]})",
     "refused: dates.2: 'September' is the same as dates.0 ('equinox'); give each once"},
    {SITE,
     R"({"address":"1 A St","model":true,"model_radius_m":500.5,"set_location":false,"context":false,)"
     R"("layer_prefix":"","context_prefix":"15","scale":3000,"anchor":"site","out":"/tmp/o","master_layout":"A1",)"
     R"("future_reach_m":300,"timeout_seconds":2.5})",
     "site --port 19723 --timeout 2.5 --context-prefix 15 --no-context --site --summary --model "
     "--model-radius 500.5 --keep-location --scale 3000 --anchor site --out /tmp/o --master-layout A1 -- 1 A St"},
    {SITE, R"({"address":"1 A St","future":true,"future_reach_m":300})",
     "site --port 19723 --timeout 1800 --context --site --summary --future --future-reach 300 -- 1 A St"},
    {SHADOW,
     R"({"sources":{"EXISTING":["03 | Site Context.Buildings","Trees"]},"scenarios":{"PROPOSED":["20 | Massing"]},)"
     R"("terrain_layers":["Terrain","Mesh"],"hours":[9,12],"storey":0,"all_hours":true,"terrain_floor_m":-1.5,)"
     R"("subset":"Shadows","year":2030,"sheets":"each","layer_prefix":"14","master_layout":"A1 Landscape"})",
     "shadows --timezone Australia/Sydney --port 19723 --timeout 1800 --layer-prefix 14 --shadow-source "
     "EXISTING=03 | Site Context.Buildings,Trees --shadow-scenario PROPOSED=20 | Massing --shadow-terrain Terrain "
     "--shadow-terrain Mesh --export native --draw --sheet --shadow-all-hours --shadow-terrain-floor=-1.5 "
     "--shadow-date 06-21 --shadow-hour 9,12 --shadow-storey 0 --master-layout A1 Landscape --shadow-subset "
     "Shadows --year 2030 --sheets each"},
    {SHADOW, R"({"sources":{"EXISTING":[]}})", "refused: row 'EXISTING' names no layers"},
    {SHADOW, R"({"sources":{"A=B":["x"]}})", "refused: a legend row's name is a short word, not 'A=B'"},
    {SHADOW, R"({"scenarios":{"  ":["x"]}})", "refused: a legend row's name is a short word, not '  '"},
    {SHADOW, R"({"dates":["midwinter","someday"]})",
     "refused: dates.1: not a day: 'someday' (winter, equinox, summer, or MM-DD)"},
    {SHADOW_PLANS,
     R"({"hours":[],"layer_combination":"Shadow","pen_set":"Colour","shadow_pen":0,"scale":1000,"subset":"S",)"
     R"("year":2024,"sheets":"two","master_layout":"M"})",
     "shadow-plans --timezone Australia/Sydney --port 19723 --timeout 1800 --shadow-date 06-21 "
     "--layer-combination Shadow --pen-set Colour --shadow-pen 0 --scale 1000 --master-layout M --subset S "
     "--year 2024 --sheets two"},
    {SUN_VIEWS, R"({"day":"winter"})", "sun-views --timezone Australia/Sydney --port 19723 --timeout 1800"},
    {SUN_VIEWS, R"({"day":"06-21"})", "sun-views --timezone Australia/Sydney --port 19723 --timeout 1800"},
    {SUN_VIEWS, R"({"day":"03-15"})", "sun-views --timezone Australia/Sydney --port 19723 --timeout 1800 --date 03-15"},
    {SUN_VIEWS, R"({"day":"December"})",
     "sun-views --timezone Australia/Sydney --port 19723 --timeout 1800 --date summer"},
    {SUN_VIEWS, R"({"day":"someday"})", "refused: not a day: 'someday' (winter, equinox, summer, or MM-DD)"},
    {SUN_VIEWS,
     R"({"pen_set":"P","override":"O","base_combination":"B","scale":500,"title_block_mm":100,"hours":[9,15],)"
     R"("master_layout":"M","year":2025,"day":"equinox","sheets":"one","layer_prefix":"9"})",
     "sun-views --timezone Australia/Sydney --port 19723 --timeout 1800 --layer-prefix 9 --pen-set P --override O "
     "--base-combination B --scale 500 --title-block-mm 100 --hour 9,15 --master-layout M --year 2025 "
     "--date equinox --sheets one"},
};

// The order of a line comes from the builder, not from the JSON: the last row sends layer_prefix
// near its end, and the line has it right after the timeout.
TEST(CommandLines, EachToolBuildsItsCommandLineInTheOptionsOrder) {
  for (const LineCase& c : LINE_CASES) EXPECT_EQ(line_of(c.built, c.arguments), c.line) << c.arguments;
}

// What the agent sends must be what the command line reads.
TEST(CommandLines, EveryBuiltLineParsesAgainstTheRegistry) {
  // Uses the table again, so a new row is checked against the parser without further work.
  for (const LineCase& c : LINE_CASES) {
    std::vector<std::string> argv;
    try {
      argv = c.built.build(c.built.model.validated(Json::parse(c.arguments)));
    } catch (const InvalidArgumentsError&) {
      // A refused row has no command line to parse; its text is checked by the test above.
      continue;
    }
    const cli::Command* command = cli::find_command(argv.front());
    // Stops the test at an unknown command, since the pointer is followed just below.
    ASSERT_NE(command, nullptr) << argv.front();
    // The first word names the command and was used for the lookup, so the parser is given only
    // what comes after it.
    const std::vector<std::string> rest{argv.begin() + 1, argv.end()};
    // Shows that the parser takes the line, not that it reads the right values from it; the next
    // test looks at the values.
    EXPECT_NO_THROW(cli::parse_command(command->spec, rest)) << c.arguments;
  }
}

// What an agent writes is a value of the child's, never an option or a shell word.
TEST(CommandLines, OptionLikeAndShellLikeValuesReachTheChildAsValues) {
  struct Case {
    const Built& built;
    std::string arguments;
    std::vector<std::string> tail;  // the line's last words
    const char* name;               // what the child reads them as
    const char* value;
  };
  // A value with a leading dash is joined to its option with an equals sign, so "--help" as a
  // label becomes "--label=--help" and stays one word. "; touch /tmp/owned" has no leading dash
  // and follows as a separate argument. The address is positional and comes after "--", which ends
  // the options, so "--keep-location" there is read as an address. In every row the characters are
  // passed on unchanged, blanks and shell signs included.
  const Case cases[] = {
      {SHADOW_PLANS, R"({"label":"--help"})", {"--label=--help"}, "--label", "--help"},
      {SHADOW_PLANS, R"({"label":"-x --port 1"})", {"--label=-x --port 1"}, "--label", "-x --port 1"},
      {SHADOW_PLANS,
       R"({"label":"; touch /tmp/owned"})",
       {"--label", "; touch /tmp/owned"},
       "--label",
       "; touch /tmp/owned"},
      {SITE, R"({"address":"--keep-location"})", {"--", "--keep-location"}, "ADDRESS", "--keep-location"},
      {SITE, R"({"address":"--help"})", {"--", "--help"}, "ADDRESS", "--help"},
      {SITE,
       R"({"address":"$(touch /tmp/owned) St"})",
       {"--", "$(touch /tmp/owned) St"},
       "ADDRESS",
       "$(touch /tmp/owned) St"},
      {SUN_VIEWS, R"({"pen_set":"--sheets=each"})", {"--pen-set=--sheets=each"}, "--pen-set", "--sheets=each"},
  };
  for (const Case& c : cases) {
    const auto argv = c.built.build(c.built.model.validated(Json::parse(c.arguments)));
    // At least the command name has to come before the tail. The check also keeps the subtraction
    // from argv.end() in the next step within the vector.
    ASSERT_GE(argv.size(), c.tail.size() + 1);
    // Compares separate arguments and not a joined line: "--label=-x --port 1" must be one
    // argument, and joined with blanks it would look the same as three.
    EXPECT_EQ(std::vector<std::string>(argv.end() - static_cast<std::ptrdiff_t>(c.tail.size()), argv.end()), c.tail)
        << c.arguments;
    const cli::Command* command = cli::find_command(argv.front());
    ASSERT_NE(command, nullptr);
    // Parses with the command's real specification, so the test covers what the child would read
    // and not just what was sent.
    const cli::ParsedCommand parsed = cli::parse_command(command->spec, {argv.begin() + 1, argv.end()});
    // A label or address of "--help" must not be taken as a request for help.
    EXPECT_FALSE(parsed.help_requested()) << c.arguments;
    EXPECT_EQ(parsed.text(c.name), c.value) << c.arguments;
    // For the address "--keep-location" the option of that name must stay untouched; nullopt means
    // that neither keeping nor setting the location was chosen.
    if (&c.built == &SITE) {
      EXPECT_EQ(parsed.choice("--set-location"), std::nullopt) << c.arguments;
    }
    // The pen set value contains "--sheets=each". Were it read as an option, --sheets would be
    // "each" and not its default.
    if (&c.built == &SUN_VIEWS) {
      EXPECT_EQ(parsed.text("--sheets"), "two") << c.arguments;  // the default
    }
  }
}

}  // namespace
}  // namespace quembra::agent
