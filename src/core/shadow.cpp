/*
 * Works out which samples of a ground grid each shadow source darkens at each instant, then turns
 * those masks into plan rings and areas. The main cast_shadows checks its input, casts all sources
 * into bit matrices, casts the outlined source once more on its own if asked, and only then draws
 * instant by instant. Attribution subtracts shade already accounted for, so a source is charged
 * only for what it adds. Drawing reuses the occluders kept from casting to refine edges between
 * samples, so casts, receiving flags and options must outlive the drawing object.
 */
#include "core/shadow.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/analysis.hpp"
#include "core/bounds.hpp"
#include "core/contours.hpp"
#include "core/occluder.hpp"
#include "core/patches.hpp"
#include "core/resources.hpp"
#include "core/text.hpp"

namespace quembra::core {

namespace {

// Gives regions_of something lasting to return a reference to when a key has no entry.
const std::vector<Ring> NO_RINGS;

// One flag per sample, 64 to a word, the bits past the last sample clear.
using Word = std::uint64_t;
constexpr std::size_t WORD_BITS = 64;
static_assert(std::numeric_limits<Word>::digits == WORD_BITS);

// Rounds up, so 64 samples need 1 word, 65 need 2 and none need 0.
std::size_t words_for(std::size_t samples) { return (samples + WORD_BITS - 1) / WORD_BITS; }

std::vector<Word> packed(const std::vector<bool>& flags) {
  std::vector<Word> out(words_for(flags.size()), 0);
  // The flag is widened to a full word before the shift, since a narrower type could not reach the
  // upper bits. Sample 70 lands in word 1, bit 6.
  for (std::size_t s = 0; s < flags.size(); ++s) out[s / WORD_BITS] |= Word{flags[s]} << (s % WORD_BITS);
  return out;
}

// Samples by instants as one packed column per instant, so attribution and a
// column's count are word operations.
struct ShadeMatrix {
  std::size_t samples = 0;
  std::size_t instants = 0;
  // Sample s at instant t is bit s % 64 of bits[t * words() + s / 64]; a set bit means shaded.
  std::vector<Word> bits;  // instant by instant
  std::size_t words() const { return words_for(samples); }
  // A view into bits, valid only while this matrix lives and its bits are not reallocated.
  std::span<const Word> column(std::size_t instant) const {
    return std::span(bits).subspan(instant * words(), words());
  }
};

ShadeMatrix all_false(std::size_t samples, std::size_t instants) {
  return {samples, instants, std::vector<Word>(words_for(samples) * instants, 0)};
}

using Say = std::function<void(const std::string&)>;

// The ground the occluder shades: the negation of the sunlit matrix, with the
// console lines of one cast.
ShadeMatrix shaded_matrix(const SamplePoints& grid, const Occluder& occluder, std::span<const Point3> suns,
                          const std::string& name, const Say& say) {
  Progress progress;
  const auto began = std::chrono::steady_clock::now();
  auto last = began;
  if (say) {
    const std::string what = name.empty() ? "the cast" : name;
    // The timing state and say are captured by reference, which holds because progress is used
    // only within this function. The name is copied because it goes out of scope with the
    // enclosing block.
    progress = [&, what](std::size_t done, std::size_t total) {
      const auto now = std::chrono::steady_clock::now();
      // Stays quiet for the final call and for calls too soon after the last line. The first test
      // also catches a total of zero before the division below.
      if (done >= total || std::chrono::duration<double>(now - last).count() < PROGRESS_SECONDS) return;
      last = now;
      const double share = static_cast<double>(done) / static_cast<double>(total);
      say("    " + percent(share, 0) + " of " + what + ", " +
          duration_text(std::chrono::duration<double>(now - began).count()));
    };
    auto count = [](std::size_t n) { return grouped(static_cast<double>(n), 0); };
    say("  casting " + (name.empty() ? std::string("the shadow") : name) + ": " + count(grid.size()) + " samples x " +
        count(suns.size()) + " instants against " + count(occluder.triangle_count()) + " triangles");
  }
  const SunlitMatrix lit = sunlit_matrix(grid, occluder, suns, progress);
  ShadeMatrix out = all_false(grid.size(), suns.size());
  // 64 samples' rows make one word of every column.
  const std::size_t words = out.words();
  // Holds one word per instant while 64 samples are gathered. The sunlit matrix is read a sample
  // row at a time but the result is stored by instant, so this buffer does the transposing.
  std::vector<Word> word(suns.size());
  for (std::size_t w = 0; w < words; ++w) {
    std::fill(word.begin(), word.end(), 0);
    // The last block may be short; stopping at the grid size keeps the bits past the last sample
    // clear, which the popcounts later rely on.
    const std::size_t end = std::min(grid.size(), (w + 1) * WORD_BITS);
    for (std::size_t s = w * WORD_BITS; s < end; ++s) {
      const std::span<const std::uint8_t> row = lit.row(s);
      // A zero in the sunlit row means no sun, so the comparison is where lit becomes shaded.
      for (std::size_t t = 0; t < row.size(); ++t) word[t] |= Word{row[t] == 0} << (s % WORD_BITS);
    }
    // With 2 words per column, word 1 of instant 3 goes to index 3 * 2 + 1 = 7.
    for (std::size_t t = 0; t < word.size(); ++t) out.bits[t * words + w] = word[t];
  }
  return out;
}

// Keeps what a shades and b does not; both must have the same samples and instants. The complement
// sets b's unused tail bits, but a has them clear, so they stay clear in the result.
ShadeMatrix and_not(const ShadeMatrix& a, const ShadeMatrix& b) {
  ShadeMatrix out = a;
  for (std::size_t k = 0; k < out.bits.size(); ++k) out.bits[k] &= ~b.bits[k];
  return out;
}

std::string name_of(const ShadowSource& s) { return s.label.empty() ? s.key : s.label; }

// The grid as a full lattice: its shape and its real steps, which are the
// rectangle's size over the cell count and differ slightly from the spacing.
struct LatticeFrame {
  LatticeShape shape;
  double x0 = 0.0;
  double y0 = 0.0;
  double step_x = 0.0;
  double step_y = 0.0;
};

// Accepts the positions only if there are at least two distinct x and two distinct y values and
// their product equals the sample count: 3 x values and 4 y values need 12 samples. Coordinates
// are compared exactly, so values differing in the last bit count as two. Only counts are tested,
// so sample order and even steps are up to the caller.
std::optional<LatticeFrame> full_lattice(std::span<const Point3> positions) {
  if (positions.empty()) return std::nullopt;
  std::set<double> xs;
  std::set<double> ys;
  // A grid repeats a coordinate or steps to the next one held, so the last
  // value taken and its successor answer most samples without a search.
  const auto take = [](std::set<double>& held, std::set<double>::iterator& last, double v) {
    // The end iterator marks that nothing has been taken yet. Inserting into a std::set leaves its
    // iterators valid, so the remembered position survives later insertions.
    if (last != held.end()) {
      if (*last == v) return;
      if (const auto next = std::next(last); next != held.end() && *next == v) {
        last = next;
        return;
      }
    }
    // When the value is already held, insert returns the existing element, so the remembered
    // position is right either way.
    last = held.insert(v).first;
  };
  auto last_x = xs.end();
  auto last_y = ys.end();
  for (const Point3& p : positions) {
    take(xs, last_x, p[0]);
    take(ys, last_y, p[1]);
  }
  if (xs.size() < 2 || ys.size() < 2 || xs.size() * ys.size() != positions.size()) return std::nullopt;
  LatticeFrame f;
  f.shape = {xs.size(), ys.size()};
  f.x0 = *xs.begin();
  f.y0 = *ys.begin();
  // Five distinct x values from 0.1 to 0.9 give 0.8 / 4 = 0.2. The size test above keeps the
  // divisor at 1 or more.
  f.step_x = (*xs.rbegin() - f.x0) / static_cast<double>(xs.size() - 1);
  f.step_y = (*ys.rbegin() - f.y0) / static_cast<double>(ys.size() - 1);
  return f;
}

// Cell-edge shapes drawn on the grid's real steps: the grid is measured in
// cells, traced at unit spacing and scaled back, so outlines sit on the samples
// even where the x and y steps differ from the nominal spacing and each other.
class CellEdges {
 public:
  // Without a frame the origin is 0 and both steps are the nominal spacing, so scaling still
  // brings neighbouring samples one unit apart.
  CellEdges(std::span<const Point3> positions, const std::optional<LatticeFrame>& frame, double spacing_m)
      : x0_(frame ? frame->x0 : 0.0),
        y0_(frame ? frame->y0 : 0.0),
        step_x_(frame ? frame->step_x : spacing_m),
        step_y_(frame ? frame->step_y : spacing_m) {
    cells_.reserve(positions.size());
    // With x0 = 0.1 and a step of 0.2, x = 0.5 becomes about 2. The height is passed through
    // unscaled.
    for (const Point3& p : positions) cells_.push_back({(p[0] - x0_) / step_x_, (p[1] - y0_) / step_y_, p[2]});
  }

  std::vector<Ring> contours(const std::vector<bool>& mask) const {
    return placed(drawable_contours(cells_, mask, 1.0));
  }

  // Flattens each region into its outer ring followed directly by its holes. The tracer speaks of
  // lit regions, but the cells set in the masks given here are the shaded ones.
  std::vector<Ring> outlines(const std::vector<bool>& mask) const {
    std::vector<Ring> out;
    for (const CellRegion& r : trace_lit_regions(cells_, mask, 1.0)) {
      out.push_back(r.outer);
      out.insert(out.end(), r.holes.begin(), r.holes.end());
    }
    return placed(std::move(out));
  }

 private:
  // Undoes the constructor's scaling, so rings traced in cell units return to plan coordinates. It
  // must use the same origin and steps.
  std::vector<Ring> placed(std::vector<Ring> rings) const {
    for (Ring& ring : rings) {
      for (PlanPoint& p : ring) p = {x0_ + p[0] * step_x_, y0_ + p[1] * step_y_};
    }
    return rings;
  }

  double x0_, y0_, step_x_, step_y_;
  std::vector<Point3> cells_;
};

// The mask holds samples shaded by darkening but not by already_dark, and edge tracing asks the
// same question of the two occluders. Ownership is shared because one baseline occluder can serve
// as darkening in its own cast and as already_dark in later ones. A null pointer stands for no
// triangles and so no shade.
struct Cast {
  ShadeMatrix mask;
  std::shared_ptr<const Occluder> darkening;
  std::shared_ptr<const Occluder> already_dark;
};

// Throws std::invalid_argument at the first broken rule, before any casting. The later loops index
// vectors, moments and labels by the same instant and rely on their lengths agreeing.
void check(std::span<const ShadowSource> sources, std::size_t vectors, std::size_t moments, std::size_t labels,
           std::size_t samples, const CastOptions& options) {
  if (moments != labels) {
    throw std::invalid_argument(std::to_string(moments) + " moments but " + std::to_string(labels) + " labels");
  }
  if (vectors != moments) {
    throw std::invalid_argument(std::to_string(vectors) + " sun vectors for " + std::to_string(moments) + " moments");
  }
  if (sources.empty()) throw std::invalid_argument("No shadow sources, so there is nothing to draw.");
  std::vector<std::string> keys;
  for (const ShadowSource& s : sources) keys.push_back(s.key);
  // Sorting brings equal keys together for adjacent_find; the message then lists all keys in
  // sorted order, not just the repeated ones.
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
    throw std::invalid_argument("Two shadow sources share a key: " + quoted_list(keys));
  }
  // A set, so a role used by several sources is named once.
  std::set<std::string> unknown;
  for (const ShadowSource& s : sources) {
    if (s.role != BASELINE && s.role != SCENARIO) unknown.insert(s.role);
  }
  if (!unknown.empty()) {
    const std::vector<std::string> roles(unknown.begin(), unknown.end());
    throw std::invalid_argument("Unknown source role(s) " + quoted_list(roles));
  }
  if (options.receiving && options.receiving->size() != samples) {
    throw std::invalid_argument(std::to_string(options.receiving->size()) + " receiving flags for " +
                                std::to_string(samples) + " samples");
  }
}

// Each source's attributed shade with the occluders its outlines are traced
// against, and the shade of all that stands.
struct Attribution {
  std::vector<Cast> casts;
  ShadeMatrix baselines;
};

// Runs in two passes, so scenarios are measured against the full set of baselines wherever those
// stand in the source list. For baselines A then B, A gets its own shade and B gets the shade of A
// and B together minus that of A. The order among baselines therefore decides who is charged for
// shared ground.
Attribution attributed(const SamplePoints& grid, std::span<const ShadowSource> sources, std::span<const Point3> suns,
                       const Say& say) {
  const std::size_t n = grid.size();
  const std::size_t m = suns.size();
  // Indexed like sources, so casts[k] belongs to sources[k] although the two passes fill it out of
  // order.
  std::vector<Cast> casts(sources.size());
  // Baselines tile: each is charged for what the ones before it left lit.
  std::vector<const TriangleMesh*> standing;
  ShadeMatrix before = all_false(n, m);
  std::shared_ptr<const Occluder> before_occluder;
  std::size_t standing_triangles = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    if (sources[k].role != BASELINE) continue;
    // Keeps a pointer into the caller's sources, which must stay in place until the meshes have
    // been joined.
    standing.push_back(&sources[k].mesh);
    standing_triangles += sources[k].mesh.triangle_count();
    ShadeMatrix shaded = all_false(n, m);
    std::shared_ptr<const Occluder> occluder;
    // While no baseline so far has a triangle, no occluder is built: the shade stays all clear and
    // the pointer null.
    if (standing_triangles > 0) {
      occluder = std::make_shared<const Occluder>(TriangleMesh::concatenate(standing));
      shaded = shaded_matrix(grid, *occluder, suns, name_of(sources[k]), say);
    }
    // Must come before the two updates below, which replace the shade and occluder this baseline
    // is measured against.
    casts[k] = {and_not(shaded, before), occluder, before_occluder};
    before = std::move(shaded);
    before_occluder = occluder;
  }
  const TriangleMesh baseline_mesh = TriangleMesh::concatenate(standing);
  // Scenarios are measured against all that stands and against nothing else.
  for (std::size_t k = 0; k < sources.size(); ++k) {
    if (sources[k].role != SCENARIO) continue;
    // Without triangles a scenario adds nothing, so the cast is skipped, but the entry still gets
    // a mask of full size for the drawing to read.
    if (sources[k].mesh.triangle_count() == 0) {
      casts[k] = {all_false(n, m), nullptr, before_occluder};
      continue;
    }
    // Casting the scenario together with the baselines and then removing the baselines' shade
    // leaves only what it adds. Scenarios never see one another, so two of them may both be
    // charged for the same sample.
    const std::vector<const TriangleMesh*> joined = {&baseline_mesh, &sources[k].mesh};
    auto occluder = std::make_shared<const Occluder>(TriangleMesh::concatenate(joined));
    const ShadeMatrix shaded = shaded_matrix(grid, *occluder, suns, name_of(sources[k]), say);
    casts[k] = {and_not(shaded, before), occluder, before_occluder};
  }
  return {std::move(casts), std::move(before)};
}

// The outlined source cast once more on its own, for the every-hour drawing.
struct Alone {
  std::optional<ShadeMatrix> mask;
  std::shared_ptr<const Occluder> occluder;  // none when the source has no triangles
};

// Leaves the mask unset when no outline is asked, which tells the caller to draw none. Nothing is
// subtracted here, so the result includes ground that other sources also shade. Throws if the
// requested key matches no source.
Alone cast_alone(const SamplePoints& grid, std::span<const ShadowSource> sources, std::span<const Point3> suns,
                 const CastOptions& options) {
  Alone out;
  if (!options.outline) return out;
  const auto found = std::find_if(sources.begin(), sources.end(),
                                  [&](const ShadowSource& s) { return s.key == *options.outline; });
  if (found == sources.end()) {
    std::vector<std::string> keys;
    for (const ShadowSource& s : sources) keys.push_back(s.key);
    throw std::invalid_argument("No shadow source " + quoted(*options.outline) + " to outline; the sources are " +
                                quoted_list(keys));
  }
  // A source without triangles keeps this clear mask and a null occluder, so drawing takes the
  // cell-edge path.
  out.mask = all_false(grid.size(), suns.size());
  if (found->mesh.triangle_count() > 0) {
    out.occluder = std::make_shared<const Occluder>(found->mesh);
    out.mask = shaded_matrix(grid, *out.occluder, suns, name_of(*found) + " alone, for the every-hour drawing",
                             options.say);
  }
  return out;
}

// Draws the masks of one instant over the receiving ground: fills traced to
// their true edge where a tolerance is asked and the grid is a full lattice,
// along cell edges otherwise.
class InstantDrawing {
 public:
  // Keeps a view of the positions and references to the flags and options rather than copies, so
  // the caller must keep all three alive while drawing.
  InstantDrawing(std::span<const Point3> positions, const std::vector<bool>& receiving, double spacing_m,
                 const CastOptions& options)
      : positions_(positions),
        receiving_(receiving),
        options_(options),
        frame_(full_lattice(positions)),
        cell_edges_(positions, frame_, spacing_m),
        extent_(bounds_of(positions)),
        receiving_bits_(packed(receiving)) {}

  const std::vector<Word>& receiving_bits() const { return receiving_bits_; }

  // The receiving samples a mask holds at one instant, and how many they are.
  std::pair<std::vector<bool>, std::size_t> column(const ShadeMatrix& mask, std::size_t t, bool up) const {
    std::pair<std::vector<bool>, std::size_t> out{std::vector<bool>(positions_.size(), false), 0};
    // With the sun down the mask is empty and the count 0, whatever the matrix holds for that
    // instant.
    if (!up) return out;
    const std::span<const Word> bits = mask.column(t);
    for (std::size_t w = 0; w < bits.size(); ++w) {
      // Each round handles the lowest set bit and then clears it with word & (word - 1). For
      // binary 10100 it marks bit 2, then bit 4, and stops; words without shaded receiving ground
      // cost one test.
      for (Word word = bits[w] & receiving_bits_[w]; word != 0; word &= word - 1) {
        out.first[w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(word))] = true;
        ++out.second;
      }
    }
    return out;
  }

  // A source's fill: traced against its occluders, or along cell edges.
  std::vector<Ring> fill(const std::vector<bool>& mask, std::size_t lit, const Point3& sun, const Cast& cast) const {
    std::optional<std::vector<Ring>> rings;
    // Tracing needs a tolerance, a lattice to walk and at least one shaded sample to start from.
    if (options_.edge_tolerance_m && frame_ && lit > 0) {
      const InsideTest in_shadow = shadow_test(cast.darkening.get(), cast.already_dark.get(), sun);
      rings = traced_regions(positions_, mask, frame_->shape, in_shadow, *options_.edge_tolerance_m, extent_);
    }
    // Also catches a trace that yields no rings, so shaded samples still go through the cell-edge
    // drawing.
    if (!rings || rings->empty()) rings = cell_edges_.contours(mask);
    return std::move(*rings);
  }

  // The every-hour outline of the source cast alone: traced to its true edge as
  // its fills are, each outline followed by its holes; along cell edges when
  // no tolerance is asked, the grid is no full lattice, or the tracing fails.
  std::vector<Ring> every_hour(const std::vector<bool>& mask, std::size_t lit, const Point3& sun,
                               const Occluder* alone) const {
    if (options_.edge_tolerance_m && frame_ && lit > 0 && alone) {
      // Null for already_dark, since this outline shows the source's whole shadow rather than its
      // addition. Ground that does not receive is still left out, both by the mask and by the
      // test.
      const InsideTest in_shadow = shadow_test(alone, nullptr, sun);
      std::vector<Ring> out;
      for (const RegionRings& region : group_regions(
               refined_rings(positions_, mask, frame_->shape, in_shadow, *options_.edge_tolerance_m, extent_))) {
        out.push_back(region.outline);
        out.insert(out.end(), region.holes.begin(), region.holes.end());
      }
      if (!out.empty()) return out;
    }
    return cell_edges_.outlines(mask);
  }

 private:
  // Shaded by `darkening`, not by `already_dark`, over receiving ground: the
  // ground beyond the survey is answered from the nearest node.
  InsideTest shadow_test(const Occluder* darkening, const Occluder* already_dark, const Point3& sun) const {
    return [this, darkening, already_dark, sun](std::span<const Point3> points) {
      std::vector<bool> answer(points.size(), false);
      if (!darkening) return answer;
      const LatticeFrame& f = *frame_;
      // The dark flags start at zero, so a null already_dark subtracts nothing.
      std::vector<std::uint8_t> darkened(points.size()), dark(points.size(), 0);
      darkening->any_hit_towards(points, sun, std::numeric_limits<double>::infinity(), darkened);
      if (already_dark) already_dark->any_hit_towards(points, sun, std::numeric_limits<double>::infinity(), dark);
      for (std::size_t q = 0; q < points.size(); ++q) answer[q] = darkened[q] != 0 && dark[q] == 0;
      // A point between samples has no receiving flag of its own, so each shaded point takes the
      // flag of its nearest node.
      for (std::size_t q = 0; q < points.size(); ++q) {
        if (!answer[q]) continue;
        // With x0 = 0.1 and a step of 0.2, x = 0.47 gives 1.85 and so column 2. A point left of
        // the grid clamps to column 0, which also keeps the conversion to an unsigned index valid.
        const double col = std::clamp(std::nearbyint((points[q][0] - f.x0) / f.step_x), 0.0,
                                      static_cast<double>(f.shape.columns - 1));
        const double row = std::clamp(std::nearbyint((points[q][1] - f.y0) / f.step_y), 0.0,
                                      static_cast<double>(f.shape.rows - 1));
        // Expects samples to run through all y values before moving to the next x. With 4 rows,
        // column 2 and row 3 give sample 2 * 4 + 3 = 11.
        answer[q] = receiving_[static_cast<std::size_t>(col) * f.shape.rows + static_cast<std::size_t>(row)];
      }
      return answer;
    };
  }

  std::span<const Point3> positions_;
  const std::vector<bool>& receiving_;
  const CastOptions& options_;
  // Must be declared before cell_edges_, which is built from it; members are initialised in
  // declaration order.
  std::optional<LatticeFrame> frame_;
  CellEdges cell_edges_;
  std::optional<Bounds3> extent_;
  std::vector<Word> receiving_bits_;
};

// The share of receiving ground the baselines darken at every instant.
double never_lit_share(const std::vector<Word>& receiving_bits, const ShadeMatrix& baselines) {
  std::size_t receivers = 0;
  std::size_t never_lit = 0;
  for (std::size_t w = 0; w < receiving_bits.size(); ++w) {
    Word dark = receiving_bits[w];
    for (std::size_t t = 0; t < baselines.instants; ++t) dark &= baselines.column(t)[w];
    receivers += static_cast<std::size_t>(std::popcount(receiving_bits[w]));
    never_lit += static_cast<std::size_t>(std::popcount(dark));
  }
  return receivers == 0 ? 0.0 : static_cast<double>(never_lit) / static_cast<double>(receivers);
}

}  // namespace

// Takes the day from the moment's local time and appends the label as given, so 5 June with label
// "0900" reads "JUNE 05 -0900". Flooring to days, unlike truncation, also picks the right day
// before 1970.
std::string ShadowInstant::caption() const {
  static const char* const MONTHS[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                       "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(moment.local())};
  const unsigned d = static_cast<unsigned>(day.day());
  // The month counts from 1 and the table from 0.
  return std::string(MONTHS[static_cast<unsigned>(day.month()) - 1]) + " " + (d < 10 ? "0" : "") + std::to_string(d) +
         " -" + label;
}

// An unknown key gives an empty list, just as a source with no drawn shadow does. The reference
// otherwise points into this instant, so it lasts only as long as the instant and its regions are
// left unchanged.
const std::vector<Ring>& ShadowInstant::regions_of(const std::string& key) const {
  for (const auto& [k, rings] : regions) {
    if (k == key) return rings;
  }
  return NO_RINGS;
}

// Returns 0 for an unknown key, which cannot be told apart from a source that shades nothing.
double ShadowInstant::area_of(const std::string& key) const {
  for (const auto& [k, area] : areas_m2) {
    if (k == key) return area;
  }
  return 0.0;
}

std::string ShadowSeries::describe() const {
  return std::to_string(instants.size()) + " instants on a " + general(spacing_m) + " m grid at " + general(datum_m) +
         " m, " + std::to_string(sample_count) + " samples, " + percent(permanently_dark_share, 0) + " always dark";
}

// The existing buildings are the only baseline, so envelope and proposal are each measured against
// them and not against each other. An absent or empty envelope is left out, while the proposal is
// listed even without triangles and then simply gets empty results.
std::vector<ShadowSource> default_sources(const TriangleMesh& context, const TriangleMesh& proposal,
                                          const std::optional<TriangleMesh>& envelope) {
  std::vector<ShadowSource> out;
  out.push_back({EXISTING, "Shadow cast by existing buildings", context, BASELINE});
  if (envelope && envelope->triangle_count() > 0) {
    out.push_back({ENVELOPE, "Shadow cast by the planning envelope", *envelope, SCENARIO});
  }
  out.push_back({ADDITIONAL, "Additional shadow cast by proposed building", proposal, SCENARIO});
  return out;
}

// Accepts sun vectors as a flat array with a stated shape, turns them into points and hands over
// to the other overload, which checks the rest, including vectors against moments.
ShadowSeries cast_shadows(const SamplePoints& grid, std::span<const ShadowSource> sources,
                          std::span<const double> sun_vector_data, std::span<const std::size_t> sun_vector_shape,
                          std::span<const Instant> moments, std::span<const std::string> labels, double spacing_m,
                          const CastOptions& options) {
  if (moments.size() != labels.size()) {
    throw std::invalid_argument(std::to_string(moments.size()) + " moments but " + std::to_string(labels.size()) +
                                " labels");
  }
  // The number of dimensions is tested first, because the tests after it index into the shape.
  if (sun_vector_shape.size() != 2 || sun_vector_shape[1] != 3 || sun_vector_data.size() != sun_vector_shape[0] * 3) {
    throw std::invalid_argument("sun_vectors must have shape (n, 3), got " + shape_text(sun_vector_shape));
  }
  std::vector<Point3> suns(sun_vector_shape[0]);
  for (std::size_t k = 0; k < suns.size(); ++k) {
    // Three numbers per row: vector 2 comes from elements 6, 7 and 8.
    suns[k] = {sun_vector_data[3 * k], sun_vector_data[3 * k + 1], sun_vector_data[3 * k + 2]};
  }
  return cast_shadows(grid, sources, suns, moments, labels, spacing_m, options);
}

ShadowSeries cast_shadows(const SamplePoints& grid, std::span<const ShadowSource> sources,
                          std::span<const Point3> sun_vectors, std::span<const Instant> moments,
                          std::span<const std::string> labels, double spacing_m, const CastOptions& options) {
  const std::size_t n = grid.size();
  const std::size_t m = moments.size();
  check(sources, sun_vectors.size(), m, labels.size(), n, options);
  // Without flags, all samples receive shadow.
  const std::vector<bool> receiving = options.receiving.value_or(std::vector<bool>(n, true));
  const std::span<const Point3> positions = grid.positions();
  const Attribution attribution = attributed(grid, sources, sun_vectors, options.say);
  const Alone alone = cast_alone(grid, sources, sun_vectors, options);
  // Refers to receiving, which must therefore be a local declared earlier and not a temporary.
  const InstantDrawing drawing(positions, receiving, spacing_m, options);

  ShadowSeries series;
  for (std::size_t t = 0; t < m; ++t) {
    const Point3& sun = sun_vectors[t];
    // The vectors point towards the sun, so a height of exactly 0 counts as down. Such an instant
    // is still kept, with an entry of area 0 per source, so the series stays aligned with the
    // moments.
    const bool up = sun[2] > 0.0;
    ShadowInstant instant{moments[t], labels[t], {}, {}, !up, {}};
    if (alone.mask) {
      const auto [mask, lit] = drawing.column(*alone.mask, t, up);
      instant.outlines.emplace_back(*options.outline, drawing.every_hour(mask, lit, sun, alone.occluder.get()));
    }
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const auto [mask, lit] = drawing.column(attribution.casts[k].mask, t, up);
      instant.regions.emplace_back(sources[k].key, drawing.fill(mask, lit, sun, attribution.casts[k]));
      // The area comes from the sample count and the nominal spacing, not from the drawn rings: 50
      // samples at 0.2 m give 50 * 0.04 = 2 m². Refining the edges therefore does not change it.
      instant.areas_m2.emplace_back(sources[k].key, static_cast<double>(lit) * spacing_m * spacing_m);
    }
    series.instants.push_back(std::move(instant));
  }

  for (const ShadowSource& s : sources) series.sources.push_back(s.spec());
  series.spacing_m = spacing_m;
  series.sample_count = n;
  if (n > 0) {
    // The datum is the lowest sample height; an empty grid leaves it at its initial value.
    series.datum_m = positions[0][2];
    for (const Point3& p : positions) series.datum_m = std::min(series.datum_m, p[2]);
  }
  // Uses the baselines' combined shade only, so neither scenarios nor the outlined source affect
  // this share.
  series.permanently_dark_share = never_lit_share(drawing.receiving_bits(), attribution.baselines);
  return series;
}

}  // namespace quembra::core
