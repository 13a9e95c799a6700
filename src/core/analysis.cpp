/*
 * Casts samples towards a series of suns to get a table of lit flags, then reduces that table to
 * minutes per sample and to figures per parent. sunlit_matrix fills one row per sample and one
 * column per instant, and the reductions read those flags without casting again.
 * summarise_by_parent joins them: it takes weighted minutes and the longest run for each sample,
 * then a mean or a minimum over each parent's samples. Rows follow the sample order and columns
 * the sun order, so the samples, the matrix and the weights passed together must describe the same
 * set. No state is kept between calls.
 */
#include "core/analysis.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "core/bounds.hpp"
#include "core/text.hpp"
#include "core/vector3.hpp"

namespace quembra::core {

namespace {

// The negated comparison also refuses NaN, which a plain `<= 0.0` test would let through.
void check_timestep(double timestep_minutes) {
  if (!(timestep_minutes > 0.0)) {
    throw std::invalid_argument("timestep_minutes must be positive, got " + real_text(timestep_minutes));
  }
}

// A sun at or below the horizon lights nothing.
std::vector<std::uint8_t> suns_up(std::span<const Point3> sun_vectors) {
  std::vector<std::uint8_t> up(sun_vectors.size());
  for (std::size_t j = 0; j < sun_vectors.size(); ++j) up[j] = sun_vectors[j][2] > 0.0;
  return up;
}

// A sample facing away from the sun, or edge-on to it, is shaded by its own surface.
bool faces(const Point3& normal, const Point3& sun) { return dot(normal, sun) > 0.0; }

// The reductions use one index for both samples and rows, so a mismatch would read past the end or
// credit a row to the wrong sample.
void check_rows(const SamplePoints& samples, const SunlitMatrix& sunlit) {
  if (sunlit.rows() != samples.size()) {
    throw std::invalid_argument("a sunlit matrix of " + std::to_string(sunlit.rows()) + " rows for " +
                                std::to_string(samples.size()) + " samples");
  }
}

// Each parent's position in unique_parents order, and each sample's parent position.
struct ParentIndex {
  std::vector<std::string> parents;
  std::vector<std::size_t> of_sample;
};

// The map's keys are views into index.parents, so that vector must not change while the map is in
// use. A sample whose parent is absent from unique_parents makes at() throw.
ParentIndex index_parents(const SamplePoints& samples) {
  ParentIndex index;
  index.parents = samples.unique_parents();
  std::unordered_map<std::string_view, std::size_t> position;
  for (std::size_t p = 0; p < index.parents.size(); ++p) position.emplace(index.parents[p], p);
  index.of_sample.reserve(samples.size());
  for (const std::string& id : samples.parent_ids()) index.of_sample.push_back(position.at(id));
  return index;
}

// With more than one block, each sun's rays are set up once for the box of all
// the samples, so its blocks share one grid across the direction where a block
// alone would build one; the grids held for a call take at most this much (about
// twice the largest grid one block can build), past it a sun is set up block by
// block.
constexpr std::size_t SHARED_RAYS_BYTES = std::size_t{64} << 20;

}  // namespace

std::string_view weighting_name(Weighting weighting) {
  return weighting == Weighting::UNIFORM ? "uniform" : "trapezoidal";
}

std::vector<double> instant_weights(std::int64_t instant_count, double timestep_minutes, Weighting weighting) {
  if (instant_count < 0) {
    throw std::invalid_argument("instant_count must be non-negative, got " + std::to_string(instant_count));
  }
  // Checked even for zero instants, so a bad step is refused whatever the count.
  check_timestep(timestep_minutes);
  std::vector<double> w(static_cast<std::size_t>(instant_count), timestep_minutes);
  // Each instant stands for half a step on either side, and the two ends have only one side. Five
  // instants at 15 minutes weigh 7.5, 15, 15, 15 and 7.5, which is the 60 minutes they span;
  // uniform weights would give 75.
  if (weighting == Weighting::TRAPEZOIDAL && !w.empty()) {
    if (w.size() == 1) {
      w[0] = 0.0;  // one instant spans no time
    } else {
      w.front() = w.back() = timestep_minutes / 2.0;
    }
  }
  return w;
}

SunlitMatrix sunlit_matrix(const SamplePoints& samples, const Occluder& occluder, std::span<const Point3> sun_vectors,
                           const Progress& progress, const StopProbe& stop) {
  const std::size_t n = samples.size();
  const std::size_t k = sun_vectors.size();
  SunlitMatrix lit(n, k, 0);
  // Without samples the result is returned before any probe or progress call.
  if (n == 0) return lit;
  const std::vector<std::uint8_t> up = suns_up(sun_vectors);
  const auto& positions = samples.positions();
  const auto& normals = samples.normals();
  // One block's facing samples at one instant: flat, whatever the sample count.
  std::vector<Point3> origins;
  std::vector<std::size_t> sample_of;
  std::vector<std::uint8_t> blocked;
  origins.reserve(std::min(n, SAMPLE_BLOCK));
  sample_of.reserve(std::min(n, SAMPLE_BLOCK));
  // Stays empty when one block holds all the samples. That leaves box unset as well, and box is
  // what picks between shared and per-block rays below.
  std::vector<std::optional<Occluder::ParallelRays>> per_sun(n > SAMPLE_BLOCK ? k : 0);
  const std::optional<Bounds3> box = per_sun.empty() ? std::nullopt : bounds_of(positions);
  std::size_t budget = SHARED_RAYS_BYTES;
  for (std::size_t begin = 0; begin < n; begin += SAMPLE_BLOCK) {
    const std::size_t end = std::min(n, begin + SAMPLE_BLOCK);
    // Instant by instant within the block: all rays share the sun's direction, so
    // the occluder sets the direction up once for them all.
    for (std::size_t j = 0; j < k; ++j) {
      if (!up[j]) continue;
      // Polled before the rays are gathered and cast, and only for suns above the horizon.
      poll(stop);
      const Point3& sun = sun_vectors[j];
      // Clearing keeps the capacity reserved above, so the buffers are reused from one instant to
      // the next.
      origins.clear();
      sample_of.clear();
      for (std::size_t i = begin; i < end; ++i) {
        if (!faces(normals[i], sun)) continue;
        origins.push_back(positions[i]);
        sample_of.push_back(i);
      }
      blocked.resize(origins.size());
      // The shared rays are made during the first block even if none of its samples face this sun,
      // because later blocks use the same entry without checking it.
      if (begin == 0 && box) {
        per_sun[j] = occluder.parallel_rays(*box, n, sun, std::numeric_limits<double>::infinity(), SAMPLE_BLOCK,
                                            budget);
        // What one sun's rays hold is no longer available to the next. The budget is unsigned, so
        // bytes() must stay within the budget just passed in.
        budget -= per_sun[j]->bytes();
      }
      if (box) {
        per_sun[j]->any_hit(origins, blocked);
      } else {
        occluder.any_hit_towards(origins, sun, std::numeric_limits<double>::infinity(), blocked);
      }
      // The rays are packed, so ray r belongs to sample_of[r], not to sample begin + r. Samples
      // that were skipped for facing away keep the 0 the matrix was filled with.
      for (std::size_t r = 0; r < origins.size(); ++r) lit(sample_of[r], j) = !blocked[r];
    }
    // Reported once per block with end as the count done, so the last call has done equal to
    // total.
    if (progress) progress(end, n);
  }
  return lit;
}

// Applies the same two tests as sunlit_matrix, sun above the horizon and sample facing it, without
// the occluder. The tests must stay the same in both or the count stops matching the cast.
std::size_t candidate_rays(const SamplePoints& samples, std::span<const Point3> sun_vectors) {
  const std::vector<std::uint8_t> up = suns_up(sun_vectors);
  std::size_t rays = 0;
  for (const Point3& normal : samples.normals()) {
    for (std::size_t j = 0; j < sun_vectors.size(); ++j) rays += up[j] && faces(normal, sun_vectors[j]);
  }
  return rays;
}

std::vector<std::pair<std::string, bool>> reached_by_sun(const SamplePoints& samples,
                                                         std::span<const Point3> sun_vectors) {
  const ParentIndex index = index_parents(samples);
  std::vector<std::uint8_t> reached(index.parents.size(), 0);
  const std::vector<std::uint8_t> up = suns_up(sun_vectors);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::uint8_t& r = reached[index.of_sample[i]];
    // r refers to the parent's own flag, so once one sample sets it the remaining suns, and the
    // parent's later samples, are passed over.
    for (std::size_t j = 0; j < sun_vectors.size() && !r; ++j) r = up[j] && faces(samples.normals()[i], sun_vectors[j]);
  }
  std::vector<std::pair<std::string, bool>> out;
  out.reserve(index.parents.size());
  for (std::size_t p = 0; p < index.parents.size(); ++p) out.emplace_back(index.parents[p], reached[p] != 0);
  return out;
}

// Weights are matched to columns by position, so there must be exactly one per instant.
std::vector<double> cumulative_minutes(const SunlitMatrix& sunlit, std::span<const double> weights) {
  if (weights.size() != sunlit.cols()) {
    throw std::invalid_argument(std::to_string(sunlit.cols()) + " instants in the sunlit matrix but " +
                                std::to_string(weights.size()) + " weights");
  }
  std::vector<double> minutes(sunlit.rows(), 0.0);
  for (std::size_t i = 0; i < sunlit.rows(); ++i) {
    const auto row = sunlit.row(i);
    double sum = 0.0;
    for (std::size_t j = 0; j < row.size(); ++j) sum += row[j] ? weights[j] : 0.0;
    minutes[i] = sum;
  }
  return minutes;
}

std::vector<double> longest_continuous_minutes(const SunlitMatrix& sunlit, double timestep_minutes) {
  check_timestep(timestep_minutes);
  std::vector<double> minutes(sunlit.rows(), 0.0);
  for (std::size_t i = 0; i < sunlit.rows(); ++i) {
    std::size_t run = 0, longest = 0;
    for (const std::uint8_t flag : sunlit.row(i)) {
      // An unlit instant resets the run. Flags 1 1 1 0 1 at 15 minutes give a longest run of 3,
      // hence 30 minutes; the last lit instant adds nothing. The weighting plays no part here.
      run = flag ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // A run of k instants spans k - 1 steps.
    minutes[i] = longest > 1 ? static_cast<double>(longest - 1) * timestep_minutes : 0.0;
  }
  return minutes;
}

Matrix<double> lit_share_per_instant(const SamplePoints& samples, const SunlitMatrix& sunlit) {
  const ParentIndex index = index_parents(samples);
  Matrix<double> share(index.parents.size(), sunlit.cols(), 0.0);
  // Comes before the row check, so a matrix without rows or instants gives zero shares instead of
  // an exception.
  if (sunlit.rows() == 0 || sunlit.cols() == 0 || index.parents.empty()) return share;
  check_rows(samples, sunlit);
  std::vector<double> total(index.parents.size(), 0.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t p = index.of_sample[i];
    const double area = samples.areas()[i];
    total[p] += area;
    const auto row = sunlit.row(i);
    for (std::size_t j = 0; j < row.size(); ++j) {
      // Holds lit area for now; it becomes a share only after the parent's total is complete.
      if (row[j]) share(p, j) += area;
    }
  }
  for (std::size_t p = 0; p < total.size(); ++p) {
    for (std::size_t j = 0; j < share.cols(); ++j) {
      // With samples of 1 and 3 m2 and only the larger lit, the share is 3 / 4 = 0.75. The clamp
      // holds back rounding in the division, and a parent without area gets 0 instead of a
      // division by zero.
      share(p, j) = total[p] > 0.0 ? std::clamp(share(p, j) / total[p], 0.0, 1.0) : 0.0;
    }
  }
  return share;
}

double SunlightResult::window_minutes() const {
  // Rebuilt from the stored settings, so it matches the weights summarise_by_parent used as long
  // as those fields are left unchanged.
  const std::vector<double> w = instant_weights(instant_count, timestep_minutes, weighting);
  double sum = 0.0;
  for (const double x : w) sum += x;
  return sum;
}

std::map<std::string, double> SunlightResult::to_json() const {
  std::map<std::string, double> out;
  // The map sorts by parent id, so the order of parent_ids is lost, and only the cumulative
  // minutes are carried over.
  for (std::size_t p = 0; p < parent_ids.size(); ++p) out.emplace(parent_ids[p], cumulative_minutes[p]);
  return out;
}

SunlightResult summarise_by_parent(const SamplePoints& samples, const SunlitMatrix& sunlit, double timestep_minutes,
                                   Weighting weighting, std::string_view reducer) {
  // Refused before any work, since every reducer other than "mean" is treated as the minimum
  // below.
  if (reducer != "mean" && reducer != "min") {
    throw std::invalid_argument("reducer must be 'mean' or 'min', got " + quoted(reducer));
  }
  check_rows(samples, sunlit);
  const auto instants = static_cast<std::int64_t>(sunlit.cols());
  const std::vector<double> cumulative = cumulative_minutes(sunlit,
                                                            instant_weights(instants, timestep_minutes, weighting));
  const std::vector<double> continuous = longest_continuous_minutes(sunlit, timestep_minutes);
  const ParentIndex index = index_parents(samples);
  const std::size_t parents = index.parents.size();
  const bool mean = reducer == "mean";
  // Infinity lets the first sample of a parent replace the starting value in the minimum.
  const double start = mean ? 0.0 : std::numeric_limits<double>::infinity();
  std::vector<double> cum(parents, start), cont(parents, start);
  std::vector<std::size_t> count(parents, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t p = index.of_sample[i];
    ++count[p];
    if (mean) {
      cum[p] += cumulative[i];
      cont[p] += continuous[i];
    } else {
      // The two minima are taken separately, so a parent's cumulative and continuous figures can
      // come from different samples.
      cum[p] = std::min(cum[p], cumulative[i]);
      cont[p] = std::min(cont[p], continuous[i]);
    }
  }
  if (mean) {
    for (std::size_t p = 0; p < parents; ++p) {
      // A plain average: samples with 60 and 0 minutes give 30 whatever their areas, unlike the
      // area-weighted lit_share_per_instant. It relies on each parent having at least one sample,
      // or the count would be 0.
      cum[p] /= static_cast<double>(count[p]);
      cont[p] /= static_cast<double>(count[p]);
    }
  }
  SunlightResult result;
  result.parent_ids = index.parents;
  result.cumulative_minutes = std::move(cum);
  result.continuous_minutes = std::move(cont);
  result.timestep_minutes = timestep_minutes;
  result.weighting = weighting;
  result.instant_count = instants;
  result.surface_offset_m = samples.surface_offset_m();
  return result;
}

}  // namespace quembra::core
