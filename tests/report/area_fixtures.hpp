// Area schedules the area table tests and the recalculation test share.
#pragma once

#include <vector>

#include "rules/area_yield.hpp"

namespace quembra::report::testing {

// 13,200 m² residential (112 units at the default mix) over two storeys, with a
// site area and both targets.
inline rules::AreaSchedule default_schedule() {
  using rules::Use;
  const std::vector<rules::Floor> floors{{"LEVEL 1", Use::RESIDENTIAL, 12000.0, 3.2},
                                         {"GROUND", Use::NON_RESIDENTIAL, 800.0, 0.0},
                                         {"GROUND", Use::RESIDENTIAL, 1200.0, 0.0}};
  rules::ScheduleOptions options;
  options.site_area_m2 = 4000.0;
  options.targets = rules::Targets(3.0, 120);
  return rules::schedule(floors, options);
}

// No site area, no targets, a storey without a name and a mix of two types.
inline rules::AreaSchedule sparse_schedule() {
  const std::vector<rules::Floor> floors{{"", rules::Use::RESIDENTIAL, 1000.0, 0.0}};
  rules::ScheduleOptions options;
  options.mix = {{"Studio", 0.4, 40.0}, {"2 Bed", 0.6, 80.0}};
  return rules::schedule(floors, options);
}

// A mix whose shares come to 100.4%, inside the slack a mix is allowed.
inline rules::AreaSchedule off_hundred_schedule() {
  const std::vector<rules::Floor> floors{{"LEVEL 1", rules::Use::RESIDENTIAL, 47000.0, 0.0}};
  rules::ScheduleOptions options;
  options.mix = {{"1 Bed", 0.502, 50.0}, {"2 Bed", 0.502, 80.0}};
  return rules::schedule(floors, options);
}

// Nothing measured at all.
inline rules::AreaSchedule empty_schedule() { return rules::schedule({}); }

}  // namespace quembra::report::testing
