#include "example_building.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace quembra::example {
namespace {

// Plate 24 x 12 m, exterior walls 0.2 m, storeys 3 m with 0.3 m slabs under each floor.
constexpr double W = 24.0, D = 12.0, T = 0.2, H = STOREY_HEIGHT_M, SLAB = 0.3, CEILING = 2.7;
constexpr double SILL = 0.9, HEAD = 2.4, PANE = 0.1;
// Blocks stand 12 m apart across the plate's width and 18 m across its depth.
constexpr double PITCH_X = W + 12.0, PITCH_Y = D + 18.0;

int count_in(std::string_view text, std::string_view whole, std::string_view what, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 1 || value > most) {
    throw std::invalid_argument("size \"" + std::string(whole) + "\": " + std::string(what) + " must be 1 to " +
                                std::to_string(most) + "; give BLOCKSxSTOREYS, as 20x10");
  }
  return value;
}

}  // namespace

ExampleSize example_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) {
    throw std::invalid_argument("size \"" + std::string(text) + "\" is not BLOCKSxSTOREYS; give it as 20x10");
  }
  return {count_in(text.substr(0, x), text, "blocks", MAX_BLOCKS),
          count_in(text.substr(x + 1), text, "storeys", MAX_STOREYS)};
}

void build_example(IfcWriter& w, const ExampleSize& size) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(size.blocks))));
  const auto x_of = [&](int b) { return PITCH_X * (b % columns); };
  const auto y_of = [&](int b) { return PITCH_Y * -(b / columns); };  // +0 for the first row
  // The first block keeps the example's names; the others are told apart by number.
  const auto block_name = [](int b) { return b == 0 ? std::string() : "Block " + std::to_string(b + 1) + " "; };
  for (int k = 0; k < size.storeys; ++k) {
    const double e = k * H;
    const std::string level = "Level " + std::to_string(k + 1);
    const int s = w.storey(level, e);
    for (int b = 0; b < size.blocks; ++b) {
      const double x = x_of(b), y = y_of(b);
      const auto at = [&](const Box& r) { return Box{r.x0 + x, r.y0 + y, r.z0, r.x1 + x, r.y1 + y, r.z1}; };
      const std::string named = block_name(b) + level;
      // appended, as "A" + to_string trips a false -Wrestrict in g++ 12
      std::string flat = b == 0 ? "A" : "B";
      if (b > 0) flat += std::to_string(b + 1) + "A";
      flat += std::to_string(k + 1) + "0";
      w.slab(s, named + " floor", at({0, 0, e - SLAB, W, D, e}), "FLOOR", "A-Slabs");
      const int north = w.wall(s, named + " north wall", at({0, D - T, e, W, D, e + CEILING}));
      const int south = w.wall(s, named + " south wall", at({0, 0, e, W, T, e + CEILING}));
      w.wall(s, named + " west wall", at({0, T, e, T, D - T, e + CEILING}));
      const int east = w.wall(s, named + " east wall", at({W - T, T, e, W, D - T, e + CEILING}));
      w.wall(s, named + " party wall 1-2", at({7.95, 6.05, e, 8.05, D - T, e + CEILING}));
      w.wall(s, named + " party wall 2-3", at({15.95, T, e, 16.05, D - T, e + CEILING}));
      w.wall(s, named + " party wall 1-4", at({T, 5.95, e, 15.95, 6.05, e + CEILING}));

      // Flat 1, north-west: looks north towards the neighbour.
      const int a1 = w.space(s, flat + "1", "Living Room", at({T, 6.05, e, 7.95, D - T, e + CEILING}));
      const int w1 = w.window(s, "W" + flat + "1", north, at({3.0, D - T - 0.05, e + SILL, 5.0, D + 0.05, e + HEAD}),
                              at({3.0, D - PANE, e + SILL, 5.0, D, e + HEAD}));
      w.space_boundary(a1, w1);
      // Flat 2, north-east: looks north over its own balcony; nothing stands in its way.
      const int a2 = w.space(s, flat + "2", "Living Room", at({8.05, 6.05, e, 15.95, D - T, e + CEILING}));
      const int w2 = w.window(s, "W" + flat + "2", north, at({11.0, D - T - 0.05, e + SILL, 13.0, D + 0.05, e + HEAD}),
                              at({11.0, D - PANE, e + SILL, 13.0, D, e + HEAD}));
      w.space_boundary(a2, w2);
      w.slab(s, "Balcony " + flat + "2", at({9.0, D, e - 0.2, 15.0, D + 1.5, e}), "FLOOR", "A-Slabs");
      // Flat 3, east: morning sun only.
      const int a3 = w.space(s, flat + "3", "Living Room", at({16.05, T, e, W - T, D - T, e + CEILING}));
      const int w3 = w.window(s, "W" + flat + "3", east, at({W - T - 0.05, 5.0, e + SILL, W + 0.05, 7.0, e + HEAD}),
                              at({W - PANE, 5.0, e + SILL, W, 7.0, e + HEAD}));
      w.space_boundary(a3, w3);
      // Flat 4, south: no direct sun in June. No space boundary: tied to its Zone by distance.
      w.space(s, flat + "4", "Living Room", at({T, T, e, 15.95, 5.95, e + CEILING}));
      w.window(s, "W" + flat + "4", south, at({7.0, -0.05, e + SILL, 9.0, T + 0.05, e + HEAD}),
               at({7.0, 0.0, e + SILL, 9.0, PANE, e + HEAD}));
    }
  }
  const double top = size.storeys * H;
  for (int b = 0; b < size.blocks; ++b) {
    const double x = x_of(b), y = y_of(b);
    w.slab(size.storeys - 1, block_name(b) + "Roof", {x, y, top - SLAB, x + W, y + D, top}, "ROOF", "A-Slabs");
  }
  // The neighbour: 15 m tall, 18 m north of the first plate, across its north-west corner.
  w.proxy("Neighbour", {-14.0, 30.0, 0.0, 10.0, 40.0, 15.0});
}

std::string example_ifc(const ExampleSize& size) {
  IfcWriter writer;
  build_example(writer, size);
  return writer.finish("apartments.ifc");
}

}  // namespace quembra::example
