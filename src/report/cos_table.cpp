/*
 * Splits the samples of a run by zone, sums their area in sun at each full hour, and lays the
 * results out as tables on one worksheet. zone_tables does the arithmetic and yields plain
 * ZoneTable values; write_workbook turns those into cells and packs the sheet with the other
 * workbook parts. The two halves meet only in ZoneTable, so figures can be checked without writing
 * a workbook. On the sheet side, the Look enum, the LOOKS array and the rows in styles() describe
 * the same styles in the same order and have to change together.
 */
#include "report/cos_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <regex>
#include <stdexcept>

#include "core/text.hpp"
#include "report/xlsx.hpp"
#include "report/xlsx_package.hpp"

namespace quembra::report {

namespace {

// The fixed looks, in style-index order; registering them first makes a look's
// index in the sheet its row in this list.
enum Look : std::size_t {
  // Has to stay at index 0, the style a spreadsheet applies to cells that name none.
  PLAIN_LOOK,
  TABLE_TITLE,
  COLUMN_HEADING,
  HOUR_LABEL,
  HOUR_AREA,
  HOUR_SHARE,
  TOTAL_LABEL,
  TOTAL_AREA,
  TOTAL_SHARE,
  NOTE,
  SHEET_HEADING,
};

// A new look needs an entry at the same position in the enum, in this array and in the rows of
// styles(), and a higher cellXfs count there. If one of them is out of step, cells take on a
// neighbour's format.
const Format LOOKS[] = {
    PLAIN,
    {.size = 12, .bold = true, .boxed = true},
    {.bold = true, .boxed = true, .align = "center"},
    {.boxed = true},
    {.number = "0.0", .boxed = true, .align = "left"},
    {.number = "0.00%", .boxed = true, .align = "left"},
    {.bold = true, .boxed = true},
    {.number = "0.0", .bold = true, .boxed = true, .align = "left"},
    {.number = "0.00%", .bold = true, .boxed = true, .align = "left"},
    {.size = 9, .italic = true, .grey = true},
    {.size = 12, .bold = true},
};

// This workbook writes its numbers with six significant digits (%g).
class CosSheet {
 public:
  // The looks are registered before a cell can be written. text() hands the sheet a format while
  // the other methods pass the Look itself as the style number, and the two agree only if
  // registration follows the enum's order.
  explicit CosSheet(std::string name) : sheet_(std::move(name), {22, 18, 16}) {
    for (const auto& look : LOOKS) sheet_.style(look);
  }
  void text(int row, int col, std::string_view value, Look look) { sheet_.text(row, col, value, LOOKS[look]); }
  void number(int row, int col, double value, Look look) {
    sheet_.put(row, col, number_cell(cell_ref(row, col), look, core::general(value)));
  }
  // Stores the formula together with its result, so a program that does not recalculate still has
  // a figure to show. The caller has to pass the value the formula would give.
  void formula(int row, int col, std::string_view formula, double value, Look look) {
    sheet_.put(row, col, formula_cell(cell_ref(row, col), look, formula, core::general(value)));
  }
  void empty(int row, int col, Look look) { sheet_.put(row, col, empty_cell(cell_ref(row, col), look)); }
  void merge(int row, int first_col, int last_col) { sheet_.merge(cell_ref(row, first_col), cell_ref(row, last_col)); }
  const Sheet& sheet() const { return sheet_; }

 private:
  Sheet sheet_;
};

// Builds the stylesheet by hand. The count attributes are literals, so they have to be raised
// along with the fonts, number formats or rows they count.
std::string styles() {
  std::string out(XML_DECLARATION);
  out += "<styleSheet xmlns=\"";
  out += MAIN_NS;
  out += "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts><fonts count=\"4\">";
  out += font_element(11, false, false, false) + font_element(11, true, false, false) +
         font_element(12, true, false, false) + font_element(9, false, true, true);
  out += "</fonts><fills count=\"2\">";
  out += RESERVED_FILLS;
  out += "</fills>" + borders_part() + cell_style_xfs_part() + "<cellXfs count=\"11\">";
  struct Row {
    int num_fmt;
    std::size_t font;
    bool box;
    const char* align;
  };
  // One row per Look, in enum order. The font is an index into the four fonts above: 0 regular, 1
  // bold, 2 bold at size 12, 3 small grey italic. Number format 164 is the "0.0" declared above,
  // as custom ids start there; 10 is the built-in "0.00%" and needs no declaration.
  const Row rows[] = {{0, 0, false, ""},      {0, 2, true, ""},      {0, 1, true, "center"}, {0, 0, true, ""},
                      {164, 0, true, "left"}, {10, 0, true, "left"}, {0, 1, true, ""},       {164, 1, true, "left"},
                      {10, 1, true, "left"},  {0, 3, false, ""},     {0, 2, false, ""}};
  for (const auto& row : rows) {
    out += xf_element({.num_fmt_id = row.num_fmt,
                       .font_id = row.font,
                       .fill_id = 0,
                       .border_id = row.box ? 1 : 0,
                       .apply_font = row.font != 0,
                       .align = row.align});
  }
  return out + "</cellXfs>" + cell_styles_part() + "</styleSheet>\n";
}

// A zero total gives 0 instead of a division by zero, the same answer as the IF in the sheet's
// formulas.
double share_of(double part, double total) { return total == 0.0 ? 0.0 : part / total; }

// An area rounded to 0.1 and then as the sheet writes it (six significant
// digits), so cached shares are those a spreadsheet computes from the cells even
// where six digits drop the decimal (123456.7 is written 123457).
double as_written(double area_m2) { return std::strtod(core::general(core::round_to(area_m2, 1)).c_str(), nullptr); }

// Writes one schedule from its title row; returns the last row written.
int write_table(CosSheet& out, const ZoneTable& table, int r) {
  out.text(r, 1, table.title, TABLE_TITLE);
  // The two cells beside the title are written with its look although they are empty, so that the
  // box runs round the whole merged range.
  out.empty(r, 2, TABLE_TITLE);
  out.empty(r, 3, TABLE_TITLE);
  out.merge(r, 1, 3);
  out.text(r + 1, 1, "TIME", COLUMN_HEADING);
  out.text(r + 1, 2, "AREA (sqm)", COLUMN_HEADING);
  out.text(r + 1, 3, "PERCENTAGE", COLUMN_HEADING);
  // Worked out before the hour rows are written, because their formulas already point down to the
  // total.
  const int total_row = r + 2 + static_cast<int>(table.hours.size());
  const auto t = std::to_string(total_row);
  // Shares come from the figures as written, so a recalculated share matches the cached one.
  const double total = as_written(table.area_m2);
  // For row 7 with the total in row 14 this gives IF($B$14=0,0,B7/$B$14). The dollar signs keep
  // the total fixed if the formula is copied to another row.
  const auto share_formula = [&](int row) { return "IF($B$" + t + "=0,0,B" + std::to_string(row) + "/$B$" + t + ")"; };
  int row = r + 2;
  for (const auto& hour : table.hours) {
    const double area = as_written(hour.area_m2);
    out.text(row, 1, clock_label(hour.at), HOUR_LABEL);
    out.number(row, 2, area, HOUR_AREA);
    out.formula(row, 3, share_formula(row), share_of(area, total), HOUR_SHARE);
    ++row;
  }
  out.text(total_row, 1, "COS AREA", TOTAL_LABEL);
  out.number(total_row, 2, total, TOTAL_AREA);
  // The total is the zone's whole area, not the sum of the hours above it: the same ground can be
  // in sun at several hours. Its share is therefore 1, or 0 for a zone without area.
  out.formula(total_row, 3, "IF(B" + t + "=0,0,1)", total == 0.0 ? 0.0 : 1.0, TOTAL_SHARE);
  if (!table.threshold_hours || !table.achieved_m2) return total_row;
  row = total_row + 1;
  const double achieved = as_written(*table.achieved_m2);
  out.text(row, 1, core::general(*table.threshold_hours) + " HRS OR MORE", TOTAL_LABEL);
  out.number(row, 2, achieved, TOTAL_AREA);
  out.formula(row, 3, share_formula(row), share_of(achieved, total), TOTAL_SHARE);
  return row;
}

// Seconds since local midnight as a wall clock shows them, so on a day when the clocks change this
// is not the time elapsed since midnight.
std::chrono::seconds time_of_day(const date::zoned_seconds& instant) {
  const auto local = instant.get_local_time();
  return local - std::chrono::floor<date::days>(local);
}

// Runs before the other steps of zone_tables because they index areas, heights, minutes and the
// matrix by sample without checks of their own. The number of parent ids sets the expected sample
// count.
void check_shapes(std::size_t samples, std::span<const double> areas, std::span<const double> heights,
                  const core::SunlitMatrix& sunlit, std::size_t instants,
                  std::optional<std::span<const double>> minutes) {
  if (areas.size() != samples || heights.size() != samples || (minutes && minutes->size() != samples)) {
    throw std::invalid_argument(
        "zone tables need one area, height and minute count per sample: " + std::to_string(samples) + " parent ids, " +
        std::to_string(areas.size()) + " areas, " + std::to_string(heights.size()) + " heights" +
        (minutes ? ", " + std::to_string(minutes->size()) + " minute counts" : ""));
  }
  if (sunlit.rows() != samples || sunlit.cols() != instants) {
    throw std::invalid_argument("the sunlit matrix has to be samples by instants, (" + std::to_string(samples) + ", " +
                                std::to_string(instants) + "), got " +
                                core::shape_text({sunlit.rows(), sunlit.cols()}));
  }
}

// The instants on the hour, each with its time of day: the rows of every table.
struct Hours {
  // Positions in the full list of instants, which are also column numbers in the sunlit matrix.
  // The two vectors run in parallel.
  std::vector<std::size_t> instants;
  std::vector<std::chrono::minutes> clocks;
};

Hours on_the_hour(std::span<const date::zoned_seconds> instants) {
  Hours out;
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const auto clock = time_of_day(instants[i]);
    // An instant must fall on the hour to the second. With quarter-hour steps from 9:00 to 10:00,
    // positions 0 and 4 are kept. If none qualifies, the tables have no hour rows.
    if (clock % std::chrono::hours(1) == std::chrono::seconds(0)) {
      out.instants.push_back(i);
      out.clocks.push_back(std::chrono::duration_cast<std::chrono::minutes>(clock));
    }
  }
  return out;
}

struct Zone {
  std::string id;
  std::vector<std::size_t> samples;
  // Starts at infinity so that the first sample's height replaces it.
  double lowest = std::numeric_limits<double>::infinity();
};

// Zones with their samples and lowest height, lowest first, ties in
// first-appearance order: by height, not storey name, which would put LEVEL 11
// before LEVEL 2.
std::vector<Zone> zones_by_height(std::span<const std::string> parent_ids, std::span<const double> heights) {
  std::vector<Zone> zones;
  std::map<std::string, std::size_t> index;
  for (std::size_t s = 0; s < parent_ids.size(); ++s) {
    // A new id is given the position its zone is about to take in the vector; a known id keeps the
    // one it has.
    const auto [at, fresh] = index.try_emplace(parent_ids[s], zones.size());
    if (fresh) zones.push_back({parent_ids[s], {}});
    // Taken after the push_back, which may move the vector's contents and would leave an earlier
    // reference dangling.
    auto& zone = zones[at->second];
    zone.samples.push_back(s);
    zone.lowest = std::min(zone.lowest, heights[s]);
  }
  // Sorting comes last because the positions in index no longer hold afterwards.
  std::stable_sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) { return a.lowest < b.lowest; });
  return zones;
}

// An id that is not in the map and an id mapped to no storey both give nullopt, so such zones are
// counted together as one storey.
std::optional<std::string> storey_of(const std::map<std::string, std::optional<std::string>>& storeys,
                                     const std::string& id) {
  const auto found = storeys.find(id);
  return found == storeys.end() ? std::nullopt : found->second;
}

// A zone's table before its figures: the storey's label, with the zone's name
// where the storey holds more than one reported zone.
ZoneTable titled(const Zone& zone, const std::map<std::string, std::optional<std::string>>& storeys,
                 const std::map<std::string, std::string>& names,
                 const std::map<std::optional<std::string>, int>& reported) {
  const auto storey = storey_of(storeys, zone.id);
  std::string label = storey_label(storey);
  // at() throws for a storey that was not counted, so reported has to cover the zones being
  // titled. With two zones on "LEVEL 02", one named North, its title starts "L2 North"; a single
  // zone there gets just "L2". Trimming removes the space left by an empty name.
  if (reported.at(storey) >= 2) {
    const auto name = names.find(zone.id);
    label = core::trimmed(label + " " + (name == names.end() ? std::string() : name->second));
  }
  return ZoneTable{.title = label + " COS SOLAR ANALYSIS", .storey = storey};
}

// The zone's area, its area in sun at each hour and, with minutes and a
// threshold, the area that reaches the threshold.
void add_figures(ZoneTable& table, const Zone& zone, std::span<const double> areas, const core::SunlitMatrix& sunlit,
                 const Hours& hours, std::optional<std::span<const double>> minutes,
                 std::optional<double> threshold_hours) {
  for (const auto s : zone.samples) table.area_m2 += areas[s];
  for (std::size_t k = 0; k < hours.instants.size(); ++k) {
    double lit = 0.0;
    for (const auto s : zone.samples) {
      // A sample counts with its full area or not at all, by whether it is lit at that instant.
      if (sunlit(s, hours.instants[k]) != 0) lit += areas[s];
    }
    table.hours.push_back({hours.clocks[k], lit});
  }
  if (minutes && threshold_hours) {
    double achieved = 0.0;
    for (const auto s : zone.samples) {
      // Minutes are compared with hours times 60, and reaching the threshold exactly counts: at 2
      // hours, a sample with 120 minutes is included.
      if ((*minutes)[s] >= *threshold_hours * 60.0) achieved += areas[s];
    }
    table.threshold_hours = threshold_hours;
    table.achieved_m2 = achieved;
  }
}

}  // namespace

std::string storey_label(const std::optional<std::string>& storey) {
  if (!storey || core::trimmed(*storey).empty()) return "COS";
  // The whole name has to match, ignoring case. "Lvl 03" gives L3 and "LEVEL 00" gives L0, since
  // the last digit is left for the captured group; "LEVEL 2A" does not match and is returned
  // trimmed. Static, so the pattern is compiled once.
  static const std::regex numbered(R"(^\s*(?:LEVEL|LVL|L)\s*0*([0-9]+)\s*$)", std::regex::icase);
  std::smatch match;
  if (std::regex_match(*storey, match, numbered)) {
    std::string label = "L";
    return label.append(match[1].str());
  }
  return core::trimmed(*storey);
}

std::string clock_label(std::chrono::minutes time_of_day) {
  const auto hours = static_cast<int>(time_of_day.count() / 60);
  const auto minutes = static_cast<int>(time_of_day.count() % 60);
  // Hours 0 and 12 both read 12 on the dial, so midnight is 12AM and noon 12PM; 785 minutes gives
  // 1:05PM. The input is expected to be below 24 hours.
  const int on_dial = hours % 12 == 0 ? 12 : hours % 12;
  std::string out = std::to_string(on_dial);
  if (minutes != 0) {
    out += minutes < 10 ? ":0" : ":";
    out += std::to_string(minutes);
  }
  return out + (hours < 12 ? "AM" : "PM");
}

std::vector<ZoneTable> zone_tables(std::span<const std::string> parent_ids, std::span<const double> areas,
                                   std::span<const double> heights, const core::SunlitMatrix& sunlit,
                                   std::span<const date::zoned_seconds> instants,
                                   const std::map<std::string, std::optional<std::string>>& storeys,
                                   const std::map<std::string, std::string>& names,
                                   std::optional<std::span<const double>> minutes,
                                   std::optional<double> threshold_hours) {
  check_shapes(parent_ids.size(), areas, heights, sunlit, instants.size(), minutes);
  const Hours hours = on_the_hour(instants);
  const std::vector<Zone> zones = zones_by_height(parent_ids, heights);
  std::map<std::optional<std::string>, int> reported;
  // Counted over all zones before the first title is made, because a title depends on whether
  // other zones share its storey.
  for (const auto& zone : zones) ++reported[storey_of(storeys, zone.id)];

  std::vector<ZoneTable> tables;
  for (const auto& zone : zones) {
    ZoneTable table = titled(zone, storeys, names, reported);
    add_figures(table, zone, areas, sunlit, hours, minutes, threshold_hours);
    tables.push_back(std::move(table));
  }
  return tables;
}

std::filesystem::path write_workbook(const std::filesystem::path& destination, std::span<const ZoneTable> tables,
                                     std::string_view heading, std::span<const std::string> notes,
                                     std::string_view sheet_name) {
  CosSheet out{std::string(sheet_name)};
  out.text(1, 1, heading, SHEET_HEADING);
  int row = 2;
  for (const auto& note : notes) out.text(row++, 1, note, NOTE);
  row += 1;  // one empty row before the first schedule
  // write_table returns its last row, so adding 3 leaves two empty rows between schedules: one
  // ending in row 15 is followed by one starting in row 18.
  for (const auto& table : tables) row = write_table(out, table, row) + 3;

  const PackagePart parts[] = {
      {"[Content_Types].xml", content_types()},
      {"_rels/.rels", package_relationships()},
      {"xl/workbook.xml", workbook_part(sheet_name)},
      {"xl/_rels/workbook.xml.rels", workbook_relationships()},
      {"xl/styles.xml", styles()},
      {"xl/worksheets/sheet1.xml", out.sheet().xml()},
  };
  write_package(destination, parts);
  return destination;
}

}  // namespace quembra::report
