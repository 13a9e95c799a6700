// Shadows on a receiving grid, attributed to legend rows: what stands darkens the
// ground first, each further standing row is charged only for ground the rows
// before it left lit, and each row that only might stand is charged against all
// that stands and nothing else. Each source is cast once; attribution is set
// difference of boolean masks over one grid, so fills that should abut abut.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/edges.hpp"
#include "core/instant.hpp"
#include "core/mesh.hpp"
#include "core/sampling.hpp"

namespace quembra::core {

inline const std::string EXISTING = "existing";
inline const std::string ADDITIONAL = "additional";
inline const std::string ENVELOPE = "envelope";
inline const std::string BASELINE = "baseline";
inline const std::string SCENARIO = "scenario";
inline constexpr double PROGRESS_SECONDS = 30.0;

// A legend row without its geometry.
struct SourceSpec {
  std::string key;
  std::string label;
  std::string role = BASELINE;
  friend bool operator==(const SourceSpec&, const SourceSpec&) = default;
};

// A legend row with its geometry.
struct ShadowSource {
  std::string key;
  std::string label;
  TriangleMesh mesh;
  std::string role = BASELINE;
  SourceSpec spec() const { return {key, label, role}; }
};

// Per-source values keyed in legend order (a map would sort the keys).
template <typename T>
using Keyed = std::vector<std::pair<std::string, T>>;

struct ShadowInstant {
  Instant moment{};
  std::string label{};
  Keyed<std::vector<Ring>> regions{};  // every source, empty when it casts nothing
  Keyed<double> areas_m2{};
  bool below_horizon = false;
  Keyed<std::vector<Ring>> outlines{};  // at most the one outlined source

  // "JUNE 21 -9AM": month in capitals, two-digit day, the label after a hyphen.
  std::string caption() const;
  // The rings or area of one source; empty or 0 for a key not in the legend.
  const std::vector<Ring>& regions_of(const std::string& key) const;
  double area_of(const std::string& key) const;
};

struct ShadowSeries {
  std::vector<ShadowInstant> instants{};
  std::vector<SourceSpec> sources{};
  double spacing_m = 0.0;
  double datum_m = 0.0;
  std::size_t sample_count = 0;
  double permanently_dark_share = 0.0;

  // "{count} instants on a {spacing} m grid at {datum} m, {samples} samples,
  // {share} always dark"
  std::string describe() const;
};

// The legend a run uses when nothing is named: existing context, the envelope
// when it has triangles, the proposal.
std::vector<ShadowSource> default_sources(const TriangleMesh& context, const TriangleMesh& proposal,
                                          const std::optional<TriangleMesh>& envelope = std::nullopt);

// Everything after the grid, the sources and the instants, each optional.
struct CastOptions {
  // One flag per sample: true where the sample is real ground; absent, all are.
  std::optional<std::vector<bool>> receiving{};
  // Absent: outlines on cell edges; a distance: traced to the true edge within it.
  std::optional<double> edge_tolerance_m{};
  // A source to cast once more alone and outline at every instant.
  std::optional<std::string> outline{};
  // A sink for console lines; absent means silence.
  std::function<void(const std::string&)> say{};
};

ShadowSeries cast_shadows(const SamplePoints& grid, std::span<const ShadowSource> sources,
                          std::span<const Point3> sun_vectors, std::span<const Instant> moments,
                          std::span<const std::string> labels, double spacing_m, const CastOptions& options = {});

// The same with the sun vectors as flat row-major data and their shape, as an
// array library hands them over; refuses a shape other than (n, 3).
ShadowSeries cast_shadows(const SamplePoints& grid, std::span<const ShadowSource> sources,
                          std::span<const double> sun_vector_data, std::span<const std::size_t> sun_vector_shape,
                          std::span<const Instant> moments, std::span<const std::string> labels, double spacing_m,
                          const CastOptions& options = {});

}  // namespace quembra::core
