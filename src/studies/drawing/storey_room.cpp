#include "studies/drawing/storey_room.hpp"

#include <algorithm>
#include <cmath>

#include "archicad/answer_fields.hpp"
#include "archicad/errors.hpp"
#include "studies/drawing/placer.hpp"

namespace quembra::studies {

namespace {

std::optional<double> number_if_any(const archicad::Json& holder, const char* key) {
  if (!holder.is_object() || !holder.contains(key) || !holder[key].is_number()) return std::nullopt;
  const double value = holder[key].get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<PlanBox> box_of_points(const archicad::Json& points) {
  if (!points.is_array()) return std::nullopt;
  PlanBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const archicad::Json& p : points) {
    const auto x = number_if_any(p, "x"), y = number_if_any(p, "y");
    if (!x || !y) continue;
    box = {std::min(box.x0, *x), std::min(box.y0, *y), std::max(box.x1, *x), std::max(box.y1, *y)};
  }
  if (!(box.x0 <= box.x1 && box.y0 <= box.y1)) return std::nullopt;
  return box;
}

bool on_storey(const archicad::Json& row, std::optional<long long> storey) {
  if (!storey) return true;
  const auto floor = number_if_any(row, "floorIndex");
  return floor && std::llround(*floor) == *storey;
}

// The elements of one type with their Tapir details, those on the storey only.
std::vector<std::pair<archicad::Json, archicad::Json>> listed_on(archicad::ArchicadConnection& connection,
                                                                 const char* type, std::optional<long long> storey) {
  std::vector<std::pair<archicad::Json, archicad::Json>> out;
  const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
  const archicad::Json* elements = archicad::list_in(listed, "elements");
  if (!elements || elements->empty()) return out;
  const archicad::Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
  const archicad::Json* rows = archicad::list_in(answer, "detailsOfElements");
  // Rows that do not pair with the list cannot say which element stands where.
  if (!rows || rows->size() != elements->size()) return out;
  for (std::size_t i = 0; i < rows->size(); ++i)
    if (on_storey((*rows)[i], storey)) out.emplace_back((*elements)[i], (*rows)[i]);
  return out;
}

// Archicad's 2D boxes of the elements, in order; an element it gives no box is left out.
void add_boxes(archicad::ArchicadConnection& connection, const archicad::Json& elements, std::vector<PlanBox>& out) {
  if (elements.empty()) return;
  const archicad::Json answer = connection.run_official("API.Get2DBoundingBoxes", {{"elements", elements}});
  const archicad::Json* boxes = archicad::list_in(answer, "boundingBoxes2D");
  if (!boxes) return;
  for (const archicad::Json& item : *boxes) {
    if (!item.is_object() || !item.contains("boundingBox2D")) continue;
    const archicad::Json& b = item["boundingBox2D"];
    const auto x0 = number_if_any(b, "xMin"), y0 = number_if_any(b, "yMin"), x1 = number_if_any(b, "xMax"),
               y1 = number_if_any(b, "yMax");
    if (x0 && y0 && x1 && y1 && *x0 <= *x1 && *y0 <= *y1) out.push_back({*x0, *y0, *x1, *y1});
  }
}

// A hatch by its outline where Tapir details one, else by Archicad's box.
void add_hatches(archicad::ArchicadConnection& connection, std::optional<long long> storey, std::vector<PlanBox>& out) {
  archicad::Json unboxed = archicad::Json::array();
  for (const auto& [element, row] : listed_on(connection, "Hatch", storey)) {
    const auto box = row.contains("details") && row["details"].is_object()
                         ? box_of_points(row["details"].value("coordinates", archicad::Json::array()))
                         : std::nullopt;
    if (box) out.push_back(*box);
    else unboxed.push_back(element);
  }
  add_boxes(connection, unboxed, out);
}

void add_texts(archicad::ArchicadConnection& connection, std::optional<long long> storey, std::vector<PlanBox>& out) {
  archicad::Json asked = archicad::Json::array();
  for (const auto& [element, row] : listed_on(connection, "Text", storey)) asked.push_back(element);
  add_boxes(connection, asked, out);
}

constexpr std::size_t MAX_LEGEND_STOPS = 1'000'000;

bool meets(const PlanBox& a, const PlanBox& b, double gap) {
  return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

PlanBox legend_at(core::Point2 origin, const Reach& reach) {
  return {origin[0] - reach.left, origin[1] - reach.below, origin[0] + reach.right, origin[1] + reach.above};
}

}  // namespace

std::vector<PlanBox> taken_on_storey(archicad::ArchicadConnection& connection, std::optional<long long> storey) {
  std::vector<PlanBox> out;
  for (const auto add : {&add_hatches, &add_texts}) {
    try {
      add(connection, storey, out);
    } catch (const archicad::ArchicadError&) {
      // What cannot be read is not kept clear of.
    }
  }
  return out;
}

std::vector<PlanBox> boxes_of_fills(const archicad::Json& fills) {
  std::vector<PlanBox> out;
  if (!fills.is_array()) return out;
  for (const archicad::Json& fill : fills)
    if (const auto box = box_of_points(fill.value("coordinates", archicad::Json::array()))) out.push_back(*box);
  return out;
}

double legend_text_width_m(std::string_view text, double height_mm) {
  return lettering(text, height_mm).width_mm * LEGEND_MEASURE_SCALE / 1000.0;
}

double legend_text_height_m(double height_mm) { return height_mm * LINE_PITCH * LEGEND_MEASURE_SCALE / 1000.0; }

core::Point2 clear_origin(const std::vector<PlanBox>& taken, core::Point2 wanted, const Reach& reach) {
  // A stop puts the legend's left edge just right of a box or its top just under
  // one; the nearest free pairing of the two wins, so legends gather in columns
  // beside what they explain rather than running off in a row. Past every box on
  // the right is always free.
  std::vector<double> xs{wanted[0]}, ys{wanted[1]};
  double past = wanted[0];
  for (const PlanBox& b : taken) {
    if (const double x = b.x1 + LEGEND_CLEAR_GAP_M + reach.left; x > wanted[0])
      xs.push_back(x), past = std::max(past, x);
    if (const double y = b.y0 - LEGEND_CLEAR_GAP_M - reach.above; y < wanted[1]) ys.push_back(y);
  }
  // Pairings grow as the square of the boxes: on a crowded storey only the stops at the wanted height are tried.
  if (xs.size() * ys.size() > MAX_LEGEND_STOPS) ys = {wanted[1]};
  std::vector<core::Point2> stops;
  stops.reserve(xs.size() * ys.size());
  for (const double x : xs)
    for (const double y : ys) stops.push_back({x, y});
  const auto away = [&](const core::Point2& p) { return std::hypot(p[0] - wanted[0], p[1] - wanted[1]); };
  std::stable_sort(stops.begin(), stops.end(),
                   [&](const core::Point2& a, const core::Point2& b) { return away(a) < away(b); });
  for (const core::Point2& stop : stops) {
    const PlanBox legend = legend_at(stop, reach);
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const PlanBox& b) { return meets(legend, b, LEGEND_CLEAR_GAP_M); }))
      return stop;
  }
  return {past, wanted[1]};
}

}  // namespace quembra::studies
