// The example model's size option: the default is the shipped file byte for byte,
// and a generated building reads back with the flats, storeys and blocks asked
// for, every flat tied to its window.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "../../ingest/test_support.hpp"
#include "example_building.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/scene.hpp"

namespace {

using quembra::example::example_ifc;
using quembra::example::example_size;
using quembra::example::ExampleSize;

// Checks the text the example generator returns for a given size, first against the shipped file
// and then by writing a building to a scratch folder and reading it back through the real ingest
// code. The size string is parsed before anything is generated, so the last test covers the parser
// alone. Whole files are compared inside EXPECT_TRUE, which keeps a mismatch from printing both of
// them.
TEST(ExampleSize, DefaultIsTheShippedExample) {
  const std::string shipped = quembra::testing::slurp(std::filesystem::path(QUEMBRA_SOURCE_DIR) / "examples" /
                                                      "apartments.ifc");
  ASSERT_FALSE(shipped.empty());
  EXPECT_TRUE(example_ifc() == shipped);
  EXPECT_TRUE(example_ifc(example_size("1x3")) == shipped);
}

TEST(ExampleSize, GeneratedBuildingReadsBackWithItsCounts) {
  // Three blocks: two in the first row, one in the second.
  const ExampleSize size = example_size("3x2");
  // 3 blocks x 2 storeys x 4 flats on each storey of a block = 24.
  ASSERT_EQ(size.flats(), 24);
  quembra::testing::ScratchDir dir;
  const auto path = dir / "generated.ifc";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is read.
  std::ofstream(path, std::ios::binary) << example_ifc(size);
  const quembra::ingest::IfcModel model = quembra::ingest::read_model(path);

  std::set<std::string> flats, storeys;
  for (const auto* space : model.of_class({"IfcSpace"})) {
    flats.insert(space->name());
    storeys.insert(space->storey().value_or(""));
  }
  // Blocks are counted by the distinct lower corners of their roof slabs, so two blocks generated
  // on the same spot would count as one.
  std::set<std::tuple<double, double>> roofs;
  for (const auto* slab : model.of_class({"IfcSlab"}))
    if (slab->predefined_type() == "ROOF") roofs.emplace(slab->bounds()->lo[0], slab->bounds()->lo[1]);
  EXPECT_EQ(flats.size(), 24u);
  EXPECT_EQ(storeys, (std::set<std::string>{"Level 1", "Level 2"}));
  EXPECT_EQ(roofs.size(), 3u);
  EXPECT_EQ(model.of_class({"IfcWindow"}).size(), 24u);

  const quembra::ingest::Scene scene = quembra::ingest::build_scene(model, {.timezone = "Australia/Sydney"});
  EXPECT_EQ(scene.window_samples.unique_parents().size(), 24u);
}

TEST(ExampleSize, RefusesAnythingButBlocksByStoreys) {
  for (const char* text :
       {"", "3", "x3", "3x", "0x3", "3x0", "-1x3", "401x1", "1x101", "2x3x4", " 2x3", "2x3 ", "ax3"}) {
    try {
      example_size(text);
      ADD_FAILURE() << '"' << text << "\" was taken";
    } catch (const std::invalid_argument& error) {
      const std::string message = error.what();
      // The refused text must appear in quotes, which for the empty string means a bare pair of
      // them.
      EXPECT_NE(message.find('"' + std::string(text) + '"'), std::string::npos) << message;
      EXPECT_NE(message.find("20x10"), std::string::npos) << message;
    }
  }
  const ExampleSize largest = example_size("400x100");
  EXPECT_EQ(largest.blocks, 400);
  EXPECT_EQ(largest.storeys, 100);
}

}  // namespace
