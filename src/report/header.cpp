/*
 * Builds the header document that goes with a result and supplies the text helpers for writing it
 * out. build_header gathers the rules, readings and provenance into one nested document;
 * comment_lines flattens such a document into # lines for CSV, one per value, with nested keys
 * joined by dots. csv_field and csv_row do the quoting, and write_text passes finished text on to
 * be written, adjusting line ends where asked. The functions share no state, and the generation
 * time is an argument, so the same inputs can reproduce the same header.
 */
#include "report/header.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/text.hpp"
#include "package/disclaimer.hpp"
#include "package/package.hpp"
#include "report/write_error.hpp"

namespace quembra::report {

std::string tool_text() {
  std::string text = "orvant ";
  text += package::VERSION;
  return text;
}

std::string generation_time() {
  // Cut to whole seconds, the finest unit the text shows.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[40];
  // The offset is fixed text, correct only because gmtime_r fills the fields in UTC. The result
  // has 25 characters for a four-digit year, well within the buffer.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return buffer;
}

namespace {

// Converts by the type held, and calls back into provenance_document for nested provenance, so the
// depth follows the data. A value of none of the listed types becomes null.
Document provenance_value(const ingest::ProvenanceValue& value) {
  using ingest::ProvenanceValue;
  const auto& held = value.value();
  if (value.holds<bool>()) return value.as<bool>();
  if (value.holds<std::int64_t>()) return value.as<std::int64_t>();
  if (value.holds<double>()) return value.as<double>();
  if (value.holds<std::string>()) return value.as<std::string>();
  if (value.holds<std::vector<std::string>>()) {
    Document list = Document::array();
    for (const std::string& item : value.as<std::vector<std::string>>()) list.push_back(item);
    return list;
  }
  if (value.holds<ingest::Provenance>()) return provenance_document(value.as<ingest::Provenance>());
  (void)held;
  return nullptr;
}

Document source_document(const rules::Source& source) {
  Document out = Document::object();
  out["document"] = source.document();
  out["publisher"] = source.publisher();
  const std::pair<const char*, const std::optional<std::string>*> optional_fields[] = {
      {"objective", &source.objective()},
      {"technical_note", &source.technical_note()},
      {"url", &source.url()},
      {"retrieved", &source.retrieved()}};
  // A field without a value is left out altogether instead of being written as null, so it gets no
  // comment line either.
  for (const auto& [key, field] : optional_fields)
    if (field->has_value()) out[key] = **field;
  return out;
}

// Walks objects depth first and writes a line when it reaches something that is not an object. A
// member window inside metric comes out as "# metric.window: " and its value. An array stays on
// one line, and an empty object writes nothing.
void append_comments(std::string& out, const Document& value, const std::string& path) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      std::string child = path;
      // No dot at the top level, where the path is still empty.
      if (!child.empty()) child += '.';
      child += key;
      append_comments(out, member, child);
    }
    return;
  }
  out += "# ";
  out += path;
  out += ": ";
  out += header_value_text(value);
  out += "\r\n";
}

// Writes values in Python's notation: True, False, None, and arrays as tuples. A string standing
// alone is left bare, while one inside an array is quoted so that a comma in it cannot be taken
// for a separator.
std::string raw_text(const Document& value) {
  switch (value.type()) {
    case Document::value_t::string: return value.get_ref<const std::string&>();
    case Document::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case Document::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Document::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Document::value_t::number_float: return core::real_text(value.get<double>());
    case Document::value_t::array: {
      std::string out = "(";
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ", ";
        const Document& item = value[i];
        out += item.is_string() ? core::quoted(item.get_ref<const std::string&>()) : raw_text(item);
      }
      // A single item keeps a trailing comma, as a Python tuple does: an array holding 3 reads
      // (3,), an empty one ().
      if (value.size() == 1) out += ',';
      out += ')';
      return out;
    }
    default: return "None";
  }
}

}  // namespace

Document provenance_document(const ingest::Provenance& provenance) {
  Document out = Document::object();
  for (const auto& [key, value] : provenance) out[key] = provenance_value(value);
  return out;
}

// The required shares are read from the assessment, but their citations and the minimum minutes
// from the ruleset. Nothing here compares the two, so the caller has to pass the ruleset the
// assessment was made under.
Header build_header(const rules::BuildingAssessment& assessment, const rules::Ruleset& ruleset,
                    std::string_view site_description, const ingest::Provenance& provenance,
                    std::string_view scene_description, std::string_view generated_at) {
  const rules::AreaVariant& area = ruleset.area(assessment.area_key());
  const rules::Criterion& required = ruleset.criterion("minimum_compliant_share");
  const rules::Criterion& cap = ruleset.criterion("maximum_no_sunlight_share");
  const rules::Assessment& rules_day = ruleset.assessment();

  Document rules_part = Document::object();
  rules_part["identifier"] = ruleset.identifier();
  rules_part["title"] = ruleset.title();
  rules_part["area"] = assessment.area_key();
  rules_part["area_label"] = area.label();
  rules_part["minimum_sunlight_minutes"] = area.minimum_sunlight_minutes();
  rules_part["minimum_sunlight_citation"] = area.citation();
  rules_part["required_share"] = assessment.required_share();
  rules_part["required_share_citation"] = required.citation();
  rules_part["maximum_no_sunlight_share"] = assessment.maximum_no_sunlight_share();
  rules_part["maximum_no_sunlight_citation"] = cap.citation();
  rules_part["assessment_date"] = rules_day.date();
  rules_part["window"] = rules_day.window_start() + "-" + rules_day.window_end();
  rules_part["timestep_minutes"] = rules_day.timestep_minutes();
  rules_part["continuity"] = std::string(rules::word(rules_day.continuity()));
  rules_part["weighting"] = std::string(rules::word(rules_day.weighting()));
  rules_part["source"] = source_document(ruleset.source());

  const rules::Interpretation& readings = ruleset.interpretation();
  Document interpretation = Document::object();
  interpretation["compliance_requires"] = std::string(rules::word(readings.compliance_requires()));
  interpretation["no_sunlight_requires"] = std::string(rules::word(readings.no_sunlight_requires()));
  interpretation["apartments_without_open_space"] = std::string(rules::word(readings.apartments_without_open_space()));
  interpretation["note"] = std::string(INTERPRETATION_NOTE);

  Header header = Document::object();
  header["status"] = std::string(package::STATUS);
  header["disclaimer"] = std::string(package::DISCLAIMER);
  header["tool"] = tool_text();
  header["generated_at"] = std::string(generated_at);
  header["site"] = std::string(site_description);
  header["scene"] = std::string(scene_description);
  header["ruleset"] = std::move(rules_part);
  header["interpretation"] = std::move(interpretation);
  header["provenance"] = provenance_document(provenance);
  return header;
}

// Whitespace is collapsed because the # mark is written once per value: a line break inside one
// would start a line that reads as data.
std::string header_value_text(const Document& value) { return core::collapse_whitespace(raw_text(value)); }

std::string comment_lines(const Header& header) {
  std::string out;
  append_comments(out, header, "");
  return out;
}

// Quotes a field only if it holds a comma, a quote or a line-break character, and doubles the
// quotes inside: a"b becomes "a""b". Other fields, empty ones included, pass through unchanged.
std::string csv_field(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_row(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
  return out;
}

// The flag matters only on Windows, where it puts a carriage return before each line feed. Text
// that already has CRLF must pass false, or the carriage return would be doubled.
std::filesystem::path write_text(const std::filesystem::path& destination, std::string_view text,
                                 bool platform_line_ends) {
#ifdef _WIN32
  if (platform_line_ends) {
    std::string crlf;
    // Leaves room for one added character in sixteen; text with shorter lines just makes the
    // string grow again.
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    return write_result_bytes(destination, crlf);
  }
#else
  (void)platform_line_ends;
#endif
  return write_result_bytes(destination, text);
}

}  // namespace quembra::report
