// The communal open space schedules: a massing run's Zone samples split back
// out by Zone, one table of sunlit area per hour each, stacked down one sheet.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <date/tz.h>

#include "core/analysis.hpp"

namespace quembra::report {

inline constexpr std::string_view COS_SHEET_NAME = "COS Solar Analysis";

// A Zone's area in sun at one clock time.
struct HourArea {
  std::chrono::minutes at;  // time of day, from local midnight
  double area_m2 = 0.0;

  bool operator==(const HourArea&) const = default;
};

struct ZoneTable {
  std::string title{};
  std::optional<std::string> storey{};
  double area_m2 = 0.0;  // the Zone's measured area
  std::vector<HourArea> hours{};
  std::optional<double> threshold_hours{};
  std::optional<double> achieved_m2{};  // area with at least the threshold
};

// The short storey name a drawing uses: "LEVEL 02" gives "L2", no storey "COS".
std::string storey_label(const std::optional<std::string>& storey);

// The hour as a schedule writes it: 9AM, 12PM, 9:30AM.
std::string clock_label(std::chrono::minutes time_of_day);

// One table per Zone, lowest Zone first. Per sample: its Zone id, represented
// area and height; `sunlit` is samples by instants. A Zone id missing from
// `storeys` has no storey, one missing from `names` an empty name. With minutes
// per sample and a threshold in hours, each table also gets its achieved area.
std::vector<ZoneTable> zone_tables(std::span<const std::string> parent_ids, std::span<const double> areas,
                                   std::span<const double> heights, const core::SunlitMatrix& sunlit,
                                   std::span<const date::zoned_seconds> instants,
                                   const std::map<std::string, std::optional<std::string>>& storeys,
                                   const std::map<std::string, std::string>& names,
                                   std::optional<std::span<const double>> minutes = std::nullopt,
                                   std::optional<double> threshold_hours = std::nullopt);

// Writes the schedules under the heading and notes; makes the destination's
// folder; returns the destination. Throws WriteError when it cannot be written.
std::filesystem::path write_workbook(const std::filesystem::path& destination, std::span<const ZoneTable> tables,
                                     std::string_view heading, std::span<const std::string> notes = {},
                                     std::string_view sheet_name = COS_SHEET_NAME);

}  // namespace quembra::report
