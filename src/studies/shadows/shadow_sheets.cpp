#include "studies/shadows/shadow_sheets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "archicad/sheet_modes.hpp"
#include "archicad/views.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

std::string stem(std::string_view day) { return std::string{SHADOW_WORD} + "s - " + std::string{day}; }

}  // namespace

std::string sheet_name(std::string_view day, int part, int parts, const std::vector<std::string>& hours) {
  const std::string base = named(stem(day));
  if (parts <= 1) return base;
  if (hours.size() == 1) return base + " " + hours.front();
  return base + fmt::format(" ({} of {})", part, parts);
}

ShadowSheetReport build_shadow_sheets(ArchicadConnection& connection, const core::ShadowSeries& series,
                                      const ShadowSheetOptions& options) {
  const auto [items, missing] = storey_items(connection, {options.storey_index});
  if (!missing.empty() || items.empty())
    throw ArchicadError(
        fmt::format("No storey with index {} in the Project Map, so there is no site plan to draw the "
                    "shadows on. Choose the storey the site plan is drawn at with --shadow-storey.",
                    options.storey_index));
  std::vector<std::string> view_names;
  std::vector<ViewDrawing> views;
  for (const auto& instant : series.instants) {
    const std::string key = day_hour_key(instant);
    const auto made = views_for_storeys(connection, items, combination_name(key), "Shadow " + key,
                                        options.drawing_scale, options.zoom);
    view_names.push_back(instant.caption());
    views.emplace_back(made.front().navigator_id(), instant.caption());
  }

  std::vector<std::string> days;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < series.instants.size(); ++i) {
    const std::string day = day_label(series.instants[i]);
    const auto it = std::find(days.begin(), days.end(), day);
    if (it == days.end()) days.push_back(day), members.push_back({i});
    else members[static_cast<std::size_t>(it - days.begin())].push_back(i);
  }

  std::vector<std::string> sheets;
  int drawings = 0;
  for (std::size_t d = 0; d < days.size(); ++d) {
    const Deal deal = sheet_chunks(static_cast<int>(members[d].size()), options.sheets);
    const int cells = cells_for(deal);
    for (std::size_t s = 0; s < deal.size(); ++s) {
      std::vector<ViewDrawing> on_sheet;
      std::vector<std::string> hours;
      for (int k = deal[s].first; k < deal[s].second; ++k) {
        const std::size_t i = members[d][static_cast<std::size_t>(k)];
        on_sheet.push_back(views[i]);
        hours.push_back(series.instants[i].label);
      }
      sheets.push_back(sheet_name(days[d], static_cast<int>(s) + 1, static_cast<int>(deal.size()), hours));
      layout_from_views(connection, on_sheet, sheets.back(), options.drawing_scale, options.master_layout, cells);
      drawings += static_cast<int>(on_sheet.size());
    }
  }
  if (options.all_hours) {
    for (const auto& day : days) {
      const std::string drawing = day + " " + std::string{ALL_HOURS_WORD};
      const auto made = views_for_storeys(connection, items, all_hours_combination_name(day), "Shadow " + drawing,
                                          options.drawing_scale, options.zoom);
      view_names.push_back(drawing);
      sheets.push_back(named(stem(day) + " " + std::string{ALL_HOURS_WORD}));
      layout_from_views(connection, {{made.front().navigator_id(), drawing}}, sheets.back(), options.drawing_scale,
                        options.master_layout, 1);
      ++drawings;
    }
  }

  // Only sheets of the days drawn go: an earlier run's summer sheets stay when
  // this run draws winter alone.
  std::vector<std::string> removed;
  for (const auto& day : days)
    for (const auto& name : remove_stale_layouts(connection, named(stem(day)), sheets)) removed.push_back(name);
  std::optional<Filing> filing;
  if (options.subset) filing = file_under_subset(connection, sheets, *options.subset, "--shadow-subset");
  return ShadowSheetReport(view_names, sheets, drawings, filing, removed);
}

std::string ShadowSheetReport::describe() const {
  std::vector<std::string> lines{
      fmt::format("made {} views and {} sheets carrying {} drawings", views_.size(), sheets_.size(), drawings_)};
  for (const auto& sheet : sheets_) lines.push_back("  " + sheet);
  for (const auto& name : removed_) lines.push_back("  removed " + core::quoted(name) + ", a sheet of an earlier run");
  if (filing_) lines.push_back(filing_->describe());  // indented by its own describe
  return core::join(lines, "\n");
}

}  // namespace quembra::archicad
