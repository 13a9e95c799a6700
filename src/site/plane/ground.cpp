#include "site/plane/ground.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::site {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Closer than this to a contour, the point takes the contour's own level.
constexpr double ON_LINE_M = 0.05;
// A crossing this close to the point is the point's own line, not one side of it.
constexpr double AHEAD_M = 0.02;
constexpr double FIRST_REACH_M = 10.0;
// The least gap between two contours met past the last one, against a slope
// blown up by two lines nearly on top of each other.
constexpr double LEAST_GAP_M = 0.1;

void require_positive(double value, const char* name) {
  if (!(value > 0.0) || !std::isfinite(value)) {
    throw std::invalid_argument("The ground's " + std::string(name) + " of " + core::real_text(value) +
                                " m is not a positive distance; give it in metres above 0.");
  }
}

// The signed distance along the unit direction d from the point to a segment
// starting s away from it and running e; infinite when the line misses it, runs
// along it, or meets it beyond the reach.
double crossing(double dx, double dy, double sx, double sy, double ex, double ey, double reach) {
  const double den = dx * ey - dy * ex;
  if (std::abs(den) < 1e-12) return INF;
  const double t = (sx * ey - sy * ex) / den;
  const double u = (sx * dy - sy * dx) / den;
  if (u < 0.0 || u > 1.0 || std::abs(t) > reach) return INF;
  return t;
}

}  // namespace

std::int64_t Ground::key(std::int64_t cx, std::int64_t cy) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(cx) << 32) ^
                                   (static_cast<std::uint64_t>(cy) & 0xffffffffULL));
}

Ground::Ground(std::span<const LevelLine> contours, double interval_m, double reach_m, double cell_m,
               const core::StopProbe& stop)
    : interval_m_(interval_m), reach_m_(reach_m), cell_m_(cell_m) {
  require_positive(interval_m, "interval");
  require_positive(reach_m, "reach");
  require_positive(cell_m, "cell");
  xmin_ = ymin_ = INF;
  xmax_ = ymax_ = -INF;
  for (const auto& [level, points] : contours) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      x1_.push_back(points[i][0]);
      y1_.push_back(points[i][1]);
      x2_.push_back(points[i + 1][0]);
      y2_.push_back(points[i + 1][1]);
      level_.push_back(level);
    }
    if (points.size() >= 2) {
      for (const Point2& p : points) {
        xmin_ = std::min(xmin_, p[0]);
        ymin_ = std::min(ymin_, p[1]);
        xmax_ = std::max(xmax_, p[0]);
        ymax_ = std::max(ymax_, p[1]);
      }
    }
  }
  for (std::size_t i = 0; i < level_.size(); ++i) {
    core::poll(stop);
    const double fx0 = std::floor(std::min(x1_[i], x2_[i]) / cell_m_);
    const double fx1 = std::floor(std::max(x1_[i], x2_[i]) / cell_m_);
    const double fy0 = std::floor(std::min(y1_[i], y2_[i]) / cell_m_);
    const double fy1 = std::floor(std::max(y1_[i], y2_[i]) / cell_m_);
    // Compared as reals: a far vertex's cell number may not fit a whole number.
    const double wide = static_cast<double>(WIDE_CELLS);
    const double farthest = std::max({std::abs(fx0), std::abs(fx1), std::abs(fy0), std::abs(fy1)});
    if (!(fx1 - fx0 <= wide) || !(fy1 - fy0 <= wide) || !(farthest < 1e15)) {
      cx0_.push_back(0);
      cy0_.push_back(0);
      wide_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    const auto cx0 = static_cast<std::int64_t>(fx0), cx1 = static_cast<std::int64_t>(fx1);
    const auto cy0 = static_cast<std::int64_t>(fy0), cy1 = static_cast<std::int64_t>(fy1);
    cx0_.push_back(cx0);
    cy0_.push_back(cy0);
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
      for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
        auto [slot, added] = cells_.try_emplace(key(cx, cy));
        if (added) occupied_.emplace_back(cx, cy);
        slot->second.push_back(static_cast<std::uint32_t>(i));
      }
    }
  }
}

std::vector<std::size_t> Ground::within(double xmin, double ymin, double xmax, double ymax) const {
  std::vector<std::size_t> out(wide_.begin(), wide_.end());
  const double fx0 = std::floor(xmin / cell_m_), fx1 = std::floor(xmax / cell_m_);
  const double fy0 = std::floor(ymin / cell_m_), fy1 = std::floor(ymax / cell_m_);
  const double range = (fx1 - fx0 + 1.0) * (fy1 - fy0 + 1.0);
  const auto lx = static_cast<std::int64_t>(fx0), ly = static_cast<std::int64_t>(fy0);
  // A segment in several cells of the range is taken from the first of them only,
  // so no sort is needed to remove repeats; callers break ties by number.
  auto take = [&](std::int64_t cx, std::int64_t cy, const std::vector<std::uint32_t>& cell) {
    for (std::uint32_t i : cell) {
      if (std::max(cx0_[i], lx) == cx && std::max(cy0_[i], ly) == cy) out.push_back(i);
    }
  };
  if (range > 4.0 * static_cast<double>(occupied_.size())) {
    for (const auto& [cx, cy] : occupied_) {
      const auto x = static_cast<double>(cx), y = static_cast<double>(cy);
      if (x >= fx0 && x <= fx1 && y >= fy0 && y <= fy1) take(cx, cy, cells_.at(key(cx, cy)));
    }
  } else {
    for (auto cx = lx; cx <= static_cast<std::int64_t>(fx1); ++cx) {
      for (auto cy = ly; cy <= static_cast<std::int64_t>(fy1); ++cy) {
        const auto found = cells_.find(key(cx, cy));
        if (found != cells_.end()) take(cx, cy, found->second);
      }
    }
  }
  return out;
}

Ground::Nearest Ground::nearest(const Point2& p) const {
  for (double radius = cell_m_;; radius *= 2.0) {
    const std::vector<std::size_t> candidates = within(p[0] - radius, p[1] - radius, p[0] + radius, p[1] + radius);
    const bool covers = p[0] - radius <= xmin_ && p[1] - radius <= ymin_ && p[0] + radius >= xmax_ &&
                        p[1] + radius >= ymax_;
    if (!candidates.empty()) {
      Nearest best{0.0, INF, p};
      double best2 = INF;
      std::size_t best_i = 0;
      for (std::size_t i : candidates) {
        const double ex = x2_[i] - x1_[i], ey = y2_[i] - y1_[i];
        const double length2 = ex * ex + ey * ey;
        double t = 0.0;
        if (length2 > 0.0) t = std::clamp(((p[0] - x1_[i]) * ex + (p[1] - y1_[i]) * ey) / length2, 0.0, 1.0);
        const Point2 q{x1_[i] + t * ex, y1_[i] + t * ey};
        const double d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]);
        if (d2 < best2 || (d2 == best2 && i < best_i)) {
          best2 = d2;
          best_i = i;
          best = {level_[i], 0.0, q};
        }
      }
      best.distance = std::hypot(p[0] - best.point[0], p[1] - best.point[1]);
      if (best.distance <= radius || covers) return best;
    } else if (covers) {
      return {0.0, INF, p};
    }
  }
}

double Ground::hit(const Point2& p, double dx, double dy, std::size_t i, double reach) const {
  return crossing(dx, dy, x1_[i] - p[0], y1_[i] - p[1], x2_[i] - x1_[i], y2_[i] - y1_[i], reach);
}

std::optional<Ground::Across> Ground::across(const Point2& p, double reach) const {
  // A crossing within the reach lies in the square of the reach, so segments
  // whose boxes miss the square are left out before the twelve directions.
  std::vector<double> sx, sy, ex, ey, level;
  std::vector<std::size_t> number;
  for (std::size_t i : within(p[0] - reach, p[1] - reach, p[0] + reach, p[1] + reach)) {
    if (std::max(x1_[i], x2_[i]) < p[0] - reach || std::min(x1_[i], x2_[i]) > p[0] + reach ||
        std::max(y1_[i], y2_[i]) < p[1] - reach || std::min(y1_[i], y2_[i]) > p[1] + reach) {
      continue;
    }
    sx.push_back(x1_[i] - p[0]);
    sy.push_back(y1_[i] - p[1]);
    ex.push_back(x2_[i] - x1_[i]);
    ey.push_back(y2_[i] - y1_[i]);
    level.push_back(level_[i]);
    number.push_back(i);
  }
  std::optional<Across> best;
  for (int k = 0; k < DIRECTIONS; ++k) {
    const double angle = std::numbers::pi * k / DIRECTIONS;
    const double dx = std::cos(angle), dy = std::sin(angle);
    double ahead = INF, behind = INF;
    double ahead_level = 0.0, behind_level = 0.0;
    std::size_t ahead_i = 0, behind_i = 0;
    for (std::size_t c = 0; c < level.size(); ++c) {
      const double t = crossing(dx, dy, sx[c], sy[c], ex[c], ey[c], reach);
      if (t > AHEAD_M) {
        if (t < ahead || (t == ahead && number[c] < ahead_i)) {
          ahead = t;
          ahead_level = level[c];
          ahead_i = number[c];
        }
      } else if (t < -AHEAD_M) {
        if (-t < behind || (-t == behind && number[c] < behind_i)) {
          behind = -t;
          behind_level = level[c];
          behind_i = number[c];
        }
      }
    }
    if (!std::isfinite(ahead) || !std::isfinite(behind) || ahead_level == behind_level) continue;
    const double span = ahead + behind;
    if (!best || span < best->span) {
      best = Across{behind_level + (ahead_level - behind_level) * behind / span, span};
    }
  }
  return best;
}

// Past the last contour: carried on at the slope of the two contours met along
// the way to the nearest one, for at most one contour interval.
double Ground::beyond(const Point2& p, const Nearest& near) const {
  const double length = std::hypot(near.point[0] - p[0], near.point[1] - p[1]);
  std::vector<Hit> hits;
  if (length > 0.0) {
    const double dx = (near.point[0] - p[0]) / length, dy = (near.point[1] - p[1]) / length;
    const double reach = 3.0 * reach_m_;
    for (std::size_t i : within(p[0] - reach, p[1] - reach, p[0] + reach, p[1] + reach)) {
      const double t = hit(p, dx, dy, i, reach);
      if (std::isfinite(t) && t > AHEAD_M) hits.push_back({t, level_[i], i});
    }
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b) { return a.t < b.t || (a.t == b.t && a.number < b.number); });
  }
  const Hit first = hits.empty() ? Hit{near.distance, near.level, 0} : hits.front();
  const auto other = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.level != first.level; });
  if (other == hits.end()) return first.level;
  const double slope = (first.level - other->level) / std::max(LEAST_GAP_M, other->t - first.t);
  const double change = std::clamp(slope * first.t, -interval_m_, interval_m_);
  return first.level + change;
}

std::optional<double> Ground::at(const Point2& point) const {
  if (empty()) return std::nullopt;
  const Nearest near = nearest(point);
  if (near.distance < ON_LINE_M) return near.level;
  for (double reach = std::min(FIRST_REACH_M, reach_m_);; reach = std::min(reach * 2.0, reach_m_)) {
    const std::optional<Across> found = across(point, reach);
    if (found && (found->span <= reach || reach == reach_m_)) return found->level;
    if (reach == reach_m_) break;
  }
  return beyond(point, near);
}

}  // namespace quembra::site
