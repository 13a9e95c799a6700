// The area calculation shown three ways from one list of rows, so the console
// lines, the drawn area sheet and the live workbook cannot disagree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/area_yield.hpp"

namespace quembra::report {

inline constexpr std::string_view TITLE = "AREA CALCULATION";
inline constexpr std::string_view SUBTITLE = "GFA + Yield";
inline constexpr std::string_view AREA_SHEET_NAME = "Area calculation";

// A column heading line, a figure, the gap between groups, a section heading.
enum class RowKind { HEAD, ROW, GAP, SECTION };

// One line of the table in four columns.
struct TableRow {
  RowKind kind = RowKind::ROW;
  std::string label{};
  std::string count{};  // unit counts
  std::string proposed{};
  std::string target{};

  bool operator==(const TableRow&) const = default;
};

// The forms of figures: "14607.24 m²", "0.75", "15 %", "1 unit" / "78 units".
std::string m2(double value);
std::string factor(double value);
std::string percent(double share);
std::string units(std::int64_t count);

// Totals then the two uses for GBA, GFA, NSA and FSR, then the yield.
std::vector<TableRow> rows(const rules::AreaSchedule& schedule);

// The factors, site area, unit sizes and average unit, then the caller's lines.
std::vector<std::string> notes(const rules::AreaSchedule& schedule, std::span<const std::string> source_lines = {});

// The rows as console lines in fixed columns; a gap is an empty line.
std::vector<std::string> text_lines(const rules::AreaSchedule& schedule);

// The live workbook: inputs in shaded cells, every other figure a formula over
// them (the unit split as the largest-remainder method in working columns).
// Makes the destination's folder; returns it; throws WriteError on failure.
std::filesystem::path write_workbook(const std::filesystem::path& destination, const rules::AreaSchedule& schedule,
                                     std::string_view note = {});

}  // namespace quembra::report
