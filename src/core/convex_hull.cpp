/*
 * Builds the hull as two chains over the sorted points, one rightwards along the bottom and one
 * back along the top, then joins them.
 */
#include "core/convex_hull.hpp"

#include <algorithm>

namespace quembra::core {
namespace {

// Positive when b lies left of the line from o to a, zero when the three are collinear.
double turn(const PlanPoint& o, const PlanPoint& a, const PlanPoint& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

}  // namespace

Ring convex_hull(std::span<const PlanPoint> points) {
  Ring sorted(points.begin(), points.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() < 3) return sorted;
  Ring lower, upper;
  for (const PlanPoint& p : sorted) {
    while (lower.size() >= 2 && turn(lower[lower.size() - 2], lower.back(), p) <= 0) lower.pop_back();
    lower.push_back(p);
  }
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    while (upper.size() >= 2 && turn(upper[upper.size() - 2], upper.back(), *it) <= 0) upper.pop_back();
    upper.push_back(*it);
  }
  // Each chain ends on the point where the other begins.
  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

}  // namespace quembra::core
