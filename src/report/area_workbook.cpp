// The live area calculation workbook: every figure but the inputs is a formula
// carrying the schedule's own value.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "report/area_table.hpp"
#include "report/xlsx.hpp"
#include "report/xlsx_package.hpp"

namespace quembra::report {

namespace {

namespace look {
const Format TITLE{.size = 14, .bold = true};
const Format NOTE{.size = 9, .italic = true, .grey = true};
const Format SECTION{.bold = true};
const Format HEAD{.bold = true, .boxed = true, .align = "center"};
const Format LABEL{.boxed = true};
const Format TOTAL_LABEL{.bold = true, .boxed = true};
// Shading marks the cells a user may change; the formats further down without it are for labels
// and derived figures.
const Format INPUT{.number = "0.00", .boxed = true, .shaded = true};
const Format INPUT_COUNT{.number = "0", .boxed = true, .shaded = true};
const Format INPUT_SHARE{.number = "0.0%", .boxed = true, .shaded = true};
const Format INPUT_TEXT{.boxed = true, .shaded = true};
// The unit belongs to the number format, not to the value, so the cell stays a number that other
// formulas can use: 123.4 shows as "123.40 m²".
const Format AREA{.number = "0.00\" m²\"", .boxed = true};
const Format TOTAL_AREA{.number = "0.00\" m²\"", .bold = true, .boxed = true};
const Format RATIO{.number = "0.00", .boxed = true};
const Format UNITS{.number = "0\" units\"", .boxed = true};
const Format SHARE{.number = "0%", .boxed = true};
const Format WORK{.number = "0.000", .size = 9, .grey = true};
const Format WORK_HEAD{.size = 9, .italic = true, .grey = true};
}  // namespace look

// The cached result for formulas that yield "" when a figure cannot be worked out. Absent values
// must go in as empty text, not 0, to agree with what the formula gives on recalculation.
CachedValue value_or_empty(std::optional<double> value) {
  if (value) return *value;
  return std::string();
}

// The rows of the sheet, fixed by the number of mix types (k) and storeys (s).
struct Layout {
  // Works out each row number once, so that the functions below can refer to one another's cells.
  // With k = 3 and s = 4 the mix fills rows 15 to 17 and its average 18, GBA starts at 21, GFA at
  // 24, NSA at 27 and FSR at 30, the types fill 36 to 38, and the storeys 43 to 46 with their
  // total in 47.
  explicit Layout(int k, int s)
      : last_mix(14 + k),
        average(15 + k),
        areas_heading(17 + k),
        gba(18 + k),
        gfa(21 + k),
        nsa(24 + k),
        fsr(27 + k),
        yield_heading(31 + k),
        units(32 + k),
        first_type(33 + k),
        last_type(32 + 2 * k),
        per_unit(33 + 2 * k),
        storeys_heading(36 + 2 * k),
        first_storey(37 + 2 * k),
        storey_total(37 + 2 * k + s) {}
  // These rows also appear as plain text inside formulas, such as $B$5 for the site area and $B$6
  // for the target FSR. Changing a number here without changing those strings makes the formulas
  // read the wrong cell.
  static constexpr int SITE = 5, TARGET_FSR = 6, TARGET_UNITS = 7, FIRST_MIX = 15;
  int last_mix, average, areas_heading;
  int gba, gfa, nsa, fsr;  // each the total row, then non-residential, then residential
  int yield_heading, units, first_type, last_type, per_unit;
  int storeys_heading, first_storey, storey_total;
};

// An input the formulas read: a number, or a blank cell with the input's look. A
// blank rather than an empty text, because a spreadsheet compares a text above
// every number: an empty text would make "$B$5>0" true and the FSR an error.
void input(Sheet& sheet, int row, std::optional<double> value, const Format& format) {
  if (value) {
    sheet.number(row, 2, *value, format);
  } else {
    sheet.put(row, 2, empty_cell(cell_ref(row, 2), sheet.style(format)));
  }
}

void inputs(Sheet& sheet, const rules::AreaSchedule& schedule, const Layout& at) {
  sheet.text(4, 1, "INPUTS", look::SECTION);
  const auto site = schedule.site_area_m2();
  sheet.text(Layout::SITE, 1, "Site area (m²)", look::LABEL);
  // Zero is written as a blank too, so a site area of 0 and a missing one look the same to the
  // user.
  input(sheet, Layout::SITE, site && *site != 0.0 ? site : std::nullopt, look::INPUT);
  sheet.text(Layout::TARGET_FSR, 1, "Target FSR", look::LABEL);
  input(sheet, Layout::TARGET_FSR, schedule.targets().fsr(), look::INPUT);
  sheet.text(Layout::TARGET_UNITS, 1, "Target units", look::LABEL);
  const auto target_units = schedule.targets().units();
  input(sheet, Layout::TARGET_UNITS,
        target_units ? std::optional<double>(static_cast<double>(*target_units)) : std::nullopt, look::INPUT_COUNT);
  const auto& ratios = schedule.ratios();
  // The order is fixed by the formulas in areas: these land in B8 to B11, where B8 and B9 turn GBA
  // into GFA and B10 and B11 turn GFA into NSA, residential first in each pair.
  const std::pair<const char*, double> factors[] = {
      {"GBA to GFA (Residential)", ratios.gfa_residential()},
      {"GBA to GFA (Non-Residential)", ratios.gfa_non_residential()},
      {"GFA to NSA (Residential)", ratios.nsa_residential()},
      {"GFA to NSA (Non-Residential)", ratios.nsa_non_residential()},
  };
  int row = 8;
  for (const auto& [label, value] : factors) {
    sheet.text(row, 1, label, look::LABEL);
    sheet.number(row++, 2, value, look::INPUT);
  }

  sheet.text(13, 1, "UNIT MIX", look::SECTION);
  sheet.text(14, 1, "Type", look::HEAD);
  sheet.text(14, 2, "Share", look::HEAD);
  sheet.text(14, 3, "Size (m² NSA)", look::HEAD);
  row = Layout::FIRST_MIX;
  for (const auto& unit : schedule.mix()) {
    sheet.text(row, 1, unit.name(), look::INPUT_TEXT);
    sheet.number(row, 2, unit.share(), look::INPUT_SHARE);
    sheet.number(row++, 3, unit.size_m2(), look::INPUT);
  }
  sheet.text(at.average, 1, "Average unit (m² NSA)", look::TOTAL_LABEL);
  // Divided by the shares' sum: a mix may come to a little off 100%, and the
  // program splits with the shares scaled to 1.
  sheet.formula(at.average, 2, fmt::format("SUMPRODUCT(B15:B{0},C15:C{0})/SUM(B15:B{0})", at.last_mix),
                schedule.homes().average_m2(), look::TOTAL_AREA);
}

// Builds the chain of areas: the storey totals at the foot of the sheet feed GBA, GBA times a
// factor gives GFA, and GFA times a factor gives NSA. An edited factor or storey area therefore
// carries through to FSR and the yield.
void areas(Sheet& sheet, const rules::AreaSchedule& schedule, const Layout& at) {
  sheet.text(at.areas_heading, 1, "AREAS", look::SECTION);
  sheet.text(at.areas_heading, 2, "Proposed", look::HEAD);
  sheet.text(at.areas_heading, 3, "Target", look::HEAD);
  const auto& res = schedule.residential();
  const auto& non = schedule.non_residential();
  const auto total = schedule.total();
  // One block of three rows. Its total row adds the two rows beneath it, so only the
  // non-residential and residential rows need formulas of their own.
  struct Group {
    const char* word;
    int first;
    double total, non, res;
    std::string non_formula, res_formula;
  };
  // In the storey table column B is residential and column C non-residential, while here the
  // non-residential row comes first; that is why the first GBA formula reads C and the second B.
  const Group groups[] = {
      {"GBA", at.gba, total.gba_m2(), non.gba_m2(), res.gba_m2(), fmt::format("C{}", at.storey_total),
       fmt::format("B{}", at.storey_total)},
      {"GFA", at.gfa, total.gfa_m2(), non.gfa_m2(), res.gfa_m2(), fmt::format("B{}*$B$9", at.gba + 1),
       fmt::format("B{}*$B$8", at.gba + 2)},
      {"NSA", at.nsa, total.nsa_m2(), non.nsa_m2(), res.nsa_m2(), fmt::format("B{}*$B$11", at.gfa + 1),
       fmt::format("B{}*$B$10", at.gfa + 2)},
  };
  for (const auto& group : groups) {
    const int r = group.first;
    sheet.text(r, 1, fmt::format("Total {}", group.word), look::TOTAL_LABEL);
    sheet.formula(r, 2, fmt::format("B{}+B{}", r + 1, r + 2), group.total, look::TOTAL_AREA);
    sheet.text(r + 1, 1, fmt::format("Non resi. {}", group.word), look::LABEL);
    sheet.formula(r + 1, 2, group.non_formula, group.non, look::AREA);
    sheet.text(r + 2, 1, fmt::format("Resi. {}", group.word), look::LABEL);
    sheet.formula(r + 2, 2, group.res_formula, group.res, look::AREA);
    for (int i = 0; i < 3; ++i) sheet.text(r + i, 3, "", look::AREA);
  }
  // The loop above has already put an empty boxed text in this cell, so this write must stay after
  // it. The target needs both site area and target FSR; a blank input compares as 0 and leaves the
  // result empty.
  sheet.formula(at.gfa, 3, "IF(AND($B$5>0,$B$6>0),$B$5*$B$6,\"\")", value_or_empty(schedule.target_gfa_m2()),
                look::TOTAL_AREA);

  // Kept in the order of the GFA block, total, non-residential, residential, because row i here
  // divides row i there by the site area.
  const std::pair<const char*, rules::Areas> fsrs[] = {
      {"Total FSR", total}, {"Non resi. FSR", non}, {"Resi. FSR", res}};
  for (int i = 0; i < 3; ++i) {
    const int r = at.fsr + i;
    sheet.text(r, 1, fsrs[i].first, i == 0 ? look::TOTAL_LABEL : look::LABEL);
    sheet.formula(r, 2, fmt::format("IF($B$5>0,B{}/$B$5,\"\")", at.gfa + i),
                  value_or_empty(schedule.fsr(fsrs[i].second)), look::RATIO);
    sheet.text(r, 3, "", look::RATIO);
  }
  sheet.formula(at.fsr, 3, "IF($B$6>0,$B$6,\"\")", value_or_empty(schedule.targets().fsr()), look::RATIO);
}

// The unit split as the largest-remainder method, in working columns E to H.
void yield(Sheet& sheet, const rules::AreaSchedule& schedule, const Layout& at) {
  // Each type first gets the whole part of its quota, then the units left over go one each to the
  // largest remainders. For 7 units at 50, 30 and 20% the quotas are 3.5, 2.1 and 1.4, the whole
  // parts 3, 2 and 1, and the one unit left goes to the first type, giving 4, 2 and 1.
  const int h = at.yield_heading;
  sheet.text(h, 1, "YIELD", look::SECTION);
  sheet.text(h, 2, "Units", look::HEAD);
  sheet.text(h, 3, "Mix", look::HEAD);
  sheet.text(h, 4, "Target", look::HEAD);
  const char* work[] = {"quota", "whole", "remainder", "rank"};
  for (int i = 0; i < 4; ++i) sheet.text(h, 5 + i, work[i], look::WORK_HEAD);

  const auto& homes = schedule.homes();
  const auto units_count = static_cast<double>(homes.units());
  const int u = at.units;
  const int nsa_res = at.nsa + 2;
  sheet.text(u, 1, "Units", look::TOTAL_LABEL);
  // Residential NSA divided by the average unit size, rounded down. The 1E-9 keeps a quotient such
  // as 77.9999999999, short of 78 only through floating point, from losing a unit; a missing area
  // or average gives 0 instead of a division error.
  sheet.formula(u, 2, fmt::format("IF(AND($B${0}>0,B{1}>0),INT(B{1}/$B${0}+1E-9),0)", at.average, nsa_res), units_count,
                look::UNITS);
  sheet.text(u, 3, "", look::SHARE);
  const auto target_units = schedule.targets().units();
  sheet.formula(u, 4, "IF($B$7=\"\",\"\",$B$7)",
                value_or_empty(target_units ? std::optional<double>(static_cast<double>(*target_units)) : std::nullopt),
                look::UNITS);

  const auto& counts = homes.counts();
  double share_sum = 0.0;
  for (const auto& count : counts) share_sum += count.unit().share();
  // Does the same as dividing by the SUM of shares in the quota formula, so cached and
  // recalculated quotas agree. Shares that sum to zero are left unscaled to avoid dividing by
  // zero.
  const double share_scale = share_sum > 0.0 ? 1.0 / share_sum : 1.0;
  std::vector<double> remainders;
  // All remainders are needed before any type can be ranked, hence this separate pass. Because of
  // the 1e-9 a remainder can be slightly negative: a quota of 2.9999999999 has a whole part of 3.
  for (const auto& count : counts) {
    const double quota = units_count * count.unit().share() * share_scale;
    remainders.push_back(quota - std::floor(quota + 1e-9));
  }
  const int p = at.first_type;
  const int q = at.last_type;
  // Type i is tied to mix row 15 + i by position, so the counts must come in the same order as the
  // mix; otherwise the names and shares the formulas fetch would not fit the cached values.
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const int r = at.first_type + static_cast<int>(i);
    const int m = Layout::FIRST_MIX + static_cast<int>(i);
    const auto& unit = counts[i].unit();
    const double quota = units_count * unit.share() * share_scale;
    // Place by remainder, largest first, earlier rows first among equals.
    double rank = 1.0;
    for (std::size_t j = 0; j < counts.size(); ++j) {
      if (remainders[j] > remainders[i] || (j < i && remainders[j] == remainders[i])) rank += 1.0;
    }
    sheet.formula(r, 1, fmt::format("A{}", m), unit.name(), look::LABEL);
    // The whole part plus one more unit if this type's rank is within the number left over, which
    // is the unit total less the sum of all whole parts. With 7 units and whole parts adding to 6,
    // only rank 1 gets the extra.
    sheet.formula(r, 2, fmt::format("F{0}+IF(H{0}<=($B${1}-SUM($F${2}:$F${3})),1,0)", r, u, p, q),
                  static_cast<double>(counts[i].count()), look::UNITS);
    sheet.formula(r, 3, fmt::format("IF($B${1}>0,B{0}/$B${1},0)", r, u), homes.share(counts[i]), look::SHARE);
    sheet.formula(r, 4, fmt::format("B{}", m), unit.share(), look::SHARE);
    sheet.formula(r, 5, fmt::format("$B${}*B{}/SUM($B${}:$B${})", u, m, Layout::FIRST_MIX, at.last_mix), quota,
                  look::WORK);
    // The tolerance must be the same in the formula and in the cached floor, or a quota just under
    // a whole number would change its count on recalculation.
    sheet.formula(r, 6, fmt::format("INT(E{}+1E-9)", r), std::floor(quota + 1e-9), look::WORK);
    sheet.formula(r, 7, fmt::format("E{0}-F{0}", r), remainders[i], look::WORK);
    // Equal remainders are told apart by how many earlier rows share them.
    auto rank_formula = fmt::format("RANK(G{},$G${}:$G${},0)", r, p, q);
    // RANK gives equal remainders the same place, which would hand out too many or too few extra
    // units. Two types tied at the top both get 1; the count of equal values above lifts the
    // second to 2, as in the loop that fills the cached rank. The first row has nothing above it
    // to count.
    if (i > 0) rank_formula += fmt::format("+COUNTIF($G${}:G{},G{})", p, r - 1, r);
    sheet.formula(r, 8, rank_formula, rank, look::WORK);
  }
  sheet.text(at.per_unit, 1, "GFA/unit", look::LABEL);
  // Residential GFA per unit; with no units the formula gives an empty text instead of dividing by
  // zero.
  sheet.formula(at.per_unit, 2, fmt::format("IF($B${0}>0,B{1}/$B${0},\"\")", u, at.gfa + 2),
                value_or_empty(schedule.gfa_per_unit_m2()), look::AREA);
}

// Writes the storey areas as plain numbers, the source of the GBA figures higher up, with one row
// per storey in the schedule's order.
void storeys(Sheet& sheet, const rules::AreaSchedule& schedule, const Layout& at) {
  sheet.text(at.storeys_heading, 1, "BY STOREY", look::SECTION);
  sheet.text(at.storeys_heading, 2, "Resi. GBA", look::HEAD);
  sheet.text(at.storeys_heading, 3, "Non resi. GBA", look::HEAD);
  sheet.text(at.storeys_heading, 4, "Total GBA", look::HEAD);
  int r = at.first_storey;
  for (const auto& storey : schedule.storeys()) {
    // Areas without a storey name still get a labelled row, so they are visibly part of the total.
    sheet.text(r, 1, storey.storey().empty() ? "(no storey)" : storey.storey(), look::LABEL);
    sheet.number(r, 2, storey.residential_m2(), look::AREA);
    sheet.number(r, 3, storey.non_residential_m2(), look::AREA);
    sheet.formula(r, 4, fmt::format("B{0}+C{0}", r), storey.total_m2(), look::AREA);
    ++r;
  }
  const int t = at.storey_total;
  const double res = schedule.residential().gba_m2();
  const double non = schedule.non_residential().gba_m2();
  sheet.text(t, 1, "Total", look::TOTAL_LABEL);
  // Without storeys the total row is also the first storey row, so a SUM from there to the row
  // above would include its own cell and be circular. Plain zeros keep the GBA formulas pointing
  // at numbers.
  if (schedule.storeys().empty()) {
    sheet.number(t, 2, 0.0, look::TOTAL_AREA);
    sheet.number(t, 3, 0.0, look::TOTAL_AREA);
  } else {
    sheet.formula(t, 2, fmt::format("SUM(B{}:B{})", at.first_storey, t - 1), res, look::TOTAL_AREA);
    sheet.formula(t, 3, fmt::format("SUM(C{}:C{})", at.first_storey, t - 1), non, look::TOTAL_AREA);
  }
  sheet.formula(t, 4, fmt::format("B{0}+C{0}", t), res + non, look::TOTAL_AREA);
}

}  // namespace

std::filesystem::path write_workbook(const std::filesystem::path& destination, const rules::AreaSchedule& schedule,
                                     std::string_view note) {
  // Eight column widths: the labels in A, the figures in B to D, and narrower working columns E to
  // H for the unit split.
  Sheet sheet(std::string(AREA_SHEET_NAME), {32, 18, 18, 18, 10, 10, 10, 10});
  // The one layout is shared by all four writers below, which must see the same mix and storey
  // counts because their formulas point into each other's rows.
  const Layout at(static_cast<int>(schedule.mix().size()), static_cast<int>(schedule.storeys().size()));
  sheet.text(1, 1, fmt::format("{} — {}", TITLE, SUBTITLE), look::TITLE);
  if (!note.empty()) sheet.text(2, 1, note, look::NOTE);
  inputs(sheet, schedule, at);
  areas(sheet, schedule, at);
  yield(sheet, schedule, at);
  storeys(sheet, schedule, at);
  return write(destination, sheet);
}

}  // namespace quembra::report
