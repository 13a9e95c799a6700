// The per-apartment results as CSV (header as comment lines above the table) and
// as JSON (header, building summary, apartments), both under one header.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "report/header.hpp"
#include "rules/assessment.hpp"

namespace quembra::report {

// The column names, which render_csv writes as the first table row in this order. The name and the
// cell under it are linked only by position, so an edit here needs the same edit in the row built
// there. Keep the array size equal to the list: a larger size still compiles and adds empty names
// at the end.
inline constexpr std::array<std::string_view, 14> COLUMNS{"apartment_id",
                                                          "apartment_name",
                                                          "living_room_minutes",
                                                          "living_room_hours",
                                                          "open_space_minutes",
                                                          "open_space_hours",
                                                          "governing_minutes",
                                                          "meets_minimum",
                                                          "receives_no_sunlight",
                                                          "sun_never_reaches",
                                                          "counted",
                                                          "note",
                                                          "ruleset",
                                                          "area"};

// Builds the text without writing a file. A building with no apartments still gets its row of
// column names.
std::string render_csv(const rules::BuildingAssessment& assessment, const Header& header);
std::filesystem::path write_csv(const std::filesystem::path& destination, const rules::BuildingAssessment& assessment,
                                const Header& header);

// Minutes keep three decimals here against one in the CSV, and hours are left out because a reader
// can derive them.
Document results_document(const rules::BuildingAssessment& assessment, const Header& header);
std::string render_json(const rules::BuildingAssessment& assessment, const Header& header);
std::filesystem::path write_json(const std::filesystem::path& destination, const rules::BuildingAssessment& assessment,
                                 const Header& header);

}  // namespace quembra::report
