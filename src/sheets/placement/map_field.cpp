#include "sheets/placement/map_field.hpp"

namespace quembra::archicad {

namespace {

Point2 projected(const Frame& frame, double x, double y) {
  const Point2 lonlat = site::mercator_to_lonlat(x, y);
  return frame.project(lonlat[0], lonlat[1]);
}

}  // namespace

std::array<Point2, 4> map_rectangle(const site::Extent& e, const Frame& frame) {
  return {projected(frame, e.xmin(), e.ymin()), projected(frame, e.xmax(), e.ymin()),
          projected(frame, e.xmax(), e.ymax()), projected(frame, e.xmin(), e.ymax())};
}

Point2 map_point(const site::Extent& e, const Frame& frame, double x_mm, double y_mm) {
  return projected(frame, e.xmin() + x_mm / site::MAP_WIDTH_MM * e.width(),
                   e.ymax() - y_mm / site::MAP_HEIGHT_MM * e.height());
}

}  // namespace quembra::archicad
