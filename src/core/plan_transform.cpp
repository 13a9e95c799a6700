/*
 * Fits a plan rotation and shift to matched point pairs and puts into words why a fit came out
 * badly. fit_plan_transform checks the input, runs kabsch over all pairs and, from four pairs up,
 * once more with each pair left out in turn; the results go into a PlanTransform, and its apply
 * overloads map points with them. describe_disagreement draws on worst, which ranks the misses of
 * the full fit, and on blame, which searches the leave-one-out residuals. Names, misses and
 * residuals are tied together by pair index alone, so their order must stay that of the input
 * pairs.
 */
#include "core/plan_transform.hpp"

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::core {

namespace {

// The list of misses has no entry for a skipped pair, so after a skip its positions no longer
// match the input. fit_plan_transform therefore keeps the list of the full fit only and takes just
// the rmse from the others.
struct Fit {
  Matrix2 rotation;
  Point2 offset;
  std::vector<double> per_pair_m;
  double rmse_m;
};

// Two-dimensional Kabsch over every pair but `skip`.
Fit kabsch(std::span<const Point2> source, std::span<const Point2> target, std::size_t skip) {
  // At least one pair must remain after the skip, or the means and the rmse divide by zero. The
  // caller sees to it: the full fit has two pairs or more, a fit with one left out has three or
  // more.
  const std::size_t n = source.size();
  Eigen::Vector2d source_mean = Eigen::Vector2d::Zero();
  Eigen::Vector2d target_mean = Eigen::Vector2d::Zero();
  std::size_t used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == skip) continue;
    source_mean += Eigen::Vector2d(source[i][0], source[i][1]);
    target_mean += Eigen::Vector2d(target[i][0], target[i][1]);
    ++used;
  }
  source_mean /= static_cast<double>(used);
  target_mean /= static_cast<double>(used);
  // Both sets are taken about their own means, which removes the shift and leaves the rotation to
  // be found alone. Each pair adds source times target transposed; the order of that product
  // decides the order of u and v below.
  Eigen::Matrix2d h = Eigen::Matrix2d::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == skip) continue;
    const Eigen::Vector2d s = Eigen::Vector2d(source[i][0], source[i][1]) - source_mean;
    const Eigen::Vector2d t = Eigen::Vector2d(target[i][0], target[i][1]) - target_mean;
    h += s * t.transpose();
  }
  // Both full matrices are asked for because the rotation is built from u and v; the singular
  // values themselves are not read.
  const Eigen::JacobiSVD<Eigen::Matrix2d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const Eigen::Matrix2d& u = svd.matrixU();
  const Eigen::Matrix2d& v = svd.matrixV();
  // A reflection would fit mirrored pairs; the sign keeps it a rotation.
  const double sign = (v * u.transpose()).determinant() < 0 ? -1.0 : 1.0;
  // JacobiSVD sorts its singular values in decreasing order, so the sign falls on the weaker
  // direction, where turning it round costs the fit least. With h built as source by target, v
  // times u transposed carries source onto target; swapped, it would be the inverse rotation.
  const Eigen::Matrix2d r = v * Eigen::Vector2d(1.0, sign).asDiagonal() * u.transpose();
  // Puts the rotated source mean exactly on the target mean, which is the best shift for a given
  // rotation. It needs r to be final.
  const Eigen::Vector2d offset = target_mean - r * source_mean;

  Fit fit{{{{r(0, 0), r(0, 1)}, {r(1, 0), r(1, 1)}}}, {offset.x(), offset.y()}, {}, 0.0};
  double squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == skip) continue;
    const Eigen::Vector2d residual = Eigen::Vector2d(target[i][0], target[i][1]) -
                                     (r * Eigen::Vector2d(source[i][0], source[i][1]) + offset);
    fit.per_pair_m.push_back(residual.norm());
    squares += residual.squaredNorm();
  }
  // Root mean square over the pairs used, not over n: misses of 0.03 and 0.04 give sqrt(0.0025 /
  // 2), about 0.035.
  fit.rmse_m = std::sqrt(squares / static_cast<double>(used));
  return fit;
}

}  // namespace

// The lengths of the three lists are not compared here. worst and name_of allow for fewer keys
// than pairs.
PlanTransform::PlanTransform(const Matrix2& rotation, const Point2& offset, double rmse_m,
                             std::vector<double> per_pair_m, std::vector<std::string> keys,
                             std::vector<double> without_each_m)
    : rotation_(rotation),
      offset_(offset),
      rmse_m_(rmse_m),
      per_pair_m_(std::move(per_pair_m)),
      keys_(std::move(keys)),
      without_each_m_(std::move(without_each_m)) {}

// Works on a copy, so the transform it is called on keeps its own keys. The fit is not run again.
PlanTransform PlanTransform::with_keys(std::vector<std::string> keys) const {
  PlanTransform out = *this;
  out.keys_ = std::move(keys);
  return out;
}

// Rotates first, then shifts. With rotation {{0, -1}, {1, 0}} and offset (10, 0), the point (2, 3)
// turns to (-3, 2) and lands on (7, 2).
Point2 PlanTransform::apply(const Point2& p) const {
  return {rotation_[0][0] * p[0] + rotation_[0][1] * p[1] + offset_[0],
          rotation_[1][0] * p[0] + rotation_[1][1] * p[1] + offset_[1]};
}

std::vector<Point2> PlanTransform::apply(std::span<const Point2> points) const {
  std::vector<Point2> out(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = apply(points[i]);
  return out;
}

std::vector<Point2> PlanTransform::apply(std::span<const Point3> points) const {
  std::vector<Point2> out(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = apply(Point2{points[i][0], points[i][1]});
  return out;
}

// The fallback counts from one, for readers: index 0 without keys is "pair 1".
std::string PlanTransform::name_of(std::size_t index) const {
  if (index < keys_.size()) return keys_[index];
  return "pair " + std::to_string(index + 1);
}

std::vector<NamedDistance> PlanTransform::worst(std::size_t limit) const {
  // With keys attached, only pairs that have both a name and a distance are ranked: 3 keys over 5
  // distances rank the first 3. Without keys every pair takes part under its fallback name.
  const std::size_t count = keys_.empty() ? per_pair_m_.size() : std::min(keys_.size(), per_pair_m_.size());
  std::vector<std::size_t> order(count);
  // Indices are sorted rather than distances, so each distance can still be matched to its name
  // afterwards.
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return per_pair_m_[a] > per_pair_m_[b]; });
  if (order.size() > limit) order.resize(limit);
  std::vector<NamedDistance> out;
  out.reserve(order.size());
  for (const std::size_t i : order) out.emplace_back(name_of(i), per_pair_m_[i]);
  return out;
}

std::optional<NamedDistance> PlanTransform::blame(double limit_m) const {
  std::optional<NamedDistance> found;
  for (std::size_t i = 0; i < without_each_m_.size(); ++i) {
    // Written as a negated comparison so that a residual that is not a number is passed over as
    // well. A residual equal to the limit counts as within it.
    if (!(without_each_m_[i] <= limit_m)) continue;
    if (found) return std::nullopt;
    found = NamedDistance(name_of(i), without_each_m_[i]);
  }
  return found;
}

std::string PlanTransform::describe_disagreement(double limit_m, std::size_t count) const {
  if (per_pair_m_.empty()) return "";
  std::vector<std::string> lines = {"  how far each pair is out, worst first:"};
  const std::vector<NamedDistance> listed = worst(count);
  for (const auto& [name, distance] : listed) lines.push_back("    " + name + " is " + fixed(distance, 2) + " m out");
  // Must be the same count that worst ranks, since the difference from the listed pairs is printed
  // as the remainder: 5 pairs with 3 listed give "...and 2 more".
  const std::size_t named = keys_.empty() ? per_pair_m_.size() : std::min(keys_.size(), per_pair_m_.size());
  if (named > listed.size()) {
    // The range holds at least one element here because named is larger than the number listed. It
    // stops at named so that the closest pair is sought among the ranked ones only.
    const double closest = *std::min_element(per_pair_m_.begin(), per_pair_m_.begin() + static_cast<long>(named));
    lines.push_back("    ...and " + std::to_string(named - listed.size()) + " more, the closest " + fixed(closest, 2) +
                    " m out");
  }
  const std::size_t pairs = per_pair_m_.size();
  // An empty list means the leave-one-out fits were not made, which is a different answer from
  // having made them and found no culprit, so it is tested before blame is asked.
  if (without_each_m_.empty()) {
    lines.push_back("  " + std::to_string(pairs) +
                    " pairs is too few to tell one moved Zone from a stale export. Put more Zones in the export to "
                    "find out which.");
  } else if (const auto culprit = blame(limit_m)) {
    lines.push_back("  Leaving " + quoted(culprit->first) + " out fits the other " + std::to_string(pairs - 1) +
                    " to " + fixed(culprit->second, 2) + " m, inside the " + general(limit_m) +
                    " m limit. That one Zone is the disagreement: it has been moved, reshaped, or matched to the "
                    "wrong element since the export. The rest of the model agrees with itself.");
  } else {
    // blame gives nothing both when no removal helps and when several do. Counting with the same
    // limit test tells the two apart; a count of exactly one cannot reach this point.
    const auto rescuing = std::count_if(without_each_m_.begin(), without_each_m_.end(),
                                        [&](double residual) { return residual <= limit_m; });
    if (rescuing > 1) {
      lines.push_back("  No one Zone stands out: " + std::to_string(rescuing) +
                      " of them would each rescue the fit on their own, which is what an export drifted as a whole "
                      "looks like rather than one Zone having moved. Re-export from the open file.");
    } else {
      const double best = *std::min_element(without_each_m_.begin(), without_each_m_.end());
      lines.push_back("  No single Zone explains it -- the best any one removal manages is " + fixed(best, 2) +
                      " m, still over the " + general(limit_m) +
                      " m limit. The export is out of step with the project as a whole, so re-export it from the "
                      "open file.");
    }
  }
  return join(lines, "\n");
}

PlanTransform fit_plan_transform(std::span<const Point2> source, std::span<const Point2> target) {
  if (source.size() != target.size()) {
    throw std::invalid_argument(std::to_string(source.size()) + " source points against " +
                                std::to_string(target.size()) + " target points");
  }
  if (source.size() < 2) {
    throw std::invalid_argument("a plan transform needs at least two pairs, got " + std::to_string(source.size()));
  }
  // The largest size_t value equals no index in the loops of kabsch, so nothing is skipped.
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  Fit fit = kabsch(source, target, NONE);
  std::vector<double> without_each;
  // Three pairs left after a removal still fix a rotation with a residual to judge.
  if (source.size() >= 4) {
    without_each.reserve(source.size());
    // Each removal is a fit from scratch, so the work grows with the square of the pair count: 100
    // pairs take 101 fits. Entry i belongs to input pair i, which blame relies on for the name.
    for (std::size_t i = 0; i < source.size(); ++i) without_each.push_back(kabsch(source, target, i).rmse_m);
  }
  return PlanTransform(fit.rotation, fit.offset, fit.rmse_m, std::move(fit.per_pair_m), {}, std::move(without_each));
}

PlanTransform fit_plan_transform(std::span<const Point3> source, std::span<const Point3> target) {
  return fit_plan_transform(plan_of(source), plan_of(target));
}

}  // namespace quembra::core
