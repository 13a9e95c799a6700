// Checks on what a run drew, read from the stand-in's project as a person
// would see each layout: every element on the page less its margins and clear
// of the title-block room, no two texts over one another, none too small to
// read, each Drawing's content (a 3D Document's model at the Drawing's scale)
// inside its frame and its title on the page, a shrunk Drawing at a scale of the
// series, a study's sheet showing none of another study's layers, and each
// fill of a sheet with a legend in the colour of one of its swatches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::testing {

inline constexpr double LEGIBLE_MM = 1.8;

struct DrawnChecks {
  double title_block_mm = 100.0;
  bool on_page = true;                // inside the page less its margins, outside the title-block room
  bool texts_apart = true;            // no two texts' boxes overlap, nor a layout's text a Drawing's frame
  bool inside_frames = true;          // a Drawing's content inside its frame, a 3D Document's bodies at its scale too
  double least_text_mm = LEGIBLE_MM;  // no text smaller on paper (the ISO 3098 least height); 0 for none
  bool series_scales = true;          // a Drawing shrunk to fit its frame stands at a scale of the standard series
  bool own_study = true;              // a study's sheet shows no element on a layer of another study
  bool legend_pens = false;  // with a legend, each fill shown looks like one of its swatches (within LEGEND_DELTA_E)
};

// The most a fill may differ from the legend's swatch that keys it, in CIEDE2000: beyond it a person reads another
// colour.
inline constexpr double LEGEND_DELTA_E = 10.0;

// One line per fault found, naming the layout, the element and what is wrong; empty when none.
// `project` is the state as /__sim/state answers it under "project".
std::vector<std::string> drawn_faults(const nlohmann::json& project, const DrawnChecks& checks = {});

// The faults as one message, at most `shown` of them listed; empty when none.
std::string drawn_report(const nlohmann::json& project, const DrawnChecks& checks = {}, std::size_t shown = 12);

// How many layouts carry anything, so a check over none is seen.
std::size_t drawn_layouts(const nlohmann::json& project);

// The area of a polygon given as points {"x", "y"}, whichever way it runs.
double ring_area(const nlohmann::json& points);

// Success when at least one layout carries something and nothing drawn is at fault; else the faults.
::testing::AssertionResult drawn_well(const nlohmann::json& project, const DrawnChecks& checks = {});

}  // namespace quembra::testing
