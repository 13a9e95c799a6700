/*
 * Takes text rows in order, measures each as a box in drawing metres and asks a placer for a free
 * spot. Up to three searches run for a row, from the strictest rule to none. Earlier rows are
 * settled first, so input order decides which label gives way.
 */
#include "studies/drawing/label_rows.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace quembra::studies {

namespace {

double number_at(const archicad::Json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_number() ? object[key].get<double>() : 0.0;
}

}  // namespace

archicad::Json placed_apart(const archicad::Json& texts, double metres_per_mm, const RowAllowed& allowed,
                            const RowAllowed& preferred) {
  archicad::Json kept = archicad::Json::array();
  if (!texts.is_array()) return kept;
  // Rows without a whole-number floorIndex share the empty key. On a sheet onto_paper has removed
  // that member, so all rows there meet in one placer.
  std::map<std::optional<long long>, Placer> by_storey;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const archicad::Json& row = texts[i];
    const archicad::Json at = row.value("coordinate", archicad::Json::object());
    const std::string text = row.value("text", "");
    const Lettering size = lettering(text, number_at(row, "height"));
    const double w = size.width_mm * metres_per_mm, h = size.height_mm * metres_per_mm;
    const double x = number_at(at, "x"), y = number_at(at, "y");
    // Written as negations so that a NaN size is caught here too.
    if (!(w > 0.0) || !(h > 0.0)) {
      kept.push_back(row);  // nothing to keep apart
      continue;
    }
    std::optional<long long> storey;
    if (row.contains("floorIndex") && row["floorIndex"].is_number_integer())
      storey = row["floorIndex"].get<long long>();
    Placer& placer = by_storey[storey];
    // A box of 0.03 by 0.04 has a diagonal of 0.05, so it may move 0.15 in steps of 0.0133.
    const double step = h / 3.0, reach = LABEL_REACH * std::hypot(w, h);
    std::optional<Point2> spot;
    if (preferred) spot = placer.place(x, y, w, h, step, reach, 0.0, [&](const Point2& c) { return preferred(i, c); });
    if (allowed && !spot)
      spot = placer.place(x, y, w, h, step, reach, 0.0, [&](const Point2& c) { return allowed(i, c); });
    if (!spot) spot = placer.place(x, y, w, h, step, reach);
    if (!spot) continue;
    archicad::Json moved = row;
    moved["coordinate"]["x"] = (*spot)[0];
    moved["coordinate"]["y"] = (*spot)[1];
    kept.push_back(std::move(moved));
  }
  return kept;
}

}  // namespace quembra::studies
