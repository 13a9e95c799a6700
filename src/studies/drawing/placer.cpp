/*
 * Finds room for labels among boxes and lines already registered. place times search, which tries
 * the wanted spot and then the rings, testing each against boxes_ and segments_; a spot found is
 * granted as a new box, so later labels keep off it. Boxes and lines must therefore be registered
 * before the place calls they should affect. free asks the same question for an unturned box
 * without claiming anything.
 */
#include "studies/drawing/placer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quembra::studies {

namespace {

bool usable(double x, double y, double w, double h) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0;
}

// Radii are whole multiples of the step; the tolerance keeps a largest radius
// that is a multiple on paper (12 mm at 4 mm steps) from being lost to rounding.
constexpr double RADIUS_TOLERANCE = 1e-9;
constexpr int CANDIDATES = 12;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte accented letter
// counts once.
std::size_t code_points(std::string_view line) {
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Whether the segment from a to b passes through the box |u| <= hw, |v| <= hh
// (Liang-Barsky clipping).
bool crosses_box(const Point2& a, const Point2& b, double hw, double hh) {
  // t0 to t1 is the stretch of the segment still inside. From (-2, 0) to (2, 0) with hw = hh = 1,
  // the left side raises t0 to 0.25 and the right side lowers t1 to 0.75, so it crosses. Merely
  // touching the box counts too.
  double t0 = 0.0, t1 = 1.0;
  const double du = b[0] - a[0], dv = b[1] - a[1];
  for (const auto& [p, q] : {std::pair{-du, a[0] + hw}, {du, hw - a[0]}, {-dv, a[1] + hh}, {dv, hh - a[1]}}) {
    // The segment runs parallel to this side: it is wholly outside when q is negative, otherwise
    // this side sets no limit, and dividing by p must be avoided.
    if (p == 0.0) {
      if (q < 0.0) return false;
      continue;
    }
    const double t = q / p;
    if (p < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

Lettering lettering(std::string_view text, double height_mm) {
  std::size_t longest = 0, lines = 1;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    longest = std::max(longest, code_points(text.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1, ++lines;
  }
  return {static_cast<double>(longest) * height_mm * LETTER_WIDTH, static_cast<double>(lines) * height_mm * LINE_PITCH};
}

void Placer::reserve(double x, double y, double w, double h) {
  if (!usable(x, y, w, h)) return;
  boxes_.push_back({x - w / 2.0, y - h / 2.0, w, h});
}

// Takes its sizes unchecked, because search tests them before trying a spot.
void Placer::grant(double x, double y, double w, double h) { boxes_.push_back({x - w / 2.0, y - h / 2.0, w, h, true}); }

void Placer::keep_off(std::span<const Point2> line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point2& a = line[i - 1];
    const Point2& b = line[i];
    if (std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(b[0]) && std::isfinite(b[1]))
      segments_.push_back({a, b});
  }
}

bool Placer::off_lines(double x, double y, double w, double h, double angle_rad, double gap) const {
  const double c = std::cos(angle_rad), s = std::sin(angle_rad);
  // Each segment in the label's own frame, where the label is the box about the origin.
  const auto local = [&](const Point2& p) {
    const double dx = p[0] - x, dy = p[1] - y;
    return Point2{dx * c + dy * s, -dx * s + dy * c};
  };
  for (const auto& [a, b] : segments_)
    if (crosses_box(local(a), local(b), w / 2.0 + gap, h / 2.0 + gap)) return false;
  return true;
}

bool Placer::free(double x, double y, double w, double h, double gap) const {
  return off_lines(x, y, w, h, 0.0, gap) && free_of_boxes(x, y, w, h, gap);
}

// The comparisons are strict, so boxes exactly the gap apart are free of each other.
bool Placer::free_of_boxes(double x, double y, double w, double h, double gap) const {
  const double left = x - w / 2.0;
  const double right = left + w;
  const double bottom = y - h / 2.0;
  const double top = bottom + h;
  for (const Box& b : boxes_) {
    if (left < b.left + b.width + gap && right + gap > b.left && bottom < b.bottom + b.height + gap &&
        top + gap > b.bottom)
      return false;
  }
  return true;
}

std::optional<Point2> Placer::place(double x, double y, double w, double h, double step, double max_radius,
                                    double angle_rad, const Allowed& allowed) {
  const auto start = std::chrono::steady_clock::now();
  std::optional<Point2> spot = search(x, y, w, h, step, max_radius, angle_rad, allowed);
  busy_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  return spot;
}

std::optional<Point2> Placer::search(double x, double y, double w, double h, double step, double max_radius,
                                     double angle_rad, const Allowed& allowed) {
  if (!std::isfinite(angle_rad)) return std::nullopt;
  const double c = std::abs(std::cos(angle_rad));
  const double s = std::abs(std::sin(angle_rad));
  // The upright box around the turned label: 4 x 2 turned by 90 degrees takes 2 x 4. The absolute
  // values make this hold in every quadrant.
  const double fw = w * c + h * s;
  const double fh = w * s + h * c;
  // w and h are tested on their own as well, since a negative one can hide in a positive
  // footprint.
  if (!usable(x, y, fw, fh) || !(w > 0.0) || !(h > 0.0)) return std::nullopt;
  // Without a usable step the gap is zero and only the wanted spot is tried.
  const double gap = (std::isfinite(step) && step > 0.0) ? step / 4.0 : 0.0;
  const auto open = [&](double cx, double cy) {
    // The caller's test comes last, so it is asked only about spots already clear of boxes and
    // lines.
    return free_of_boxes(cx, cy, fw, fh, gap) && off_lines(cx, cy, w, h, angle_rad, gap) &&
           (!allowed || allowed({cx, cy}));
  };
  if (open(x, y)) {
    grant(x, y, fw, fh);
    return Point2{x, y};
  }
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(max_radius)) return std::nullopt;
  const double limit = max_radius * (1.0 + RADIUS_TOLERANCE);
  // With step 4 and max_radius 12 the rings lie at 4, 8 and 12, at most 36 candidates after the
  // wanted spot. Multiplying by k keeps rounding from adding up from ring to ring.
  for (int k = 1; k * step <= limit; ++k) {
    const double r = k * step;
    for (int i = 0; i < CANDIDATES; ++i) {
      const double a = 2.0 * std::numbers::pi * i / CANDIDATES;
      const double cx = x + r * std::cos(a);
      const double cy = y + r * std::sin(a);
      if (open(cx, cy)) {
        grant(cx, cy, fw, fh);
        return Point2{cx, cy};
      }
    }
  }
  return std::nullopt;
}

}  // namespace quembra::studies
