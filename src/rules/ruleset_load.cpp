// Loading a ruleset: finding the file, reading it as UTF-8, parsing YAML 1.1 and
// checking every field against the schema, reporting each failing field by its
// path of keys.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "core/text.hpp"
#include "rules/ruleset.hpp"
#include "rules/yaml_doc.hpp"
#include "core/utf8.hpp"

namespace quembra::rules {

namespace {

using yaml::Node;
using yaml::Type;

// Counted in code points, not bytes; see read_citation.
constexpr std::size_t MIN_CITATION = 20;

std::string builtin_names() {
  std::vector<std::string> names(BUILTIN_RULESETS.begin(), BUILTIN_RULESETS.end());
  return core::join(names, ", ");
}

// How a value that has the wrong type reads, so the user sees why YAML typed it so.
std::string found(const Node& node) {
  switch (node.type) {
    case Type::NUL: return "it is empty";
    case Type::SEQ:
    case Type::MAP:
    case Type::SET: return "it is a " + std::string(yaml::type_name(node.type));
    case Type::STR: return "it is the text " + core::quoted(node.source);
    default: break;
  }
  std::string out = node.source + " reads as ";
  // A number written in another notation shows its value, because the user may not expect it: 0x10
  // gives "0x10 reads as the whole number 16". When the value prints exactly as written, or does
  // not fit the integer, the type is named instead.
  if (node.type == Type::INT && node.int_fits && std::to_string(node.integer) != node.source) {
    out += "the whole number " + std::to_string(node.integer);
  } else if (node.type == Type::BOOL) {
    out += node.boolean ? "the boolean true" : "the boolean false";
  } else {
    out += "a " + std::string(yaml::type_name(node.type));
  }
  return out;
}

// The root has an empty path, so its keys stand alone: "assessment" there, then "assessment.date"
// one level down.
std::string key_path(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// Collects failures instead of throwing at the first, so one run tells the user about all that
// were found. The readers add a line and return no value; validated turns the lines into a single
// RulesetError. Records hold a reference to it, so it must outlive them.
class Report {
 public:
  void fail(const std::string& path, const std::string& reason) { lines_.push_back(path + ": " + reason); }
  bool empty() const { return lines_.empty(); }
  std::string text() const { return core::join(lines_, "; "); }

 private:
  std::vector<std::string> lines_;
};

// A mapping read as a record: known keys, looked up by name; unknown ones reported.
class Record {
 public:
  Record(const Node* node, std::string path, std::initializer_list<std::string_view> keys, Report& report)
      : path_(std::move(path)), report_(report) {
    // No node means the parent lacked the key, which required has already reported where it
    // matters. Saying more here would report the same fault twice.
    if (node == nullptr) return;
    if (node->type != Type::MAP) {
      report_.fail(path_, "must be a mapping of " + listed(keys) + ", but " + found(*node));
      return;
    }
    // Set only for a mapping, so after a wrong type valid() is false and the missing fields inside
    // are not reported as well.
    node_ = node;
    for (const auto& [key, value] : node->entries) {
      if (key->type != Type::STR) {
        report_.fail(key_path(path_, key->source), "keys must be text, but " + found(*key));
        // A key that is not text is reported under its source, then skipped, as it cannot be
        // compared with the known names.
        continue;
      }
      if (std::find(keys.begin(), keys.end(), key->source) == keys.end()) {
        // An unknown key is reported but does not make the record invalid. Its fields are still
        // read, and the line in the report is what makes loading fail.
        report_.fail(key_path(path_, key->source), "is not a known key; the keys here are " + listed(keys));
      }
    }
  }

  bool valid() const { return node_ != nullptr; }
  std::string at(std::string_view key) const { return key_path(path_, key); }

  // The pointer is borrowed from the parsed tree. Null means the key is absent; a key written with
  // no value gives a node of type NUL instead, and the readers treat the two differently.
  const Node* get(std::string_view key) const {
    if (node_ == nullptr) return nullptr;
    for (const auto& [k, v] : node_->entries) {
      if (k->type == Type::STR && k->source == key) return v.get();
    }
    return nullptr;
  }

  const Node* required(std::string_view key) const {
    const Node* value = get(key);
    // Silent when the record itself was not a mapping, since that has been reported already.
    if (value == nullptr && node_ != nullptr) report_.fail(at(key), "is required");
    return value;
  }

  Report& report() const { return report_; }

 private:
  static std::string listed(std::initializer_list<std::string_view> keys) {
    std::vector<std::string> names(keys.begin(), keys.end());
    return core::join(names, ", ");
  }

  const Node* node_ = nullptr;
  std::string path_;
  Report& report_;
};

// The readers from here on share one contract: a null node gives no value and no report, because
// required has reported it, and a node of the wrong kind gives no value and one report.
std::optional<std::string> read_text(const Node* node, const std::string& path, Report& report) {
  if (node == nullptr) return std::nullopt;
  if (node->type == Type::STR) return node->source;
  std::string reason = "must be text, but " + found(*node);
  // The hint suits a scalar that YAML typed as something else, such as version: 1.0, which reads
  // as a float. Quotes would not help a list, a mapping or an empty value.
  if (node->is_scalar() && node->type != Type::NUL) reason += "; put it in quotes";
  report.fail(path, reason);
  return std::nullopt;
}

// Optional text: absent or empty both mean not given.
std::optional<std::string> read_optional_text(const Record& r, std::string_view key) {
  const Node* node = r.get(key);
  if (node == nullptr || node->type == Type::NUL) return std::nullopt;
  return read_text(node, r.at(key), r.report());
}

std::optional<std::string> read_citation(const Node* node, const std::string& path, Report& report) {
  auto text = read_text(node, path, report);
  if (!text) return std::nullopt;
  // Counting code points means an accented letter in two bytes counts once. The text is measured
  // as written, blanks included: 19 characters fail and 20 pass.
  if (const std::size_t n = core::code_point_count(*text); n < MIN_CITATION) {
    report.fail(path, "must quote the published words in at least " + std::to_string(MIN_CITATION) +
                          " characters, not " + std::to_string(n));
    return std::nullopt;
  }
  return text;
}

std::optional<double> read_number(const Node* node, const std::string& path, Report& report) {
  if (node == nullptr) return std::nullopt;
  // A quoted number such as "15" is text and is refused. Both accepted types are then taken from
  // the node's real value.
  if (node->type != Type::INT && node->type != Type::FLOAT) {
    report.fail(path, "must be a number, but " + found(*node));
    return std::nullopt;
  }
  // YAML can write infinity and not-a-number as floats; neither could be compared with a threshold
  // in a useful way.
  if (!std::isfinite(node->real)) {
    report.fail(path, "must be a finite number, not " + node->source);
    return std::nullopt;
  }
  return node->real;
}

std::optional<std::int64_t> read_whole(const Node* node, const std::string& path, Report& report) {
  const auto value = read_number(node, path, report);
  if (!value) return std::nullopt;
  // Taken straight from the integer, as a double cannot hold every whole number above 2^53. What
  // follows handles floats, where 15.0 gives 15 and 7.5 is refused, and integers too big for 64
  // bits.
  if (node->type == Type::INT && node->int_fits) return node->integer;
  if (*value != std::trunc(*value)) {
    report.fail(path, "must be a whole number, not " + node->source);
    return std::nullopt;
  }
  // The limit lies just under 2^63, about 9.22e18, so the cast below stays in range; converting a
  // double outside it would be undefined behaviour.
  if (std::abs(*value) >= 9.2e18) {
    report.fail(path, "is too large: " + node->source);
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*value);
}

template <class E>
std::optional<E> read_word(const Node* node, const std::string& path, Report& report, std::initializer_list<E> values) {
  const auto text = read_text(node, path, report);
  if (!text) return std::nullopt;
  std::vector<std::string> words;
  for (const E value : values) {
    // Compared exactly with the word used in output, so "Cumulative" with a capital is refused.
    // The words gathered on the way serve only the message.
    if (word(value) == *text) return value;
    words.push_back(core::quoted(word(value)));
  }
  report.fail(path, "must be one of " + core::join(words, ", ") + ", not " + core::quoted(*text));
  return std::nullopt;
}

// A mapping from text keys to records read by `read_entry`.
template <class T, class ReadEntry>
std::optional<Keyed<T>> read_keyed(const Node* node, const std::string& path, Report& report, ReadEntry read_entry) {
  if (node == nullptr) return std::nullopt;
  if (node->type != Type::MAP) {
    report.fail(path, "must be a mapping, but " + found(*node));
    return std::nullopt;
  }
  Keyed<T> out;
  bool ok = true;
  for (const auto& [key, value] : node->entries) {
    if (key->type != Type::STR) {
      report.fail(key_path(path, key->source), "keys must be text, but " + found(*key));
      ok = false;
      continue;
    }
    // The key goes along because read_criterion applies a stricter range to certain names; the
    // other readers ignore it.
    auto entry = read_entry(value.get(), key_path(path, key->source), key->source);
    if (entry) {
      out.emplace_back(key->source, std::move(*entry));
    } else {
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

// False, and reported, when a number that was read is not above 0.
template <class Number>
bool above_zero(const Record& r, std::string_view key, const std::optional<Number>& value) {
  // A missing value passes, because the reader that failed to produce it has dealt with the
  // report. Past this line a value was read from this key, so the lookup below cannot be null.
  if (!value || *value > 0) return true;
  r.report().fail(r.at(key), "must be above 0, not " + r.get(key)->source);
  return false;
}

std::optional<Source> read_source(const Node* node, const std::string& path, Report& report) {
  Record r(node, path, {"document", "publisher", "objective", "technical_note", "url", "retrieved"}, report);
  if (!r.valid()) return std::nullopt;
  const auto document = read_text(r.required("document"), r.at("document"), report);
  const auto publisher = read_text(r.required("publisher"), r.at("publisher"), report);
  auto objective = read_optional_text(r, "objective");
  auto technical_note = read_optional_text(r, "technical_note");
  auto url = read_optional_text(r, "url");
  auto retrieved = read_optional_text(r, "retrieved");
  // Checked after all six fields have been read, so a missing document does not hide a bad
  // publisher or link. A badly typed optional field comes back as absent, yet its line in the
  // report still stops the load.
  if (!document || !publisher) return std::nullopt;
  return Source(*document, *publisher, objective, technical_note, url, retrieved);
}

std::optional<Assessment> read_assessment(const Node* node, const std::string& path, Report& report) {
  Record r(node, path,
           {"date", "window_start", "window_end", "timestep_minutes", "citation", "continuity", "weighting"}, report);
  if (!r.valid()) return std::nullopt;
  // The date and both window texts are checked here for being text, not for their form.
  const auto date = read_text(r.required("date"), r.at("date"), report);
  const auto start = read_text(r.required("window_start"), r.at("window_start"), report);
  const auto end = read_text(r.required("window_end"), r.at("window_end"), report);
  const auto step = read_whole(r.required("timestep_minutes"), r.at("timestep_minutes"), report);
  const bool step_above_zero = above_zero(r, "timestep_minutes", step);
  const auto citation = read_citation(r.required("citation"), r.at("citation"), report);
  // Starting from the default keeps two cases apart: an absent key leaves it in place, while a
  // present but wrong one replaces it with no value and fails the record. A key written with
  // nothing after it counts as present and is refused.
  std::optional<Continuity> continuity = Continuity::CUMULATIVE;
  if (const Node* n = r.get("continuity")) {
    continuity = read_word(n, r.at("continuity"), report, {Continuity::CUMULATIVE, Continuity::CONTINUOUS});
  }
  std::optional<Weighting> weighting = Weighting::TRAPEZOIDAL;
  if (const Node* n = r.get("weighting")) {
    weighting = read_word(n, r.at("weighting"), report, {Weighting::TRAPEZOIDAL, Weighting::UNIFORM});
  }
  if (!date || !start || !end || !step || !step_above_zero || !citation || !continuity || !weighting) {
    return std::nullopt;
  }
  return Assessment(*date, *start, *end, step.value_or(0), *citation, *continuity, *weighting);
}

std::optional<AreaVariant> read_area(const Node* node, const std::string& path, Report& report) {
  Record r(node, path, {"label", "minimum_sunlight_minutes", "citation"}, report);
  if (!r.valid()) return std::nullopt;
  const auto label = read_text(r.required("label"), r.at("label"), report);
  // Read as a plain number, unlike the timestep, so a fraction of a minute such as 7.5 is allowed.
  const auto minutes = read_number(r.required("minimum_sunlight_minutes"), r.at("minimum_sunlight_minutes"), report);
  const bool minutes_above_zero = above_zero(r, "minimum_sunlight_minutes", minutes);
  const auto citation = read_citation(r.required("citation"), r.at("citation"), report);
  if (!label || !minutes || !minutes_above_zero || !citation) return std::nullopt;
  return AreaVariant(*label, minutes.value_or(0.0), *citation);
}

std::optional<Criterion> read_criterion(const Node* node, const std::string& path, std::string_view key,
                                        Report& report) {
  Record r(node, path, {"value", "citation"}, report);
  if (!r.valid()) return std::nullopt;
  const auto value = read_number(r.required("value"), r.at("value"), report);
  // The required criteria are shares of apartments; outside [0, 1] no building could meet them.
  const bool share = std::find(REQUIRED_CRITERIA.begin(), REQUIRED_CRITERIA.end(), key) != REQUIRED_CRITERIA.end();
  // A missing value becomes 0, which is in range, so it draws no second message and the lookup of
  // its source below is reached only for a value that was read.
  const double v = value.value_or(0.0);
  // For a required criterion 0.7 passes and 70 is refused, which catches a percentage written as
  // such. Other criteria may hold any finite number.
  const bool in_range = !share || (v >= 0.0 && v <= 1.0);
  if (!in_range) {
    report.fail(r.at("value"),
                "is a share of apartments and must lie from 0 to 1 (0.7 for 70%), not " + r.get("value")->source);
  }
  auto citation = read_citation(r.required("citation"), r.at("citation"), report);
  if (citation) {
    citation = core::trimmed(*citation);
    // The length check counted blanks, so a citation of 20 spaces gets this far and is refused
    // here. The trimmed text is what the criterion stores.
    if (citation->empty()) {
      report.fail(r.at("citation"), "citation must not be blank");
      citation.reset();
    }
  }
  if (!value || !in_range || !citation) return std::nullopt;
  return Criterion(v, *citation);
}

std::optional<Interpretation> read_interpretation(const Node* node, const std::string& path, Report& report) {
  // The whole section may be left out and gives the defaults. A section written with nothing under
  // it is a node that is no mapping, so it is refused instead.
  if (node == nullptr) return Interpretation();
  Record r(node, path, {"compliance_requires", "no_sunlight_requires", "apartments_without_open_space"}, report);
  if (!r.valid()) return std::nullopt;
  // Shared by the two settings that take "both" or "either"; an absent key means both.
  auto requires_at = [&](std::string_view key) -> std::optional<Requires> {
    const Node* n = r.get(key);
    if (n == nullptr) return Requires::BOTH;
    return read_word(n, r.at(key), report, {Requires::BOTH, Requires::EITHER});
  };
  const auto compliance = requires_at("compliance_requires");
  const auto no_sunlight = requires_at("no_sunlight_requires");
  std::optional<MissingOpenSpacePolicy> policy = MissingOpenSpacePolicy::LIVING_ROOM_ONLY;
  if (const Node* n = r.get("apartments_without_open_space")) {
    policy = read_word(n, r.at("apartments_without_open_space"), report,
                       {MissingOpenSpacePolicy::LIVING_ROOM_ONLY, MissingOpenSpacePolicy::EXCLUDED,
                        MissingOpenSpacePolicy::NON_COMPLIANT});
  }
  if (!compliance || !no_sunlight || !policy) return std::nullopt;
  return Interpretation(*compliance, *no_sunlight, *policy);
}

// Reads the sections in a fixed order into one report and builds the ruleset only when there is
// nothing to report. The result holds its own data, so the tree may be freed afterwards.
Ruleset validated(const Node& root, std::string_view path) {
  Report report;
  Record r(&root, "",
           {"name", "version", "title", "source", "assessment", "areas", "criteria", "interpretation", "notes"},
           report);
  const auto name = read_text(r.required("name"), "name", report);
  const auto version = read_text(r.required("version"), "version", report);
  const auto title = read_text(r.required("title"), "title", report);
  const auto source = read_source(r.required("source"), "source", report);
  const auto assessment = read_assessment(r.required("assessment"), "assessment", report);
  auto areas = read_keyed<AreaVariant>(
      r.required("areas"), "areas", report,
      [&](const Node* n, const std::string& p, std::string_view) { return read_area(n, p, report); });
  // An empty mapping passes read_keyed, but a study needs an area to take its minimum duration
  // from.
  if (areas && areas->empty()) {
    report.fail("areas", "must hold at least one area");
    areas.reset();
  }
  const auto criteria = read_keyed<Criterion>(
      r.required("criteria"), "criteria", report,
      [&](const Node* n, const std::string& p, std::string_view key) { return read_criterion(n, p, key, report); });
  const auto interpretation = read_interpretation(r.get("interpretation"), "interpretation", report);
  // Starts as an empty list rather than no value, so that a file without notes passes the check
  // below.
  std::optional<Keyed<std::string>> notes = Keyed<std::string>{};
  if (const Node* n = r.get("notes")) {
    notes = read_keyed<std::string>(n, "notes", report, [&](const Node* value, const std::string& p, std::string_view) {
      return read_text(value, p, report);
    });
  }
  // Both halves are needed: an unknown key fills the report while all fields are present, and
  // testing the fields is what allows them to be dereferenced below.
  if (!report.empty() || !name || !version || !title || !source || !assessment || !areas || !criteria ||
      !interpretation || !notes) {
    throw RulesetError(std::string(path) + " is not a valid ruleset: " + report.text());
  }

  // Done as a second stage, after the criteria are known to be well formed, so the message can
  // list the absent ones together. Ruleset::describe relies on both being there. Extra criteria
  // are kept.
  std::vector<std::string> missing;
  for (const std::string_view key : REQUIRED_CRITERIA) {
    const bool present = std::any_of(criteria->begin(), criteria->end(), [&](const auto& c) { return c.first == key; });
    if (!present) missing.emplace_back(key);
  }
  if (!missing.empty()) {
    throw RulesetError(std::string(path) + " is missing required criteria: " + core::join(missing, ", "));
  }
  return Ruleset(*name, *version, *title, *source, *assessment, std::move(*areas), *criteria, *interpretation, *notes);
}

// The file suffix of the last path component, as a path library sees it.
bool has_suffix(std::string_view argument) {
  const auto slash = argument.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? argument : argument.substr(slash + 1);
  const auto dot = last.rfind('.');
  // The dot must have something on both sides: "adg.yaml" has a suffix, while ".yaml", "adg." and
  // ".." have none. Only the last component counts, so "v1.2/adg" has none either.
  return dot != std::string_view::npos && dot > 0 && dot + 1 < last.size();
}

bool is_identifier(std::string_view name) {
  // A leading digit is refused, as is an empty name. The character test takes ASCII only, which
  // rules out dots and slashes.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string read_file(const std::string& path) {
  // stdio rather than a stream: a stream reports a failed read as the end of the file.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw RulesetError(path + " cannot be read: " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno and so spoil the message.
  const int error = errno;
  std::fclose(file);
  if (failed) throw RulesetError(path + " cannot be read: " + std::strerror(error));
  // Checked before parsing so that the user gets the exact byte and its offset, counted from 0,
  // rather than a YAML error.
  if (const std::size_t at = core::utf8_fault(bytes); at != std::string::npos) {
    char hex[8];
    // The cast stops a negative char from being sign-extended: byte ff prints as 0xff, not
    // 0xffffffff, which would not fit the buffer.
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(bytes[at]));
    throw RulesetError(path + " is not UTF-8 text: the byte " + hex + " at offset " + std::to_string(at) +
                       " is not valid UTF-8. Save the file as UTF-8.");
  }
  return bytes;
}

}  // namespace

Ruleset parse_ruleset(std::string_view text, std::string_view path) {
  yaml::NodePtr root;
  try {
    root = yaml::parse(text);
  } catch (const yaml::YamlError& e) {
    // Rethrown so that callers have one type to catch, with the path in front.
    throw RulesetError(std::string(path) + " is not valid YAML: " + e.what());
  }
  // The null test must come first; it covers a parse that yields no root node. A list or a single
  // value at the top is refused as well.
  if (root == nullptr || root->type != Type::MAP) {
    throw RulesetError(std::string(path) + " must contain a mapping at the top level");
  }
  return validated(*root, path);
}

// Only works out the path: it tests neither that the file exists nor that the name is a plain
// identifier. load_ruleset makes those checks itself and must keep to the same rule for names and
// paths.
std::filesystem::path ruleset_file(std::string_view name_or_path) {
  if (has_suffix(name_or_path)) return std::filesystem::path(name_or_path);
  return std::filesystem::path(rulesets_folder()) / (std::string(name_or_path) + ".yaml");
}

Ruleset load_ruleset(std::string_view name_or_path) {
  // Passing an error code selects the overload that does not throw, so a path that cannot be
  // examined counts as no file and ends in a RulesetError.
  std::error_code ec;
  if (!has_suffix(name_or_path)) {
    // A name: only a plain identifier, so no name can reach outside the folder.
    if (!is_identifier(name_or_path)) {
      throw RulesetError(core::quoted(name_or_path) + " is not a ruleset name (letters, digits and underscores, " +
                         "looked up in " + rulesets_folder() +
                         "), and a path is taken as a ruleset file only when the file's name has a suffix, such as "
                         ".yaml. Built-in rulesets: " +
                         builtin_names() + ".");
    }
    const std::string path = rulesets_folder() + "/" + std::string(name_or_path) + ".yaml";
    // A file in the folder wins over the compiled-in text, so editing it takes effect. Any
    // identifier works here, not just the built-in names.
    if (std::filesystem::is_regular_file(path, ec)) return parse_ruleset(read_file(path), path);
    const std::string_view text = builtin_ruleset_text(name_or_path);
    if (text.empty()) throw RulesetError("No ruleset at " + path + ". Built-in rulesets: " + builtin_names() + ".");
    // Errors in the compiled-in text are reported under the folder path, although no file is
    // there.
    return parse_ruleset(text, path);
  }
  // A path is used as given, relative to the working directory unless absolute, and has no
  // built-in text to fall back on.
  const std::string path(name_or_path);
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw RulesetError("No ruleset at " + path + ". Built-in rulesets: " + builtin_names() + ".");
  }
  return parse_ruleset(read_file(path), path);
}

}  // namespace quembra::rules
