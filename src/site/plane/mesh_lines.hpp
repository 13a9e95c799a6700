// The terrain mesh's level lines: Archicad triangulates between every vertex of
// them, so the vertices are spent near the site and saved far from it. A ladder
// of plans runs from fine to coarse and the first that fits the budget wins;
// lines that simplification made cross are mended locally.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "site/plane/ground.hpp"

namespace quembra::site {

inline constexpr std::size_t MESH_POINTS = 12000;
// Within this distance of the site every contour stays at the base tolerance.
inline constexpr double NEAR_M = 100.0;
// To here every `mid`-th contour is kept past NEAR_M; beyond, every `far`-th.
inline constexpr double FAR_M = 250.0;
inline constexpr double BASE_TOLERANCE_M = 0.1;
inline constexpr double MAX_TOLERANCE_M = 6.0;
// How far inside the mesh outline a cut line ends.
inline constexpr double EDGE_INSET_M = 0.05;
// A span whose tolerance is under this is not simplified again.
inline constexpr double SETTLED_M = 0.01;
inline constexpr double CROSSING_CELL_M = 20.0;
inline constexpr int CLEARING_ROUNDS = 8;

class Plan {
 public:
  constexpr Plan(double grow, int mid = 1, int far = 1, double base = BASE_TOLERANCE_M)
      : grow_(grow), mid_(mid), far_(far), base_(base) {}
  // Metres of tolerance added per metre past NEAR_M.
  constexpr double grow() const { return grow_; }
  constexpr int mid() const { return mid_; }
  constexpr int far() const { return far_; }
  // The tolerance within NEAR_M.
  constexpr double base() const { return base_; }
  friend constexpr bool operator==(const Plan&, const Plan&) = default;

 private:
  double grow_;
  int mid_;
  int far_;
  double base_;
};

inline constexpr std::array<Plan, 11> PLANS = {{
    {0.005, 1, 1, 0.1},
    {0.005, 1, 2, 0.1},
    {0.01, 2, 5, 0.1},
    {0.02, 2, 5, 0.1},
    {0.02, 5, 10, 0.1},
    {0.04, 5, 10, 0.1},
    {0.08, 10, 20, 0.1},
    {0.16, 10, 20, 0.1},
    {0.16, 10, 20, 0.25},
    {0.16, 10, 20, 0.5},
    {0.16, 10, 20, 1.0},
}};

class MeshLines {
 public:
  MeshLines(std::vector<LevelLine> lines, std::size_t vertices, std::size_t contours, Plan plan, double interval_m,
            std::size_t kept_clear = 0)
      : lines_(std::move(lines)),
        vertices_(vertices),
        contours_(contours),
        plan_(plan),
        interval_m_(interval_m),
        kept_clear_(kept_clear) {}

  const std::vector<LevelLine>& lines() const { return lines_; }
  std::size_t vertices() const { return vertices_; }
  // The contours given that had 2 points or more.
  std::size_t contours() const { return contours_; }
  const Plan& plan() const { return plan_; }
  double interval_m() const { return interval_m_; }
  // Lines mended because they crossed a neighbour.
  std::size_t kept_clear() const { return kept_clear_; }

  // One sentence saying how the lines were chosen.
  std::string describe() const;

 private:
  std::vector<LevelLine> lines_;
  std::size_t vertices_;
  std::size_t contours_;
  Plan plan_;
  double interval_m_;
  std::size_t kept_clear_;
};

// `focus` is the site's boundary: distances are taken from it, vertices inside it
// at 0. `within` is the mesh outline; contours are cut to it before they are
// simplified, so every line reaches the mesh edge. `interval_m` is the finest
// contour interval of the lines.
MeshLines mesh_lines(std::span<const LevelLine> contours, std::span<const Ring> focus,
                     std::span<const Ring> within = {}, std::size_t budget = MESH_POINTS, double interval_m = 1.0);

// Douglas-Peucker where each vertex carries its own tolerance: the indices kept,
// ascending, both ends always among them.
std::vector<std::size_t> simplify(std::span<const Point2> points, std::span<const double> tolerances);

struct Crossing {
  std::size_t piece;
  std::size_t segment;
  std::size_t other_piece;
  std::size_t other_segment;
  Point2 point;
  friend bool operator==(const Crossing&, const Crossing&) = default;
};

// Every proper crossing between segments of the polylines, a polyline's own
// included; lines that only touch do not cross.
std::vector<Crossing> crossings(std::span<const std::vector<Point2>> pieces, double cell = CROSSING_CELL_M);

}  // namespace quembra::site
