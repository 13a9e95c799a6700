// The shadows command's shared body: the instants, the Publisher files, the
// grid announcement and the report every geometry route runs, from the scene to
// the area table and, when asked, the drawing and the sheets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "core/instant.hpp"
#include "core/resources.hpp"
#include "ingest/massing_config.hpp"
#include "ingest/shadow_scene.hpp"
#include "cli/printer.hpp"

namespace quembra::studies {

inline constexpr std::uint64_t LARGE_GRID_SAMPLES = 5'000'000;

// Parallel lists: the moments and their hour labels, day by day. A day that does
// not exist in the year, an unknown zone and a day and hour given twice are
// UsageErrors on their options.
std::pair<std::vector<core::Instant>, std::vector<std::string>> shadow_moments(std::string_view dates,
                                                                               std::string_view hours, int year,
                                                                               std::string_view zone);

// The one IFC file of the Publisher folder that stands for the view: equal
// stems (blanks collapsed, case folded) before containing ones. UsageErrors on
// --shadow-from-views otherwise.
std::filesystem::path published(const std::filesystem::path& folder, std::string_view view);

// Prints the grid's size and the layers stretching it; gives the sample estimate.
std::uint64_t say_grid(const ingest::ShadowScene& scene, double spacing_m, double margin_m,
                       cli::Printer& out = cli::printer());

// Red on standard error, then ExitRequest(2).
[[noreturn]] void out_of_memory(std::string_view doing, std::string_view detail, cli::Printer& out = cli::printer());

struct ShadowReportOptions {
  double grid_m = 1.0;
  double margin_m = 150.0;
  std::optional<double> datum_m{};
  std::optional<double> terrain_floor_m{};
  double edge_m = 0.001;
  bool draw = false;
  bool sheet = false;
  bool all_hours = false;
  int storey = 0;
  double drawing_scale = 1000.0;
  std::optional<std::string> master_layout{};
  std::optional<std::string> subset{};
  std::string sheets = "two";
  std::optional<std::string> favourite{};
};

// Where the geometry is: a model file (cross-checked against the live project
// when the run has just exported it) or a Publisher folder.
struct ShadowGeometry {
  std::filesystem::path path;
  bool publisher = false;
  bool just_exported = false;
};

void shadow_report(archicad::ArchicadConnection& connection, const ShadowGeometry& geometry,
                   const ingest::MassingConfig& config, const std::vector<core::Instant>& moments,
                   const std::vector<std::string>& labels, const ShadowReportOptions& options,
                   core::Stopwatch& stopwatch, cli::Printer& out = cli::printer());

}  // namespace quembra::studies
