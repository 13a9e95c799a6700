#include "studies/apartments/statistics_sheet.hpp"

#include <algorithm>
#include <cmath>

#include "archicad/databases.hpp"
#include "archicad/layouts.hpp"
#include "studies/drawing/placer.hpp"
#include "studies/drawing/element_creation.hpp"
#include "core/text.hpp"
#include "package/disclaimer.hpp"
#include "package/package.hpp"
#include "rules/days.hpp"

namespace quembra::studies {

namespace {

constexpr double METRES_PER_MM = 0.001;

std::string of_apartments(double share) { return core::percent(share, 0) + " of apartments"; }

std::string count_and_share(std::int64_t count, double share) {
  return std::to_string(count) + "  (" + core::percent(share, 1) + ")";
}

std::string long_date(const std::chrono::year_month_day& day) {
  const unsigned d = static_cast<unsigned>(day.day());
  return (d < 10 ? "0" : "") + std::to_string(d) + " " +
         std::string(rules::month_name(static_cast<int>(static_cast<unsigned>(day.month())))) + " " +
         std::to_string(static_cast<int>(day.year()));
}

archicad::Json text_at_mm(double x, double y, const std::string& text, double height_mm) {
  return text_request(x, y, text, height_mm * METRES_PER_MM, "Left");
}

}  // namespace

std::string minutes_range(std::vector<double> minutes) {
  if (minutes.empty()) return "none";
  std::sort(minutes.begin(), minutes.end());
  return core::fixed(minutes.front(), 0) + " - " + core::fixed(minutes.back(), 0) + " min   (median " +
         core::fixed(minutes[minutes.size() / 2], 0) + ")";
}

std::vector<StatisticsLine> statistics_rows(const rules::BuildingAssessment& assessment,
                                            const std::chrono::year_month_day& assessed_on) {
  std::vector<double> living, open_space;
  std::int64_t counted = 0;
  for (const auto& apartment : assessment.apartments()) {
    if (!apartment.counted()) continue;
    ++counted;
    living.push_back(apartment.living_room_minutes());
    if (apartment.open_space_minutes()) open_space.push_back(*apartment.open_space_minutes());
  }
  const StatisticsLine gap{};
  return {
      {"Assessed on", long_date(assessed_on)},
      {"Ruleset", assessment.ruleset_identifier()},
      {"Area", assessment.area_label()},
      {"Minimum per apartment", core::fixed(assessment.minimum_minutes(), 0) + " min"},
      {"Target share", of_apartments(assessment.required_share())},
      {"No-sunlight cap", of_apartments(assessment.maximum_no_sunlight_share())},
      gap,
      {"Apartments assessed", std::to_string(assessment.counted_total())},
      {"Meeting the minimum", count_and_share(assessment.meeting_minimum(), assessment.compliant_share())},
      {"Receiving no sunlight", count_and_share(assessment.with_no_sunlight(), assessment.no_sunlight_share())},
      gap,
      {"Living room, range", minutes_range(living)},
      {"Private open space, range", minutes_range(open_space)},
      {"Apartments without open space", std::to_string(counted - static_cast<std::int64_t>(open_space.size()))},
      gap,
      {"Result", assessment.complies() ? "COMPLIES" : "DOES NOT COMPLY"},
      gap,
      {std::string(package::STATUS), ""},
      {std::string(package::PRODUCT) + " " + std::string(package::VERSION), ""},
  };
}

archicad::Json statistics_texts(const std::string& title, const std::vector<StatisticsLine>& lines,
                                const StatisticsLayout& layout) {
  archicad::Json texts = archicad::Json::array();
  const double step = layout.step_m;
  texts.push_back(text_at_mm(layout.left_m, layout.top_m + 2.0 * step, title, 1.5 * layout.text_height_mm));
  // At least one line a column, however low the top.
  const double room = std::floor((layout.top_m - layout.lowest_m) / step + 1e-9);
  const std::size_t per_column = room >= 0.0 ? static_cast<std::size_t>(room) + 1 : 1;
  double x = layout.left_m, widest = 0.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && i % per_column == 0) x += widest + STATISTICS_COLUMN_GAP_M, widest = 0.0;
    const auto& [label, value] = lines[i];
    if (label.empty() && value.empty()) continue;
    std::string padded = label;
    if (padded.size() < STATISTICS_LABEL_WIDTH) padded.resize(STATISTICS_LABEL_WIDTH, ' ');
    widest = std::max(widest, lettering(padded + value, layout.text_height_mm).width_mm * METRES_PER_MM);
    texts.push_back(text_at_mm(x, layout.top_m - static_cast<double>(i % per_column) * step, padded + value,
                               layout.text_height_mm));
  }
  return texts;
}

namespace {

// The elements of those types in the current database, as Archicad lists them.
archicad::Json elements_of_types(archicad::ArchicadConnection& connection, const std::vector<std::string>& types) {
  archicad::Json all = archicad::Json::array();
  for (const std::string& type : types) {
    const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
    if (!listed.is_object() || !listed.contains("elements") || !listed["elements"].is_array()) continue;
    for (const archicad::Json& element : listed["elements"]) all.push_back(element);
  }
  return all;
}

}  // namespace

void clear_types(archicad::ArchicadConnection& connection, const std::vector<std::string>& types) {
  const archicad::Json listed = elements_of_types(connection, types);
  if (!listed.empty()) connection.run_tapir("DeleteElements", {{"elements", listed}});
}

int draw_statistics(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                    const std::string& title, const std::vector<StatisticsLine>& lines,
                    const StatisticsLayout& layout) {
  activate(connection, layout_database_id, "Layout");
  // The old lines go only once the new ones stand: a refused create leaves the
  // sheet as the last run drew it, never empty.
  const archicad::Json old = elements_of_types(connection, {"Text", "Hatch"});
  StatisticsLayout placed = layout;
  const archicad::LayoutSheet sheet = layout_sheet(connection, layout_database_id).first;
  placed.lowest_m = std::max(layout.lowest_m, (sheet.bottom_mm() + layout.text_height_mm) * METRES_PER_MM);
  if (layout.from_page_top) {
    // The title stands on its baseline, its capitals reaching this much of its height above it.
    constexpr double ABOVE_BASELINE = 0.8;
    const double title_rise = ABOVE_BASELINE * 1.5 * layout.text_height_mm * METRES_PER_MM;
    placed.top_m = (sheet.height_mm() - sheet.top_mm()) * METRES_PER_MM - title_rise - 2.0 * layout.step_m;
  }
  const archicad::Json texts = statistics_texts(title, lines, placed);
  create_texts(connection, texts, std::nullopt, PaperUnit::metres);
  if (!old.empty()) connection.run_tapir("DeleteElements", {{"elements", old}});
  return static_cast<int>(texts.size()) - 1;
}

}  // namespace quembra::studies
