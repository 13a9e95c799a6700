/*
 * Measures how far apart two colours look. `lab_of` takes an sRGB colour through linear light and
 * XYZ to CIELAB, and `delta_e_2000` compares two such results by lightness, chroma and hue. Hues
 * are kept in degrees and converted only for the trigonometric calls.
 */
#include "studies/drawing/colour_difference.hpp"

#include <cmath>
#include <numbers>

namespace quembra::studies {

namespace {

constexpr double PI = std::numbers::pi;

// Undoes the sRGB transfer curve, giving linear light from 0 to 1; the darkest channels use its
// straight part.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The two branches meet at EPSILON, where both give 6/29, so the curve has no jump.
double lab_f(double t) {
  constexpr double EPSILON = 216.0 / 24389.0, KAPPA = 24389.0 / 27.0;
  return t > EPSILON ? std::cbrt(t) : (KAPPA * t + 16.0) / 116.0;
}

double degrees(double radians) { return radians * 180.0 / PI; }
double radians(double degrees) { return degrees * PI / 180.0; }

// Takes `b` first, as `atan2` does. Negative angles are raised by a full turn, so -90 becomes 270;
// a grey has no hue and gets 0.
double hue_of(double b, double a) {
  if (a == 0.0 && b == 0.0) return 0.0;
  const double h = degrees(std::atan2(b, a));
  return h < 0.0 ? h + 360.0 : h;
}

}  // namespace

Lab lab_of(const Rgb& rgb) {
  const double r = linear(rgb[0]), g = linear(rgb[1]), b = linear(rgb[2]);
  // sRGB primaries to XYZ, each over the D65 white.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  // White (255, 255, 255) gives 1 for all three ratios, hence L* 100 and a* and b* 0.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double delta_e_2000(const Lab& x, const Lab& y) {
  const auto [l1, a1, b1] = x;
  const auto [l2, a2, b2] = y;
  const double c_mean = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0;
  const double c7 = std::pow(c_mean, 7.0);
  // `g` is near 0.5 for greyish colours and falls towards 0 for vivid ones, so a* is stretched
  // mostly near grey.
  const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
  const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
  const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);
  const double h1p = hue_of(b1, a1p), h2p = hue_of(b2, a2p);

  const double dl = l2 - l1, dc = c2p - c1p;
  double dh = 0.0;
  if (c1p * c2p != 0.0) {
    // Takes the shorter way round the hue circle: from 350 to 10 the plain difference is -340,
    // which becomes 20.
    dh = h2p - h1p;
    if (dh > 180.0) dh -= 360.0;
    else if (dh < -180.0) dh += 360.0;
  }
  const double dhh = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

  const double l_mean = (l1 + l2) / 2.0, cp_mean = (c1p + c2p) / 2.0;
  // If either colour is grey its hue is 0, so the undivided sum is simply the other colour's hue.
  double h_mean = h1p + h2p;
  if (c1p * c2p != 0.0) {
    // Hues more than 180 apart are averaged across the 0 mark: 350 and 10 give 0, not 180, and 300
    // and 100 give 20.
    if (std::abs(h1p - h2p) <= 180.0) h_mean /= 2.0;
    else h_mean = h_mean < 360.0 ? (h_mean + 360.0) / 2.0 : (h_mean - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30.0)) + 0.24 * std::cos(radians(2.0 * h_mean)) +
                   0.32 * std::cos(radians(3.0 * h_mean + 6.0)) - 0.20 * std::cos(radians(4.0 * h_mean - 63.0));
  const double turn = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
  const double cp7 = std::pow(cp_mean, 7.0);
  const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
  const double l50 = std::pow(l_mean - 50.0, 2.0);
  const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
  const double sc = 1.0 + 0.045 * cp_mean, sh = 1.0 + 0.015 * cp_mean * t;
  // This term links the chroma and hue differences and matters mainly for blues, as `turn` peaks
  // at a mean hue of 275.
  const double rt = -std::sin(radians(2.0 * turn)) * rc;
  const double tl = dl / sl, tc = dc / sc, th = dhh / sh;
  return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

}  // namespace quembra::studies
