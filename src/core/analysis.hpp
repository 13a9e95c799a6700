// Ray hits turned into minutes of direct sun: the sunlit matrix, its weighting
// over the instants, the longest unbroken run, and per-parent summaries.
// Area-weighted bands are in bands.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mesh.hpp"
#include "core/occluder.hpp"
#include "core/sampling.hpp"
#include "core/stop_probe.hpp"
#include "core/weighting.hpp"

namespace quembra::core {

// Samples are cast in blocks of this many, which bounds the working memory and
// paces the progress callback.
inline constexpr std::size_t SAMPLE_BLOCK = 65536;

// A row-major rows-by-columns table.
template <class T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols, T fill = T{}) : rows_(rows), cols_(cols), data_(rows * cols, fill) {}
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  T operator()(std::size_t r, std::size_t c) const { return data_[r * cols_ + c]; }
  T& operator()(std::size_t r, std::size_t c) { return data_[r * cols_ + c]; }
  std::span<const T> row(std::size_t r) const { return std::span(data_).subspan(r * cols_, cols_); }

 private:
  std::size_t rows_ = 0;
  std::size_t cols_ = 0;
  std::vector<T> data_;
};

// Samples by instants; 1 where the sample saw the sun at that instant.
using SunlitMatrix = Matrix<std::uint8_t>;

// Told (samples done, samples in all) after each block, on the caller's thread. A
// caller stops a long cast by throwing from it; nothing is left behind.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// The minutes each instant stands for.
std::vector<double> instant_weights(std::int64_t instant_count, double timestep_minutes,
                                    Weighting weighting = Weighting::TRAPEZOIDAL);

// One ray per sample facing a sun above the horizon; lit where it hits nothing.
// The stop probe is polled before each instant's rays of a block, so a stop
// waits for at most one batch of SAMPLE_BLOCK rays, not a whole block.
SunlitMatrix sunlit_matrix(const SamplePoints& samples, const Occluder& occluder, std::span<const Point3> sun_vectors,
                           const Progress& progress = {}, const StopProbe& stop = {});

// How many rays sunlit_matrix would cast.
std::size_t candidate_rays(const SamplePoints& samples, std::span<const Point3> sun_vectors);

// For each parent, in unique_parents order, whether the sun ever stands in front
// of any of its samples. An upper bound: true never means the parent gets sun, but
// false means no obstruction is to blame for its zero.
std::vector<std::pair<std::string, bool>> reached_by_sun(const SamplePoints& samples,
                                                         std::span<const Point3> sun_vectors);

// Per sample: its lit flags times the instant weights, summed.
std::vector<double> cumulative_minutes(const SunlitMatrix& sunlit, std::span<const double> weights);

// Per sample: the longest unbroken lit run of k instants as (k - 1) steps, so an
// isolated lit instant counts as none.
std::vector<double> longest_continuous_minutes(const SunlitMatrix& sunlit, double timestep_minutes);

// Parents (unique_parents order) by instants: the area-weighted share of each
// parent's samples in sun.
Matrix<double> lit_share_per_instant(const SamplePoints& samples, const SunlitMatrix& sunlit);

// A per-parent summary that keeps the settings it was made with: a duration means
// nothing without its weighting and step.
struct SunlightResult {
  std::vector<std::string> parent_ids;
  std::vector<double> cumulative_minutes;
  std::vector<double> continuous_minutes;
  double timestep_minutes = 0.0;
  Weighting weighting = Weighting::TRAPEZOIDAL;
  std::int64_t instant_count = 0;
  double surface_offset_m = 0.0;

  // The most the weighting can award over the instants.
  double window_minutes() const;
  std::map<std::string, double> to_json() const;
};

// Per-sample minutes reduced per parent by "mean" (plain, over samples) or "min"
// (the worst-lit sample).
SunlightResult summarise_by_parent(const SamplePoints& samples, const SunlitMatrix& sunlit, double timestep_minutes,
                                   Weighting weighting = Weighting::TRAPEZOIDAL, std::string_view reducer = "mean");

}  // namespace quembra::core
