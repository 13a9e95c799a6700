/*
 * Turns an area schedule into display rows, note lines and padded console text. The rows function
 * chooses and formats the figures, and text_lines only lays the finished strings out in columns,
 * so a changed figure or label belongs in rows. The notes are read from the schedule separately
 * and do not pass through the rows. Figures that are missing become a dash or an empty text before
 * they reach the layout.
 */
#include "report/area_table.hpp"

#include <optional>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace quembra::report {

namespace {

// Padding counts characters, not bytes, so "m²" lines up; longer texts are not cut.
std::string left(std::string_view text, std::size_t width) {
  std::string out(text);
  const auto have = core::code_point_count(text);
  if (have < width) out.append(width - have, ' ');
  return out;
}

std::string right(std::string_view text, std::size_t width) {
  const auto have = core::code_point_count(text);
  return (have < width ? std::string(width - have, ' ') : std::string()) + std::string(text);
}

std::string fsr_text(std::optional<double> fsr) { return fsr ? core::fixed(*fsr, 2) : "-"; }

// Leaves the count column empty; lines that show a number of units are built field by field
// instead.
TableRow row(std::string label, std::string proposed, std::string target = {}) {
  return {
      .kind = RowKind::ROW, .label = std::move(label), .proposed = std::move(proposed), .target = std::move(target)};
}

const TableRow GAP{.kind = RowKind::GAP};

}  // namespace

std::string m2(double value) { return core::fixed(value, 2) + " m²"; }

std::string factor(double value) { return core::general(value); }

// Takes a fraction, so 0.154 gives "15 %". Whole percents need not add up to 100: three equal
// thirds print as 33 each.
std::string percent(double share) { return core::fixed(share * 100.0, 0) + " %"; }

std::string units(std::int64_t count) { return count == 1 ? "1 unit" : std::to_string(count) + " units"; }

std::vector<TableRow> rows(const rules::AreaSchedule& schedule) {
  const auto& res = schedule.residential();
  const auto& non = schedule.non_residential();
  const auto total = schedule.total();
  const auto target_gfa = schedule.target_gfa_m2();
  const auto target_fsr = schedule.targets().fsr();
  const auto target_units = schedule.targets().units();
  const auto& homes = schedule.homes();

  std::vector<TableRow> out{
      {.kind = RowKind::HEAD, .proposed = "Proposed", .target = "Target"},
      GAP,
      row("Total GBA", m2(total.gba_m2())),
      row("Non resi. GBA", m2(non.gba_m2())),
      row("Resi. GBA", m2(res.gba_m2())),
      GAP,
      row("Total GFA", m2(total.gfa_m2()), target_gfa ? m2(*target_gfa) : ""),
      row("Non resi. GFA", m2(non.gfa_m2())),
      row("Resi. GFA", m2(res.gfa_m2())),
      GAP,
      row("Total NSA", m2(total.nsa_m2())),
      row("Non resi. NSA", m2(non.nsa_m2())),
      row("Resi. NSA", m2(res.nsa_m2())),
      GAP,
      row("Total FSR", fsr_text(schedule.fsr(total)), target_fsr ? core::fixed(*target_fsr, 2) : ""),
      row("Non resi. FSR", fsr_text(schedule.fsr(non))),
      row("Resi. FSR", fsr_text(schedule.fsr(res))),
      GAP,
      {.kind = RowKind::SECTION, .label = "YIELD", .proposed = "Proposed", .target = "Target"},
      {.kind = RowKind::ROW,
       .count = units(homes.units()),
       .proposed = "Mix",
       .target = target_units ? units(*target_units) : ""},
  };
  // Proposed is the share of the units really allotted, target the share asked for in the mix.
  // With 7 units split 4, 2 and 1 for a mix of 50, 30 and 20 %, proposed reads 57, 29 and 14 %.
  for (const auto& count : homes.counts()) {
    out.push_back({.kind = RowKind::ROW,
                   .label = count.unit().name(),
                   .count = units(count.count()),
                   .proposed = percent(homes.share(count)),
                   .target = percent(count.unit().share())});
  }
  const auto per_unit = schedule.gfa_per_unit_m2();
  // A figure of zero is shown as a dash, the same as no figure.
  out.push_back(row("GFA/unit", per_unit && *per_unit != 0.0 ? m2(*per_unit) : "-"));
  return out;
}

std::vector<std::string> notes(const rules::AreaSchedule& schedule, std::span<const std::string> source_lines) {
  const auto& ratios = schedule.ratios();
  std::vector<std::string> out{
      "GBA to GFA (Residential) : " + factor(ratios.gfa_residential()),
      "GBA to GFA (Non-Residential) : " + factor(ratios.gfa_non_residential()),
      "GFA to NSA (Residential) : " + factor(ratios.nsa_residential()),
      "GFA to NSA (Non-Residential) : " + factor(ratios.nsa_non_residential()),
  };
  const auto site = schedule.site_area_m2();
  // A site area of zero counts as not given, as it does in the workbook's input cell.
  if (site && *site != 0.0) out.push_back("Site area : " + m2(*site));
  std::vector<std::string> sizes;
  for (const auto& unit : schedule.mix()) sizes.push_back(unit.name() + " " + core::general(unit.size_m2()) + " m²");
  out.push_back("Unit sizes (NSA) : " + core::join(sizes, ", "));
  out.push_back("Average unit (NSA) : " + core::fixed(schedule.homes().average_m2(), 1) + " m²");
  out.insert(out.end(), source_lines.begin(), source_lines.end());
  return out;
}

std::vector<std::string> text_lines(const rules::AreaSchedule& schedule) {
  std::vector<std::string> out;
  for (const auto& line : rows(schedule)) {
    if (line.kind == RowKind::GAP) {
      out.emplace_back();
      continue;
    }
    // The fixed part is 2 + 16 + 11 + 2 + 15 = 46 characters, so targets start in the same place
    // on each line as long as no earlier text outgrows its width.
    std::string text = "  " + left(line.label, 16) + right(line.count, 11) + "  " + left(line.proposed, 15) +
                       line.target;
    // Drops the padding left when the target is empty. If the line were all spaces, the search
    // would return npos, and npos + 1 wraps to 0, which clears the whole text.
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace quembra::report
