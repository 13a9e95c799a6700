// The rigid plan rotation and shift that carries points from one plan frame onto
// another (an IFC export's world onto the Archicad project), with what is needed to
// explain a fit that came out badly.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::core {

// Row-major: m[row][column].
using Matrix2 = std::array<std::array<double, 2>, 2>;

// A pair's name and a distance in metres.
using NamedDistance = std::pair<std::string, double>;

class PlanTransform {
 public:
  PlanTransform(const Matrix2& rotation, const Point2& offset, double rmse_m, std::vector<double> per_pair_m = {},
                std::vector<std::string> keys = {}, std::vector<double> without_each_m = {});

  const Matrix2& rotation() const { return rotation_; }
  const Point2& offset() const { return offset_; }
  double rmse_m() const { return rmse_m_; }
  // How far each matched pair misses after the fit.
  const std::vector<double>& per_pair_m() const { return per_pair_m_; }
  const std::vector<std::string>& keys() const { return keys_; }
  // For each pair, the residual of the fit made without it (four pairs or more).
  const std::vector<double>& without_each_m() const { return without_each_m_; }

  // The same transform with names for its pairs.
  PlanTransform with_keys(std::vector<std::string> keys) const;

  Point2 apply(const Point2& point) const;
  std::vector<Point2> apply(std::span<const Point2> points) const;
  std::vector<Point2> apply(std::span<const Point3> points) const;

  // The pair's key, else "pair {index + 1}".
  std::string name_of(std::size_t index) const;
  // Up to `limit` pairs, furthest first, ties in pair order.
  std::vector<NamedDistance> worst(std::size_t limit = 3) const;
  // The one pair whose leaving-out brings the fit within the limit. Nothing when no
  // pair does, or when several do: an ambiguous answer would send someone to edit
  // a zone that may be innocent.
  std::optional<NamedDistance> blame(double limit_m) const;
  // The lines a refusal carries to say why the fit is out; empty without pairs.
  std::string describe_disagreement(double limit_m, std::size_t count = 3) const;

 private:
  Matrix2 rotation_;
  Point2 offset_;
  double rmse_m_;
  std::vector<double> per_pair_m_;
  std::vector<std::string> keys_;
  std::vector<double> without_each_m_;
};

// Least-squares rotation and shift (no scale, no reflection) of matched plan points;
// only x and y are used. Keys are left empty for the caller to attach.
PlanTransform fit_plan_transform(std::span<const Point2> source, std::span<const Point2> target);
PlanTransform fit_plan_transform(std::span<const Point3> source, std::span<const Point3> target);

}  // namespace quembra::core
