/*
 * Judges measured sunlight against a ruleset and words the result. assess_building() takes the
 * limits from the ruleset and its area, has each apartment judged by assess_apartment(), and
 * tallies the counted ones into shares. The BuildingAssessment it returns compares those shares
 * with the two criteria, and summary() prints the outcome. The ruleset's interpretation decides
 * how a living room and an open space combine and what a missing open space means.
 */
#include "rules/assessment.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::rules {

ApartmentMeasurement::ApartmentMeasurement(std::string apartment_id, std::string apartment_name,
                                           double living_room_minutes, double living_room_continuous_minutes,
                                           std::optional<double> open_space_minutes,
                                           std::optional<double> open_space_continuous_minutes,
                                           std::optional<bool> sun_reaches_living_room)
    : apartment_id_(std::move(apartment_id)),
      apartment_name_(std::move(apartment_name)),
      living_room_minutes_(living_room_minutes),
      living_room_continuous_minutes_(living_room_continuous_minutes),
      open_space_minutes_(open_space_minutes),
      open_space_continuous_minutes_(open_space_continuous_minutes),
      sun_reaches_living_room_(sun_reaches_living_room) {
  // assess_apartment() takes an absent open-space figure to mean there is no open space. With only
  // one of the pair, that answer would change with the ruleset's continuity.
  if (open_space_minutes_.has_value() != open_space_continuous_minutes_.has_value()) {
    throw std::invalid_argument("apartment " + core::quoted(apartment_name_) +
                                ": the open space's cumulative and continuous minutes come together or not at all");
  }
}

double ApartmentMeasurement::governing(Continuity continuity) const {
  return continuity == Continuity::CUMULATIVE ? living_room_minutes_ : living_room_continuous_minutes_;
}

std::optional<double> ApartmentMeasurement::governing_open_space(Continuity continuity) const {
  return continuity == Continuity::CUMULATIVE ? open_space_minutes_ : open_space_continuous_minutes_;
}

namespace {

ApartmentResult assess_apartment(const ApartmentMeasurement& m, double minimum, Continuity continuity,
                                 const Interpretation& reading) {
  const double living = m.governing(continuity);
  const std::optional<double> open = m.governing_open_space(continuity);
  // These starting values are what a policy leaves in place when it does not set them;
  // NON_COMPLIANT, for one, relies on meets being false already.
  bool counted = true;
  bool meets = false;
  bool dark = false;
  double governing = living;
  std::string note;
  if (!open) {
    const MissingOpenSpacePolicy policy = reading.apartments_without_open_space();
    note = "no private open space; " + std::string(word(policy));
    switch (policy) {
      // dark stays false too, so an excluded apartment gets no aspect note even with zero minutes.
      case MissingOpenSpacePolicy::EXCLUDED: counted = false; break;
      // Fails however sunny the living room is, but still counts as dark only when that room gets
      // nothing.
      case MissingOpenSpacePolicy::NON_COMPLIANT: dark = living <= 0.0; break;
      case MissingOpenSpacePolicy::LIVING_ROOM_ONLY:
        meets = living >= minimum;
        dark = living <= 0.0;
        break;
    }
  } else {
    // The governing figure is the one that decides: the smaller when both spaces have to reach the
    // minimum, the larger when one is enough. With 150 and 90 minutes against a minimum of 120,
    // BOTH fails on 90 and the other reading passes on 150.
    if (reading.compliance_requires() == Requires::BOTH) {
      governing = std::min(living, *open);
      meets = governing >= minimum;
    } else {
      governing = std::max(living, *open);
      meets = living >= minimum || *open >= minimum;
    }
    // Read independently of the compliance rule. BOTH needs the larger figure to be zero,
    // otherwise one sunless space is enough, so an apartment with 150 and 0 minutes can meet the
    // minimum and be dark as well.
    dark = reading.no_sunlight_requires() == Requires::BOTH ? std::max(living, *open) <= 0.0
                                                            : std::min(living, *open) <= 0.0;
  }
  // Only an explicit "never" counts: an unknown aspect is not blamed.
  const bool by_aspect = dark && m.sun_reaches_living_room() == false;
  // The separator is added only when the open-space policy has already put something in the note.
  if (by_aspect) note += (note.empty() ? "" : "; ") + std::string("the sun never reaches this aspect");
  return ApartmentResult(m.apartment_id(), m.apartment_name(), m.living_room_minutes(), m.open_space_minutes(),
                         governing, meets, dark, counted, note, by_aspect);
}

std::string verdict_word(bool pass) { return pass ? "pass" : "FAIL"; }

}  // namespace

BuildingAssessment assess_building(std::span<const ApartmentMeasurement> measurements, const Ruleset& ruleset,
                                   std::string_view area_key) {
  // Looked up before any apartment is judged, so an unknown area fails without partial work.
  const AreaVariant& area = ruleset.area(area_key);
  // The criteria are picked by position: the first is the share that has to meet the minimum, the
  // second the cap on dark apartments. Reordering REQUIRED_CRITERIA would swap the two limits
  // without an error.
  const double required = ruleset.criterion(REQUIRED_CRITERIA[0]).value();
  const double cap = ruleset.criterion(REQUIRED_CRITERIA[1]).value();
  const Continuity continuity = ruleset.assessment().continuity();

  std::vector<ApartmentResult> results;
  results.reserve(measurements.size());
  std::int64_t counted = 0;
  std::int64_t meeting = 0;
  std::int64_t dark = 0;
  std::int64_t by_aspect = 0;
  for (const ApartmentMeasurement& m : measurements) {
    results.push_back(assess_apartment(m, area.minimum_sunlight_minutes(), continuity, ruleset.interpretation()));
    const ApartmentResult& r = results.back();
    // Uncounted apartments stay in the results but out of the tallies and the divisor: of 10
    // measured with 2 excluded, 6 that meet the minimum make 6/8, or 0.75.
    if (!r.counted()) continue;
    ++counted;
    meeting += r.meets_minimum() ? 1 : 0;
    dark += r.receives_no_sunlight() ? 1 : 0;
    // A subset of dark, since assess_apartment() sets this flag only for dark apartments.
    by_aspect += r.sun_never_reaches() ? 1 : 0;
  }
  // With nothing counted both shares are 0 rather than NaN. That stays within a cap of 0 or more
  // but fails any required share above 0.
  const auto share = [&](std::int64_t n) {
    return counted == 0 ? 0.0 : static_cast<double>(n) / static_cast<double>(counted);
  };
  return BuildingAssessment(ruleset.name(), ruleset.version(), std::string(area_key), area.label(),
                            area.minimum_sunlight_minutes(), continuity, std::move(results), counted, meeting, dark,
                            share(meeting), share(dark), required, cap, by_aspect);
}

// The pass and fail words come from the stored shares, not from the formatted percentages, so a
// figure that rounds up to the target can still read FAIL.
std::string BuildingAssessment::summary() const {
  const std::string counted = std::to_string(counted_total_);
  std::string out = std::string(complies() ? "COMPLIES" : "DOES NOT COMPLY") + ": " + std::to_string(meeting_minimum_) +
                    "/" + counted + " apartments (" + core::percent(compliant_share_, 1) + ") receive at least " +
                    core::general(minimum_minutes_) + " minutes, target " + core::percent(required_share_, 0) + " [" +
                    verdict_word(meets_minimum_share()) + "]\n";
  out += "  " + std::to_string(with_no_sunlight_) + "/" + counted + " (" + core::percent(no_sunlight_share_, 1) +
         ") receive no direct sunlight, cap " + core::percent(maximum_no_sunlight_share_, 0) + " [" +
         verdict_word(within_no_sunlight_cap()) + "]";
  // Left out at zero. The number is part of the dark count in the line above, not an addition to
  // it.
  if (sun_never_reaches_ > 0) {
    out += "\n    of those, " + std::to_string(sun_never_reaches_) +
           " face away from the sun all day -- aspect, not obstruction";
  }
  return out;
}

}  // namespace quembra::rules
