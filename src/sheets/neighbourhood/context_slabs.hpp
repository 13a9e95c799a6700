// The slabs of the neighbourhood model and the future context, made from
// hand-drawn open-data footprints that Archicad often refuses (nodes a
// millimetre apart, needles, collinear runs). A create request is one undo step,
// so one refused slab cancels its request: a refused request is halved down to
// the bad slab, which is then tried in simpler forms.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/element_creation.hpp"
#include "core/edges.hpp"
#include "core/mesh.hpp"

namespace quembra::sheets {

using core::Point2;
using core::Ring;

// Slabs created per request.
inline constexpr std::size_t CONTEXT_SLAB_BATCH = 200;
// The neighbourhood model's own element IDs; the future context has its own.
inline constexpr std::array<std::string_view, 3> OWN_IDS = {"SA NEIGHBOUR", "SA TERRAIN", "SA BLOCK"};
// Nodes closer than this to the last kept one are one node.
inline constexpr double NODE_GAP_M = 0.005;
// A node whose triangle with its neighbours is smaller is a spike or lies on a straight run.
inline constexpr double THIN_TRIANGLE_M2 = 0.0001;

// The footprint tidied for Archicad; may come back with fewer than 3 points.
Ring slab_outline(std::span<const Point2> ring);

class Slab {
 public:
  Slab(Ring outline, std::vector<Ring> holes, double level, double thickness, std::string identifier)
      : outline_(std::move(outline)),
        holes_(std::move(holes)),
        level_(level),
        thickness_(thickness),
        identifier_(std::move(identifier)) {}
  // Open rings: no repeated closing point.
  const Ring& outline() const { return outline_; }
  const std::vector<Ring>& holes() const { return holes_; }
  // Where the bottom sits, relative to the storey it is made on.
  double level() const { return level_; }
  double thickness() const { return thickness_; }
  const std::string& identifier() const { return identifier_; }
  // What to try when Archicad will not take it as drawn: without holes (a filled
  // courtyard shades more, the safe side), then as its convex hull.
  std::vector<Slab> simpler() const;

 private:
  Ring outline_;
  std::vector<Ring> holes_;
  double level_;
  double thickness_;
  std::string identifier_;
};

// What a creation achieved. `made` pairs each created element ({"elementId":
// {"guid"}}) with its slab's identifier, in request order.
struct Created {
  std::vector<std::pair<archicad::Json, std::string>> made;
  int simplified = 0;
  std::vector<std::string> lost;

  archicad::Json elements() const;
  // Up to two notes: the simplified and the lost.
  std::vector<std::string> describe() const;
};

// Thrown by the add-on sender when the add-on has no CreateSlabs at all: not an
// ArchicadError, so it is never halved.
class NoSlabCommand {};

// Slabs in, created elements out (one per slab, in order); ArchicadError on refusal.
using SlabSender = std::function<archicad::Json(std::span<const Slab>)>;

// None when the add-on lacks the command before anything was made.
std::optional<Created> create_slabs(const SlabSender& send, std::span<const Slab> slabs);

SlabSender send_through_the_addon(archicad::ArchicadConnection& connection, int layer_index, int floor_index);
// Tapir takes no holes, layer or ID; the caller moves and stamps what was made.
SlabSender send_through_tapir(archicad::ArchicadConnection& connection, std::optional<int> floor_index = std::nullopt);

// Deletes every slab and mesh whose ID is one of the prefixes or starts with
// one and a blank; answers how many it sent for deletion.
int clear_previous(archicad::ArchicadConnection& connection, std::span<const std::string_view> prefixes = OWN_IDS);

// One group per (elements, plural noun) pair of 2 elements or more; notes.
std::vector<std::string> grouped(archicad::ArchicadConnection& connection,
                                 std::span<const std::pair<archicad::Json, std::string>> sets);

}  // namespace quembra::sheets
