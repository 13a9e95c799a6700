/*
 * Turns a study tool's validated arguments into the word list of one command. Each of the four
 * functions at the end starts a Line with the command's name and then chains calls that append the
 * words for one field or a few, so the order of the calls is the order of the words. Fields are
 * read with at(), which throws when one is absent, so the arguments must have been through their
 * model first. Days and legend rows are checked while they are written, and one that cannot be
 * sent throws before a command line is returned.
 */
#include "agent/command_lines.hpp"

#include <stdexcept>

#include "app/jobs.hpp"
#include "core/instant.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"

namespace quembra::agent {

namespace {

// Appends options to one command line by the option rules: an option whose value
// is null or empty text is left out, reals are written in the general form.
class Line {
 public:
  // Only the command is taken over; the arguments are kept by reference and must outlive the Line.
  Line(std::string command, const Json& arguments) : arguments_(arguments) { argv_.push_back(std::move(command)); }

  Line& word(std::string text) {
    argv_.push_back(std::move(text));
    return *this;
  }
  Line& pair(std::string_view option, std::string_view value) {
    for (std::string& word : app::option_words(option, value)) argv_.push_back(std::move(word));
    return *this;
  }
  Line& timezone() { return pair("--timezone", std::string{core::STUDY_TIMEZONE}); }
  Line& common() {
    pair("--port", std::to_string(arguments_.at("port").get<std::int64_t>()));
    return pair("--timeout", core::general(arguments_.at("timeout_seconds").get<double>()));
  }
  // The field's value, when it has one, after `option`.
  Line& optional(const std::string& option, const char* field) {
    const Json& value = arguments_.at(field);
    // A validated field is present even when the caller gave nothing, so null and empty text are
    // what "no value" looks like here.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) return *this;
    if (value.is_string()) return pair(option, value.get<std::string>());
    if (value.is_number_float()) return pair(option, core::general(value.get<double>()));
    // Integers and booleans end up here: 2026 becomes "2026". Text has to be handled earlier,
    // because dump() would wrap it in JSON quotes.
    return pair(option, value.dump());
  }
  Line& flag(const std::string& option, bool on) { return on ? word(option) : *this; }
  // Adds a word either way, so false is stated outright; flag() expresses it by adding nothing.
  Line& either(const std::string& on, const std::string& off, const char* field) {
    return word(arguments_.at(field).get<bool>() ? on : off);
  }
  Line& hours(const std::string& option) {
    const Json& hours = arguments_.at("hours");
    // Null and an empty list both add no option. Otherwise the hours keep the order given: [9, 12]
    // becomes the single value "9,12".
    if (hours.is_null() || hours.empty()) return *this;
    std::vector<std::string> texts;
    for (const Json& hour : hours) texts.push_back(hour.dump());
    return pair(option, core::join(texts, ","));
  }
  // Every date as MM-DD; the validator has refused a day given twice.
  Line& dates(const std::string& option) {
    std::vector<std::string> days;
    for (const Json& day : arguments_.at("dates")) days.push_back(month_day(day.get<std::string>()));
    return pair(option, core::join(days, ","));
  }
  // The option is repeated, once for each row: {"existing": ["A", "B"]} gives the value
  // "existing=A,B". An empty object adds nothing.
  Line& legend_rows(const std::string& option, const char* field) {
    for (const auto& [name, layers] : arguments_.at(field).items()) {
      // The name is joined to its layers by "=", and the layers to each other by ",", so a name
      // holding either would blur where it ends. The whitespace is collapsed only to find a blank
      // name; the name itself is sent as given.
      if (core::collapse_whitespace(name).empty() || name.find_first_of("=,") != std::string::npos)
        throw InvalidArgumentsError{"a legend row's name is a short word, not " + core::quoted(name)};
      if (layers.empty()) throw InvalidArgumentsError{"row " + core::quoted(name) + " names no layers"};
      std::vector<std::string> names;
      for (const Json& layer : layers) names.push_back(layer.get<std::string>());
      pair(option, name + "=" + core::join(names, ","));
    }
    return *this;
  }
  Line& each(const std::string& option, const char* field) {
    for (const Json& item : arguments_.at(field)) pair(option, item.get<std::string>());
    return *this;
  }

  bool on(const char* field) const { return arguments_.at(field).get<bool>(); }
  // Callable only on an expiring Line, hence std::move(line).argv() in the callers. The words are
  // moved out, so nothing may be appended afterwards.
  std::vector<std::string> argv() && { return std::move(argv_); }

  // Static because sun_views_argv needs the MM-DD form to compare before it decides whether to add
  // an option; dates() uses it for each day of a list.
  static std::string month_day(const std::string& day) {
    std::optional<std::string> month_day = rules::read_day(day);
    if (!month_day)
      throw InvalidArgumentsError{"not a day: " + core::quoted(day) + " (winter, equinox, summer, or MM-DD)"};
    return *std::move(month_day);
  }

 private:
  const Json& arguments_;
  std::vector<std::string> argv_;
};

}  // namespace

// The one command here that is sent no time zone.
std::vector<std::string> site_argv(const Json& arguments) {
  Line line{"site", arguments};
  line.common();
  line.optional("--layer-prefix", "layer_prefix").optional("--context-prefix", "context_prefix");
  line.either("--context", "--no-context", "context")
      .either("--site", "--no-site", "site")
      .either("--summary", "--no-summary", "summary");
  line.flag("--model", line.on("model"));
  // The radius goes out when either model or future is on, the reach only with future. With both
  // off neither is sent, even if the arguments hold values for them.
  if (line.on("model") || line.on("future")) line.optional("--model-radius", "model_radius_m");
  if (line.on("future")) line.word("--future").optional("--future-reach", "future_reach_m");
  // The option is the opposite of the field: set_location false adds it, true adds nothing.
  line.flag("--keep-location", !line.on("set_location"));
  line.optional("--scale", "scale").optional("--anchor", "anchor").optional("--out", "out");
  line.optional("--master-layout", "master_layout");
  // Last and after "--": an address is never read as an option.
  line.word("--").word(arguments.at("address").get<std::string>());
  return std::move(line).argv();
}

std::vector<std::string> shadow_argv(const Json& arguments) {
  Line line{"shadows", arguments};
  line.timezone().common().optional("--layer-prefix", "layer_prefix");
  line.legend_rows("--shadow-source", "sources").legend_rows("--shadow-scenario", "scenarios");
  line.each("--shadow-terrain", "terrain_layers");
  // These words do not depend on the arguments; every shadows call carries them.
  line.pair("--export", "native").word("--draw").word("--sheet");
  line.flag("--shadow-all-hours", line.on("all_hours"));
  line.optional("--shadow-terrain-floor", "terrain_floor_m");
  line.dates("--shadow-date").hours("--shadow-hour");
  line.optional("--shadow-storey", "storey").optional("--master-layout", "master_layout");
  // The same subset field goes out as "--subset" in shadow_plans_argv, so the option names are not
  // interchangeable between the two commands.
  line.optional("--shadow-subset", "subset").optional("--year", "year").optional("--sheets", "sheets");
  return std::move(line).argv();
}

std::vector<std::string> shadow_plans_argv(const Json& arguments) {
  Line line{"shadow-plans", arguments};
  line.timezone().common().optional("--layer-prefix", "layer_prefix");
  line.dates("--shadow-date").hours("--shadow-hour");
  line.optional("--layer-combination", "layer_combination").optional("--label", "label");
  line.optional("--pen-set", "pen_set").optional("--shadow-pen", "shadow_pen").optional("--scale", "scale");
  line.optional("--master-layout", "master_layout").optional("--subset", "subset");
  line.optional("--year", "year").optional("--sheets", "sheets");
  return std::move(line).argv();
}

std::vector<std::string> sun_views_argv(const Json& arguments) {
  Line line{"sun-views", arguments};
  line.timezone().common().optional("--layer-prefix", "layer_prefix");
  line.optional("--pen-set", "pen_set").optional("--override", "override");
  line.optional("--base-combination", "base_combination").optional("--scale", "scale");
  line.optional("--title-block-mm", "title_block_mm").hours("--hour");
  line.optional("--master-layout", "master_layout").optional("--year", "year");
  // Null or empty text adds no "--date". Any other text is read first, so a day that cannot be
  // read throws even though the option might have been left out.
  const Json& day = arguments.at("day");
  if (day.is_string() && !day.get_ref<const std::string&>().empty()) {
    const std::string month_day = Line::month_day(day.get<std::string>());
    // The comparison uses the MM-DD form, so a day's name and its date are treated alike. The
    // first assessment day gives the same command line as no day at all.
    if (month_day != rules::ASSESSMENT_DAYS.front().date) line.pair("--date", rules::day_name(month_day));
  }
  line.optional("--sheets", "sheets");
  return std::move(line).argv();
}

}  // namespace quembra::agent
