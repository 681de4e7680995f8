// The arithmetic of video colour, free of any framework: transfer functions of SDR and HDR
// video, RGB primaries as matrices, and the tone curve that brings HDR highlights into an SDR
// picture. Values are relative (1.0 = the signal's or the display's reference) unless a name
// says nits.
#pragma once

#include <array>

using Matrix3 = std::array<std::array<double, 3>, 3>;

// CIE xy chromaticities of the three primaries and of the white point.
struct Chromaticities {
  double rx, ry, gx, gy, bx, by, wx, wy;
};

inline constexpr Chromaticities Bt709Primaries{0.640, 0.330, 0.300,  0.600,
                                               0.150, 0.060, 0.3127, 0.3290};
inline constexpr Chromaticities Bt2020Primaries{0.708, 0.292, 0.170,  0.797,
                                                0.131, 0.046, 0.3127, 0.3290};

// Linear RGB in `primaries` to CIE XYZ (Y = 1 for white).
Matrix3 RgbToXyz(const Chromaticities& primaries);
Matrix3 Inverse(const Matrix3& m);
Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
// Linear RGB of `from` to linear RGB of `to` (same white: no adaptation). Colours outside the
// target gamut come out negative or above 1; the caller clips.
Matrix3 GamutConversion(const Chromaticities& from, const Chromaticities& to);

// SMPTE ST 2084 (PQ): signal 0..1 to display light in nits (0..10000).
double PqToNits(double signal);
// ARIB STD-B67 / BT.2100 HLG inverse OETF: signal 0..1 to scene light 0..1.
double HlgToScene(double signal);
// The HLG system gamma of BT.2100 for a display of `peakNits` (1.2 at 1000 nits).
double HlgSystemGamma(double peakNits);
// BT.1886's display (an ideal one, black at 0) inverted: display light 0..1 to the SDR signal
// that shows it.
double Bt1886InverseEotf(double linear);

// A value as numerator over denominator, so that several divisions can become one.
template <typename T>
struct Fraction {
  T numerator, denominator;
};

// John Hable's filmic curve as video tools use it for tone mapping, of light x in units of the
// SDR reference white (100 nits): hable(x) / hable(peak) maps 0..peak onto 0..1. Here of
// x = numerator / denominator, and as a fraction itself.
template <typename T>
constexpr Fraction<T> HableCurveFraction(T numerator, T denominator) {
  constexpr T a = T(0.15), b = T(0.50), c = T(0.10), d = T(0.20), e = T(0.02), f = T(0.30);
  const T n = numerator, m = denominator;
  const T top = n * (n * a + b * c * m) + d * e * m * m;
  const T bottom = n * (n * a + b * m) + d * f * m * m;
  return {top - e / f * bottom, bottom};
}

template <typename T>
constexpr T HableCurve(T x) {
  const Fraction<T> curve = HableCurveFraction(x, T(1));
  return curve.numerator / curve.denominator;
}
