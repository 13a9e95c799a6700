/*
 * Composes the site analysis sheet from a fetched bundle, in project metres with symbol sizes
 * given in paper millimetres. The constructor projects the site rings and settles the main ring
 * and the centre that later steps measure from. compose then runs the layers one after another on
 * a shared Drawing and a shared Placer, so the order of the steps also decides who asks for label
 * space first. The legend comes last, because it relies on the contour description that the ground
 * step stores.
 */
#include "sheets/site/site_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "sheets/drawing/sheet_bundle.hpp"
#include "sheets/drawing/sheet_features.hpp"
#include "sheets/drawing/sheet_furniture.hpp"
#include "sheets/drawing/sheet_symbols.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "sheets/site/site_marks.hpp"
#include "sheets/site/site_survey.hpp"
#include "sheets/context/street_labels.hpp"
#include "cli/stop_listener.hpp"
#include "core/text.hpp"
#include "site/bundles/lots.hpp"
#include "site/categories.hpp"
#include "site/plane/contour_cut.hpp"
#include "site/plane/edges.hpp"
#include "site/plane/ground.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view TITLE = "SITE ANALYSIS";
constexpr std::string_view ZONING_GREY = "#bbbbbb";
constexpr std::string_view UNKNOWN_UTILITY = "#9b59b6";
constexpr std::string_view PARKING_EDGE = "#7a3c50";
constexpr std::string_view DRIVEWAY_EDGE = "#c9bb00";
constexpr std::string_view LAMP_EDGE = "#a8860b";

constexpr double AREA_BOX_W_MM = 56.0;
constexpr double AREA_BOX_H_MM = 24.0;
constexpr double CONTOUR_LABEL_GAP_MM = 45.0;
constexpr double CONTOUR_LABEL_RISE_MM = 1.4;
constexpr double NOISE_AMPLITUDE_MM = 1.1;
constexpr double NOISE_STEP_MM = 2.4;
// Highest hierarchy number that still gets a noise line; lane arrows go one number further.
constexpr int NOISE_HIERARCHY = 4;
constexpr double ONEWAY_MM = 7.0;
constexpr double ONEWAY_HEAD_MM = 2.2;
constexpr int LANE_HIERARCHY = 5;
constexpr int MOST_LANE_ARROWS = 4;
constexpr double LANE_BOX_W_MM = 10.0;
constexpr double LANE_BOX_H_MM = 12.0;
constexpr double LANE_REACH_MM = 12.0;
constexpr double LANE_PITCH_MM = 2.6;
constexpr double LANE_ARROW_MM = 8.0;
constexpr double LANE_HEAD_MM = 1.8;
constexpr double UTILITY_WEIGHT_MM = 0.5;
// The parking strip runs from 2.2 to 4.6 mm beside the road line, so it is 2.4 mm wide on paper.
constexpr double PARKING_NEAR_MM = 2.2;
constexpr double PARKING_FAR_MM = 4.6;
constexpr double DRIVEWAY_HALF_MM = 3.4;
constexpr double DRIVEWAY_LENGTH_MM = 3.0;
constexpr double CANOPY_LEAST_MM = 1.6;
constexpr double CANOPY_MOST_MM = 45.0;
constexpr double CANOPY_WEIGHT_MM = 0.25;
constexpr double TRUNK_MM = 0.55;
constexpr double HYDRANT_MM = 1.4;
constexpr double POLE_LENGTH_MM = 3.6;
constexpr double POLE_MM = 0.9;
constexpr double LAMP_MM = 1.0;
constexpr double LAMP_RAY_FROM_MM = 1.3;
constexpr double LAMP_RAY_TO_MM = 2.1;
constexpr double FUTURE_WEIGHT_MM = 0.5;
constexpr double LINE_PITCH = 1.3;  // of a text's height, for a box of lines
constexpr double CAPTION_STEP_MM = 2.0;
constexpr double CAPTION_REACH_MM = 12.0;
constexpr double STOP_MM = 4.0;
constexpr double STOP_LETTER_DROP_MM = 1.6;
constexpr double STOP_BOX_MM = 8.0;
// Measured on the ground, unlike the paper reaches around it, so the sheet's scale does not change
// which building is found.
constexpr double STOREY_REACH_M = 25.0;
constexpr double NEIGHBOUR_REACH_MM = 30.0;
constexpr double STREET_NAME_OF = 1.15;  // of STREET_MM
constexpr double SITE_WEIGHT_MM = 1.0;
// Points come through degrees: a neighbour set 70 m off may measure a hair more.
constexpr double REACH_SLACK_M = 1e-6;

// Lines split at line breaks.
std::size_t line_count(std::string_view text) { return 1 + std::count(text.begin(), text.end(), '\n'); }

// Builds one sheet and is used once, since compose moves the drawing out. It keeps references to
// the bundle, frame and placer, which must outlive it.
class SiteSheet {
 public:
  SiteSheet(const site::SiteBundle& bundle, const Frame& frame, std::optional<std::span<const site::Envelope>> future,
            studies::Placer& placer)
      : b_(bundle), frame_(frame), future_(future), placer_(placer), d_(bundle.scale, std::string(SITE_WORD)) {
    // Rings that clean_ring empties are dropped here. Those kept are all outlined later, even when
    // they are too small to be chosen as the site.
    for (const site::Ring& ring : b_.site_rings) {
      PlaneRing p = clean_ring(projected(frame_, ring));
      if (!p.empty()) rings_.push_back(std::move(p));
    }
    // A ring of no area is no site: the sheet then takes the bundle's centre.
    double largest = LEAST_AREA_M2;
    // The absolute area makes the winding irrelevant. The comparison is strict, so of two equal
    // rings the first stays chosen.
    for (const PlaneRing& ring : rings_) {
      const double area = std::fabs(site::ring_area(ring));
      if (area > largest) {
        largest = area;
        site_ = ring;
      }
    }
    const Point2 centre = b_.centre_lonlat();
    centroid_ = site_.empty() ? frame_.project(centre[0], centre[1]) : site::ring_centroid(site_);
  }

  Drawing compose() {
    // The middle of the site is claimed before any label is placed, so that the later steps find
    // it taken.
    placer_.reserve(centroid_[0], centroid_[1], d_.mm(AREA_BOX_W_MM), d_.mm(AREA_BOX_H_MM));
    const SheetBundle sheet = sheet_bundle_of(b_);
    aerial(d_, sheet, frame_);
    cadastre_and_zoning();
    contours();
    roads_and_noise();
    traffic();
    utilities_parking_driveways();
    trees_and_services();
    buildings_and_future();
    bus_stops();
    neighbours();
    street_labels(d_, frame_, b_.roads, placer_, "Road names", STREET_NAME_OF * STREET_MM, true);
    site_lines();
    // Must run before legend_rows, because it fills contour_legend_. The result is held in a local
    // so that the pointer given to survey stays valid during the call.
    const std::optional<site::Ground> ground = ground_of();
    survey(d_, placer_, site_, centroid_, ground ? &*ground : nullptr,
           site::collection_area_m2(b_.site_lots, b_.mga_zone()));
    // The shorter side of the map is passed as the measure, so the diagram is sized by the tighter
    // direction.
    sun_path(d_, placer_, frame_, centroid_, b_.centre_lonlat()[1],
             d_.mm(std::min(site::MAP_WIDTH_MM, site::MAP_HEIGHT_MM)));
    winds(d_, placer_, b_.extent, frame_, centroid_);
    // The furniture step returns the point from which the legend is laid out, so the legend has to
    // follow it.
    const Point2 origin = furniture_of_sheet(d_, sheet, frame_, TITLE);
    const std::vector<LegendRow> rows = legend_rows();
    legend(d_, rows, origin, "LEGEND");
    // A member is not moved implicitly on return; without the explicit move the whole drawing
    // would be copied.
    return std::move(d_);
  }

 private:
  void closed(std::string_view part, std::span<const Point2> points, std::string_view colour,
              std::optional<double> weight_mm = std::nullopt, bool dashed = false) {
    d_.line(part, points, {.colour = std::string(colour), .dashed = dashed, .weight_mm = weight_mm, .closed = true});
  }

  void cadastre_and_zoning() {
    for (const site::Feature& lot : features_of(b_.all_lots))
      for (const PlaneRing& ring : feature_rings(frame_, lot)) closed("Cadastre", ring, CADASTRE_GREY);
    for (const site::Feature& zone : features_of(b_.zoning))
      for (const PlaneRing& ring : feature_rings(frame_, zone)) closed("Zoning", ring, ZONING_GREY);
  }

  // Draws each contour and labels those with at least three points that are not crowded. The
  // labels do not go through the placer: they keep their distance from each other only.
  void contours() {
    std::vector<Point2> labels;
    for (const site::Contour& contour : b_.contours) {
      const std::vector<Point2> points = projected(frame_, contour.coords());
      d_.line("Contours", points, {.colour = std::string(CONTOUR_BROWN)});
      if (points.size() < 3) continue;
      const Point2 mid = midpoint(points);
      // A label is dropped when an earlier one lies within 45 mm on paper, so the bundle's order
      // decides which contour keeps its label.
      const bool crowded = std::any_of(labels.begin(), labels.end(), [&](const Point2& p) {
        return distance(p, mid) <= d_.mm(CONTOUR_LABEL_GAP_MM);
      });
      if (crowded) continue;
      const double angle = along(points);
      // The text direction turned a quarter anticlockwise: (0, 1) for a label running along +X.
      // The label is lifted off its line that way, whatever its slope.
      const Point2 up{-std::sin(angle), std::cos(angle)};
      // The label shows whole metres with halves rounded away from zero, so 12.5 reads RL 13. A
      // height of -0.3 rounds to negative zero, which the next line replaces with plain zero.
      double whole = std::round(contour.elevation());
      if (whole == 0.0) whole = 0.0;  // no "-0"
      d_.text("Contours", "RL " + core::fixed(whole, 0), plus(mid, up, d_.mm(CONTOUR_LABEL_RISE_MM)), SMALL_MM,
              {.angle_rad = angle});
      labels.push_back(mid);
    }
  }

  void roads_and_noise() {
    for (const site::Road& road : b_.roads)
      d_.line("Roads", projected(frame_, road.coords()), {.colour = std::string(ROAD_GREY)});
    for (const auto* lines : {&b_.rail_lines.train(), &b_.rail_lines.tram()})
      for (const site::Line& line : *lines)
        d_.line("Roads", projected(frame_, line), {.colour = std::string(RAIL_BLACK), .weight_mm = RAIL_WEIGHT_MM});

    const auto noise = [&](std::span<const Point2> points) {
      d_.line("Noise", zigzag(points, d_.mm(NOISE_AMPLITUDE_MM), d_.mm(NOISE_STEP_MM)),
              {.colour = std::string(NOISE_BLUE)});
    };
    // One noise line is drawn for each road name, along the first road that qualifies. The
    // hierarchy test comes first, so a minor road does not use up the name of a busier one.
    std::set<std::string> named;
    for (const site::Road& road : b_.roads)
      if (road.hierarchy() <= NOISE_HIERARCHY && named.insert(road.name()).second)
        noise(projected(frame_, road.coords()));
    // Trains and trams each give one noise line, along their longest piece. Starting at -1 lets
    // even a piece of zero length be chosen when there is nothing longer.
    for (const auto* lines : {&b_.rail_lines.train(), &b_.rail_lines.tram()}) {
      std::vector<Point2> longest;
      double most = -1.0;
      for (const site::Line& line : *lines) {
        std::vector<Point2> points = projected(frame_, line);
        const double length = site::polyline_length(points);
        if (length > most) {
          most = length;
          longest = std::move(points);
        }
      }
      if (!longest.empty()) noise(longest);
    }
  }

  // The middle segment's ends, or the first and last points when they coincide.
  static std::optional<std::array<Point2, 2>> middle_segment(std::span<const Point2> points) {
    // Five points give the segment between the second and third; two points give the whole line. A
    // returned pair has two different ends, which unit relies on.
    if (points.size() < 2) return std::nullopt;
    const std::size_t i = points.size() / 2;
    std::array<Point2, 2> s{points[i - 1], points[i]};
    if (s[0] == s[1]) s = {points.front(), points.back()};
    if (s[0] == s[1]) return std::nullopt;
    return s;
  }

  // Divides by the length, so the ends must differ; callers pass pairs from middle_segment, which
  // refuses coinciding ones.
  static Point2 unit(const std::array<Point2, 2>& s) {
    const double length = distance(s[0], s[1]);
    return {(s[1][0] - s[0][0]) / length, (s[1][1] - s[0][1]) / length};
  }

  void centred_arrow(const Point2& centre, const Point2& way, double length_mm, double head_mm) {
    const double half = d_.mm(length_mm) / 2.0;
    arrow(d_, "Traffic", plus(centre, way, -half), plus(centre, way, half), d_.mm(head_mm), ROAD_GREY);
  }

  // One-way arrows sit on their road without asking the placer and follow the order of the line's
  // points. Lane arrows need a free box near the road and are left out when none is found.
  void traffic() {
    for (const site::NamedLine& oneway : b_.furniture.oneway_roads()) {
      const std::vector<Point2> points = projected(frame_, oneway.second);
      const auto s = middle_segment(points);
      if (!s) continue;
      const Point2 centre{((*s)[0][0] + (*s)[1][0]) / 2.0, ((*s)[0][1] + (*s)[1][1]) / 2.0};
      centred_arrow(centre, unit(*s), ONEWAY_MM, ONEWAY_HEAD_MM);
    }
    std::set<std::string> arrowed;
    for (const site::Road& road : b_.roads) {
      if (!road.lanes() || *road.lanes() <= 0 || road.hierarchy() > LANE_HIERARCHY) continue;
      if (arrowed.contains(road.name())) continue;
      const std::vector<Point2> points = projected(frame_, road.coords());
      const auto s = middle_segment(points);
      if (!s) continue;
      // The position comes from the whole line and the heading from its middle segment, so the
      // arrows stay parallel to that segment even if the placer moves them aside.
      const Point2 mid = midpoint(points);
      const auto spot = placer_.place(mid[0], mid[1], d_.mm(LANE_BOX_W_MM), d_.mm(LANE_BOX_H_MM), d_.mm(STEP_MM),
                                      d_.mm(LANE_REACH_MM));
      if (!spot) continue;
      // The name is recorded only once a place is found, so another piece of the same road can
      // still try after a failure.
      arrowed.insert(road.name());
      const Point2 way = unit(*s);
      const Point2 across{-way[1], way[0]};
      const int count = std::min(MOST_LANE_ARROWS, *road.lanes());
      for (int n = 0; n < count; ++n) {
        // Spreads the arrows evenly about the spot: four lanes give offsets of -3.9, -1.3, 1.3 and
        // 3.9 mm, a single lane gives 0.
        const double offset = (n - (count - 1) / 2.0) * d_.mm(LANE_PITCH_MM);
        const Point2 place = plus(*spot, across, offset);
        // Even arrows follow the line and odd ones oppose it, so three lanes show two with the
        // line and one against.
        const Point2 heading = n % 2 == 0 ? way : Point2{-way[0], -way[1]};
        centred_arrow(place, heading, LANE_ARROW_MM, LANE_HEAD_MM);
      }
    }
  }

  void utilities_parking_driveways() {
    // A kind without a colour of its own gets the fallback colour, and legend_rows uses the same
    // fallback so that the key matches the line.
    for (const site::Utility& utility : b_.furniture.utilities())
      d_.line("Utilities", projected(frame_, utility.coords()),
              {.colour = std::string(utility_colour(utility.kind()).value_or(UNKNOWN_UTILITY)),
               .dashed = true,
               .weight_mm = UTILITY_WEIGHT_MM});

    for (const auto& [side, line] : b_.furniture.parking_lanes()) {
      // "left" lies a quarter anticlockwise from the line's direction.
      std::vector<double> sides;
      // "both" passes both tests and gives two strips; a side that matches none of the words gives
      // no strip.
      if (side == "left" || side == "both") sides.push_back(1.0);
      if (side == "right" || side == "both") sides.push_back(-1.0);
      const std::vector<Point2> points = projected(frame_, line);
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point2& a = points[i];
        const Point2& b = points[i + 1];
        double length = distance(a, b);
        // Coinciding points would divide by zero. With a length of 1 the normal becomes zero and
        // the strip shrinks to a point.
        if (length == 0.0) length = 1.0;
        // For a segment running along +X this is (0, 1), the left side; the factor -1 mirrors it
        // to the right.
        const Point2 normal{-(b[1] - a[1]) / length, (b[0] - a[0]) / length};
        for (const double s : sides) {
          const Point2 n{normal[0] * s, normal[1] * s};
          // The corners run along the near edge and back along the far one, so the outline does
          // not cross itself.
          const PlaneRing strip{plus(a, n, d_.mm(PARKING_NEAR_MM)), plus(b, n, d_.mm(PARKING_NEAR_MM)),
                                plus(b, n, d_.mm(PARKING_FAR_MM)), plus(a, n, d_.mm(PARKING_FAR_MM))};
          d_.fill("Parking", std::span<const PlaneRing>(&strip, 1), PARKING_PLUM,
                  {.contour = std::string(PARKING_EDGE)});
        }
      }
    }

    for (const site::Line& line : b_.furniture.driveways()) {
      const std::vector<Point2> points = projected(frame_, line);
      if (points.size() < 2) continue;
      // The end farther from the site's centre is taken as the street end, and the last point wins
      // a tie. The marker therefore points from there along the driveway, whichever way the line
      // was digitised.
      const bool last = distance(points.back(), centroid_) >= distance(points.front(), centroid_);
      const Point2& tip = last ? points.back() : points.front();
      const Point2& next = last ? points[points.size() - 2] : points[1];
      const double length = distance(tip, next);
      if (!(length > 0.0)) continue;
      const Point2 dir{(next[0] - tip[0]) / length, (next[1] - tip[1]) / length};
      const Point2 across{-dir[1], dir[0]};
      const double half = d_.mm(DRIVEWAY_HALF_MM);
      const double reach = d_.mm(DRIVEWAY_LENGTH_MM);
      // The base lies 3 mm behind the tip and the apex 3 mm ahead of it, making a triangle 6 mm
      // long and 6.8 mm wide.
      const PlaneRing triangle{plus(plus(tip, across, half), dir, -reach), plus(plus(tip, across, -half), dir, -reach),
                               plus(tip, dir, reach)};
      d_.fill("Access", std::span<const PlaneRing>(&triangle, 1), DRIVEWAY_YELLOW,
              {.contour = std::string(DRIVEWAY_EDGE)});
    }
  }

  void trees_and_services() {
    for (const site::Tree& tree : b_.furniture.trees()) {
      const Point2 at = frame_.project(tree.lon(), tree.lat());
      // The canopy figure is a diameter, hence the half. The limits are paper sizes: at 1:500 the
      // least radius of 1.6 mm is 0.8 m, so a canopy 1 m across is drawn larger than it is.
      const double radius = std::clamp(tree.canopy_m() / 2.0, d_.mm(CANOPY_LEAST_MM), d_.mm(CANOPY_MOST_MM));
      d_.circle("Trees", at, radius,
                {.colour = std::string(TREE_EDGE),
                 .fill = std::string(TREE_GREEN),
                 .dashed = tree.canopy_from() == site::NOMINAL,
                 .weight_mm = CANOPY_WEIGHT_MM,
                 .wash = true,
                 .element_id = tree_description(tree)});
      d_.circle("Trees", at, d_.mm(TRUNK_MM),
                {.colour = std::string(TRUNK_GREEN),
                 .fill = std::string(TRUNK_GREEN),
                 .segments = 12,
                 .element_id = "SA TREE TRUNK"});
    }
    for (const Point2& h : b_.furniture.hydrants())
      d_.circle("Services", frame_.project(h[0], h[1]), d_.mm(HYDRANT_MM),
                {.colour = std::string(HYDRANT_BLUE), .fill = std::string(HYDRANT_BLUE)});
    for (const Point2& pole : b_.furniture.power_poles()) {
      const Point2 at = frame_.project(pole[0], pole[1]);
      const double half = d_.mm(POLE_LENGTH_MM) / 2.0;
      // The bar lies along the project X axis, whatever the bearing of north or of the street.
      const std::array<Point2, 2> bar{Point2{at[0] - half, at[1]}, Point2{at[0] + half, at[1]}};
      d_.line("Services", bar, {.colour = std::string(POLE_GREY)});
      d_.circle("Services", at, d_.mm(POLE_MM), {.colour = std::string(POLE_GREY)});
    }
    for (const Point2& lamp : b_.furniture.street_lamps()) {
      const Point2 at = frame_.project(lamp[0], lamp[1]);
      d_.circle("Services", at, d_.mm(LAMP_MM), {.colour = std::string(LAMP_EDGE), .fill = std::string(LAMP_YELLOW)});
      // Six strokes 60 degrees apart start at 1.3 mm, which leaves a gap of 0.3 mm around the
      // lamp's circle of 1 mm radius.
      for (int ray = 0; ray < 6; ++ray) {
        const double a = ray * 60.0 * std::numbers::pi / 180.0;
        const Point2 way{std::cos(a), std::sin(a)};
        const std::array<Point2, 2> stroke{plus(at, way, d_.mm(LAMP_RAY_FROM_MM)),
                                           plus(at, way, d_.mm(LAMP_RAY_TO_MM))};
        d_.line("Services", stroke, {.colour = std::string(LAMP_EDGE)});
      }
    }
  }

  // A box of lines at NEIGHBOUR_MM placed near `wanted` and written there.
  bool lines_box(std::string_view part, const std::string& text, const Point2& wanted, double step_mm, double reach_mm,
                 std::string_view colour) {
    // The height grows with the number of lines: three lines take 3.9 text heights. When no place
    // is found nothing is written, and the callers carry on without the label.
    const double h = LINE_PITCH * d_.mm(NEIGHBOUR_MM) * static_cast<double>(line_count(text));
    const auto spot = placer_.place(wanted[0], wanted[1], text_width_m(d_, text, NEIGHBOUR_MM), h, d_.mm(step_mm),
                                    d_.mm(reach_mm));
    if (!spot) return false;
    d_.text(part, text, *spot, NEIGHBOUR_MM, {.colour = std::string(colour)});
    return true;
  }

  void buildings_and_future() {
    for (const site::Building& building : b_.furniture.buildings()) {
      const std::vector<Point2> ring = projected(frame_, building.ring());
      if (ring.size() >= 3) closed("Buildings", ring, ROAD_GREY);
    }
    if (!future_) return;
    for (const site::Envelope& envelope : *future_) {
      // Envelope rings are drawn without projection, so they must already be in project metres, in
      // the same frame as this sheet.
      for (const site::Tier& tier : envelope.tiers())
        for (const site::Ring& ring : tier.rings()) closed("Future", ring, FUTURE_MAGENTA, FUTURE_WEIGHT_MM, true);
      const site::Ring& footprint = envelope.footprint();
      // An envelope without a usable footprint loses its caption but keeps the tier outlines drawn
      // above.
      if (footprint.size() < 3) continue;
      lines_box("Future", envelope.caption(), site::ring_centroid(footprint), CAPTION_STEP_MM, CAPTION_REACH_MM,
                FUTURE_MAGENTA);
    }
  }

  // Some envelope stands on the sheet: a future context that raised no
  // building draws nothing and has no legend row.
  bool future_drawn() const {
    // Looks for a ring in the same tiers that buildings_and_future draws, so that the legend row
    // follows the outlines.
    if (!future_) return false;
    for (const site::Envelope& envelope : *future_)
      for (const site::Tier& tier : envelope.tiers())
        if (!tier.rings().empty()) return true;
    return false;
  }

  void bus_stops() {
    for (const site::Stop& stop : b_.bus_stops) {
      const Point2 at = frame_.project(stop.lon(), stop.lat());
      d_.circle("Bus stops", at, d_.mm(STOP_MM), {.colour = std::string(BUS_BLUE), .fill = std::string(WHITE)});
      d_.text("Bus stops", "B", {at[0], at[1] - d_.mm(STOP_LETTER_DROP_MM)}, LABEL_MM);
      // The stop stays at its true position and its box is reserved afterwards. The 8 mm box just
      // encloses the circle of 4 mm radius, which keeps it out of the way of labels placed later.
      placer_.reserve(at[0], at[1], d_.mm(STOP_BOX_MM), d_.mm(STOP_BOX_MM));
    }
  }

  double to_boundary(const Point2& p) const {
    double best = INFINITY;
    // The modulo joins the last corner to the first, so the closing side is measured too. An empty
    // ring would give infinity.
    for (std::size_t k = 0; k < site_.size(); ++k)
      best = std::min(best, site::segment_distance(p, site_[k], site_[(k + 1) % site_.size()]));
    return best;
  }

  // Gives the storeys of the nearest building that records its levels, within 25 m. Buildings
  // without levels are passed over, so one farther off may answer; on a tie the first one found
  // stays.
  std::optional<int> storeys_near(const Point2& p) const {
    const site::Building* nearest = nullptr;
    double best = STOREY_REACH_M;
    for (const site::Building& building : b_.furniture.buildings()) {
      if (!building.levels()) continue;
      const double far = distance(p, frame_.project(building.lon(), building.lat()));
      // The test for no building yet lets one at exactly 25 m count, as it would not be less than
      // the starting value of best.
      if (far <= STOREY_REACH_M && (!nearest || far < best)) {
        nearest = &building;
        best = far;
      }
    }
    if (!nearest) return std::nullopt;
    return nearest->levels();
  }

  // The test runs in longitude and latitude, the zoning features' own coordinates, so nothing is
  // projected. Zones with a blank code are skipped, and the first remaining zone that contains the
  // point gives the label.
  std::optional<std::string> zone_at(const site::Neighbour& n) const {
    for (const site::Feature& zone : features_of(b_.zoning)) {
      const std::optional<std::string> code = property(zone, "SYM_CODE");
      if (!code || core::trimmed(*code).empty()) continue;
      if (feature_contains(zone, {n.lon(), n.lat()})) return site::zone_label(*code);
    }
    return std::nullopt;
  }

  void neighbours() {
    if (site_.size() < 3) return;
    struct Near {
      const site::Neighbour* neighbour;
      Point2 at;
      double distance;
    };
    std::vector<Near> near;
    for (const site::Neighbour& n : b_.neighbours) {
      const Point2 at = frame_.project(n.lon(), n.lat());
      near.push_back({&n, at, to_boundary(at)});
    }
    // Nearest first, so that close neighbours ask for label space before distant ones and the loop
    // can stop at the first one out of reach. The stable sort keeps the bundle's order for equal
    // distances.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
    for (const Near& n : near) {
      if (!(n.distance <= NEIGHBOUR_REACH_M + REACH_SLACK_M)) break;
      // The distance to the boundary has no sign, so a point just inside the site would otherwise
      // pass as a close neighbour.
      if (site::point_in_ring(n.at[0], n.at[1], site_)) continue;
      // The number comes first, and storeys and zone add lines only when known: "12a" with two
      // storeys and no zone becomes "12A" over "2 STOREY".
      std::vector<std::string> lines{core::ascii_upper(n.neighbour->house_number())};
      if (const auto storeys = storeys_near(n.at)) lines.push_back(std::to_string(*storeys) + " STOREY");
      if (const auto zone = zone_at(*n.neighbour)) lines.push_back(*zone);
      lines_box("Neighbours", core::join(lines, "\n"), n.at, STEP_MM, NEIGHBOUR_REACH_MM, INK);
    }
  }

  void site_lines() {
    // All the kept rings are outlined, not just the largest one that the measurements use.
    for (const PlaneRing& ring : rings_) closed("Site", ring, SITE_RED, SITE_WEIGHT_MM, true);
    for (const site::Feature& lot : features_of(b_.site_lots))
      for (const PlaneRing& ring : feature_rings(frame_, lot)) closed("Site lots", ring, SITE_RED);
  }

  // Stores the contour description for the legend as well as building the ground. Without a
  // description there is no ground, and survey then receives a null pointer.
  std::optional<site::Ground> ground_of() {
    contour_legend_ = site::described(b_.contours);
    if (!contour_legend_) return std::nullopt;
    std::vector<site::LevelLine> lines;
    // The levels go in unrounded; only the labels on the sheet use whole metres.
    for (const site::Contour& contour : b_.contours)
      lines.emplace_back(contour.elevation(), projected(frame_, contour.coords()));
    return site::Ground(lines, contour_legend_->interval_m, site::Ground::DEFAULT_REACH_M, site::Ground::DEFAULT_CELL_M,
                        cli::check_stop);
  }

  // Rows appear in the order they are added. Most optional rows depend on the bundle holding such
  // a feature, while a few, such as noise and sun, are listed regardless.
  std::vector<LegendRow> legend_rows() const {
    // For "text" rows the second argument holds the sample wording, such as "RL 24.5", in the
    // place where other kinds give a colour.
    const auto row = [](std::string kind, std::string_view colour, std::optional<std::string_view> contour,
                        std::string label) {
      return LegendRow{std::move(kind), std::string(colour),
                       contour ? std::optional<std::string>(std::string(*contour)) : std::nullopt, std::move(label)};
    };
    const site::Furniture& f = b_.furniture;
    std::vector<LegendRow> rows{
        row("dashed", SITE_RED, {}, "SITE"), row("dashed", DIMENSION_BLUE, {}, "FALL OF TERRAIN"),
        row("text", "SB 30.48", {}, "BOUNDARY DIMENSION (m)"), row("text", "RL 24.5", {}, "SURFACE LEVEL (AHD)")};
    if (contour_legend_)
      rows.push_back(
          row("line", CONTOUR_BROWN, {},
              "CONTOURS AT " + core::general(contour_legend_->interval_m) + " m AHD, " + contour_legend_->legend));
    rows.push_back(row("text", "12 / R3", {}, "NEIGHBOUR: NUMBER, STOREYS, ZONE"));
    if (!f.parking_lanes().empty()) rows.push_back(row("fill", PARKING_PLUM, PARKING_EDGE, "STREET PARKING ZONE"));
    if (!f.driveways().empty()) rows.push_back(row("fill", DRIVEWAY_YELLOW, DRIVEWAY_EDGE, "VEHICULAR ACCESS"));
    const bool lanes = std::any_of(b_.roads.begin(), b_.roads.end(),
                                   [](const site::Road& r) { return r.lanes() && *r.lanes() > 0; });
    if (lanes || !f.oneway_roads().empty()) rows.push_back(row("line", ROAD_GREY, {}, "TRAFFIC DIRECTION AND LANES"));
    const auto nominal = [](const site::Tree& t) { return t.canopy_from() == site::NOMINAL; };
    // all_of is true for an empty list, so a site without trees gets neither tree row; a mix of
    // measured and nominal canopies gets both.
    if (!std::all_of(f.trees().begin(), f.trees().end(), nominal))
      rows.push_back(row("wash", TREE_GREEN, TREE_EDGE, "TREE, CANOPY TO SCALE"));
    if (std::any_of(f.trees().begin(), f.trees().end(), nominal))
      rows.push_back(row("dashed wash", TREE_GREEN, TREE_EDGE,
                         "TREE, SIZE NOT RECORDED (" + core::general(site::NOMINAL_CANOPY_M) + " m SHOWN)"));
    if (!f.power_poles().empty()) rows.push_back(row("line", POLE_GREY, {}, "POWER POLE"));
    if (!f.street_lamps().empty()) rows.push_back(row("fill", LAMP_YELLOW, LAMP_EDGE, "LIGHT POLE"));
    if (!f.hydrants().empty()) rows.push_back(row("fill", HYDRANT_BLUE, {}, "HYDRANT"));
    if (!b_.bus_stops.empty()) rows.push_back(row("text", "B", {}, "BUS STOPS"));
    if (!f.buildings().empty()) rows.push_back(row("line", ROAD_GREY, {}, "BUILDING FOOTPRINTS (OSM)"));
    if (future_drawn()) rows.push_back(row("dashed", FUTURE_MAGENTA, {}, "FUTURE CONTEXT: LEP + ADG 3F ENVELOPE"));
    rows.push_back(row("line", NOISE_BLUE, {}, "NOISE SOURCE"));
    rows.push_back(row("fill", WHITE, WIND_BLUE, "PREVAILING BREEZES"));
    rows.push_back(row("fill", SUN_YELLOW, SUN_LINE, "WINTER / SUMMER SUN (AM/PM)"));
    // The set gives one row per kind however many mains there are, in alphabetical order.
    std::set<std::string> kinds;
    for (const site::Utility& u : f.utilities()) kinds.insert(u.kind());
    for (const std::string& kind : kinds)
      rows.push_back(
          row("dashed", utility_colour(kind).value_or(UNKNOWN_UTILITY), {}, core::ascii_upper(kind) + " MAIN"));
    return rows;
  }

  const site::SiteBundle& b_;
  const Frame& frame_;
  std::optional<std::span<const site::Envelope>> future_;
  studies::Placer& placer_;
  Drawing d_;
  std::vector<PlaneRing> rings_;  // the projected site rings
  PlaneRing site_;                // the largest of them
  Point2 centroid_{};
  // Empty until ground_of has run, and still empty afterwards when the contours have no
  // description; the contour row is then left out.
  std::optional<site::ContourLegend> contour_legend_;
};

}  // namespace

// A caller's placer is used by reference, so it can carry reservations in and keeps those made
// here. Without one, a local placer serves this sheet and lasts until compose has returned.
Drawing site_drawing(const site::SiteBundle& bundle, const Frame& frame,
                     std::optional<std::span<const site::Envelope>> future, studies::Placer* placer) {
  studies::Placer own;
  return SiteSheet(bundle, frame, future, placer ? *placer : own).compose();
}

}  // namespace quembra::sheets
