#include "ingest/ifc_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "ingest/errors.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using quembra::testing::ifc_sample;

TEST(IfcReaderSample, ArchicadHouseDescribes) {
  const auto path = ifc_sample("AC20-FZK-Haus.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  const IfcModel model = read_ifc(path);
  std::cout << model.describe() << "\n";
  std::map<std::string, int> counts;
  for (const auto& e : model.elements()) {
    std::cout << e.ifc_class() << " " << e.global_id() << " " << e.name() << " | " << e.long_name() << " | " << e.predefined_type() << " | " << e.storey().value_or("<none>") << " | " << e.layer() << " | " << e.mesh().triangle_count() << "\n";
  }
  std::cout << "boundaries " << model.space_boundaries().size() << " rotation " << model.site_rotation_deg() << "\n";
}

}  // namespace
}  // namespace quembra::ingest
