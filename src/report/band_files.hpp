// A massing run's sunlight bands per measured surface, as CSV and JSON under a
// header of their own, which says outright that an area share is no compliance figure.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bands.hpp"
#include "ingest/provenance.hpp"
#include "report/header.hpp"
#include "rules/ruleset.hpp"

namespace quembra::report {

inline constexpr std::array<std::string_view, 6> BAND_COLUMNS{"surface",       "band",    "lower_minutes",
                                                              "upper_minutes", "area_m2", "share"};

inline constexpr std::string_view METRIC_NAME = "share of surface area receiving at least the threshold duration";
inline constexpr std::string_view METRIC_NOTE =
    "This is an area share, not the ADG per-apartment criterion. It is the metric available before apartments "
    "exist and is not a compliance figure. The two must not be quoted for one another.";

// Surface name ("facade", "ground", "zone") to its bands, in the order written.
using Surfaces = std::vector<std::pair<std::string, core::BandedResult>>;

// An unknown area key raises the ruleset's own error.
Header build_massing_header(const rules::Ruleset& ruleset, std::string_view area_key, double threshold_minutes,
                            std::string_view site_description, std::string_view scene_description,
                            const ingest::Provenance& provenance, std::string_view generated_at);

std::string render_bands_csv(const Surfaces& surfaces, const Header& header);
std::string render_bands_json(const Surfaces& surfaces, const Header& header);
std::filesystem::path write_bands_csv(const std::filesystem::path& destination, const Surfaces& surfaces,
                                      const Header& header);
std::filesystem::path write_bands_json(const std::filesystem::path& destination, const Surfaces& surfaces,
                                       const Header& header);

}  // namespace quembra::report
