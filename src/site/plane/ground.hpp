// Ground levels anywhere from contour lines in project metres. The ground is a
// plane strip between neighbouring contours, so a level is interpolated along the
// line through the point that crosses two different contours closest together:
// that line runs down the fall. The two nearest contours by straight distance are
// not used, since they are often two successive lines on the same side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/stop_probe.hpp"
#include "site/plane/plane.hpp"

namespace quembra::site {

// A contour as a level in metres and a polyline.
using LevelLine = std::pair<double, std::vector<Point2>>;

class Ground {
 public:
  static constexpr int DIRECTIONS = 12;
  static constexpr double DEFAULT_REACH_M = 80.0;
  static constexpr double DEFAULT_CELL_M = 20.0;

  // `interval_m` bounds the change of level carried past the last contour,
  // `reach_m` how far a search across the slope looks, `cell_m` the index cell;
  // `stop` is asked once a segment while the index is built.
  explicit Ground(std::span<const LevelLine> contours, double interval_m = 2.0, double reach_m = DEFAULT_REACH_M,
                  double cell_m = DEFAULT_CELL_M, const core::StopProbe& stop = {});

  bool empty() const { return level_.empty(); }
  std::size_t segments() const { return level_.size(); }
  // The level in metres; none when there is no segment at all.
  std::optional<double> at(const Point2& point) const;

 private:
  struct Nearest {
    double level;
    double distance;
    Point2 point;
  };
  struct Across {
    double level;
    double span;
  };
  struct Hit {
    double t;
    double level;
    std::size_t number;
  };

  // Segment numbers in the cells of a box, each once, in no particular order.
  std::vector<std::size_t> within(double xmin, double ymin, double xmax, double ymax) const;
  Nearest nearest(const Point2& p) const;
  std::optional<Across> across(const Point2& p, double reach) const;
  double beyond(const Point2& p, const Nearest& near) const;
  // Signed distance along the unit direction d to segment i, or infinity.
  double hit(const Point2& p, double dx, double dy, std::size_t i, double reach) const;
  static std::int64_t key(std::int64_t cx, std::int64_t cy);

  double interval_m_;
  double reach_m_;
  double cell_m_;
  std::vector<double> x1_, y1_, x2_, y2_, level_;
  // The lower-left cell of each segment's box.
  std::vector<std::int64_t> cx0_, cy0_;
  // Segments whose box spans more than WIDE_CELLS cells a side, kept out of the
  // cells and tried by every search: one far vertex would otherwise fill the
  // index with every cell of its box.
  static constexpr std::int64_t WIDE_CELLS = 64;
  std::vector<std::uint32_t> wide_;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::pair<std::int64_t, std::int64_t>> occupied_;
  double xmin_ = 0.0, ymin_ = 0.0, xmax_ = 0.0, ymax_ = 0.0;
};

}  // namespace quembra::site
