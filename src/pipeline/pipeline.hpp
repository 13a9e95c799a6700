// The composition root: a model file in, assessed apartments or massing bands out.
// It wires reader, scene, sun, occluder, minutes and rules in one fixed order and
// prints nothing; stops are honoured between stages and while rays are cast.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/analysis.hpp"
#include "core/bands.hpp"
#include "core/instant.hpp"
#include "core/occluder.hpp"
#include "core/patches.hpp"
#include "core/stop_probe.hpp"
#include "ingest/ifc_model.hpp"
#include "ingest/massing_config.hpp"
#include "ingest/massing_scene.hpp"
#include "ingest/scene.hpp"
#include "ingest/scene_config.hpp"
#include "rules/assessment.hpp"
#include "rules/ruleset.hpp"
#include "core/solar.hpp"

namespace quembra {

// YYYY-MM-DD.
std::string iso_date(const std::chrono::year_month_day& day);

// The floor cells cast at every instant: where sun falls through the windows.
// The occluder and vectors are kept so later casts need no rebuild.
struct FloorPatch {
  std::vector<core::Point3> positions;
  std::vector<std::string> parent_ids;
  core::SunlitMatrix sunlit;
  std::optional<std::vector<bool>> is_open_space;
  std::vector<double> minutes;
  // Over the model less its glazing.
  core::Occluder occluder;
  std::vector<core::Point3> sun_vectors;
  std::vector<double> areas;
  double spacing_m = 0.0;
};

// When each apartment was in sun, rather than for how long; what the drawings of
// chosen instants read.
struct InstantSeries {
  std::vector<core::Instant> times;
  // Living-room parents in the window samples' first-appearance order.
  std::vector<std::string> apartment_ids;
  // Apartments by instants, area-weighted lit share 0 to 1.
  core::Matrix<double> living_share;
  core::Matrix<double> open_space_share;
  std::vector<std::string> open_space_ids;
  // None when no floor patch was asked for.
  std::optional<FloorPatch> floor{};

  // Apartment id to the rectangles tiling its lit floor at instant i; apartments
  // with no lit cell are absent; empty without a floor patch.
  std::vector<std::pair<std::string, std::vector<core::Rectangle>>> patches_at(std::size_t instant) const;
  // Apartment id to (room area, open-space area) in sun, m2, from the same cells as the patch.
  std::vector<std::pair<std::string, std::pair<double, double>>> lit_areas_at(std::size_t instant) const;
  std::vector<std::pair<std::string, double>> living_at(std::size_t instant) const;
  std::vector<std::pair<std::string, double>> open_space_at(std::size_t instant) const;
};

struct PipelineResult {
  ingest::IfcModel model;
  ingest::Scene scene;
  // The rules actually applied, after any day or window change.
  rules::Ruleset ruleset;
  rules::BuildingAssessment assessment;
  std::int64_t sun_position_count;
  std::chrono::year_month_day assessment_date;
  std::optional<InstantSeries> instants;
};

struct MassingResult {
  ingest::IfcModel model;
  ingest::MassingScene scene;
  rules::Ruleset ruleset;
  std::string area_key;
  double threshold_minutes;
  std::optional<core::BandedResult> facade;
  std::optional<core::BandedResult> ground;
  std::int64_t sun_position_count;
  std::chrono::year_month_day assessment_date;
  std::optional<core::BandedResult> zone{};
  std::optional<std::vector<double>> zone_minutes{};
  std::optional<core::SunlitMatrix> zone_sunlit{};
  std::vector<core::Instant> times{};

  // One to three lines: "facade area with >2hrs on 2024-06-21: 40.00% (40.0 of 100.0 m2)".
  std::string summary() const;
};

// Open ground around the subject cast over the run's day: samples at the level,
// none with anything within 2.5 m above; minutes weighted as the run's.
struct GroundCast {
  core::SamplePoints samples;
  std::vector<double> minutes;
};
GroundCast cast_open_ground(const PipelineResult& result, const std::vector<const ingest::IfcElement*>& subject,
                            double level_m, double spacing_m, double margin_m);

// Polled between stages and within each (per product read, element sampled and
// instant cast); it honours a stop by throwing, and the exception passes through.
using StopProbe = core::StopProbe;

// A built-in ruleset's name, a ruleset file's path, or rules already loaded.
using RulesetChoice = std::variant<std::string, rules::Ruleset>;

struct AssessmentRequest {
  std::string timezone;
  RulesetChoice ruleset = std::string(rules::DEFAULT_RULESET);
  std::string area_key = std::string(rules::DEFAULT_AREA_KEY);
  int year = core::DEFAULT_STUDY_YEAR;
  // None: the default setting with only the time zone.
  std::optional<ingest::SceneConfig> scene_config{};
  StopProbe check_stop{};
};

struct MassingRequest {
  std::string timezone;
  RulesetChoice ruleset = std::string(rules::DEFAULT_RULESET);
  std::string area_key = std::string(rules::DEFAULT_AREA_KEY);
  int year = core::DEFAULT_STUDY_YEAR;
  std::optional<ingest::MassingConfig> massing_config{};
  StopProbe check_stop{};
};

// The model, scene, rules and reader errors pass through unchanged; a time zone
// that differs from the setting's is refused before the model is read.
PipelineResult run_assessment(const std::filesystem::path& model_file, const AssessmentRequest& request);
MassingResult run_massing(const std::filesystem::path& model_file, const MassingRequest& request);

// Minutes of sun per sample over the result's day, cast exactly as the study
// cast its surfaces: same instants, sun, occluders and weighting.
std::vector<double> massing_minutes(const MassingResult& result, const core::SamplePoints& samples,
                                    const StopProbe& check_stop = {});

}  // namespace quembra
