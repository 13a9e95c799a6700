/*
 * Draws a neighbourhood map sheet from a bundle of site records and returns it as a Drawing held
 * in memory. A short-lived ContextSheet runs its steps from the aerial photo up to the legend,
 * adding to one shared Drawing. Two things carry from step to step: whether a photo was drawn,
 * which turns land-use fills into washes, and the category ids that really gave a fill, from which
 * the legend takes its land-use rows. Labels draw on one shared placer, so the order of the steps
 * also decides which names get room. Coordinates in longitude and latitude pass through the frame
 * before they are drawn.
 */
#include "sheets/context/context_drawing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "sheets/placement/map_field.hpp"
#include "sheets/drawing/sheet_bundle.hpp"
#include "sheets/drawing/sheet_features.hpp"
#include "sheets/drawing/sheet_furniture.hpp"
#include "sheets/drawing/sheet_symbols.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "sheets/context/street_labels.hpp"
#include "core/text.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view CONTEXT_TITLE = "CONTEXT ANALYSIS";
constexpr std::string_view HERITAGE_BROWN = "#a97b3f";
constexpr double HERITAGE_WEIGHT_MM = 0.25;
constexpr double CADASTRE_WEIGHT_MM = 0.13;
constexpr double ROAD_WEIGHT_MM = 0.18;
constexpr double ROUTE_WEIGHT_MM = 0.3;
constexpr double CATCHMENT_WEIGHT_MM = 0.5;
constexpr double CATCHMENT_LABEL_RISE_MM = 3.0;
constexpr double CONTEXT_SITE_WEIGHT_MM = 0.9;
// Paper millimetres, turned into ground metres by Drawing::mm. At 1:5000 a station's name aims 50
// m above its point and may end up as far as the 20 mm reach allows, 100 m.
constexpr double STATION_NAME_RISE_MM = 10.0;
constexpr double STATION_REACH_MM = 20.0;
constexpr double PLACE_REACH_MM = 16.0;
constexpr std::size_t SAME_POINTS = 8;  // an institution's parcel drawn twice starts alike

// What the sheet draws, bottom first, and what its legend then lists.
class ContextSheet {
 public:
  // The bundle, frame and placer are held by reference and must outlive the sheet. The bundle's
  // scale is the denominator that later turns paper millimetres into ground metres.
  ContextSheet(const site::ContextBundle& bundle, const Frame& frame, studies::Placer& placer)
      : b_(bundle), frame_(frame), placer_(placer), d_(bundle.scale, std::string(CONTEXT_WORD)) {}

  // Runs once per sheet, because the last line moves the Drawing out. The photo comes first since
  // its result sets the wash of the land-use fills, and the legend comes late since it reads what
  // the fills recorded.
  Drawing compose() {
    const SheetBundle sheet = sheet_bundle_of(b_);
    photo_ = aerial(d_, sheet, frame_);
    if (photo_) {
      // A white wash over the whole map rectangle pales the photo so that the colours and lines
      // above it stay readable. Without a photo there is nothing to pale, and the step is skipped.
      const auto field = map_rectangle(b_.extent, frame_);
      const PlaneRing ring(field.begin(), field.end());
      d_.fill("Aerial", std::span<const PlaneRing>(&ring, 1), WHITE,
              {.contour = std::string(WHITE), .element_id = "SA AERIAL WASH", .wash = true});
    }
    zoning();
    institutions();
    railway_land();
    heritage();
    lines();
    catchments();
    stops_and_stations();
    named_places();
    // Street names ask the placer for room after stations, parks and complexes, so where they
    // compete the earlier names win. Moving this call up would change which labels survive.
    street_labels(d_, frame_, b_.roads, placer_, "Road names", STREET_MM, true);
    site();
    // The furniture returns the point at which the legend starts, so it has to be drawn before the
    // legend.
    const Point2 origin = furniture_of_sheet(d_, sheet, frame_, CONTEXT_TITLE);
    const std::vector<LegendRow> rows = legend_rows();
    legend(d_, rows, origin, CONTEXT_TITLE);
    return std::move(d_);
  }

 private:
  // Land-use fills lie as a wash when the photo is under them.
  void land_use(std::string_view part, std::span<const PlaneRing> rings, const site::Category& c, std::string id) {
    // Drawing::fill adds nothing when the rings make no polygon. Comparing the count before and
    // after keeps a category out of the legend unless at least one of its shapes was really drawn.
    const std::size_t before = d_.fills().size();
    d_.fill(part, rings, c.fill(),
            {.contour = std::string(c.stroke().value_or(c.fill())), .element_id = std::move(id), .wash = photo_});
    if (d_.fills().size() > before) drawn_.insert(std::string(c.id()));
  }

  void zoning() {
    for (const site::Feature& feature : features_of(b_.zoning)) {
      const std::optional<std::string> code = property(feature, "SYM_CODE");
      const site::Category* c = find_category(site::zone_to_category(code));
      if (!c) continue;
      land_use("Zoning", feature_rings(frame_, feature), *c, "SA " + std::string(c->label()) + " (" + *code + ")");
    }
  }

  void institutions() {
    // Holds the opening points of the parcels met so far. Two records whose first ring starts with
    // the same eight points, rounded to six decimals, count as one parcel, and the first in bundle
    // order supplies the fill and the name.
    std::set<std::vector<std::array<double, 2>>> seen;
    for (const site::Institution& institution : b_.institutions) {
      const site::Category* c = find_category(institution.category());
      if (!c) continue;
      std::vector<std::array<double, 2>> start;
      if (!institution.rings().empty()) {
        const site::Ring& first = institution.rings().front();
        // A ring with fewer than eight points is compared by the points it has. Rounding lets tiny
        // differences between two sources pass: 151.2000001 and 151.2000004 both become 151.2.
        for (std::size_t i = 0; i < std::min(SAME_POINTS, first.size()); ++i)
          start.push_back({core::round_to(first[i][0], 6), core::round_to(first[i][1], 6)});
      }
      // The category test comes before this one, so a record of unknown category doesn't block a
      // later, drawable copy of the same parcel.
      if (!seen.insert(start).second) continue;
      std::vector<PlaneRing> rings;
      for (const site::Ring& ring : institution.rings()) rings.push_back(projected(frame_, ring));
      land_use("Institutions", rings, *c, "SA " + std::string(c->label()) + ": " + institution.name());
    }
  }

  void railway_land() {
    const site::Category& c = site::category("railway");
    for (const site::Feature& feature : features_of(b_.rail_corridors)) {
      const std::vector<PlaneRing> rings = feature_rings(frame_, feature);
      if (rings.empty()) continue;
      const std::size_t before = d_.fills().size();
      // No wash is asked for here, unlike land_use, so rail corridors stay solid even when a photo
      // lies below.
      d_.fill("Railway", rings, c.fill(),
              {.contour = std::string(c.stroke().value_or(c.fill())), .element_id = "SA RAILWAY TRACKS"});
      if (d_.fills().size() > before) drawn_.insert(std::string(c.id()));
    }
  }

  void heritage() {
    for (const site::Feature& feature : features_of(b_.heritage)) {
      // A feature with no LAY_CLASS counts as an item and is drawn. Otherwise the class must begin
      // with "Item", so "Item - General" passes and "Conservation Area" doesn't.
      if (!property(feature, "LAY_CLASS").value_or("Item").starts_with("Item")) continue;
      const std::size_t before = d_.fills().size();
      // Hatching makes Drawing::fill add separate hatch lines in the contour colour and mark the
      // fill itself as empty, so the land use below still shows between the strokes.
      d_.fill("Heritage", feature_rings(frame_, feature), HERITAGE_BROWN,
              {.contour = std::string(HERITAGE_BROWN),
               .element_id = "SA GENERAL HERITAGE SITE",
               .hatch = true,
               .weight_mm = HERITAGE_WEIGHT_MM});
      if (d_.fills().size() > before) drawn_.insert("heritage");
    }
  }

  void polyline(std::string_view part, const site::Line& coords, const LineStyle& style) {
    const std::vector<Point2> points = projected(frame_, coords);
    d_.line(part, points, style);
  }

  // Order matters within the Drawing's line list: lot boundaries go in first, then roads, rail and
  // bus routes, so the lines of travel come after the cadastre they cross. Trams are dashed, which
  // sets them apart from the solid train lines.
  void lines() {
    for (const site::Feature& lot : features_of(b_.all_lots))
      for (const PlaneRing& ring : feature_rings(frame_, lot))
        d_.line("Cadastre", ring,
                {.colour = std::string(CADASTRE_GREY), .weight_mm = CADASTRE_WEIGHT_MM, .closed = true});
    for (const site::Road& road : b_.roads)
      polyline("Roads", road.coords(), {.colour = std::string(ROAD_GREY), .weight_mm = ROAD_WEIGHT_MM});
    for (const site::Line& line : b_.rail_lines.train())
      polyline("Railway", line, {.colour = std::string(RAIL_BLACK), .weight_mm = RAIL_WEIGHT_MM});
    for (const site::Line& line : b_.rail_lines.tram())
      polyline("Railway", line, {.colour = std::string(TRAM_PINK), .dashed = true, .weight_mm = RAIL_WEIGHT_MM});
    for (const site::Line& line : b_.bus.routes())
      polyline("Bus routes", line, {.colour = std::string(BUS_BLUE), .dashed = true, .weight_mm = ROUTE_WEIGHT_MM});
    for (const site::Line& line : b_.bus.tram_routes())
      polyline("Bus routes", line, {.colour = std::string(TRAM_PINK), .dashed = true, .weight_mm = ROUTE_WEIGHT_MM});
  }

  void catchments() {
    for (const site::Isochrone& isochrone : b_.isochrones) {
      const Catchment c = catchment(isochrone.minutes());
      std::vector<PlaneRing> rings;
      for (const site::Ring& ring : isochrone.rings()) rings.push_back(projected(frame_, ring));
      for (const PlaneRing& ring : rings)
        d_.line("Walking catchment", ring,
                {.colour = c.colour, .dashed = true, .weight_mm = CATCHMENT_WEIGHT_MM, .closed = true});
      // The label belongs to the ring with the largest area. The absolute value is needed because
      // the sign of a ring's area depends on its winding; empty rings are passed over, and a
      // catchment with none left gets no label.
      const PlaneRing* largest = nullptr;
      for (const PlaneRing& ring : rings)
        if (!ring.empty() && (!largest || std::abs(site::ring_area(ring)) > std::abs(site::ring_area(*largest))))
          largest = &ring;
      if (!largest) continue;
      // Finds the ring's northernmost point, keeping the first of equals. The label goes 3 mm
      // above it on paper, which is 15 m on the ground at 1:5000. It is drawn without asking the
      // placer, so it appears even in a crowded spot.
      Point2 top = largest->front();
      for (const Point2& p : *largest)
        if (p[1] > top[1]) top = p;
      d_.text("Walking catchment", c.label, {top[0], top[1] + d_.mm(CATCHMENT_LABEL_RISE_MM)}, STREET_MM);
    }
  }

  // Tells the placer about the symbol's square, so it has to run before the names that should keep
  // clear of it are placed.
  void reserve_roundel(const Point2& at) {
    const double side = 2.0 * d_.mm(ROUNDEL_MM);
    placer_.reserve(at[0], at[1], side, side);
  }

  // A name wrapped and placed near where it wants to be; no room, no name.
  bool name(const std::string& label, const Point2& wanted, double reach_mm) {
    const std::string text = wrapped(label);
    const auto spot = placer_.place(wanted[0], wanted[1], text_width_m(d_, text, LABEL_MM),
                                    text_height_m(d_, text, LABEL_MM), d_.mm(STEP_MM), d_.mm(reach_mm));
    if (!spot) return false;
    d_.text("Labels", text, *spot, LABEL_MM);
    return true;
  }

  void stops_and_stations() {
    for (const site::Stop& stop : b_.bus.stops()) {
      const Point2 at = frame_.project(stop.lon(), stop.lat());
      roundel(d_, "Bus stops", at, "B", BUS_BLUE, "BUS STOP");
      reserve_roundel(at);
    }
    for (const site::Stop& stop : b_.bus.tram_stops())
      roundel(d_, "Stations", frame_.project(stop.lon(), stop.lat()), "L", TRAM_PINK, "TRAM STOP");
    for (const site::NamedPoint& station : b_.stations) {
      const Point2 at = frame_.project(station.lon(), station.lat());
      const std::string capitals = core::ascii_upper(station.name());
      // The name alone decides the symbol, compared in capitals so that case doesn't matter:
      // "Central Light Rail" gets an L and "Central" gets a T.
      const bool light_rail = capitals.find("LIGHT RAIL") != std::string::npos ||
                              capitals.find("TRAM") != std::string::npos;
      if (light_rail) roundel(d_, "Stations", at, "L", TRAM_PINK, "LIGHT RAIL STOP");
      else roundel(d_, "Stations", at, "T", SITE_RED, "TRAIN STATION");
      reserve_roundel(at);
      name(capitals, {at[0], at[1] + d_.mm(STATION_NAME_RISE_MM)}, STATION_REACH_MM);
    }
  }

  // Park areas go first, then park points whose name matches no area, then complexes that have a
  // category. Names are compared in capitals, so "Hill Park" and "HILL PARK" are one place.
  void named_places() {
    std::set<std::string> areas;
    for (const site::NamedArea& area : b_.park_areas) areas.insert(core::ascii_upper(area.name()));
    std::set<std::string> labelled;
    const auto place = [&](const std::string& raw, double lon, double lat) {
      const std::string capitals = core::ascii_upper(raw);
      if (core::trimmed(capitals).empty() || labelled.contains(capitals)) return;
      // A name is remembered only once it has found room. If the first record of a name is
      // refused, a later record with the same name gets its own try at its own position.
      if (name(capitals, frame_.project(lon, lat), PLACE_REACH_MM)) labelled.insert(capitals);
    };
    for (const site::NamedArea& area : b_.park_areas) place(area.name(), area.lon(), area.lat());
    for (const site::NamedPoint& point : b_.park_points)
      if (!areas.contains(core::ascii_upper(point.name()))) place(point.name(), point.lon(), point.lat());
    for (const site::NamedPoint& complex : b_.complexes)
      if (complex.category() && !complex.category()->empty()) place(complex.name(), complex.lon(), complex.lat());
  }

  // Runs after the other map layers so the site's outline is added last. Its category isn't
  // recorded as drawn, because the legend lists the site in a fixed first row.
  void site() {
    const site::Category& c = site::category("site");
    for (const site::Feature& lot : features_of(b_.site_lots)) {
      const std::vector<PlaneRing> rings = feature_rings(frame_, lot);
      d_.fill("Site", rings, c.fill(), {.contour = std::string(SITE_RED), .element_id = "SA SITE", .wash = true});
      for (const PlaneRing& ring : rings)
        d_.line("Site", ring,
                {.colour = std::string(SITE_RED), .dashed = true, .weight_mm = CONTEXT_SITE_WEIGHT_MM, .closed = true});
    }
  }

  std::vector<LegendRow> legend_rows() const {
    std::vector<LegendRow> rows{{"dashed", std::string(SITE_RED), std::nullopt, "SITE"}};
    // Land-use rows follow the order of the category table rather than the order of drawing, so a
    // category keeps its relative place from sheet to sheet. The site is skipped here as it
    // already has its row.
    for (const site::Category& c : site::CATEGORIES) {
      if (c.id() == "site" || !drawn_.contains(std::string(c.id()))) continue;
      std::optional<std::string> contour;
      if (c.stroke()) contour = std::string(*c.stroke());
      rows.push_back({"fill", std::string(c.fill()), contour, std::string(c.label())});
    }
    if (!b_.stations.empty()) rows.push_back({"text", "T", std::nullopt, "TRAIN STATION"});
    if (!b_.bus.stops().empty()) rows.push_back({"text", "B", std::nullopt, "BUS STOP"});
    if (!b_.bus.routes().empty()) rows.push_back({"dashed", std::string(BUS_BLUE), std::nullopt, "BUS ROUTE"});
    for (const site::Isochrone& isochrone : b_.isochrones) {
      const Catchment c = catchment(isochrone.minutes());
      rows.push_back({"dashed", c.colour, std::nullopt, c.label});
    }
    return rows;
  }

  const site::ContextBundle& b_;
  const Frame& frame_;
  studies::Placer& placer_;
  Drawing d_;
  // Set at the start of compose and read by land_use; a fill made before that would be opaque over
  // the photo.
  bool photo_ = false;
  std::set<std::string> drawn_;  // category ids
};

}  // namespace

// Both stated distances rest on 80 m a minute: 5 x 80 = 400 and 10 x 80 = 800. Other times get no
// distance, so 15 gives "15-MIN WALK".
Catchment catchment(int minutes) {
  if (minutes == 5) return {"400m (5-MIN WALK)", std::string(WALK_5)};
  if (minutes == 10) return {"800m (10-MIN WALK)", std::string(WALK_10)};
  return {std::to_string(minutes) + "-MIN WALK", std::string(WALK_5)};
}

Drawing context_drawing(const site::ContextBundle& bundle, const Frame& frame, studies::Placer* placer) {
  // Declared ahead of the sheet, which keeps a reference to it whenever the caller passes no
  // placer.
  studies::Placer own;
  return ContextSheet(bundle, frame, placer ? *placer : own).compose();
}

}  // namespace quembra::sheets
