#include "studies/drawing/placer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quembra::archicad {

namespace {

bool usable(double x, double y, double w, double h) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0;
}

// Radii are whole multiples of the step; the tolerance keeps a largest radius
// that is a multiple on paper (12 mm at 4 mm steps) from being lost to rounding.
constexpr double RADIUS_TOLERANCE = 1e-9;
constexpr int CANDIDATES = 12;

std::size_t code_points(std::string_view line) {
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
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

void Placer::grant(double x, double y, double w, double h) { boxes_.push_back({x - w / 2.0, y - h / 2.0, w, h, true}); }

bool Placer::free(double x, double y, double w, double h, double gap) const {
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
  const double fw = w * c + h * s;
  const double fh = w * s + h * c;
  if (!usable(x, y, fw, fh) || !(w > 0.0) || !(h > 0.0)) return std::nullopt;
  const double gap = (std::isfinite(step) && step > 0.0) ? step / 4.0 : 0.0;
  const auto open = [&](double cx, double cy) { return free(cx, cy, fw, fh, gap) && (!allowed || allowed({cx, cy})); };
  if (open(x, y)) {
    grant(x, y, fw, fh);
    return Point2{x, y};
  }
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(max_radius)) return std::nullopt;
  const double limit = max_radius * (1.0 + RADIUS_TOLERANCE);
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

}  // namespace quembra::archicad
