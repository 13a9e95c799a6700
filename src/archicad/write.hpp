// One building assessment onto the project's Zones as the result properties:
// apartments joined to Zones once, by IFC GlobalId, every value sent in one
// request and every per-value answer inspected, since Archicad answers success
// for a write that did nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "rules/assessment.hpp"

namespace quembra::archicad {

class ApartmentMatch {
 public:
  ApartmentMatch(std::map<std::string, std::string> by_apartment, std::vector<std::string> unmatched = {},
                 std::vector<std::string> ambiguous = {})
      : by_apartment_(std::move(by_apartment)), unmatched_(std::move(unmatched)), ambiguous_(std::move(ambiguous)) {}
  // Apartment id to the one Zone GUID it matched.
  const std::map<std::string, std::string>& by_apartment() const { return by_apartment_; }
  // Labels (the name, or the id when the name is empty) of apartments matching no element, or several.
  const std::vector<std::string>& unmatched() const { return unmatched_; }
  const std::vector<std::string>& ambiguous() const { return ambiguous_; }

 private:
  std::map<std::string, std::string> by_apartment_;
  std::vector<std::string> unmatched_;
  std::vector<std::string> ambiguous_;
};

class WriteReport {
 public:
  WriteReport(long long values_written, long long values_skipped, std::vector<std::string> zones_written,
              std::vector<std::string> zones_refused = {}, std::vector<std::string> zones_unmatched = {},
              std::vector<std::string> zones_ambiguous = {}, std::vector<std::string> failures = {},
              std::vector<std::string> failure_causes = {}, std::vector<std::string> zones_unavailable = {})
      : values_written_(values_written),
        values_skipped_(values_skipped),
        zones_written_(std::move(zones_written)),
        zones_refused_(std::move(zones_refused)),
        zones_unmatched_(std::move(zones_unmatched)),
        zones_ambiguous_(std::move(zones_ambiguous)),
        failures_(std::move(failures)),
        failure_causes_(std::move(failure_causes)),
        zones_unavailable_(std::move(zones_unavailable)) {}
  long long values_written() const { return values_written_; }
  long long values_skipped() const { return values_skipped_; }
  const std::vector<std::string>& zones_written() const { return zones_written_; }
  const std::vector<std::string>& zones_refused() const { return zones_refused_; }
  const std::vector<std::string>& zones_unmatched() const { return zones_unmatched_; }
  const std::vector<std::string>& zones_ambiguous() const { return zones_ambiguous_; }
  const std::vector<std::string>& failures() const { return failures_; }
  // The first failure of each zone: Tapir keeps its error across an element's
  // later properties, so only that one is a real cause.
  const std::vector<std::string>& failure_causes() const { return failure_causes_; }
  // The refused zones whose first failure was an empty result: the properties
  // are not available to them, which is their classification, not a lock.
  const std::vector<std::string>& zones_unavailable() const { return zones_unavailable_; }

  bool complete() const { return zones_unmatched_.empty() && zones_ambiguous_.empty() && failures_.empty(); }
  std::string describe() const;

 private:
  long long values_written_;
  long long values_skipped_;
  std::vector<std::string> zones_written_;
  std::vector<std::string> zones_refused_;
  std::vector<std::string> zones_unmatched_;
  std::vector<std::string> zones_ambiguous_;
  std::vector<std::string> failures_;
  std::vector<std::string> failure_causes_;
  std::vector<std::string> zones_unavailable_;
};

// "{code}: {note}" for an Archicad error code with a note, else "code {code}".
std::string explain_code(const Json& code);

// Every apartment's GlobalId looked up; one element is a match, none or several
// are listed, never guessed.
ApartmentMatch match_apartments(ArchicadConnection& connection, const rules::BuildingAssessment& assessment);

// "%Y-%m-%d %H:%M UTC" of now.
std::string run_stamp_now();

// Raises before writing anything when the run's group lacks any of the nine
// properties, and when the answer cannot be paired with the request.
WriteReport write_assessment(ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                             const std::optional<ApartmentMatch>& match = std::nullopt,
                             const std::optional<std::string>& run_stamp = std::nullopt);

}  // namespace quembra::archicad
