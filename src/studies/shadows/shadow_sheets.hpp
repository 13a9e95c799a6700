// The shadow diagram's views and sheets: a view per instant pinned to its layer
// combination, dealt onto layouts a day at a time, since drawings of different
// days are not compared with each other. Sheets an earlier run made under the
// same stem and this run does not are removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "core/shadow.hpp"

namespace quembra::archicad {

inline constexpr std::string_view DEFAULT_SHEETS = "two";

class ShadowSheetReport {
 public:
  ShadowSheetReport(std::vector<std::string> views, std::vector<std::string> sheets, int drawings,
                    std::optional<Filing> filing, std::vector<std::string> removed = {})
      : views_(std::move(views)),
        sheets_(std::move(sheets)),
        drawings_(drawings),
        filing_(std::move(filing)),
        removed_(std::move(removed)) {}
  const std::vector<std::string>& views() const { return views_; }
  const std::vector<std::string>& sheets() const { return sheets_; }
  int drawings() const { return drawings_; }
  const std::optional<Filing>& filing() const { return filing_; }
  const std::vector<std::string>& removed() const { return removed_; }
  std::string describe() const;

 private:
  std::vector<std::string> views_;
  std::vector<std::string> sheets_;
  int drawings_;
  std::optional<Filing> filing_;
  std::vector<std::string> removed_;
};

// "{P} Shadow Diagrams - JUNE 21" for a day on one sheet; a lone drawing of a
// split day adds its hour label, any other sheet of one " ({part} of {parts})".
std::string sheet_name(std::string_view day, int part, int parts, const std::vector<std::string>& hours);

struct ShadowSheetOptions {
  int storey_index = 0;
  double drawing_scale = 1000.0;
  std::optional<std::string> master_layout{};
  std::optional<std::string> subset{};
  std::string sheets{DEFAULT_SHEETS};
  std::optional<Zoom> zoom{};
  bool all_hours = false;
};

ShadowSheetReport build_shadow_sheets(ArchicadConnection& connection, const core::ShadowSeries& series,
                                      const ShadowSheetOptions& options = {});

}  // namespace quembra::archicad
