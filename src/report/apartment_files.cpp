/*
 * Turns one building assessment into two outputs: a CSV table of apartments and a JSON document
 * that adds the building-wide figures. Each output has a render step that only builds a string and
 * a write step that hands the string to write_text and returns the resulting path. JSON passes
 * through results_document first, so the tree can be used without its text. Both outputs read the
 * same assessment but round it differently, so their digits need not match.
 */
#include "report/apartment_files.hpp"

#include <vector>

#include "core/text.hpp"

namespace quembra::report {

namespace {

std::string yes_no(bool value) { return value ? "yes" : "no"; }

}  // namespace

// The cells of a row are matched to COLUMNS by position alone, so a column added or moved in one
// place must change in the other too.
std::string render_csv(const rules::BuildingAssessment& assessment, const Header& header) {
  std::string out = comment_lines(header);
  out += "#\r\n";
  out += csv_row(std::vector<std::string>(COLUMNS.begin(), COLUMNS.end()));
  const std::string identifier = assessment.ruleset_identifier();
  for (const rules::ApartmentResult& apartment : assessment.apartments()) {
    // The tests below ask whether a value is present, not whether it is nonzero: absent open space
    // leaves both cells blank, while a measured 0 gives "0.0" and "0.00". Hours are taken from the
    // unrounded minutes, so 125 minutes print as "125.0" and "2.08".
    const auto open_space = apartment.open_space_minutes();
    out += csv_row({apartment.apartment_id(), apartment.apartment_name(),
                    core::fixed(apartment.living_room_minutes(), 1),
                    core::fixed(apartment.living_room_minutes() / 60.0, 2),
                    open_space ? core::fixed(*open_space, 1) : "", open_space ? core::fixed(*open_space / 60.0, 2) : "",
                    core::fixed(apartment.governing_minutes(), 1), yes_no(apartment.meets_minimum()),
                    yes_no(apartment.receives_no_sunlight()), yes_no(apartment.sun_never_reaches()),
                    yes_no(apartment.counted()), apartment.note(), identifier, assessment.area_key()});
  }
  return out;
}

std::filesystem::path write_csv(const std::filesystem::path& destination, const rules::BuildingAssessment& assessment,
                                const Header& header) {
  return write_text(destination, render_csv(assessment, header), false);
}

Document results_document(const rules::BuildingAssessment& assessment, const Header& header) {
  Document summary = Document::object();
  summary["complies"] = assessment.complies();
  summary["counted_apartments"] = assessment.counted_total();
  summary["meeting_minimum"] = assessment.meeting_minimum();
  // Rounded for output only: 2 of 3 apartments gives 0.666667. The pass and fail flags come from
  // the assessment itself, so near a limit they can differ from a comparison made with this
  // rounded share.
  summary["compliant_share"] = core::round_to(assessment.compliant_share(), 6);
  summary["required_share"] = assessment.required_share();
  summary["meets_minimum_share"] = assessment.meets_minimum_share();
  summary["with_no_sunlight"] = assessment.with_no_sunlight();
  summary["sun_never_reaches"] = assessment.sun_never_reaches();
  summary["no_sunlight_share"] = core::round_to(assessment.no_sunlight_share(), 6);
  summary["maximum_no_sunlight_share"] = assessment.maximum_no_sunlight_share();
  summary["within_no_sunlight_cap"] = assessment.within_no_sunlight_cap();
  summary["minimum_sunlight_minutes"] = assessment.minimum_minutes();
  summary["continuity"] = std::string(rules::word(assessment.continuity()));

  Document apartments = Document::array();
  for (const rules::ApartmentResult& apartment : assessment.apartments()) {
    Document row = Document::object();
    row["apartment_id"] = apartment.apartment_id();
    row["apartment_name"] = apartment.apartment_name();
    row["living_room_minutes"] = core::round_to(apartment.living_room_minutes(), 3);
    const auto open_space = apartment.open_space_minutes();
    // Absent open space becomes null and the key stays, so each apartment object has the same
    // fields. Both branches are wrapped in Document because a number and nullptr share no common
    // type.
    row["open_space_minutes"] = open_space ? Document(core::round_to(*open_space, 3)) : Document(nullptr);
    row["governing_minutes"] = core::round_to(apartment.governing_minutes(), 3);
    row["meets_minimum"] = apartment.meets_minimum();
    row["receives_no_sunlight"] = apartment.receives_no_sunlight();
    row["sun_never_reaches"] = apartment.sun_never_reaches();
    row["counted"] = apartment.counted();
    row["note"] = apartment.note();
    apartments.push_back(std::move(row));
  }

  Document document = Document::object();
  document["header"] = header;
  document["summary"] = std::move(summary);
  document["apartments"] = std::move(apartments);
  return document;
}

std::string render_json(const rules::BuildingAssessment& assessment, const Header& header) {
  return json_text(results_document(assessment, header));
}

std::filesystem::path write_json(const std::filesystem::path& destination, const rules::BuildingAssessment& assessment,
                                 const Header& header) {
  return write_text(destination, render_json(assessment, header), true);
}

}  // namespace quembra::report
