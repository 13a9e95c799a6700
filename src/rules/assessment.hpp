// Verdicts: each apartment's measured sun against a ruleset's minimum, under the
// ruleset's readings of the published wording, and the building's shares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ruleset.hpp"

namespace quembra::rules {

// What the engine measured for one apartment, minutes already reduced over its
// samples. No open-space minutes means the apartment has no private open space,
// which is not the same as one that gets no sun.
class ApartmentMeasurement {
 public:
  // std::invalid_argument when only one of the two open-space figures is given.
  ApartmentMeasurement(std::string apartment_id, std::string apartment_name, double living_room_minutes,
                       double living_room_continuous_minutes, std::optional<double> open_space_minutes = std::nullopt,
                       std::optional<double> open_space_continuous_minutes = std::nullopt,
                       std::optional<bool> sun_reaches_living_room = std::nullopt);

  const std::string& apartment_id() const { return apartment_id_; }
  const std::string& apartment_name() const { return apartment_name_; }
  double living_room_minutes() const { return living_room_minutes_; }
  double living_room_continuous_minutes() const { return living_room_continuous_minutes_; }
  std::optional<double> open_space_minutes() const { return open_space_minutes_; }
  std::optional<double> open_space_continuous_minutes() const { return open_space_continuous_minutes_; }
  // Whether the sun ever stands in front of the living-room glazing; absent when unknown.
  std::optional<bool> sun_reaches_living_room() const { return sun_reaches_living_room_; }

  // The living-room figure that counts under a continuity, and the open space's.
  double governing(Continuity continuity) const;
  std::optional<double> governing_open_space(Continuity continuity) const;

 private:
  std::string apartment_id_;
  std::string apartment_name_;
  double living_room_minutes_;
  double living_room_continuous_minutes_;
  std::optional<double> open_space_minutes_;
  std::optional<double> open_space_continuous_minutes_;
  std::optional<bool> sun_reaches_living_room_;
};

// One apartment assessed, with what is needed to audit the verdict.
class ApartmentResult {
 public:
  ApartmentResult(std::string apartment_id, std::string apartment_name, double living_room_minutes,
                  std::optional<double> open_space_minutes, double governing_minutes, bool meets_minimum,
                  bool receives_no_sunlight, bool counted, std::string note = "", bool sun_never_reaches = false)
      : apartment_id_(std::move(apartment_id)),
        apartment_name_(std::move(apartment_name)),
        living_room_minutes_(living_room_minutes),
        open_space_minutes_(open_space_minutes),
        governing_minutes_(governing_minutes),
        meets_minimum_(meets_minimum),
        receives_no_sunlight_(receives_no_sunlight),
        counted_(counted),
        note_(std::move(note)),
        sun_never_reaches_(sun_never_reaches) {}

  const std::string& apartment_id() const { return apartment_id_; }
  const std::string& apartment_name() const { return apartment_name_; }
  // The measured cumulative minutes, whatever the continuity.
  double living_room_minutes() const { return living_room_minutes_; }
  std::optional<double> open_space_minutes() const { return open_space_minutes_; }
  // The figure the verdict was judged on.
  double governing_minutes() const { return governing_minutes_; }
  bool meets_minimum() const { return meets_minimum_; }
  bool receives_no_sunlight() const { return receives_no_sunlight_; }
  // Takes part in the building's shares.
  bool counted() const { return counted_; }
  // The readings applied to this apartment.
  const std::string& note() const { return note_; }
  // Dark because of its aspect, not an obstruction.
  bool sun_never_reaches() const { return sun_never_reaches_; }

 private:
  std::string apartment_id_;
  std::string apartment_name_;
  double living_room_minutes_;
  std::optional<double> open_space_minutes_;
  double governing_minutes_;
  bool meets_minimum_;
  bool receives_no_sunlight_;
  bool counted_;
  std::string note_;
  bool sun_never_reaches_;
};

// The building's verdict and the assumptions that produced it. Every field is set
// at construction, so invented results can be assessed records too.
class BuildingAssessment {
 public:
  BuildingAssessment(std::string ruleset_name, std::string ruleset_version, std::string area_key,
                     std::string area_label, double minimum_minutes, Continuity continuity,
                     std::vector<ApartmentResult> apartments, std::int64_t counted_total, std::int64_t meeting_minimum,
                     std::int64_t with_no_sunlight, double compliant_share, double no_sunlight_share,
                     double required_share, double maximum_no_sunlight_share, std::int64_t sun_never_reaches = 0)
      : ruleset_name_(std::move(ruleset_name)),
        ruleset_version_(std::move(ruleset_version)),
        area_key_(std::move(area_key)),
        area_label_(std::move(area_label)),
        minimum_minutes_(minimum_minutes),
        continuity_(continuity),
        apartments_(std::move(apartments)),
        counted_total_(counted_total),
        meeting_minimum_(meeting_minimum),
        with_no_sunlight_(with_no_sunlight),
        compliant_share_(compliant_share),
        no_sunlight_share_(no_sunlight_share),
        required_share_(required_share),
        maximum_no_sunlight_share_(maximum_no_sunlight_share),
        sun_never_reaches_(sun_never_reaches) {}

  const std::string& ruleset_name() const { return ruleset_name_; }
  const std::string& ruleset_version() const { return ruleset_version_; }
  const std::string& area_key() const { return area_key_; }
  const std::string& area_label() const { return area_label_; }
  double minimum_minutes() const { return minimum_minutes_; }
  Continuity continuity() const { return continuity_; }
  // In measurement order.
  const std::vector<ApartmentResult>& apartments() const { return apartments_; }
  std::int64_t counted_total() const { return counted_total_; }
  std::int64_t meeting_minimum() const { return meeting_minimum_; }
  std::int64_t with_no_sunlight() const { return with_no_sunlight_; }
  double compliant_share() const { return compliant_share_; }
  double no_sunlight_share() const { return no_sunlight_share_; }
  double required_share() const { return required_share_; }
  double maximum_no_sunlight_share() const { return maximum_no_sunlight_share_; }
  std::int64_t sun_never_reaches() const { return sun_never_reaches_; }

  bool meets_minimum_share() const { return compliant_share_ >= required_share_; }
  bool within_no_sunlight_cap() const { return no_sunlight_share_ <= maximum_no_sunlight_share_; }
  // Both design criteria, not only the headline one.
  bool complies() const { return meets_minimum_share() && within_no_sunlight_cap(); }
  std::string ruleset_identifier() const { return ruleset_name_ + "@" + ruleset_version_; }
  // The verdict: two lines, a third when counted apartments are dark by aspect;
  // joined by "\n" without a final line break.
  std::string summary() const;

 private:
  std::string ruleset_name_;
  std::string ruleset_version_;
  std::string area_key_;
  std::string area_label_;
  double minimum_minutes_;
  Continuity continuity_;
  std::vector<ApartmentResult> apartments_;
  std::int64_t counted_total_;
  std::int64_t meeting_minimum_;
  std::int64_t with_no_sunlight_;
  double compliant_share_;
  double no_sunlight_share_;
  double required_share_;
  double maximum_no_sunlight_share_;
  std::int64_t sun_never_reaches_;
};

// Every apartment and the building judged against the ruleset's area. An area the
// ruleset lacks raises RulesetError.
BuildingAssessment assess_building(std::span<const ApartmentMeasurement> measurements, const Ruleset& ruleset,
                                   std::string_view area_key);

}  // namespace quembra::rules
