/*
 * Fits the fetched site boundary to the drawn one by a turn and a move, without scaling, and keeps
 * the result as JSON. fit_frame reduces both sides to convex hulls, turns the site hull until the
 * longest sides are parallel, moves it so the centroids meet and measures what distance remains.
 * The resulting Fit holds the corrected frame along with the turn and shift that led to it.
 * save_fit writes that out, and load_fit reads it back through from_dict, turning parse and field
 * errors into one message that names the file.
 */
#include "sheets/placement/boundary_fit.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "core/convex_hull.hpp"
#include "core/text.hpp"
#include "io/json_depth.hpp"
#include "io/result_file.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

using Ring = std::vector<Point2>;

bool finite_vertex(const Point2& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Angle of the longest side in [0, 180) degrees; a later side wins only when
// strictly longer, so a square keeps its first side.
double hull_direction(const Ring& hull) {
  // Starting below zero lets the first side win whatever its length.
  double best = -1.0;
  double angle = 0.0;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point2& a = hull[i];
    const Point2& b = hull[(i + 1) % hull.size()];
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double length = std::hypot(dx, dy);
    if (length > best) {
      best = length;
      angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    }
  }
  // A side has no direction of travel, so opposite headings fold together: -30 and 150 degrees
  // both give 150.
  angle -= 180.0 * std::floor(angle / 180.0);
  // A tiny negative angle such as -1e-20 rounds to exactly 180 once 180 is added, which would
  // break the half-open range.
  return angle >= 180.0 ? 0.0 : angle;
}

// ((their - our + 90) mod 180) - 90 with a floored modulo, so the turn lies in [-90, 90).
double turn_between(double their, double our) {
  // Sides 180 degrees apart are parallel, so the smaller turn is taken: their 170 and our 10 give
  // x = 250, m = 70 and a turn of -20, not 160.
  const double x = their - our + 90.0;
  double m = x - 180.0 * std::floor(x / 180.0);
  if (m >= 180.0) m = 0.0;
  return m - 90.0;
}

double distance_to_segment(const Point2& p, const Point2& a, const Point2& b) {
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  const double length2 = dx * dx + dy * dy;
  // Both ends coincide, so there is no line to project on and the division below would be by zero.
  if (length2 == 0.0) return std::hypot(p[0] - b[0], p[1] - b[1]);
  double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2;
  // Clamping keeps the nearest point on the segment: beyond either end, the distance is to that
  // end and not to the line extended.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

// The modulo joins the last vertex to the first, so the ring need not repeat its starting point.
// An empty ring gives infinity.
double distance_to_boundary(const Point2& p, const Ring& ring) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < ring.size(); ++i)
    best = std::min(best, distance_to_segment(p, ring[i], ring[(i + 1) % ring.size()]));
  return best;
}

// A corner within a micrometre of the line through its neighbours is no corner:
// points clicked along a straight side come back from the hull a hair off it,
// and would split the longest side and count as drawn corners.
constexpr double STRAIGHT_M = 1e-6;

bool straight_at(const Ring& hull, std::size_t i) {
  const Point2& a = hull[(i + hull.size() - 1) % hull.size()];
  const Point2& b = hull[i];
  const Point2& c = hull[(i + 1) % hull.size()];
  const double base = std::hypot(c[0] - a[0], c[1] - a[1]);
  // The cross product is twice the area of the triangle a, b, c, so dividing it by the base gives
  // b's distance from the line through a and c.
  const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return base > 0.0 && std::abs(cross) / base <= STRAIGHT_M;
}

Ring without_straight_corners(Ring hull) {
  std::size_t i = 0;
  // After an erase the next corner slides into position i, so i stays put. Three corners are kept
  // whatever their shape, since fewer would make no hull.
  while (hull.size() > 3 && i < hull.size()) {
    if (straight_at(hull, i)) hull.erase(hull.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  return hull;
}

std::string value_text(const nlohmann::json& value) { return value.dump(); }

// The reference points into the object passed in, so that object must outlive it.
const nlohmann::json& required(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw std::invalid_argument(fmt::format("'{}' is missing", key));
  return *found;
}

double number(const nlohmann::json& value, const char* key) {
  if (!value.is_number())
    throw std::invalid_argument(fmt::format("'{}' must be a number, not {}", key, value_text(value)));
  return value.get<double>();
}

Point2 pair(const nlohmann::json& value, const char* key) {
  // The size is checked before the elements are read, as indexing past the end of a const array is
  // undefined.
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
    throw std::invalid_argument(fmt::format("'{}' must be two numbers, not {}", key, value_text(value)));
  return {value[0].get<double>(), value[1].get<double>()};
}

// A JSON number that holds a whole value within [low, high].
int whole(const nlohmann::json& value, const char* key, int low, int high, const char* range) {
  if (value.is_number()) {
    const double x = value.get<double>();
    // The range is tested while the value is still a double, so the cast cannot overflow. 56.0 is
    // accepted as 56, and 56.5 is refused.
    if (x == std::floor(x) && x >= low && x <= high) return static_cast<int>(x);
  }
  throw std::invalid_argument(fmt::format("'{}' must be a whole number {}, not {}", key, range, value_text(value)));
}

}  // namespace

std::string Fit::describe() const {
  return fmt::format(
      "turned {:+.2f} deg and moved ({:+.1f}, {:+.1f}) m to sit on the {} boundary points drawn in the file; "
      "residual {:.2f} m",
      turn_deg_, shift_[0], shift_[1], drawn_points_, residual_m_);
}

// The frame members written are those of the corrected frame, with the turn and shift already in
// them.
nlohmann::ordered_json Fit::to_json() const {
  nlohmann::ordered_json out;
  out["zone"] = frame_.zone();
  out["origin"] = {frame_.origin()[0], frame_.origin()[1]};
  out["plus_y_bearing_deg"] = frame_.plus_y_bearing_deg();
  out["convergence_deg"] = frame_.convergence_deg();
  out["turn_deg"] = turn_deg_;
  out["shift"] = {shift_[0], shift_[1]};
  out["residual_m"] = residual_m_;
  out["drawn_points"] = drawn_points_;
  return out;
}

// The stored frame is rebuilt as it stands, and the turn and shift are carried along as a record;
// applying them again would move the site twice. convergence_deg and drawn_points may be absent
// and then read as 0, while the other members are required.
Fit Fit::from_dict(const nlohmann::json& object) {
  if (!object.is_object()) throw std::invalid_argument("a fit must be a JSON object, not " + value_text(object));
  const int zone = whole(required(object, "zone"), "zone", 1, 60, "from 1 to 60");
  const Point2 origin = pair(required(object, "origin"), "origin");
  const double bearing = number(required(object, "plus_y_bearing_deg"), "plus_y_bearing_deg");
  // Presence is tested first because operator[] on a const object must not be given a missing key.
  const double convergence = object.contains("convergence_deg") ? number(object["convergence_deg"], "convergence_deg")
                                                                : 0.0;
  const double turn = number(required(object, "turn_deg"), "turn_deg");
  const Point2 shift = pair(required(object, "shift"), "shift");
  const double residual = number(required(object, "residual_m"), "residual_m");
  const int drawn = object.contains("drawn_points") ? whole(object["drawn_points"], "drawn_points", 0,
                                                            std::numeric_limits<int>::max(), "of 0 or more")
                                                    : 0;
  return Fit(Frame(zone, origin, bearing, convergence), turn, shift, residual, drawn);
}

Fit fit_frame(const Frame& frame, std::span<const std::vector<Point2>> site_rings, std::span<const Point2> drawn) {
  Ring ours_projected;
  for (const auto& ring : site_rings)
    for (const Point2& lonlat : ring) {
      const Point2 p = frame.project(lonlat[0], lonlat[1]);
      if (finite_vertex(p)) ours_projected.push_back(p);
    }
  Ring theirs_read;
  for (const Point2& p : drawn)
    if (finite_vertex(p)) theirs_read.push_back(p);
  // Hulls make the fit independent of the order in which points were drawn, at the price of
  // filling in any concave part of either boundary.
  const Ring ours = without_straight_corners(core::convex_hull(ours_projected));
  const Ring theirs = without_straight_corners(core::convex_hull(theirs_read));
  if (ours.size() < 3 || theirs.size() < 3)
    throw std::invalid_argument("a boundary fit needs three points on each side");

  const double turn = turn_between(hull_direction(theirs), hull_direction(ours));
  const double c = std::cos(turn * std::numbers::pi / 180.0);
  const double s = std::sin(turn * std::numbers::pi / 180.0);
  Ring turned;
  turned.reserve(ours.size());
  // The turn is about the project origin: at -90 degrees the point (10, 0) goes to (0, -10).
  for (const Point2& p : ours) turned.push_back({p[0] * c - p[1] * s, p[0] * s + p[1] * c});
  const Point2 their_centre = site::ring_centroid(theirs);
  // Taken from the turned hull, since turning about the origin moves the centroid too; a shift
  // worked out beforehand would miss.
  const Point2 our_centre = site::ring_centroid(turned);
  const Point2 shift{their_centre[0] - our_centre[0], their_centre[1] - our_centre[1]};
  Ring landed = turned;
  for (Point2& p : landed) p = {p[0] + shift[0], p[1] + shift[1]};

  // Drawn corners are measured to the nearest point of the landed outline, not to a matching
  // corner. Distances of 0.1, 0.1, 0.3 and 0.3 m give a residual of 0.2 m.
  double total = 0.0;
  for (const Point2& corner : theirs) total += distance_to_boundary(corner, landed);
  const double residual = total / static_cast<double>(theirs.size());
  return Fit(frame.turned_and_moved(turn, shift), turn, shift, residual, static_cast<int>(theirs.size()));
}

void save_fit(const std::filesystem::path& path, const Fit& fit) {
  io::write_result_file(path, fit.to_json().dump(2) + "\n");
}

Fit load_fit(const std::filesystem::path& path) {
  // Builds the exception without throwing it, so each call site keeps a visible throw.
  const auto refuse = [&](const std::string& reason) {
    return std::invalid_argument(fmt::format("{} is not a boundary fit: {}. Delete it to fit the site again.",
                                             core::quoted(path.string()), reason));
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) throw refuse("it cannot be opened");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json object;
  try {
    object = io::read_json<nlohmann::json>(text.str());
  } catch (const io::JsonRefusal& refusal) {
    // Nesting that is too deep and trailing text keep their own reasons; plain bad JSON falls out
    // of the switch to the general message.
    switch (refusal.kind()) {
      case io::JsonRefusal::Kind::too_deep: throw refuse(std::string("it is ") + refusal.what());
      case io::JsonRefusal::Kind::trailing: throw refuse(refusal.what());
      case io::JsonRefusal::Kind::not_json: break;
    }
    throw refuse("it is not JSON");
  }
  // from_dict knows the member at fault but not the file, so its reason is wrapped again with the
  // path.
  try {
    return Fit::from_dict(object);
  } catch (const std::invalid_argument& error) {
    throw refuse(error.what());
  }
}

}  // namespace quembra::sheets
