// The occluder against Intel Embree on a synthetic city of boxes, one thread.
// Every ray set is first checked against a test of every triangle, so speed never
// hides a wrong answer. After the runs a table gives ours/Embree per ray set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>

#include <unistd.h>

#include "box_mesh.hpp"
#include "core/analysis.hpp"
#include "core/bounds.hpp"
#include "core/occluder.hpp"
#include "core/orientation.hpp"
#include "core/ray_triangle.hpp"
#include "core/sampling.hpp"
#include "core/solar.hpp"
#include "core/vector3.hpp"
#include "embree_caster.hpp"
#include "example_building.hpp"
#include "pipeline/pipeline.hpp"

namespace {

using quembra::bench::EmbreeCaster;
using quembra::core::Face;
using quembra::core::Occluder;
using quembra::core::Point3;
using quembra::core::TriangleMesh;

constexpr double inf = std::numeric_limits<double>::infinity();

using quembra::bench::add_box;

// Blocks on a 40 m street grid, each a box of 12 triangles, 8 to 30 m across and 4
// to 90 m high.
struct City {
  TriangleMesh mesh;
  double extent = 0;
};

City make_city(std::size_t triangles) {
  const std::size_t boxes = triangles / 12;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(boxes))));
  std::mt19937_64 rng(boxes);
  std::uniform_real_distribution<double> width(8.0, 30.0), jitter(0.0, 1.0), height(4.0, 90.0);
  std::vector<Point3> v;
  std::vector<Face> f;
  for (std::size_t i = 0; i < boxes; ++i) {
    const double cx = 40.0 * static_cast<double>(i % side) + 20.0, cy = 40.0 * static_cast<double>(i / side) + 20.0;
    const double w = width(rng), d = width(rng);
    const double x0 = cx - w / 2 + (35 - w) * (jitter(rng) - 0.5) / 2, y0 = cy - d / 2;
    add_box(v, f, {x0, y0, 0.0}, {x0 + w, y0 + d, height(rng)});
  }
  City c;
  c.extent = 40.0 * static_cast<double>(side);
  c.mesh = TriangleMesh(std::move(v), std::move(f));
  return c;
}

// The first three scatter their origins over the whole city; the grids lay them
// as an assessment does, 0.5 m apart on the ground and on facades near the centre.
enum class RaySet { low_sun, high_sun, vertical, low_sun_grids, high_sun_grids };
const char* name_of(RaySet s) {
  switch (s) {
    case RaySet::low_sun: return "low sun";
    case RaySet::high_sun: return "high sun";
    case RaySet::vertical: return "vertical";
    case RaySet::low_sun_grids: return "low sun, grids";
    case RaySet::high_sun_grids: return "high sun, grids";
  }
  return "";
}
bool gridded(RaySet s) { return s == RaySet::low_sun_grids || s == RaySet::high_sun_grids; }

struct Rays {
  std::vector<Point3> origins;
  std::vector<Point3> directions;
};

Point3 sun(double azimuth_deg, double elevation_deg) {
  const double a = azimuth_deg * std::numbers::pi / 180, e = elevation_deg * std::numbers::pi / 180;
  return {std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e)};
}

// Half the origins on the ground between buildings, half just off random facades
// at random heights, as window and open-space samples would be.
Rays make_rays(const City& city, RaySet set, std::size_t n) {
  std::mt19937_64 rng(static_cast<unsigned>(set) + 17);
  std::uniform_real_distribution<double> where(0.0, city.extent), unit(0.0, 1.0);
  const auto& vertices = city.mesh.vertices();
  const std::size_t boxes = vertices.size() / 8;
  std::uniform_int_distribution<std::size_t> pick(0, boxes - 1);
  const Point3 d = set == RaySet::low_sun || set == RaySet::low_sun_grids     ? sun(20.0, 12.0)
                   : set == RaySet::high_sun || set == RaySet::high_sun_grids ? sun(0.0, 75.0)
                                                                              : Point3{0, 0, 1};
  Rays r;
  r.origins.reserve(n);
  if (gridded(set)) {
    // Half on a ground square at the centre, half on the north faces of the boxes
    // nearest the centre, both row by row as grids come.
    const auto side = static_cast<std::size_t>(std::sqrt(static_cast<double>(n / 2)));
    const double x0 = city.extent / 2 - 0.25 * static_cast<double>(side);
    for (std::size_t i = 0; i < side; ++i)
      for (std::size_t j = 0; j < side; ++j)
        r.origins.push_back({x0 + 0.5 * static_cast<double>(i), x0 + 0.5 * static_cast<double>(j), 0.05});
    std::vector<std::size_t> near(boxes);
    for (std::size_t b = 0; b < boxes; ++b) near[b] = b;
    const auto distance = [&](std::size_t b) {
      return std::hypot(vertices[8 * b][0] - city.extent / 2, vertices[8 * b][1] - city.extent / 2);
    };
    std::sort(near.begin(), near.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
    for (std::size_t b : near) {
      const Point3& l = vertices[8 * b];
      const Point3& h = vertices[8 * b + 7];
      for (double z = l[2] + 0.25; z < h[2] && r.origins.size() < n; z += 0.5)
        for (double x = l[0] + 0.25; x < h[0] && r.origins.size() < n; x += 0.5)
          r.origins.push_back({x, h[1] + 0.05, z});
      if (r.origins.size() >= n) break;
    }
    r.directions.assign(r.origins.size(), d);
    return r;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      r.origins.push_back({where(rng), where(rng), 0.05});
    } else {
      const std::size_t b = pick(rng);
      const Point3& l = vertices[8 * b];
      const Point3& h = vertices[8 * b + 7];
      const double s = unit(rng), z = l[2] + unit(rng) * (h[2] - l[2]);
      // The facade facing the sun's side (north or east), 0.05 m out.
      if (i % 4 == 1) {
        r.origins.push_back({l[0] + s * (h[0] - l[0]), h[1] + 0.05, z});
      } else {
        r.origins.push_back({h[0] + 0.05, l[1] + s * (h[1] - l[1]), z});
      }
    }
  }
  r.directions.assign(n, d);
  return r;
}

constexpr std::size_t RAYS = 1 << 17;

struct Fixture {
  City city;
  std::unique_ptr<Occluder> ours;
  std::unique_ptr<EmbreeCaster> embree;
  std::map<RaySet, Rays> rays;
  std::map<RaySet, bool> checked;
  std::map<RaySet, Rays> ordered;  // the same rays in spatial order
};

// The rays sorted along a Morton curve of their origins projected across the
// direction, a metre a cell: the order a grid of samples already has, so Embree
// meets rays as coherent as the sunlit matrix's.
Rays spatial_order(const Rays& r) {
  const Point3& d = r.directions[0];
  const Point3 u = quembra::core::normalised(
      quembra::core::cross(d, std::fabs(d[2]) < 0.9 ? Point3{0, 0, 1} : Point3{1, 0, 0}));
  const Point3 v = quembra::core::cross(d, u);
  const auto spread = [](std::uint64_t x) {
    std::uint64_t out = 0;
    for (int b = 0; b < 24; ++b) out |= ((x >> b) & 1u) << (2 * b);
    return out;
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed;
  for (std::size_t i = 0; i < r.origins.size(); ++i) {
    const auto cu = static_cast<std::uint64_t>(quembra::core::dot(r.origins[i], u) + 1e6);
    const auto cv = static_cast<std::uint64_t>(quembra::core::dot(r.origins[i], v) + 1e6);
    keyed.emplace_back(spread(cu) | (spread(cv) << 1), i);
  }
  std::sort(keyed.begin(), keyed.end());
  Rays out;
  for (const auto& [key, i] : keyed) {
    out.origins.push_back(r.origins[i]);
    out.directions.push_back(r.directions[i]);
  }
  return out;
}

Fixture& fixture(std::size_t triangles) {
  static std::map<std::size_t, Fixture> all;
  Fixture& f = all[triangles];
  if (!f.ours) {
    f.city = make_city(triangles);
    f.ours = std::make_unique<Occluder>(f.city.mesh);
    f.embree = std::make_unique<EmbreeCaster>(f.city.mesh);
    for (RaySet s :
         {RaySet::low_sun, RaySet::high_sun, RaySet::vertical, RaySet::low_sun_grids, RaySet::high_sun_grids})
      f.rays[s] = make_rays(f.city, s, RAYS);
  }
  return f;
}

// A subset of the rays against every triangle; "" when all agree.
std::string check(Fixture& f, RaySet set) {
  if (f.checked[set]) return "";
  const auto tris = f.city.mesh.triangles();
  const Rays& r = f.rays[set];
  const std::size_t stride = r.origins.size() / 64;
  for (std::size_t i = 0; i < r.origins.size(); i += stride) {
    bool expected = false;
    for (const auto& t : tris) {
      if (quembra::core::ray_hits_triangle(r.origins[i], r.directions[i], t[0], t[1], t[2], inf)) {
        expected = true;
        break;
      }
    }
    if (f.ours->any_hit(r.origins[i], r.directions[i]) != expected) return "ray " + std::to_string(i) + " is wrong";
  }
  f.checked[set] = true;
  return "";
}

std::map<std::string, double> rate;  // rays per second (or builds per second) by label

// cast_all(rays) answers the whole set and returns how many hit.
template <class CastAll>
void run_rays(benchmark::State& state, Fixture& f, RaySet set, const std::string& label, CastAll cast_all,
              bool ordered = false) {
  if (const std::string wrong = check(f, set); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  if (ordered && !f.ordered.contains(set)) f.ordered[set] = spatial_order(f.rays[set]);
  const Rays& r = ordered ? f.ordered[set] : f.rays[set];
  std::size_t hits = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    hits = cast_all(r);
    benchmark::DoNotOptimize(hits);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double rays = static_cast<double>(r.origins.size()) * static_cast<double>(state.iterations());
  rate[label] = rays / seconds;
  state.counters["rays/s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(r.origins.size());
}

template <class Cast>
std::size_t one_by_one(const Rays& r, Cast cast) {
  std::size_t hits = 0;
  for (std::size_t i = 0; i < r.origins.size(); ++i) hits += cast(r.origins[i], r.directions[i]);
  return hits;
}

std::string key(std::size_t triangles, RaySet set, const char* who, bool ordered = false) {
  return std::to_string(triangles) + " triangles, " + name_of(set) + (ordered ? " in spatial order" : "") + ": " + who;
}

// The batch form, as the sunlit matrix casts: rays walk side by side.
void BM_rays_ours(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto set = static_cast<RaySet>(state.range(1));
  Fixture& f = fixture(triangles);
  std::vector<std::uint8_t> answers;
  run_rays(state, f, set, key(triangles, set, "ours"), [&](const Rays& r) {
    answers.resize(r.origins.size());
    f.ours->any_hit(r.origins, r.directions, {}, answers);
    return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
  });
}

// One call per ray, for comparison with the batch.
void BM_rays_ours_single(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto set = static_cast<RaySet>(state.range(1));
  Fixture& f = fixture(triangles);
  run_rays(state, f, set, key(triangles, set, "ours one by one"), [&](const Rays& r) {
    return one_by_one(r, [&](const Point3& o, const Point3& d) { return f.ours->any_hit(o, d); });
  });
}

// Rays of one direction in one call, the route the sunlit matrix takes. Third
// argument 1: the rays in spatial order, as a grid of samples comes.
void BM_rays_ours_towards(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto set = static_cast<RaySet>(state.range(1));
  const bool ordered = state.range(2) != 0;
  Fixture& f = fixture(triangles);
  std::vector<std::uint8_t> answers;
  // Every ray against the one-by-one walk, which the subset check ties to every triangle.
  const Rays& all = f.rays[set];
  answers.resize(all.origins.size());
  f.ours->any_hit_towards(all.origins, all.directions[0], inf, answers);
  for (std::size_t i = 0; i < all.origins.size(); ++i) {
    if ((answers[i] != 0) != f.ours->any_hit(all.origins[i], all.directions[i])) {
      state.SkipWithError(("ray " + std::to_string(i) + " is wrong towards one sun").c_str());
      return;
    }
  }
  run_rays(
      state, f, set, key(triangles, set, "ours towards one sun", ordered),
      [&](const Rays& r) {
        answers.resize(r.origins.size());
        f.ours->any_hit_towards(r.origins, r.directions[0], inf, answers);
        return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
      },
      ordered);
}

void BM_rays_embree(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto set = static_cast<RaySet>(state.range(1));
  const bool ordered = state.range(2) != 0;
  Fixture& f = fixture(triangles);
  std::vector<std::uint8_t> answers;
  run_rays(
      state, f, set, key(triangles, set, "embree", ordered),
      [&](const Rays& r) {
        answers.resize(r.origins.size());
        f.embree->any_hit_1(r.origins, r.directions[0], inf, answers);
        return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
      },
      ordered);
}

// Embree's own forms for rays of one direction, on the rays in spatial order:
// sixteen at a time (mode 0) or one coherent stream (mode 1).
void BM_rays_embree_coherent(benchmark::State& state) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const auto set = static_cast<RaySet>(state.range(1));
  const bool stream = state.range(2) != 0;
  Fixture& f = fixture(triangles);
  std::vector<std::uint8_t> answers;
  if (!f.ordered.contains(set)) f.ordered[set] = spatial_order(f.rays[set]);
  {
    // Against rtcOccluded1 on the same rays: the forms must answer alike.
    const Rays& r = f.ordered[set];
    std::vector<std::uint8_t> one(r.origins.size());
    answers.resize(r.origins.size());
    f.embree->any_hit_1(r.origins, r.directions[0], inf, one);
    if (stream) f.embree->any_hit_stream(r.origins, r.directions[0], inf, answers);
    else f.embree->any_hit_16(r.origins, r.directions[0], inf, answers);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < one.size(); ++i) differ += one[i] != answers[i];
    state.counters["differ from rtcOccluded1"] = static_cast<double>(differ);
  }
  run_rays(
      state, f, set, key(triangles, set, stream ? "embree 1M coherent" : "embree 16", true),
      [&](const Rays& r) {
        answers.resize(r.origins.size());
        if (stream) f.embree->any_hit_stream(r.origins, r.directions[0], inf, answers);
        else f.embree->any_hit_16(r.origins, r.directions[0], inf, answers);
        return static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
      },
      true);
}

template <class Build>
void run_build(benchmark::State& state, const std::string& label, Build build) {
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const City& city = fixture(triangles).city;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) build(city.mesh);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rate[std::to_string(triangles) + " triangles, build: " + label] = static_cast<double>(state.iterations()) / seconds;
}

void BM_build_ours(benchmark::State& state) {
  run_build(state, "ours", [](const TriangleMesh& m) { benchmark::DoNotOptimize(Occluder(m).node_count()); });
}

void BM_build_embree(benchmark::State& state) {
  run_build(state, "embree", [](const TriangleMesh& m) {
    EmbreeCaster e(m);
    benchmark::DoNotOptimize(&e);
  });
}

// Linux keeps the process's peak resident set in VmHWM; writing 5 to clear_refs
// resets it, so one stage's peak can be read on its own.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double status_mb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0.0;
}

// Ground samples between the buildings and window samples on their north faces,
// as an assessment lays them; the winter solstice's 37 instants over Sydney.
void BM_sunlit_matrix(benchmark::State& state) {
  using namespace quembra::core;
  const auto triangles = static_cast<std::size_t>(state.range(0));
  const std::size_t wanted = static_cast<std::size_t>(state.range(1));
  const City city = make_city(triangles);
  std::vector<SamplePoints> parts;
  const double ground_side = std::sqrt(static_cast<double>(wanted / 2)) * 0.5;
  parts.push_back(horizontal_grid({city.extent / 2 - ground_side / 2, city.extent / 2 - ground_side / 2, 0.0},
                                  ground_side, ground_side, "ground", 0.0, 0.5));
  std::size_t have = parts.back().size();
  const auto& v = city.mesh.vertices();
  for (std::size_t b = 0; have < wanted && 8 * b < v.size(); ++b) {
    const Point3& lo = v[8 * b];
    const Point3& hi = v[8 * b + 7];
    // Up then east: u x v faces north, towards the winter sun.
    parts.push_back(grid_on_rectangle({lo[0], hi[1], lo[2]}, {0, 0, hi[2] - lo[2]}, {hi[0] - lo[0], 0, 0},
                                      "facade " + std::to_string(b), 0.5));
    have += parts.back().size();
  }
  const SamplePoints samples = SamplePoints::concatenate(parts);
  const auto instants = assessment_times(std::chrono::year{2024} / 6 / 21, "Australia/Sydney", ClockTime(9, 0),
                                         ClockTime(15, 0), 10);
  const std::vector<Point3> suns = sun_vectors_in_model_frame(solar_position(instants, -33.87, 151.21), 0.0);
  const Occluder occluder(city.mesh);

  // A few samples at every instant against every triangle first.
  const auto tris = city.mesh.triangles();
  const auto check_rows = [&](const SunlitMatrix& m) {
    for (std::size_t i = 0; i < samples.size(); i += samples.size() / 40) {
      for (std::size_t j = 0; j < suns.size(); ++j) {
        bool blocked = false;
        for (const auto& t : tris) {
          if (quembra::core::ray_hits_triangle(samples.positions()[i], suns[j], t[0], t[1], t[2], inf)) {
            blocked = true;
            break;
          }
        }
        const bool lit = suns[j][2] > 0 && dot(samples.normals()[i], suns[j]) > 0 && !blocked;
        if (lit != (m(i, j) != 0)) return false;
      }
    }
    return true;
  };

  double peak = 0.0, before = 0.0, ours_seconds = 0.0;
  std::size_t rays = candidate_rays(samples, suns);
  for (auto _ : state) {
    reset_peak_memory();
    before = status_mb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const SunlitMatrix m = sunlit_matrix(samples, occluder, suns);
    ours_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = status_mb("VmHWM:");
    state.PauseTiming();
    if (!check_rows(m)) {
      state.SkipWithError("the sunlit matrix disagrees with a test of every triangle");
      return;
    }
    state.ResumeTiming();
  }
  // The same rays through Embree, and through our one-ray call, in the order the
  // engine used to cast them (sample by sample within each block and instant): the
  // ratio for the engine's own workload.
  const EmbreeCaster embree(city.mesh);
  const auto rays_per_second = [&](auto any_hit) {
    std::size_t cast = 0, lit = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t begin = 0; begin < samples.size(); begin += SAMPLE_BLOCK) {
      const std::size_t end = std::min(samples.size(), begin + SAMPLE_BLOCK);
      for (const Point3& s : suns) {
        if (s[2] <= 0.0) continue;
        for (std::size_t i = begin; i < end; ++i) {
          if (dot(samples.normals()[i], s) <= 0.0) continue;
          ++cast;
          lit += !any_hit(samples.positions()[i], s);
        }
      }
    }
    benchmark::DoNotOptimize(lit);
    return static_cast<double>(cast) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  const std::string label = std::to_string(triangles) + " triangles, sunlit matrix";
  rate[label + ": embree"] = rays_per_second(
      [&](const Point3& o, const Point3& d) { return embree.any_hit(o, d, inf); });
  rate[label + ": ours one by one"] = rays_per_second(
      [&](const Point3& o, const Point3& d) { return occluder.any_hit(o, d); });
  rate[label + ": ours"] = static_cast<double>(rays) * static_cast<double>(state.iterations()) / ours_seconds;
  state.counters["samples"] = static_cast<double>(samples.size());
  state.counters["rays"] = static_cast<double>(rays);
  state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  // Run it alone (--benchmark_filter=sunlit) for a peak free of the other fixtures.
  state.counters["peak RSS MB"] = peak;
  state.counters["RSS before MB"] = before;
}

// Ours and Embree's alternate, so both meet the same load on a shared machine.
void register_all() {
  for (const std::int64_t n : {100'000, 1'000'000}) {
    for (const int set : {0, 1, 2, 3, 4}) {
      benchmark::RegisterBenchmark("BM_rays_ours", BM_rays_ours)
          ->Args({n, set})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark("BM_rays_ours_single", BM_rays_ours_single)
          ->Args({n, set})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark("BM_rays_ours_towards", BM_rays_ours_towards)
          ->Args({n, set, 0})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark("BM_rays_embree", BM_rays_embree)
          ->Args({n, set, 0})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark("BM_rays_ours_towards", BM_rays_ours_towards)
          ->Args({n, set, 1})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark("BM_rays_embree", BM_rays_embree)
          ->Args({n, set, 1})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
      for (const int stream : {0, 1})
        benchmark::RegisterBenchmark("BM_rays_embree_coherent", BM_rays_embree_coherent)
            ->Args({n, set, stream})
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
    }
    benchmark::RegisterBenchmark("BM_build_ours", BM_build_ours)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_build_embree", BM_build_embree)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::RegisterBenchmark("BM_sunlit_matrix", BM_sunlit_matrix)
      ->Args({200'000, 1'000'000})
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
}

void print_ratios() {
  std::printf("\nours / Embree (throughput; for builds, Embree's build time over ours):\n");
  for (const auto& [label, ours] : rate) {
    const auto colon = label.rfind(": ours");
    if (colon == std::string::npos) continue;
    for (const char* mode : {"embree", "embree 16", "embree 1M coherent"}) {
      const auto theirs = rate.find(label.substr(0, colon) + ": " + mode);
      if (theirs == rate.end()) continue;
      std::printf("  %-72s %.2f\n", (label + " / " + mode).c_str(), ours / theirs->second);
    }
  }
}

// ---- The rays of a real run: the generated 800-flat building ----
// The example's plate as 20 blocks of 10 storeys, run through the pipeline as
// `orvant run` with floor patches and `orvant massing` run it: the samples it lays
// on glazing, open space, floors, facades and ground, cast at the run's suns in the
// run's groups (per sample block and sun, the samples facing it), each against the
// mesh the run casts it on. Every ray is checked against Embree's rtcOccluded1 and
// any disagreement against every triangle; a subset of each pass against every
// triangle as well.
constexpr quembra::example::ExampleSize RUN_SIZE{.blocks = 20, .storeys = 10};
constexpr double RUN_PATCH_GRID_M = 0.25;  // the floor grid a study draws with

struct RunGroup {
  std::vector<Point3> origins;  // as the run hands them over
  Rays ordered;                 // the same in spatial order, for Embree's packets and stream
  Point3 sun{};
};

// One sun's groups of one sample set of more than one block, which the sunlit
// matrix sets up together for the box of the set's samples.
struct SharedSun {
  quembra::core::Bounds3 box;
  std::size_t samples = 0;
  Point3 sun{};
  std::vector<std::size_t> groups;
};

struct RunPass {
  std::string name;
  TriangleMesh mesh;
  std::unique_ptr<Occluder> ours;
  std::unique_ptr<EmbreeCaster> embree;
  std::vector<RunGroup> groups;
  std::vector<SharedSun> shared;
  std::vector<std::uint8_t> alone;  // per group: 1 where no SharedSun holds it
  std::size_t rays = 0;
};

struct RunRays {
  std::vector<RunPass> passes;
  std::size_t rays = 0;
  std::size_t embree_disagreements = 0;       // Embree's float geometry against our exact answer
  std::size_t embree_form_disagreements = 0;  // Embree's packets and stream against its rtcOccluded1
  std::string wrong;                          // "" when every check passed
};

// The groups sunlit_matrix casts for these samples and suns, the scene moved by `by`.
void add_pass(RunRays& out, std::string name, const TriangleMesh& mesh,
              const std::vector<const quembra::core::SamplePoints*>& parts, std::span<const Point3> suns,
              const Point3& by) {
  using quembra::core::add;
  using quembra::core::SAMPLE_BLOCK;
  RunPass pass;
  pass.name = std::move(name);
  std::vector<Point3> moved = mesh.vertices();
  for (Point3& v : moved) v = add(v, by);
  pass.mesh = TriangleMesh(std::move(moved), std::vector<Face>(mesh.faces()));
  std::size_t expected = 0;
  for (const quembra::core::SamplePoints* samples : parts) {
    expected += quembra::core::candidate_rays(*samples, suns);
    const auto& positions = samples->positions();
    const auto& normals = samples->normals();
    const bool blocks = samples->size() > SAMPLE_BLOCK;
    const std::size_t first_shared = pass.shared.size();
    if (blocks) {
      quembra::core::Bounds3 box = *quembra::core::bounds_of(positions);
      box = {add(box.lo, by), add(box.hi, by)};
      for (const Point3& sun : suns)
        if (sun[2] > 0.0) pass.shared.push_back({box, samples->size(), sun, {}});
    }
    for (std::size_t begin = 0; begin < samples->size(); begin += SAMPLE_BLOCK) {
      std::size_t shared = first_shared;
      const std::size_t end = std::min(samples->size(), begin + SAMPLE_BLOCK);
      for (const Point3& sun : suns) {
        if (sun[2] <= 0.0) continue;
        RunGroup group;
        group.sun = sun;
        for (std::size_t i = begin; i < end; ++i)
          if (quembra::core::dot(normals[i], sun) > 0.0) group.origins.push_back(add(positions[i], by));
        if (group.origins.empty()) continue;
        group.ordered = spatial_order({group.origins, std::vector<Point3>(group.origins.size(), sun)});
        pass.rays += group.origins.size();
        pass.alone.push_back(!blocks);
        if (blocks) {
          while (!(pass.shared[shared].sun == sun)) ++shared;
          pass.shared[shared].groups.push_back(pass.groups.size());
        }
        pass.groups.push_back(std::move(group));
      }
    }
  }
  if (pass.rays != expected && out.wrong.empty())
    out.wrong = pass.name + ": " + std::to_string(pass.rays) + " rays grouped, the run casts " +
                std::to_string(expected);
  pass.ours = std::make_unique<Occluder>(pass.mesh);
  pass.embree = std::make_unique<EmbreeCaster>(pass.mesh);
  out.rays += pass.rays;
  out.passes.push_back(std::move(pass));
}

bool hits_any_triangle(const std::vector<quembra::core::Triangle>& tris, const Point3& o, const Point3& d) {
  return std::any_of(tris.begin(), tris.end(),
                     [&](const auto& t) { return quembra::core::ray_hits_triangle(o, d, t[0], t[1], t[2], inf); });
}

void check_pass(RunRays& out, const RunPass& pass) {
  const auto tris = pass.mesh.triangles();
  const std::size_t stride = std::max<std::size_t>(1, pass.groups.size() / 64);
  std::vector<std::uint8_t> answers;
  for (std::size_t g = 0; g < pass.groups.size() && out.wrong.empty(); ++g) {
    const RunGroup& group = pass.groups[g];
    answers.resize(group.origins.size());
    pass.ours->any_hit_towards(group.origins, group.sun, inf, answers);
    for (std::size_t i = 0; i < group.origins.size(); ++i) {
      const bool ours = answers[i] != 0;
      const bool sampled = g % stride == 0 && i == group.origins.size() / 2;
      if (ours == pass.embree->any_hit(group.origins[i], group.sun, inf) && !sampled) continue;
      if (ours != hits_any_triangle(tris, group.origins[i], group.sun)) {
        out.wrong = pass.name + ": ray " + std::to_string(i) + " of group " + std::to_string(g) + " is wrong";
        return;
      }
      if (!sampled) ++out.embree_disagreements;
    }
  }
  // Embree's three forms on the same rays answer alike, or the yardstick is not one.
  std::vector<std::uint8_t> one, sixteen, stream;
  for (const RunGroup& group : pass.groups) {
    const std::size_t n = group.ordered.origins.size();
    one.resize(n);
    sixteen.resize(n);
    stream.resize(n);
    pass.embree->any_hit_1(group.ordered.origins, group.sun, inf, one);
    pass.embree->any_hit_16(group.ordered.origins, group.sun, inf, sixteen);
    pass.embree->any_hit_stream(group.ordered.origins, group.sun, inf, stream);
    for (std::size_t i = 0; i < n; ++i) out.embree_form_disagreements += (one[i] != sixteen[i]) + (one[i] != stream[i]);
  }
  // The shared set-up answers as one call per group.
  std::vector<std::uint8_t> shared;
  for (const SharedSun& set : pass.shared) {
    const Occluder::ParallelRays rays = pass.ours->parallel_rays(set.box, set.samples, set.sun, inf,
                                                                 quembra::core::SAMPLE_BLOCK);
    for (const std::size_t g : set.groups) {
      const RunGroup& group = pass.groups[g];
      answers.resize(group.origins.size());
      shared.resize(group.origins.size());
      pass.ours->any_hit_towards(group.origins, group.sun, inf, answers);
      rays.any_hit(group.origins, shared);
      if (answers != shared && out.wrong.empty()) {
        out.wrong = pass.name + ": group " + std::to_string(g) + " differs when its sun is set up once";
        return;
      }
    }
  }
}

// The run's scene, or a copy moved to map coordinates as a georeferenced export
// stands (MGA zone 56, Sydney): the same rays, far from the coordinates' zero.
constexpr Point3 MGA_OFFSET = {334512.0, 6251234.0, 0.0};

struct RunScenes {
  quembra::PipelineResult run;
  quembra::MassingResult massing;
};

const RunScenes& run_scenes() {
  static const RunScenes scenes = [] {
    namespace fs = std::filesystem;
    const fs::path model = fs::temp_directory_path() / ("orvant-bench-" + std::to_string(RUN_SIZE.flats()) + "-" +
                                                        std::to_string(::getpid()) + ".ifc");
    std::ofstream(model, std::ios::binary) << quembra::example::example_ifc(RUN_SIZE);
    const std::string zone = "Australia/Sydney";
    RunScenes out{quembra::run_assessment(
                      model, {.timezone = zone,
                              .scene_config = quembra::ingest::SceneConfig{.timezone = zone,
                                                                           .floor_patch_spacing_m = RUN_PATCH_GRID_M}}),
                  quembra::run_massing(model, {.timezone = zone})};
    fs::remove(model);
    return out;
  }();
  return scenes;
}

RunRays make_run_rays(const Point3& by) {
  const quembra::PipelineResult& run = run_scenes().run;
  const quembra::MassingResult& massing = run_scenes().massing;
  RunRays out;
  const quembra::FloorPatch& floor = *run.instants->floor;
  const std::vector<Point3>& suns = floor.sun_vectors;  // the run's own
  if (!(massing.scene.orientation == run.scene.orientation)) out.wrong = "the massing run stands the model otherwise";
  const quembra::ingest::Scene& scene = run.scene;
  add_pass(out, "glazing and open space", scene.occluders, {&scene.window_samples, &scene.open_space_samples}, suns,
           by);
  add_pass(out, "floors", *scene.glazed_occluders, {&*scene.floor_samples}, suns, by);
  add_pass(out, "facades and ground", massing.scene.occluders,
           {&massing.scene.facade_samples, &massing.scene.ground_samples}, suns, by);
  for (const RunPass& pass : out.passes) check_pass(out, pass);
  return out;
}

// at: 0 the run's own scene, 1 the copy at MGA_OFFSET.
RunRays& run_rays(std::int64_t at) {
  static RunRays here = make_run_rays({0.0, 0.0, 0.0});
  if (at == 0) return here;
  static RunRays far = make_run_rays(MGA_OFFSET);
  return far;
}

// Modes: ours as the run casts (one call per group), Embree's rtcOccluded1 in the
// run's order, rtcOccluded16 on 4 x 4 tiles and rtcOccluded1M coherent, both in
// spatial order. range(1) picks a pass; -1 is the whole run. range(2) 1 moves the
// scene to map coordinates.
// ours_shared casts as the sunlit matrix does: a sample set of more than one block
// sets each sun's rays up once for all its blocks.
enum class RunMode { ours, embree, embree_16, embree_stream, ours_shared };

void BM_run_rays(benchmark::State& state) {
  const auto mode = static_cast<RunMode>(state.range(0));
  RunRays& all = run_rays(state.range(2));
  if (!all.wrong.empty()) {
    state.SkipWithError(all.wrong.c_str());
    return;
  }
  std::vector<const RunPass*> passes;
  for (const RunPass& pass : all.passes) passes.push_back(&pass);
  if (state.range(1) >= 0) passes = {passes.at(static_cast<std::size_t>(state.range(1)))};
  std::size_t rays = 0;
  for (const RunPass* pass : passes) rays += pass->rays;
  std::vector<std::uint8_t> answers;
  std::size_t hits = 0;
  std::size_t grid_bytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    hits = 0;
    for (const RunPass* pass : passes) {
      if (mode == RunMode::ours_shared) {
        for (const SharedSun& set : pass->shared) {
          const Occluder::ParallelRays sun_rays = pass->ours->parallel_rays(set.box, set.samples, set.sun, inf,
                                                                            quembra::core::SAMPLE_BLOCK);
          grid_bytes = std::max(grid_bytes, sun_rays.bytes());
          for (const std::size_t g : set.groups) {
            const RunGroup& group = pass->groups[g];
            answers.resize(group.origins.size());
            sun_rays.any_hit(group.origins, answers);
            hits += static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
          }
        }
      }
      for (std::size_t g = 0; g < pass->groups.size(); ++g) {
        const RunGroup& group = pass->groups[g];
        if (mode == RunMode::ours_shared && !pass->alone[g]) continue;
        answers.resize(group.origins.size());
        switch (mode) {
          case RunMode::ours:
          case RunMode::ours_shared: pass->ours->any_hit_towards(group.origins, group.sun, inf, answers); break;
          case RunMode::embree: pass->embree->any_hit_1(group.origins, group.sun, inf, answers); break;
          case RunMode::embree_16: pass->embree->any_hit_16(group.ordered.origins, group.sun, inf, answers); break;
          case RunMode::embree_stream:
            pass->embree->any_hit_stream(group.ordered.origins, group.sun, inf, answers);
            break;
        }
        hits += static_cast<std::size_t>(std::count(answers.begin(), answers.end(), std::uint8_t{1}));
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cast = static_cast<double>(rays) * static_cast<double>(state.iterations());
  static const char* const who[] = {"ours", "embree", "embree 16", "embree 1M coherent", "ours shared"};
  const std::string set = (state.range(1) >= 0 ? ", " + passes[0]->name : "") +
                          (state.range(2) == 1 ? " at MGA coordinates" : "");
  rate[std::to_string(RUN_SIZE.flats()) + "-flat run" + set + ": " + who[state.range(0)]] = cast / seconds;
  state.counters["rays"] = static_cast<double>(rays);
  state.counters["rays/s"] = benchmark::Counter(cast, benchmark::Counter::kIsRate);
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(rays);
  state.counters["embree disagreements"] = static_cast<double>(all.embree_disagreements);
  state.counters["embree form disagreements"] = static_cast<double>(all.embree_form_disagreements);
  if (mode == RunMode::ours_shared) state.counters["largest grid MB"] = static_cast<double>(grid_bytes) / 1048576.0;
}

// The contenders alternate within each set, as above.
void register_run_rays() {
  for (const int pass : {-1, 0, 1, 2})
    for (const int mode : {0, 4, 1, 2, 3})
      benchmark::RegisterBenchmark("BM_run_rays", BM_run_rays)
          ->Args({mode, pass, 0})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
  // The same at map coordinates, against the same at the zero above.
  for (const int pass : {-1, 0, 1, 2})
    for (const int mode : {0, 4, 1, 2, 3})
      benchmark::RegisterBenchmark("BM_run_rays", BM_run_rays)
          ->Args({mode, pass, 1})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
}
// ---- end of the rays of a real run ----

}  // namespace

int main(int argc, char** argv) {
  register_all();
  register_run_rays();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_ratios();
  benchmark::Shutdown();
  return 0;
}
