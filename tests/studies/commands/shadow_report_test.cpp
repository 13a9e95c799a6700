// The shadows command's instants, Publisher files and grid announcement.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/frame.hpp"
#include "studies/commands/shadow_report.hpp"
#include "core/shadow_plane.hpp"

namespace quembra::studies {
namespace {

namespace fs = std::filesystem;

// Calls the report's functions directly, without starting the program, and checks their results
// and refusals. usage_of runs a call and turns a UsageError into its option and message, so a test
// can check both which option is blamed and the words; with no throw it gives 'no error', and any
// other exception passes on to the test. The file lookups work on a real folder, made and removed
// around each test.
template <class F>
std::pair<std::string, std::string> usage_of(F&& f) {
  try {
    f();
  } catch (const cli::UsageError& e) {
    return {e.option(), e.what()};
  }
  return {"", "no error"};
}

TEST(ShadowMoments, InstantsAreTheDaysHoursInTheZoneAndRefuseWhatCannotBeDrawnOnce) {
  const auto [moments, labels] = shadow_moments("winter,12-21", "0,12,13", 2024, "Australia/Sydney");
  ASSERT_EQ(moments.size(), 6u);
  EXPECT_EQ(labels, (std::vector<std::string>{"0AM", "12PM", "1PM", "0AM", "12PM", "1PM"}));
  // Dates are the outer order and hours the inner, so index 5 is date 1, hour 2: 1 * 3 + 2. The
  // offsets differ because Sydney is on summer time in December.
  EXPECT_EQ(moments[1].text(), "2024-06-21T12:00:00+10:00");
  EXPECT_EQ(moments[5].text(), "2024-12-21T13:00:00+11:00");

  // 'winter' is 06-21 here, so naming both asks for one instant twice and the date option is
  // blamed; '9,12,9' repeats an hour, so the hour option is.
  const struct {
    const char *dates, *hours, *zone;
    int year;
    const char* option;
    const char* words;
  } refused[] = {
      {"02-29", "9", "Australia/Sydney", 2023, "--shadow-date", "'02-29', which 2023 does not have"},
      {"winter,06-21", "9", "Australia/Sydney", 2024, "--shadow-date", "'06-21' at 9AM is asked for twice"},
      {"winter", "9,12,9", "Australia/Sydney", 2024, "--shadow-hour", "'06-21' at 9AM is asked for twice"},
      {"winter", "9", "Mars/Olympus", 2024, "--timezone", "Mars/Olympus"},
      {"winter", "24", "Australia/Sydney", 2024, "--shadow-hour", "'24' is not one"},
  };
  for (const auto& r : refused) {
    const auto [option, message] = usage_of([&] { shadow_moments(r.dates, r.hours, r.year, r.zone); });
    EXPECT_EQ(option, r.option) << r.dates << " " << r.hours;
    EXPECT_NE(message.find(r.words), std::string::npos) << message;
  }
  EXPECT_TRUE(shadow_moments("", "9", 2024, "Australia/Sydney").first.empty());
}

class PublishedFiles : public ::testing::Test {
 protected:
  PublishedFiles() {
    fs::create_directories(folder_);
    for (const char* stem : {"Site - Proposed", "Site - Proposed 2", "Context"})
      std::ofstream(folder_ / (std::string(stem) + ".ifc")) << "x";
    std::ofstream(folder_ / "Context.pdf") << "x";
  }
  ~PublishedFiles() override { fs::remove_all(folder_); }
  // The process id keeps test processes that run at once out of each other's folder.
  fs::path folder_ = fs::temp_directory_path() / ("orvant-published-" + std::to_string(::getpid()));
};

TEST_F(PublishedFiles, EqualityBeforeContainmentAndAnAmbiguousViewIsRefused) {
  // 'Site - Proposed 2' contains this text too, but equality, with case and spacing evened out, is
  // tried first and finds one file. 'Proposed' equals neither name and lies in both, so it is
  // refused.
  EXPECT_EQ(published(folder_, "site  -  proposed").filename(), "Site - Proposed.ifc");
  EXPECT_EQ(published(folder_, "CONTEXT").filename(), "Context.ifc");
  const auto [option, twice] = usage_of([&] { published(folder_, "Proposed"); });
  EXPECT_EQ(option, "--shadow-from-views");
  EXPECT_EQ(twice,
            "2 published files match the view 'Proposed': Site - Proposed 2, Site - Proposed. Name it exactly "
            "-- the wrong file here is the wrong massing on a legend row, and the sheet would still look right.");
  EXPECT_EQ(usage_of([&] { published(folder_, "Terrain"); }).second,
            "No published file matches the view 'Terrain' in " + folder_.string() +
                ". Found: Context, Site - Proposed 2, Site - Proposed");  // file names in byte order
  EXPECT_EQ(usage_of([&] { published(folder_ / "Context.ifc", "Context"); }).second,
            (folder_ / "Context.ifc").string() +
                " is not a folder. --shadow-from-views wants the directory a Publisher Set wrote its IFCs into.");
}

TEST(SayGrid, TheEstimateRoundsHalfToEvenAndALargeGridIsSaidToBe) {
  ingest::ShadowScene scene{
      {}, core::Bounds3{{0, 0, 0}, {5, 1, 10}}, core::SiteOrientation(-33.9, 151.2, "Australia/Sydney", 0.0), {}};
  std::ostringstream out, err;
  cli::Printer printer(out, err, false, false);
  // 5 / 2 = 2.5 rounds to 2; 1 / 2 = 0.5 rounds to 0 and counts as 1.
  EXPECT_EQ(say_grid(scene, 2.0, 0.0, printer), 2u);
  EXPECT_EQ(out.str(), "  grid 5 x 1 m at 2 m, 0 m past everything: about 2 samples\n");
  out.str("");
  // The margin goes on both sides: (5 + 120) / 0.05 = 2500 and (1 + 120) / 0.05 = 2420, which
  // makes 6,050,000 samples.
  EXPECT_EQ(say_grid(scene, 0.05, 60.0, printer), 2500u * 2420u);
  EXPECT_NE(out.str().find("that is a large grid"), std::string::npos);
}

}  // namespace
}  // namespace quembra::studies
