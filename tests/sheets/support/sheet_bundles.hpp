// Hand-made context and site bundles for the sheet tests, authored in project
// metres of a frame that puts the address at the origin, north up, and turned
// back into longitude and latitude the way a fetched bundle holds them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/drawing/drawing.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::sheets::test_support {

inline constexpr double LON = 151.2093;
inline constexpr double LAT = -33.8688;

Frame test_frame();
// Project metres to (longitude, latitude) through the frame.
Point2 lonlat(const Frame& frame, double x, double y);
site::Ring lonlat_ring(const Frame& frame, const std::vector<Point2>& xy);
// An axis-aligned rectangle in project metres, anticlockwise.
std::vector<Point2> rectangle(double x0, double y0, double x1, double y1);
site::Feature polygon_feature(std::vector<site::Ring> rings,
                              nlohmann::ordered_json properties = nlohmann::ordered_json::object());
site::FeatureCollection collection(std::vector<site::Feature> features);
// A bundle's members the furniture reads, the field at the scale around the origin.
template <class Bundle>
Bundle bundle_at(double scale) {
  Bundle b;
  b.address = "12 Example St, Sampleville";
  b.matched = {"12 EXAMPLE STREET SAMPLEVILLE 2000"};
  b.centre = site::lonlat_to_mercator(LON, LAT);
  b.extent = site::extent_for(b.centre, site::MAP_WIDTH_MM, site::MAP_HEIGHT_MM, scale);
  b.scale = scale;
  return b;
}

// Fills, lines, texts and figures on each layer.
struct Counts {
  int fills = 0, lines = 0, texts = 0, figures = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};
std::map<std::string, Counts> counts_by_layer(const Drawing& d);
// Every fill's element ID, sorted.
std::vector<std::string> sorted_ids(const Drawing& d);
// What lies on a part's layer; parts of one layer group share it.
std::vector<const Text*> texts_on(const Drawing& d, std::string_view part);
std::vector<const Fill*> fills_on(const Drawing& d, std::string_view part);
std::vector<const Line*> lines_on(const Drawing& d, std::string_view part);

template <class Element, class Keep>
std::vector<const Element*> kept(const std::vector<Element>& all, Keep keep) {
  std::vector<const Element*> out;
  for (const Element& e : all)
    if (keep(e)) out.push_back(&e);
  return out;
}
// Fills whose element ID begins with the prefix.
std::vector<const Fill*> fills_with(const Drawing& d, std::string_view id_prefix);
// Lines of one colour off the legend's layer.
std::vector<const Line*> lines_in(const Drawing& d, std::string_view colour);
// Texts beginning with the prefix.
std::vector<std::string> texts_from(const Drawing& d, std::string_view prefix);

// The labels of the legend's rows, top down, after its title.
std::vector<std::string> legend_labels(const Drawing& d, std::string_view title);

}  // namespace quembra::sheets::test_support
