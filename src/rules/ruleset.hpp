// A solar-access ruleset: the thresholds, the assessment day and window, and the
// published words each threshold comes from. Loaded from YAML by built-in name or
// path and strictly validated; immutable afterwards.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/weighting.hpp"

namespace quembra::rules {

// A ruleset that is missing, malformed or incomplete, or asked for an area or a
// criterion it lacks. The command line shows it after "Ruleset error: ".
class RulesetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Continuity { CUMULATIVE, CONTINUOUS };
using core::Weighting;
enum class Requires { BOTH, EITHER };
enum class MissingOpenSpacePolicy { LIVING_ROOM_ONLY, EXCLUDED, NON_COMPLIANT };

// Each enumeration's lower-case word, as written in the file and in every output.
std::string_view word(Continuity value);
std::string_view word(Weighting value);
std::string_view word(Requires value);
std::string_view word(MissingOpenSpacePolicy value);

// Keyed entries in the order of the file.
template <class T>
using Keyed = std::vector<std::pair<std::string, T>>;

inline constexpr std::array<std::string_view, 1> BUILTIN_RULESETS{"nsw_adg"};
// The ruleset and area a study applies unless told otherwise.
inline constexpr std::string_view DEFAULT_RULESET = "nsw_adg";
inline constexpr std::string_view DEFAULT_AREA_KEY = "sydney_metro";
inline constexpr std::array<std::string_view, 2> REQUIRED_CRITERIA{"minimum_compliant_share",
                                                                   "maximum_no_sunlight_share"};

// The folder "rules/rulesets" beside the running program, where a ruleset is
// looked up by name as {name}.yaml. The build and the installation put the
// built-in files there.
std::string rulesets_folder();

// The file `load_ruleset` reads for a name or path: {name}.yaml in the rulesets
// folder for a name without a suffix, else the path itself.
std::filesystem::path ruleset_file(std::string_view name_or_path);

// The text of a built-in ruleset's file as compiled in, or empty when `name` is
// not built in; it stands in for a built-in file missing from the folder.
std::string_view builtin_ruleset_text(std::string_view name);

// A clock time of day as ISO 8601 writes it: 09:00, 09:00:30, 09:00:30.5.
struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  std::chrono::microseconds since_midnight() const;
  friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// Refuses (std::invalid_argument) text that is no ISO 8601 clock time.
ClockTime parse_clock_time(std::string_view text);

// The ruleset's publication.
class Source {
 public:
  Source(std::string document, std::string publisher, std::optional<std::string> objective = std::nullopt,
         std::optional<std::string> technical_note = std::nullopt, std::optional<std::string> url = std::nullopt,
         std::optional<std::string> retrieved = std::nullopt)
      : document_(std::move(document)),
        publisher_(std::move(publisher)),
        objective_(std::move(objective)),
        technical_note_(std::move(technical_note)),
        url_(std::move(url)),
        retrieved_(std::move(retrieved)) {}
  const std::string& document() const { return document_; }
  const std::string& publisher() const { return publisher_; }
  const std::optional<std::string>& objective() const { return objective_; }
  const std::optional<std::string>& technical_note() const { return technical_note_; }
  const std::optional<std::string>& url() const { return url_; }
  const std::optional<std::string>& retrieved() const { return retrieved_; }

 private:
  std::string document_;
  std::string publisher_;
  std::optional<std::string> objective_;
  std::optional<std::string> technical_note_;
  std::optional<std::string> url_;
  std::optional<std::string> retrieved_;
};

// When the assessment is made and how samples are weighted. The date and window
// texts are kept as written; their forms are checked when first used.
class Assessment {
 public:
  Assessment(std::string date, std::string window_start, std::string window_end, std::int64_t timestep_minutes,
             std::string citation, Continuity continuity = Continuity::CUMULATIVE,
             Weighting weighting = Weighting::TRAPEZOIDAL)
      : date_(std::move(date)),
        window_start_(std::move(window_start)),
        window_end_(std::move(window_end)),
        timestep_minutes_(timestep_minutes),
        citation_(std::move(citation)),
        continuity_(continuity),
        weighting_(weighting) {}
  const std::string& date() const { return date_; }
  const std::string& window_start() const { return window_start_; }
  const std::string& window_end() const { return window_end_; }
  std::int64_t timestep_minutes() const { return timestep_minutes_; }
  const std::string& citation() const { return citation_; }
  Continuity continuity() const { return continuity_; }
  Weighting weighting() const { return weighting_; }

  // Month and day from the two parts of `date` around its "-"; std::invalid_argument
  // when the date is no MM-DD.
  std::pair<int, int> month_day() const;
  // That month and day in `year`; std::invalid_argument when it is no real date.
  date::year_month_day date_in(int year) const;
  // The window's ends read as ISO 8601 clock times (std::invalid_argument otherwise).
  ClockTime start_time() const;
  ClockTime end_time() const;
  // (end hour - start hour) x 60 + (end minute - start minute): seconds ignored,
  // negative when the end is earlier.
  int window_minutes() const;

  // Copies with one part replaced, not validated again.
  Assessment with_date(std::string date) const;
  Assessment with_window(std::string window_start, std::string window_end) const;

 private:
  std::string date_;
  std::string window_start_;
  std::string window_end_;
  std::int64_t timestep_minutes_;
  std::string citation_;
  Continuity continuity_;
  Weighting weighting_;
};

// A geographic variant of the minimum duration.
class AreaVariant {
 public:
  AreaVariant(std::string label, double minimum_sunlight_minutes, std::string citation)
      : label_(std::move(label)), minimum_sunlight_minutes_(minimum_sunlight_minutes), citation_(std::move(citation)) {}
  const std::string& label() const { return label_; }
  double minimum_sunlight_minutes() const { return minimum_sunlight_minutes_; }
  const std::string& citation() const { return citation_; }

 private:
  std::string label_;
  double minimum_sunlight_minutes_;
  std::string citation_;
};

// One threshold and the published words it comes from; shares are fractions.
class Criterion {
 public:
  Criterion(double value, std::string citation) : value_(value), citation_(std::move(citation)) {}
  double value() const { return value_; }
  const std::string& citation() const { return citation_; }

 private:
  double value_;
  std::string citation_;
};

// The readings of the published wording that the wording does not settle.
class Interpretation {
 public:
  explicit Interpretation(
      Requires compliance_requires = Requires::BOTH, Requires no_sunlight_requires = Requires::BOTH,
      MissingOpenSpacePolicy apartments_without_open_space = MissingOpenSpacePolicy::LIVING_ROOM_ONLY)
      : compliance_requires_(compliance_requires),
        no_sunlight_requires_(no_sunlight_requires),
        apartments_without_open_space_(apartments_without_open_space) {}
  Requires compliance_requires() const { return compliance_requires_; }
  Requires no_sunlight_requires() const { return no_sunlight_requires_; }
  MissingOpenSpacePolicy apartments_without_open_space() const { return apartments_without_open_space_; }

 private:
  Requires compliance_requires_;
  Requires no_sunlight_requires_;
  MissingOpenSpacePolicy apartments_without_open_space_;
};

class Ruleset {
 public:
  Ruleset(std::string name, std::string version, std::string title, Source source, Assessment assessment,
          Keyed<AreaVariant> areas, Keyed<Criterion> criteria, Interpretation interpretation = Interpretation(),
          Keyed<std::string> notes = {})
      : name_(std::move(name)),
        version_(std::move(version)),
        title_(std::move(title)),
        source_(std::move(source)),
        assessment_(std::move(assessment)),
        areas_(std::move(areas)),
        criteria_(std::move(criteria)),
        interpretation_(interpretation),
        notes_(std::move(notes)) {}

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  const std::string& title() const { return title_; }
  const Source& source() const { return source_; }
  const Assessment& assessment() const { return assessment_; }
  const Keyed<AreaVariant>& areas() const { return areas_; }
  const Keyed<Criterion>& criteria() const { return criteria_; }
  const Interpretation& interpretation() const { return interpretation_; }
  const Keyed<std::string>& notes() const { return notes_; }

  // The name, an at sign and the version: "nsw_adg@1.0".
  std::string identifier() const { return name_ + "@" + version_; }
  // RulesetError naming the available keys when absent.
  const AreaVariant& area(std::string_view key) const;
  const Criterion& criterion(std::string_view key) const;
  // The five-line ruleset block of the banner and of every results header, lines
  // joined by "\n" without a final line break.
  std::string describe(std::string_view area_key) const;

  // The same rules with another assessment (another day or window), not validated again.
  Ruleset with_assessment(Assessment assessment) const;

 private:
  std::string name_;
  std::string version_;
  std::string title_;
  Source source_;
  Assessment assessment_;
  Keyed<AreaVariant> areas_;
  Keyed<Criterion> criteria_;
  Interpretation interpretation_;
  Keyed<std::string> notes_;
};

// A built-in name (a plain identifier, looked up among BUILTIN_RULESETS) or the
// path of a YAML file (anything with a file suffix). Every failure is a RulesetError.
Ruleset load_ruleset(std::string_view name_or_path);

// The same validation on text already read; `path` names it in messages.
Ruleset parse_ruleset(std::string_view text, std::string_view path);

}  // namespace quembra::rules
