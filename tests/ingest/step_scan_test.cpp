// The STEP check on its own: numbers read whole in every spelling STEP allows and
// refused otherwise, entity names kept once whatever their case, and each
// reference resolved to the instance it names, still after the scan is moved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ingest/errors.hpp"
#include "ingest/step_scan.hpp"

namespace quembra::ingest {
namespace {

using ::testing::HasSubstr;

std::string step_file(const std::string& data) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" + data +
         "ENDSEC;\nEND-ISO-10303-21;\n";
}

std::string point_with(const std::string& value) {
  return step_file("#1= IFCCARTESIANPOINT((0.," + value + ",1.));\n");
}

TEST(StepScan, NumbersAreReadWholeAndOnlyAnOverflowingRealIsRefused) {
  // A real too small to hold reads as zero, as a reader of the file would take it.
  for (const char* value : {"1.E-400", "-4.9E-330", "+2.5", "+7", "-0.", ".5", "1E5", "12", "1.e+3", "-.25E-2"}) {
    EXPECT_NO_THROW(scan_step(point_with(value), "p.ifc")) << value;
  }
  const struct {
    const char* value;
    const char* message;
  } refused[] = {
      {"1.E400", "line 7: the real 1.E400 is beyond the range of a real number."},
      {"-1.E309", "line 7: the real -1.E309 is beyond the range of a real number."},
      {"+-1.", "line 7: '+-1.' is not a number."},
      {"-+1.", "line 7: '-+1.' is not a number."},
      {"1.E", "line 7: '1.E' is not a number."},
      {"1.5-2", "line 7: '1.5-2' is not a number."},
      {"-", "line 7: '-' is not a number."},
      {".", "line 7: '.' is not a number."},
  };
  for (const auto& c : refused) {
    try {
      scan_step(point_with(c.value), "p.ifc");
      ADD_FAILURE() << c.value << " was read";
    } catch (const IfcFileError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.value;
    }
  }
}

TEST(StepScan, NamesAreUpperCaseAndReferencesNameTheirInstancesAfterAMove) {
  StepScan scanned = scan_step(step_file("#7= IFCPOLYLOOP((#3,#5,#3));\n"
                                         "#3= ifcCartesianPoint((0.,0.,0.));\n"
                                         "#5= IFCCARTESIANPOINT((1.,0.,0.));\n"
                                         "#9= IfcCartesianPoint((1.,1.,0.));\n"),
                               "p.ifc");
  const StepScan scan = std::move(scanned);
  ASSERT_EQ(scan.instances.size(), 4U);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(scan.instances[i].type, "IFCCARTESIANPOINT") << i;
  EXPECT_EQ(scan.instances[0].type, "IFCPOLYLOOP");
  const StepInstance& loop = scan.instances[0];
  EXPECT_THAT(std::vector<int>(loop.references.begin(), loop.references.end()), ::testing::ElementsAre(3, 5, 3));
  EXPECT_THAT(std::vector<std::size_t>(loop.targets.begin(), loop.targets.end()), ::testing::ElementsAre(1, 2, 1));
  EXPECT_EQ(scan.instances[1].line, 8U);
  EXPECT_TRUE(scan.instances[3].references.empty());
  EXPECT_EQ(scan.index_of.at(9), 3U);
}

}  // namespace
}  // namespace quembra::ingest
