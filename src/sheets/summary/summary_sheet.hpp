// The Summary of Controls: the planning controls at the site as a ruled table,
// the council's and the project's rows left blank for hand entry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sheets/drawing/drawing.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::sheets {

inline constexpr double SUMMARY_SCALE = 100.0;

// kind: "section", "head" or "row".
class SummaryRow {
 public:
  SummaryRow(std::string kind, std::string label, std::vector<std::string> controls = {})
      : kind_(std::move(kind)), label_(std::move(label)), controls_(std::move(controls)) {}
  const std::string& kind() const { return kind_; }
  const std::string& label() const { return label_; }
  const std::vector<std::string>& controls() const { return controls_; }
  friend bool operator==(const SummaryRow&, const SummaryRow&) = default;

 private:
  std::string kind_;
  std::string label_;
  std::vector<std::string> controls_;
};

// "EXAMPLE LEP 2012" from "Example Local Environmental Plan 2012"; "LEP" for none.
std::string plan_section(const site::SiteControls& controls);
// "{council} DEVELOPMENT CONTROL PLAN", or the plan's words alone.
std::string council_section(const site::SiteControls& controls);

std::vector<SummaryRow> summary_rows(const site::SummaryBundle& bundle);

// The table from (0, 0) downwards on the part "Table", with its title, footnote
// and credit; sizes in paper millimetres, text heights never scaled.
Drawing summary_drawing(const site::SummaryBundle& bundle, double scale = SUMMARY_SCALE);

}  // namespace quembra::sheets
