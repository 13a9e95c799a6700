// Shadow plans: overhead 3D Documents, north up, carrying Archicad's own sun and
// shadows for one instant each, a View of each pinned to the study's settings,
// and sheets of them a day at a time. A 3D Document cannot be deleted through
// the API, so a rerun finds its documents by name and re-sets them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/cell_sheets.hpp"
#include "archicad/connection.hpp"
#include "archicad/views.hpp"
#include "core/instant.hpp"

namespace quembra::studies {

inline constexpr std::string_view PLAN_WORD = "Shadow Plan";
inline constexpr std::string_view PLAN_SET_WORD = "Shadow Plans";
inline constexpr double PLAN_SCALE = 1000.0;
inline constexpr std::string_view DEFAULT_PLAN_COMBINATION = "04 | Shadow Diagrams";
inline constexpr double OVERHEAD_DEG = 90.0;

class ShadowPlan {
 public:
  ShadowPlan(core::Instant when, std::string label, double altitude_deg)
      : when_(when), label_(std::move(label)), altitude_deg_(altitude_deg) {}
  const core::Instant& when() const { return when_; }
  const std::string& label() const { return label_; }  // "9AM"
  double altitude_deg() const { return altitude_deg_; }
  std::string caption() const;    // "JUNE 21 -9AM"
  std::string day() const;        // "JUNE 21"
  std::string stamp() const;      // "21 Jun 09:00"
  std::string reference() const;  // "SP0621-0900"
  // "{P} Shadow Plan[ {set label}] {stamp}"
  std::string name(const std::string& set_label = {}) const;
  archicad::Json sun_for_archicad() const;

 private:
  core::Instant when_;
  std::string label_;
  double altitude_deg_;
};

struct ShadowPlanSettings {
  std::string layer_combination{DEFAULT_PLAN_COMBINATION};
  std::optional<std::string> renovation_filter_guid{};
  std::optional<std::string> model_view_options{};
  std::optional<std::string> pen_set{};
  std::optional<std::string> graphic_override{};
  double scale = PLAN_SCALE;
  std::map<std::string, int> shadow_fill{};  // any of fillIndex, fillPen, backgroundPen
  bool shadow_contours = false;
  // A document's View: its scale, no 3D style.
  archicad::Json for_view() const;
};

struct MadePlan {
  ShadowPlan plan;
  archicad::StoreyView view;
  bool reused = false;
  std::optional<long long> effects{};
};

// (sun up, sun down), each in the order given; moments and labels pair up.
std::pair<std::vector<ShadowPlan>, std::vector<ShadowPlan>> shadow_plans(double latitude_deg, double longitude_deg,
                                                                         const std::vector<core::Instant>& moments,
                                                                         const std::vector<std::string>& labels);

// "{P} Shadow Plans[ {label}]" and that followed by " - ".
std::string plan_folder(const std::string& set_label = {});
std::string plan_sheet_stem(const std::string& set_label = {});

struct MadePlans {
  std::vector<MadePlan> plans;
  std::vector<std::string> notes;
};

MadePlans make_shadow_plans(archicad::ArchicadConnection& connection, const std::vector<ShadowPlan>& plans,
                            const ShadowPlanSettings& settings, const std::string& set_label = {});

struct PlanSheets {
  std::vector<CellSheet> sheets;
  int cells = 0;
};

// A day at a time, dealt by the mode; every sheet laid out for the fullest one.
PlanSheets plan_sheet_groups(const std::vector<MadePlan>& made, const std::optional<std::string>& mode,
                             const std::string& set_label = {});

struct PlacedSheets {
  std::vector<archicad::LayoutReport> reports;
  std::vector<std::string> removed;
};

// Removes the stale sheets of the days drawn, then places the sheets.
PlacedSheets make_shadow_plan_sheets(archicad::ArchicadConnection& connection, const std::vector<MadePlan>& made,
                                     const std::optional<std::string>& mode, const std::string& set_label, double scale,
                                     const std::optional<std::string>& master,
                                     double title_block_mm = archicad::TITLE_BLOCK_MM);

}  // namespace quembra::studies
