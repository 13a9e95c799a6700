/*
 * Keeps a fixed table of the picture choices a row of tiles can offer, looked up by the label
 * printed beside that row. The table is built on the first lookup and kept from then on. Callers
 * get a reference into it rather than a copy, and a label it does not hold raises an exception.
 */
#include "app/window/pages/tile_rows.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "app/jobs.hpp"

namespace quembra::app::window::pages {

namespace {

// The std::less<> comparator lets find take a string_view directly, without building a std::string
// for the lookup.
std::map<std::string, TileRow, std::less<>> build_rows() {
  // Named once because the same texts serve as choice values and inside the aliases below, where
  // they have to match exactly.
  const std::string times{PLAN_TIMES}, heat{PLAN_HEAT}, total{PLAN_TOTAL};
  std::map<std::string, TileRow, std::less<>> rows;
  // The one row that allows several choices at once and has aliases, each a single name standing
  // for a set: "Bands by hour" means the heat map and the total. The other rows keep the defaults,
  // one choice and no aliases.
  rows["Plans"] = {{
                       {times, "plans_times",
                        "Sun at each time: a plan per time of day, showing where the sun actually falls at that "
                        "moment."},
                       {heat, "plans_bands",
                        "Floor heat map: the floor of every apartment gridded and banded by its own hours of sun over "
                        "the day -- how far in the sun gets."},
                       {total, "plans_total",
                        "Apartment total: each apartment filled whole, in the band of its hours of sun over the day, "
                        "with the figure written in."},
                   },
                   true,
                   {{"Bands and times", {times, heat, total}}, {"Bands by hour", {heat, total}}}};
  // Values are taken from SHEET_CHOICES by position, so reordering that list would put them under
  // the wrong picture and text.
  rows["Sheets"] = {{
      {std::string{SHEET_CHOICES[0].first}, "sheets",
       "One layout, all drawings: every drawing of a set dealt onto a single layout."},
      {std::string{SHEET_CHOICES[1].first}, "sheets_two",
       "Two layouts, half each: the first half of the set on one layout and the rest on a second."},
      {std::string{SHEET_CHOICES[2].first}, "sheets_each",
       "A layout per drawing: one layout each, which is a lot of layouts and the right answer for a presentation "
       "set."},
  }};
  // Halving the cell gives four times as many: a 10 m by 10 m wall has 25 cells at 2 m, 100 at 1 m
  // and 400 at 0.5 m.
  rows["Skin cell"] = {{
      {"2.0", "grid_rough", "Rough — 2 m cells. Fast, and it loses anything narrower."},
      {"1.0", "grid_normal", "Normal — 1 m cells."},
      {"0.5", "grid_fine",
       "Detailed — 0.5 m cells. Four times the elements of 1 m; over five thousand on a project this size."},
  }};
  rows["Communal grid"] = {{
      {"2.0", "grid_rough", "Rough — samples every 2 m."},
      {"1.0", "grid_normal", "Normal — samples every 1 m."},
      {"0.5", "grid_fine", "Detailed — samples every 0.5 m, which is what reads a courtyard properly."},
  }};
  rows["Site lands at"] = {{
      {"Project location", "site",
       "Project location: the site goes where the project's own georeferencing says it is, turned to the project's "
       "north."},
      {"Project origin", "origin",
       "Project origin: the site's centre at (0, 0), for a project with nothing in it yet."},
  }};
  return rows;
}

}  // namespace

const TileRow& tile_row_of(std::string_view label) {
  // A function-local static, so the returned references stay valid until the program ends.
  static const auto rows = build_rows();
  const auto found = rows.find(label);
  if (found == rows.end()) throw std::out_of_range("no picture row is labelled " + std::string{label});
  return found->second;
}

}  // namespace quembra::app::window::pages
