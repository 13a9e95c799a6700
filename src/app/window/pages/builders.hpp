// One builder per page: each lays its boxes on a page frame through the rows.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/fields.hpp"

class QCheckBox;
class QWidget;

namespace quembra::app::window::pages {

class Rows;

// A study's day ticks by day name ("winter", "equinox", "summer").
using DayMap = std::map<std::string, BoolVar*, std::less<>>;

// What the builders leave for the frame besides their boxes.
struct PageParts {
  // The day ticks by study: "solar analysis", "shadow diagram", "sun views".
  std::map<std::string, DayMap, std::less<>> days;
  QCheckBox* floors = nullptr;  // the facade study's floors tick
};

using Builder = void (*)(Rows& rows, QWidget* page, PageParts& parts);

void build_general(Rows& rows, QWidget* page, PageParts& parts);
void build_model(Rows& rows, QWidget* page, PageParts& parts);
void build_solar(Rows& rows, QWidget* page, PageParts& parts);
void build_shadow(Rows& rows, QWidget* page, PageParts& parts);
void build_sun_views(Rows& rows, QWidget* page, PageParts& parts);
void build_site(Rows& rows, QWidget* page, PageParts& parts);
void build_yield(Rows& rows, QWidget* page, PageParts& parts);

// The Days studied box at that row of the page, for the study named; the tick
// keys are the prefix and the day name.
void days_panel(Rows& rows, QWidget* page, int row, std::string_view study, std::string_view prefix,
                std::string_view custom_key, bool with_year, PageParts& parts);

}  // namespace quembra::app::window::pages
