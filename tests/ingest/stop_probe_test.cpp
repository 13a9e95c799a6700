// A stop asked for mid-read or mid-scene ends the work at the next product or
// element, with the probe's own exception, whatever the reader catches inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "core/primitives.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/massing_scene.hpp"
#include "ingest/scene.hpp"
#include "scene_fixture.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using core::box;
using testing::ModelBuilder;

const std::filesystem::path EXAMPLE = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "examples" / "apartments.ifc";

// A std::exception, as the command line's interrupt is: a reader that keeps a
// failed body as a note must still let it through.
struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("stopped") {}
};

// Counts its polls and throws at poll number `at` (never when 0).
struct CountingProbe {
  int at = 0;
  int polls = 0;
  core::StopProbe probe() {
    return [this] {
      if (++polls == at) throw Stopped{};
    };
  }
};

ModelBuilder three_flats() {
  ModelBuilder builder;
  for (int i = 0; i < 3; ++i) {
    const double x = 5.0 * i;
    const std::string n = std::to_string(i);
    builder.add({"A" + n, "IfcSpace", box({x, 0, 0}, {x + 5, 8, 3}), "A0" + n, "Living Room", "Zones", "L1"})
        .add({"w" + n, "IfcWindow", box({x + 1, -0.2, 1}, {x + 2, 0, 2}), "W" + n, "", "Windows"})
        .add({"b" + n, "IfcSlab", box({x, -2, -0.2}, {x + 5, -0.2, 0}), "Balcony " + n, "", "Slabs"});
  }
  return builder;
}

struct StopCase {
  const char* what;
  std::function<void(const core::StopProbe&)> work;
  int least_polls;  // one per product or element at least
};

TEST(StopProbe, ReadsAndScenesPollPerItemAndEndWithTheProbesException) {
  const testing::ScratchDir dir;
  const auto native = dir / "flats.qmb";
  testing::write_as_native(three_flats().build(), native);
  const IfcModel flats = three_flats().build();
  const StopCase cases[] = {
      {"IFC read", [](const core::StopProbe& stop) { (void)read_model(EXAMPLE, stop); }, 12},
      {"native read", [&](const core::StopProbe& stop) { (void)read_model(native, stop); }, 9},
      {"assessment scene",
       [&](const core::StopProbe& stop) {
         (void)build_scene(flats, SceneConfig{.timezone = "Australia/Sydney"}, stop);
       },
       6},
      {"massing scene",
       [&](const core::StopProbe& stop) {
         (void)build_massing_scene(flats, MassingConfig{.timezone = "Australia/Sydney"}, stop);
       },
       3},
  };
  for (const StopCase& c : cases) {
    CountingProbe counting;
    c.work(counting.probe());
    EXPECT_GE(counting.polls, c.least_polls) << c.what;

    CountingProbe stopping{.at = 2};
    EXPECT_THROW(c.work(stopping.probe()), Stopped) << c.what;
    EXPECT_EQ(stopping.polls, 2) << c.what;
  }
}

}  // namespace
}  // namespace quembra::ingest
