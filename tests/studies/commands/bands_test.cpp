// --pen overrides, and the bands matched against a project's pen table as the
// drawing commands print them.
#include <gtest/gtest.h>

#include <sstream>

#include "sim_project.hpp"
#include "studies/commands/bands.hpp"
#include "cli/frame.hpp"

namespace quembra::cli {
namespace {

// Turns the outcome into a string, so a table of cases can compare messages; it also checks that
// the error is tied to --pen.
std::string usage_message(const std::vector<std::string>& entries) {
  try {
    studies::band_styles(entries);
  } catch (const UsageError& error) {
    EXPECT_EQ(error.option(), "--pen");
    return error.what();
  }
  // Reached when nothing was thrown, so an entry wrongly let through shows up as a plain mismatch.
  return "accepted";
}

TEST(PenOverrides, SplitAtTheFirstEqualsWithTheLaterEntryWinning) {
  // Spaces around label and index are dropped, and the second "0 hrs" entry replaces the first, so
  // band 0 ends on 6 and not 5. Band 1 is not named and stays equal to its default.
  const auto bands = studies::band_styles({"2-3 hrs= 42 ", " 0 hrs =5", "0 hrs=6"});
  EXPECT_EQ(bands[0].fill_pen(), 6);
  EXPECT_EQ(bands[3].fill_pen(), 42);
  EXPECT_EQ(bands[1], studies::default_bands()[1]);
  EXPECT_EQ(studies::band_styles({}), studies::default_bands());
}

// The label is checked before the index. "2-3 hrs=4=2" splits into "2-3 hrs" and "4=2", so its
// label passes and the index is refused; an entry without an equals sign is refused as naming no
// band. Case matters in labels.
TEST(PenOverrides, BadEntriesNameThemselves) {
  const std::string labels = "'0 hrs', '0-1 hrs', '1-2 hrs', '2-3 hrs', '3-4 hrs', '4-5 hrs', '5+ hrs'";
  const struct {
    const char* entry;
    std::string message;
  } cases[] = {
      {"2-3 hours=42", "--pen '2-3 hours=42' does not name a band. Expected 'label=index' with one of: " + labels},
      {"2-3 HRS=42", "--pen '2-3 HRS=42' does not name a band. Expected 'label=index' with one of: " + labels},
      {"2-3 hrs", "--pen '2-3 hrs' does not name a band. Expected 'label=index' with one of: " + labels},
      {"2-3 hrs=4=2", "--pen '2-3 hrs=4=2' needs a whole-number pen index"},
      {"2-3 hrs=1.5", "--pen '2-3 hrs=1.5' needs a whole-number pen index"},
  };
  for (const auto& c : cases) EXPECT_EQ(usage_message({c.entry}), c.message);
}

class ResolveBands : public testing::SimProject {
 protected:
  std::ostringstream out_, err_;
  // Declared after the two streams because members are built in that order and the printer is
  // given both.
  Printer printer_{out_, err_, false, false};

  // The default project with its pen table replaced.
  void pens(const testing::Json& list) {
    // Starts from the whole default project, so only the pens of its first table differ from what
    // the other tests see.
    testing::Json fixture = default_fixture();
    fixture["penTables"][0]["pens"] = list;
    load(fixture);
  }
  // Channels run from 0 to 1, so a colour given in 255ths has to be divided first.
  static testing::Json pen(int index, double r, double g, double b) {
    return {{"index", index}, {"color", {{"red", r}, {"green", g}, {"blue", b}}}, {"width", 0.1}, {"description", ""}};
  }
};

TEST_F(ResolveBands, DefaultProjectHasEveryBandOnItsOwnPen) {
  // The printed table shows the match and not the override: "0 hrs" is listed on pen 91, while the
  // band returned is on 5.
  const auto bands = studies::resolve_bands(connection(), {"0 hrs=5"}, printer_);
  EXPECT_EQ(out_.str(),
            "  matched band colours against 255 pens in the project's pen table:\n"
            "    0 hrs    rgb(8, 48, 107) -> pen 91   exact\n"
            "    0-1 hrs  rgb(43, 122, 191) -> pen 92   exact\n"
            "    1-2 hrs  rgb(77, 182, 172) -> pen 93   exact\n"
            "    2-3 hrs  rgb(230, 238, 156) -> pen 94   exact\n"
            "    3-4 hrs  rgb(255, 213, 79) -> pen 95   exact\n"
            "    4-5 hrs  rgb(255, 183, 77) -> pen 96   exact\n"
            "    5+ hrs   rgb(244, 81, 30) -> pen 97   exact\n");
  EXPECT_EQ(bands[0].fill_pen(), 5);
  EXPECT_EQ(bands[6].fill_pen(), 97);
}

TEST_F(ResolveBands, PoorMatchesSayHowFarOffAndWarnOnce) {
  // Seven greys: every band is far from them, and the closer bands claim first.
  testing::Json list = testing::Json::array();
  // The greys run from 1/8 to 7/8, about 32 to 223 in 255ths, and there are as many pens as bands,
  // so every band gets one.
  for (int i = 1; i <= 7; ++i) list.push_back(pen(i, i / 8.0, i / 8.0, i / 8.0));
  pens(list);
  studies::resolve_bands(connection(), {}, printer_);
  const std::string text = out_.str();
  EXPECT_NE(text.find("POOR MATCH (off by "), std::string::npos) << text;
  const std::string warning =
      "  A poor match means the pen table has no pen near that colour. Override it with --pen 'label=index'.\n";
  const auto first = text.find(warning);
  ASSERT_NE(first, std::string::npos) << text;
  // Searching on from just past the first hit shows that the advice is printed once, however many
  // bands match poorly.
  EXPECT_EQ(text.find(warning, first + 1), std::string::npos);
}

TEST_F(ResolveBands, FewerPensThanBandsLeavesTheRestExactOnTheirOwnPens) {
  // The one pen has exactly the colour of "0 hrs", so that band claims it and none is left for the
  // other six.
  pens(testing::Json::array({pen(3, 8 / 255.0, 48 / 255.0, 107 / 255.0)}));
  const auto bands = studies::resolve_bands(connection(), {}, printer_);
  EXPECT_EQ(bands[0].fill_pen(), 3);
  // A band without a pen to claim falls back to its default index and is still printed as exact.
  EXPECT_EQ(bands[1].fill_pen(), 92);
  EXPECT_NE(out_.str().find("    0-1 hrs  rgb(43, 122, 191) -> pen 92   exact\n"), std::string::npos) << out_.str();
}

TEST_F(ResolveBands, AnOverrideOntoAnotherBandsPenIsNamedAsAlike) {
  // "1-2 hrs" has already matched pen 93, so the override puts two bands on the same pen.
  const auto bands = studies::resolve_bands(connection(), {"2-3 hrs=93"}, printer_);
  EXPECT_EQ(bands[3].fill_pen(), 93);
  EXPECT_NE(out_.str().find("  '1-2 hrs' and '2-3 hrs' are on pens of near-identical colour and will not be tellable "
                            "apart on the plan. Override one with --pen 'label=index'.\n"),
            std::string::npos)
      << out_.str();
}

TEST_F(ResolveBands, AnUnreadablePenTableKeepsTheDefaultPens) {
  testing::Json fixture = default_fixture();
  // An empty list of tables makes the read fail, which is reported in the output and does not end
  // the command.
  fixture["penTables"] = testing::Json::array();
  load(fixture);
  const auto bands = studies::resolve_bands(connection(), {"5+ hrs=1"}, printer_);
  EXPECT_EQ(out_.str(),
            "  could not read the pen table (The project lists no pen tables: {'attributes': []}); using default pen "
            "indices, which are a guess\n");
  EXPECT_EQ(bands[0].fill_pen(), 91);
  // The override is still applied on top of the default pens: "5+ hrs" would otherwise be on 97.
  EXPECT_EQ(bands[6].fill_pen(), 1);
}

}  // namespace
}  // namespace quembra::cli
