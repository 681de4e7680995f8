/*
 * Turns xy chromaticities into RGB/XYZ matrices and evaluates the PQ, HLG and BT.1886 transfer
 * curves. RgbToXyz solves for the primaries' scale with Inverse, and GamutConversion chains one
 * RgbToXyz with the inverse of another. Each transfer function clamps its input to 0..1 first.
 */
#include "media/ColourMath.h"

#include <algorithm>
#include <cmath>

Matrix3 RgbToXyz(const Chromaticities& p) {
  // Columns: each primary's XYZ at unit luminance, then scaled so that R = G = B = 1 is white.
  const auto xyz = [](double x, double y) {
    return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y};
  };
  const auto r = xyz(p.rx, p.ry), g = xyz(p.gx, p.gy), b = xyz(p.bx, p.by), w = xyz(p.wx, p.wy);
  const Matrix3 primaries{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
  const Matrix3 inverse = Inverse(primaries);
  // s solves primaries · s = w, so scaling column j by s[j] makes RGB (1, 1, 1) land exactly on
  // the white's XYZ with Y = 1.
  std::array<double, 3> s{};
  for (int i = 0; i < 3; ++i)
    s[i] = inverse[i][0] * w[0] + inverse[i][1] * w[1] + inverse[i][2] * w[2];
  Matrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = primaries[i][j] * s[j];
  return m;
}

Matrix3 Inverse(const Matrix3& m) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  // The matrix is inverted by cofactors over this determinant, so the primaries must not lie on
  // one line (det 0 divides by zero).
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
           {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
           {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

Matrix3 GamutConversion(const Chromaticities& from, const Chromaticities& to) {
  // The matrices apply right to left: source RGB to XYZ, then XYZ to target RGB.
  return Multiply(Inverse(RgbToXyz(to)), RgbToXyz(from));
}

double PqToNits(double signal) {
  constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
  constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
  const double e = std::pow(std::clamp(signal, 0.0, 1.0), 1 / m2);
  // The constants meet at the ends: signal 1 gives e = 1 and (1 − c1)/(c2 − c3) =
  // 0.1640625/0.1640625 = 1, hence 10000 nits. Signal 0 gives 0 nits.
  return 10000 * std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
}

double HlgToScene(double signal) {
  constexpr double a = 0.17883277, b = 1 - 4 * a;
  const double c = 0.5 - a * std::log(4 * a);
  const double e = std::clamp(signal, 0.0, 1.0);
  // The two branches join at e = 0.5: 0.25/3 = 1/12, and exp(ln 4a) + b = 4a + 1 − 4a = 1, also
  // over 12.
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

// At 2000 nits this gives 1.2 + 0.42 · 0.301 ≈ 1.33.
double HlgSystemGamma(double peakNits) { return 1.2 + 0.42 * std::log10(peakNits / 1000); }

double Bt1886InverseEotf(double linear) { return std::pow(std::clamp(linear, 0.0, 1.0), 1 / 2.4); }
