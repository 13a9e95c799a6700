#include "studies/drawing/sheet_tables.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "archicad/sheet_geometry.hpp"
#include "studies/drawing/attributes.hpp"
#include "studies/drawing/placer.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/apartments/statistics_sheet.hpp"

namespace quembra::studies {

namespace {

constexpr double MM = 0.001;

archicad::Json text_at(double x, double y, const std::string& words, double height_m) {
  return text_request(x, y, words, height_m, "Left");
}

// The title in lines no wider than `width_m` at `height_m`, broken between
// words; a word wider than that stands on a line of its own.
std::vector<std::string> title_lines(const std::string& title, double width_m, double height_m) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start <= title.size()) {
    const std::size_t end = std::min(title.find(' ', start), title.size());
    const std::string word = title.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && lettering(longer, height_m * archicad::MM_PER_M).width_mm / archicad::MM_PER_M > width_m) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lowest and the highest the texts reach on paper, by the lettering measure
// (heights in metres, each text at its vertical middle).
std::pair<double, double> reach(const archicad::Json& texts) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const archicad::Json& t : texts) {
    const double y = t["coordinate"]["y"].get<double>();
    const double half =
        lettering(t["text"].get<std::string>(), t["height"].get<double>() * archicad::MM_PER_M).height_mm /
        archicad::MM_PER_M / 2.0;
    low = std::min(low, y - half), high = std::max(high, y + half);
  }
  return {low, high};
}

// The rightmost the texts reach on paper (each set from its left end).
double right_reach(const archicad::Json& texts) {
  double right = -std::numeric_limits<double>::infinity();
  for (const archicad::Json& t : texts)
    right = std::max(
        right, t["coordinate"]["x"].get<double>() +
                   lettering(t["text"].get<std::string>(), t["height"].get<double>() * archicad::MM_PER_M).width_mm /
                       archicad::MM_PER_M);
  return right;
}

// The table's swatches and texts where they go when no corner is given: under
// the drawings, its title clear of them; beside them when asked, or when under
// them its last row would pass the page's bottom margin. Beside them it stays
// short of the title block: else under them, else over them, as room allows.
std::pair<archicad::Json, archicad::Json> placed_table(const std::string& title, const std::vector<TableRow>& rows,
                                                       const std::vector<DrawingPlacement>& drawings,
                                                       const TableStyle& style,
                                                       const std::optional<archicad::LayoutSheet>& page) {
  if (drawings.empty()) return table_elements(title, rows, {0.02, 0.2}, style);
  double left = drawings[0].x_min(), right = drawings[0].x_max(), bottom = drawings[0].y_min(),
         top = drawings[0].y_max();
  for (const auto& d : drawings) {
    left = std::min(left, d.x_min()), right = std::max(right, d.x_max());
    bottom = std::min(bottom, d.y_min()), top = std::max(top, d.y_max());
  }
  const std::pair<double, double> beside{right + 2.0 * style.step_m, top};
  auto aside = table_elements(title, rows, beside, style);
  const bool aside_fits = !page || right_reach(aside.second) <=
                                       (page->width_mm() - page->right_mm() - archicad::TITLE_BLOCK_MM) * MM;
  if (style.beside && aside_fits) return aside;
  std::pair<double, double> under{left, bottom - 2.0 * style.step_m};
  auto elements = table_elements(title, rows, under, style);
  const auto [low, high] = reach(elements.second);
  const double rise = high - (bottom - style.step_m);
  if (rise > 0.0) {
    under.second -= rise;
    elements = table_elements(title, rows, under, style);
  }
  const bool under_fits = !page || low - std::max(rise, 0.0) >= page->bottom_mm() * MM;
  if (!style.beside && under_fits) return elements;
  if (aside_fits) return aside;
  if (under_fits) return elements;
  // Neither beside the drawings short of the title block nor under them: over them, under the top margin, when
  // the room above them holds it.
  const double ceiling = (page->height_mm() - page->top_mm()) * MM;
  auto over = table_elements(title, rows, {left, ceiling - style.step_m}, style);
  const auto [over_low, over_high] = reach(over.second);
  if (over_low > top + style.step_m && over_high <= ceiling) return over;
  return aside;
}

}  // namespace

std::string table_line(const TableRow& row) {
  return fmt::format("{:<10} {:>9.1f} m\u00b2   {:>6}", row.label(), row.area_m2(),
                     fmt::format("{:.1f}%", row.share() * 100.0));
}

std::pair<archicad::Json, archicad::Json> table_elements(const std::string& title, const std::vector<TableRow>& rows,
                                                         std::pair<double, double> top_left, const TableStyle& style) {
  const auto [left, top] = top_left;
  const double height = style.text_height_mm * MM, swatch = style.swatch_m;
  archicad::Json swatches = archicad::Json::array(), texts = archicad::Json::array();
  // The title keeps to the width of the rows under it, its last line where a
  // one-line title stands and the others above.
  double rows_width = 0.0;
  for (const TableRow& row : rows)
    rows_width = std::max(rows_width,
                          row.heading()
                              ? lettering(row.label(), 1.15 * height * archicad::MM_PER_M).width_mm / archicad::MM_PER_M
                              : 1.6 * swatch + lettering(table_line(row), height * archicad::MM_PER_M).width_mm /
                                                   archicad::MM_PER_M);
  const double title_height = 1.3 * height;
  const std::vector<std::string> lines = title_lines(title, rows_width, title_height);
  for (std::size_t k = 0; k < lines.size(); ++k)
    texts.push_back(
        text_at(left, top + 1.6 * style.step_m + static_cast<double>(lines.size() - 1 - k) * LINE_PITCH * title_height,
                lines[k], title_height));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    const double bottom = top - static_cast<double>(i) * style.step_m;
    if (row.heading()) {
      texts.push_back(text_at(left, bottom, row.label(), 1.15 * height));
      continue;
    }
    if (row.fill_pen()) {
      swatches.push_back({{"coordinates",
                           {{{"x", left}, {"y", bottom}},
                            {{"x", left + swatch}, {"y", bottom}},
                            {{"x", left + swatch}, {"y", bottom + swatch}},
                            {{"x", left}, {"y", bottom + swatch}},
                            {{"x", left}, {"y", bottom}}}},
                          {"fillPenIndex", *row.fill_pen()},
                          {"fillBackgroundPenIndex", row.background_pen()},
                          {"contourPenIndex", *row.fill_pen()},
                          {"showArea", false}});
    }
    texts.push_back(text_at(left + 1.6 * swatch, bottom, table_line(row), height));
  }
  return {swatches, texts};
}

int draw_table(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
               const std::string& title, const std::vector<TableRow>& rows, const TableStyle& style,
               const std::optional<std::vector<DrawingPlacement>>& placements,
               const std::optional<std::pair<double, double>>& position,
               const std::optional<archicad::LayoutSheet>& page) {
  if (rows.empty()) return 0;
  std::vector<DrawingPlacement> drawings;
  if (placements) {
    drawings = *placements;
  } else {
    activate(connection, layout_database_id, "Layout");
    clear_types(connection, {"Text", "Hatch"});
    drawings = measure_drawings(connection, layout_database_id);
  }
  auto [swatches, texts] = position ? table_elements(title, rows, *position, style)
                                    : placed_table(title, rows, drawings, style, page);
  if (!swatches.empty()) {
    // A swatch that takes the Fill tool's pattern may show nothing of its pen.
    name_fills(swatches, solid_fill(connection));
    connection.run_tapir("CreateHatches", {{"hatchesData", tapir_hatches(swatches)}});
  }
  create_texts(connection, texts, std::nullopt, PaperUnit::metres);
  return static_cast<int>(rows.size());
}

std::pair<double, double> legend_place(const archicad::LayoutSheet& sheet, double title_block_mm) {
  const archicad::Usable u = sheet.usable();
  const double x = std::max(u.left_mm, u.left_mm + u.width_mm - title_block_mm - LEGEND_COLUMN_MM);
  const double y = sheet.height_mm() - u.top_mm - LEGEND_DROP_MM;
  return {x / archicad::MM_PER_M, y / archicad::MM_PER_M};
}

}  // namespace quembra::studies
