/*
 * Checks how a typed hour is rewritten as HH:MM, and what each choice of the hour picker shows,
 * sends and says.
 */
#include "app/hours.hpp"

#include <gtest/gtest.h>

namespace {

using quembra::app::clock_text;
using quembra::app::hour_choices;

// pm adds twelve below 12, so 3pm gives 15:00 while 12pm stays 12:00. Text that does not read as
// an hour comes back trimmed but otherwise as typed, as " Noon " does.
TEST(ClockText, SpellsHoursTheCanonicalWay) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"9", "09:00"},   {"9am", "09:00"},   {"3pm", "15:00"},  {"12pm", "12:00"},   {"12am", "12:00"},
      {"9:5", "09:05"}, {"25", "25:00"},    {"9.30", "9.30"},  {" 9 PM ", "21:00"}, {"15:00", "15:00"},
      {"Noon", "Noon"}, {" Noon ", "Noon"}, {"9:", "9:"},      {"9:30pm", "21:30"}, {"", ""},
      {"pm", "pm"},     {"9:5:0", "9:5:0"}, {"13pm", "13:00"}, {"009", "09:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.text), c.canonical) << '"' << c.text << '"';
}

TEST(HourChoices, FourteenHoursFromSixToSeven) {
  // The flag changes the value alone: choice 0 sends 06:00 with it and 6 without, under the label
  // 6 both times.
  for (const bool clock : {true, false}) {
    const auto choices = hour_choices(clock);
    ASSERT_EQ(choices.size(), 14u);
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const int hour = 6 + static_cast<int>(i);
      EXPECT_EQ(choices[i].label(), std::to_string(hour));
      EXPECT_EQ(choices[i].value(),
                clock ? (hour < 10 ? "0" : "") + std::to_string(hour) + ":00" : std::to_string(hour));
    }
    EXPECT_EQ(choices.front().detail(), "6 in the morning. Press to include it.");
    EXPECT_EQ(choices[5].detail(), "11 in the morning. Press to include it.");
    EXPECT_EQ(choices[6].detail(), "Midday. Press to include it.");
    EXPECT_EQ(choices[7].detail(), "1 in the afternoon. Press to include it.");
    EXPECT_EQ(choices.back().detail(), "7 in the afternoon. Press to include it.");
  }
}

}  // namespace
