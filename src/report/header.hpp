// The provenance header every results file carries above its numbers, and the
// forms it takes: comment lines above a CSV table, an object in a JSON document.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ingest/provenance.hpp"
#include "report/json_text.hpp"
#include "rules/assessment.hpp"
#include "rules/ruleset.hpp"

namespace quembra::report {

inline constexpr std::string_view INTERPRETATION_NOTE =
    "These are readings of the published wording, not the wording itself. They change which apartments pass and "
    "are recorded for that reason.";

// An ordered mapping of text, numbers, truth values, none, lists and mappings.
using Header = Document;

// "orvant 0.0.1".
std::string tool_text();

// Now in UTC, to whole seconds, with the offset: "2026-06-21T03:00:00+00:00".
std::string generation_time();

// The scene's provenance with its keys in their recorded order.
Document provenance_document(const ingest::Provenance& provenance);

Header build_header(const rules::BuildingAssessment& assessment, const rules::Ruleset& ruleset,
                    std::string_view site_description, const ingest::Provenance& provenance,
                    std::string_view scene_description, std::string_view generated_at);

// A header value as a comment line shows it: reals shortest round-trip keeping
// ".0", True/False/None, a list as a parenthesised tuple of quoted items; then
// every whitespace run made one blank.
std::string header_value_text(const Document& value);

// "# {dotted key path}: {text}" for every leaf, depth first, each ending CR LF.
std::string comment_lines(const Header& header);

// A CSV field, in double quotes (inner ones doubled) only when it holds a comma,
// a double quote, a CR or an LF.
std::string csv_field(std::string_view value);

// Fields joined by commas and ended with CR LF.
std::string csv_row(const std::vector<std::string>& fields);

// The folder made when missing, the whole text written at once, a file already
// there replaced. `platform_line_ends` writes each "\n" as the platform's line end.
std::filesystem::path write_text(const std::filesystem::path& destination, std::string_view text,
                                 bool platform_line_ends);

}  // namespace quembra::report
