#include "example_building.hpp"

namespace quembra::example {
namespace {

// Plate 24 x 12 m, exterior walls 0.2 m, storeys 3 m with 0.3 m slabs under each floor.
constexpr double W = 24.0, D = 12.0, T = 0.2, H = STOREY_HEIGHT_M, SLAB = 0.3, CEILING = 2.7;
constexpr double SILL = 0.9, HEAD = 2.4, PANE = 0.1;

}  // namespace

void build_example(IfcWriter& w) {
  for (int k = 0; k < 3; ++k) {
    const double e = k * H;
    const std::string level = "Level " + std::to_string(k + 1);
    const int s = w.storey(level, e);
    std::string flat = "A";  // appended, as "A" + to_string trips a false -Wrestrict in g++ 12
    flat += std::to_string(k + 1) + "0";
    w.slab(s, level + " floor", {0, 0, e - SLAB, W, D, e}, "FLOOR", "A-Slabs");
    const int north = w.wall(s, level + " north wall", {0, D - T, e, W, D, e + CEILING});
    const int south = w.wall(s, level + " south wall", {0, 0, e, W, T, e + CEILING});
    w.wall(s, level + " west wall", {0, T, e, T, D - T, e + CEILING});
    const int east = w.wall(s, level + " east wall", {W - T, T, e, W, D - T, e + CEILING});
    w.wall(s, level + " party wall 1-2", {7.95, 6.05, e, 8.05, D - T, e + CEILING});
    w.wall(s, level + " party wall 2-3", {15.95, T, e, 16.05, D - T, e + CEILING});
    w.wall(s, level + " party wall 1-4", {T, 5.95, e, 15.95, 6.05, e + CEILING});

    // Flat 1, north-west: looks north towards the neighbour.
    const int a1 = w.space(s, flat + "1", "Living Room", {T, 6.05, e, 7.95, D - T, e + CEILING});
    const int w1 = w.window(s, "W" + flat + "1", north, {3.0, D - T - 0.05, e + SILL, 5.0, D + 0.05, e + HEAD},
                            {3.0, D - PANE, e + SILL, 5.0, D, e + HEAD});
    w.space_boundary(a1, w1);
    // Flat 2, north-east: looks north over its own balcony; nothing stands in its way.
    const int a2 = w.space(s, flat + "2", "Living Room", {8.05, 6.05, e, 15.95, D - T, e + CEILING});
    const int w2 = w.window(s, "W" + flat + "2", north, {11.0, D - T - 0.05, e + SILL, 13.0, D + 0.05, e + HEAD},
                            {11.0, D - PANE, e + SILL, 13.0, D, e + HEAD});
    w.space_boundary(a2, w2);
    w.slab(s, "Balcony " + flat + "2", {9.0, D, e - 0.2, 15.0, D + 1.5, e}, "FLOOR", "A-Slabs");
    // Flat 3, east: morning sun only.
    const int a3 = w.space(s, flat + "3", "Living Room", {16.05, T, e, W - T, D - T, e + CEILING});
    const int w3 = w.window(s, "W" + flat + "3", east, {W - T - 0.05, 5.0, e + SILL, W + 0.05, 7.0, e + HEAD},
                            {W - PANE, 5.0, e + SILL, W, 7.0, e + HEAD});
    w.space_boundary(a3, w3);
    // Flat 4, south: no direct sun in June. No space boundary: tied to its Zone by distance.
    w.space(s, flat + "4", "Living Room", {T, T, e, 15.95, 5.95, e + CEILING});
    w.window(s, "W" + flat + "4", south, {7.0, -0.05, e + SILL, 9.0, T + 0.05, e + HEAD},
             {7.0, 0.0, e + SILL, 9.0, PANE, e + HEAD});
  }
  w.slab(2, "Roof", {0, 0, 3 * H - SLAB, W, D, 3 * H}, "ROOF", "A-Slabs");
  // The neighbour: 15 m tall, 18 m north of the plate, across the north-west corner.
  w.proxy("Neighbour", {-14.0, 30.0, 0.0, 10.0, 40.0, 15.0});
}

std::string example_ifc() {
  IfcWriter writer;
  build_example(writer);
  return writer.finish("apartments.ifc");
}

}  // namespace quembra::example
