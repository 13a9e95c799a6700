// The site and yield commands on the stand-in's default project with nothing but
// the address: the office master their sheets ask for by default is there, so
// every sheet is drawn.
#include <gtest/gtest.h>

#include "site_road_fixture.hpp"

namespace quembra::testing {
namespace {

class SheetDefaults : public SiteRoadProcess {};

TEST_F(SheetDefaults, SiteDrawsEverySheetOnTheDefaultProject) {
  start_sim();
  const Finished run = orvant("site", {"12-14 Example St, Sampleville NSW 2000", "--out", out.string()});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("No master layout"), std::string::npos) << run.err;
  const Json now = project();
  int layouts = 0;
  std::vector<const Json*> stack = {&now["navigator"]["LayoutBook"]};
  while (!stack.empty()) {
    const Json* node = stack.back();
    stack.pop_back();
    layouts += node->value("type", "") == "LayoutItem" && node->value("name", "").starts_with("17 | ");
    if (node->contains("children"))
      for (const auto& child : (*node)["children"]) stack.push_back(&child);
  }
  EXPECT_EQ(layouts, 3) << run.out;
}

TEST_F(SheetDefaults, YieldDrawsItsSheetOnTheDefaultProject) {
  start_sim();
  const Finished run = orvant("yield", {});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  layout '18 | Area Calculation' on 'A1 no scale': "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace quembra::testing
