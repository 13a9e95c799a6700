/*
 * Pins the wording of sizes and durations where the unit or the precision changes, then checks
 * memory readings and the lap timer loosely, because their values vary from run to run.
 */
#include "core/resources.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quembra::core {
namespace {

using ::testing::MatchesRegex;

TEST(SizeText, PicksTheLargestUnitReached) {
  const std::uint64_t kb = 1024, mb = 1048576, gb = 1073741824;
  // Precision is picked before rounding: 9.96 GB is below 10, so it keeps a decimal and reads 10.0
  // GB, while 10 MB has none.
  const struct {
    std::optional<std::uint64_t> bytes;
    const char* text;
  } cases[] = {
      {std::nullopt, "unknown"},
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 kB"},
      {1536, "1.5 kB"},
      {10 * mb, "10 MB"},
      {245 * mb + 300 * kb, "245 MB"},
      {static_cast<std::uint64_t>(9.96 * static_cast<double>(gb)), "10.0 GB"},
      {static_cast<std::uint64_t>(2.1 * static_cast<double>(gb)), "2.1 GB"},
      {1536 * gb, "1,536 GB"},
      {1023 * mb, "1,023 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text);
}

TEST(DurationText, Forms) {
  // Seconds are rounded before they are split, so 59.5 becomes 60 and reads 1 min 00 s. From an
  // hour up the seconds are left out: 3725 s reads 1 h 02 min.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0.0, "0.0 s"},         {0.4, "0.4 s"},           {9.9, "9.9 s"},         {9.96, "10.0 s"},
      {10.4, "10 s"},         {41.0, "41 s"},           {59.5, "1 min 00 s"},   {65.0, "1 min 05 s"},
      {192.0, "3 min 12 s"},  {3599.4, "59 min 59 s"},  {3599.5, "1 h 00 min"}, {3725.0, "1 h 02 min"},
      {3840.0, "1 h 04 min"}, {90000.0, "25 h 00 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
  // Only the absence of an exception is required here, not a particular text.
  EXPECT_NO_THROW(duration_text(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_NO_THROW(duration_text(std::numeric_limits<double>::infinity()));
}

TEST(Memory, ThisPlatformAnswers) {
  const auto peak = peak_memory_bytes();
  const auto physical = physical_memory_bytes();
  ASSERT_TRUE(peak.has_value());
  ASSERT_TRUE(physical.has_value());
  EXPECT_GT(*peak, 0u);
  EXPECT_LT(*peak, *physical);
}

TEST(Stopwatch, SaidClosesALap) {
  Stopwatch watch;
  const std::string first = watch.said("reading the model");
  EXPECT_THAT(
      first, MatchesRegex("  timing: reading the model in [0-9]+\\.[0-9] s, memory at most [0-9.,]+ (bytes|kB|MB|GB)"));
  const double before = watch.total();
  const std::string second = watch.said("casting");
  EXPECT_THAT(second, MatchesRegex("  timing: casting in [0-9]+\\.[0-9] s, memory at most .*"));
  // Closing a lap must not restart the total.
  EXPECT_GE(watch.total(), before);
  EXPECT_GE(watch.lap(), 0.0);
}

}  // namespace
}  // namespace quembra::core
