// Hours as the window's hour buttons, the plan times and the planned sheets read
// them: one canonical HH:MM spelling, and the buttons of an hour row.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::app {

// One button of a row: the value it stands for, the label it shows and the
// sentence the information band gives it.
class Choice {
 public:
  Choice(std::string value, std::string label, std::string detail)
      : value_(std::move(value)), label_(std::move(label)), detail_(std::move(detail)) {}
  const std::string& value() const { return value_; }
  const std::string& label() const { return label_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string value_;
  std::string label_;
  std::string detail_;
};

// "9", "9am" -> "09:00", "3pm" -> "15:00", "12am" and "12pm" -> "12:00", "9:5" -> "09:05".
// There is no range check ("25" -> "25:00"); a text that is not an hour ("9.30",
// "noon") comes back trimmed with its case kept, for the run to refuse.
std::string clock_text(std::string_view text);

// The fourteen buttons of an hour row, 6 to 19: values "HH:00" for fields that
// take clock times, else the bare hour; labels the hour in 24-hour form.
std::vector<Choice> hour_choices(bool clock);

}  // namespace quembra::app
