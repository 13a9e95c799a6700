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

namespace quembra {

// YYYY-MM-DD.
std::string iso_date(const std::chrono::year_month_day& day);

// When each apartment was in sun, rather than for how long; what the drawings of
// chosen instants read. The occluder and vectors are kept so later casts need no rebuild.
struct InstantSeries {
  const std::vector<core::Instant> times;
  // Living-room parents in the window samples' first-appearance order.
  const std::vector<std::string> apartment_ids;
  // Apartments by instants, area-weighted lit share 0 to 1.
  const core::Matrix<double> living_share;
  const core::Matrix<double> open_space_share;
  const std::vector<std::string> open_space_ids;
  const std::optional<std::vector<core::Point3>> floor_positions{};
  const std::vector<std::string> floor_parent_ids{};
  const std::optional<core::SunlitMatrix> floor_sunlit{};
  const std::optional<std::vector<bool>> floor_is_open_space{};
  const std::optional<std::vector<double>> floor_minutes{};
  // Over the model less its glazing, so sun falls through windows onto floors.
  const std::optional<core::Occluder> floor_occluder{};
  const std::optional<std::vector<core::Point3>> sun_vectors{};
  const std::optional<std::vector<double>> floor_areas{};
  // 0 when no floor patch was cast.
  const double floor_spacing_m = 0.0;

  // Apartment id to the rectangles tiling its lit floor at instant i; apartments
  // with no lit cell are absent; empty without a floor patch.
  std::vector<std::pair<std::string, std::vector<core::Rectangle>>> patches_at(std::size_t instant) const;
  // Apartment id to (room area, open-space area) in sun, m2, from the same cells as the patch.
  std::vector<std::pair<std::string, std::pair<double, double>>> lit_areas_at(std::size_t instant) const;
  std::vector<std::pair<std::string, double>> living_at(std::size_t instant) const;
  std::vector<std::pair<std::string, double>> open_space_at(std::size_t instant) const;
};

struct PipelineResult {
  const ingest::IfcModel model;
  const ingest::Scene scene;
  // The rules actually applied, after any day or window change.
  const rules::Ruleset ruleset;
  const rules::BuildingAssessment assessment;
  const std::int64_t sun_position_count;
  const std::chrono::year_month_day assessment_date;
  const std::optional<InstantSeries> instants;
};

struct MassingResult {
  const ingest::IfcModel model;
  const ingest::MassingScene scene;
  const rules::Ruleset ruleset;
  const std::string area_key;
  const double threshold_minutes;
  const std::optional<core::BandedResult> facade;
  const std::optional<core::BandedResult> ground;
  const std::int64_t sun_position_count;
  const std::chrono::year_month_day assessment_date;
  const std::optional<core::BandedResult> zone{};
  const std::optional<std::vector<double>> zone_minutes{};
  const std::optional<core::SunlitMatrix> zone_sunlit{};
  const std::vector<core::Instant> times{};

  // One to three lines: "facade area with >2hrs on 2024-06-21: 40.00% (40.0 of 100.0 m2)".
  std::string summary() const;
};

// Polled between stages and within each (per product read, element sampled and
// instant cast); it honours a stop by throwing, and the exception passes through.
using StopProbe = core::StopProbe;

// A built-in ruleset's name, a ruleset file's path, or rules already loaded.
using RulesetChoice = std::variant<std::string, rules::Ruleset>;

struct AssessmentRequest {
  std::string timezone;
  RulesetChoice ruleset = std::string("nsw_adg");
  std::string area_key = "sydney_metro";
  int year = 2024;
  // None: the default setting with only the time zone.
  std::optional<ingest::SceneConfig> scene_config{};
  StopProbe check_stop{};
};

struct MassingRequest {
  std::string timezone;
  RulesetChoice ruleset = std::string("nsw_adg");
  std::string area_key = "sydney_metro";
  int year = 2024;
  std::optional<ingest::MassingConfig> massing_config{};
  StopProbe check_stop{};
};

// The model, scene, rules and reader errors pass through unchanged; a time zone
// that differs from the setting's is refused before the model is read.
PipelineResult run_assessment(const std::filesystem::path& model_file, const AssessmentRequest& request);
MassingResult run_massing(const std::filesystem::path& model_file, const MassingRequest& request);

}  // namespace quembra
