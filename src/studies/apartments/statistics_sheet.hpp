// A study's figures written onto a layout as text, so the numbers somebody
// quotes can be checked without opening the model: the settings that produced
// them stand beside the results, since a share means nothing without its
// threshold and day.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "rules/assessment.hpp"

namespace quembra::studies {

inline constexpr const char* STATISTICS_TITLE = "Solar access -- summary";
inline constexpr std::size_t STATISTICS_LABEL_WIDTH = 34;

// (label, value); both empty is a gap that still takes a line's space.
using StatisticsLine = std::pair<std::string, std::string>;

// "none" without minutes, else "{lowest} - {highest} min   (median {middle})",
// the middle being the upper of the two for an even count.
std::string minutes_range(std::vector<double> minutes);

// The lines of an apartment study's statistics sheet, in their fixed order.
std::vector<StatisticsLine> statistics_rows(const rules::BuildingAssessment& assessment,
                                            const std::chrono::year_month_day& assessed_on);

struct StatisticsLayout {
  double text_height_mm = 2.6;
  double step_m = 0.011;
  double left_m = 0.03;
  double top_m = 0.24;
  double lowest_m = 0.0;      // no line stands lower: the page's bottom margin and a text's height
  bool from_page_top = true;  // the title just under the page's top margin, in place of `top_m`
};

// Between a column's widest line and the next column.
inline constexpr double STATISTICS_COLUMN_GAP_M = 0.01;

// The texts of the sheet in the add-on's shape, heights in metres of paper:
// the title two steps above the first line, then one text a line that is not a
// gap. Lines that would stand below `lowest_m` continue from the top in the next
// column, as far right as the widest line drawn (by the labels' lettering measure).
archicad::Json statistics_texts(const std::string& title, const std::vector<StatisticsLine>& lines,
                                const StatisticsLayout& layout = {});

// Makes the layout current, deletes every Text and Hatch on it (all of it is
// the tool's own, and new numbers over old would be read as one), and writes the
// lines; answers how many were written.
int draw_statistics(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                    const std::string& title, const std::vector<StatisticsLine>& lines,
                    const StatisticsLayout& layout = {});

// Deletes every element of these types in the current database.
void clear_types(archicad::ArchicadConnection& connection, const std::vector<std::string>& types);

}  // namespace quembra::studies
