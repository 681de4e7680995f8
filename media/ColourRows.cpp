#include "media/ColourRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

// A row goes through passes over whole rows, each a function of its own whose arrays cannot
// overlap (__restrict), so that the compiler turns the arithmetic into vector code; only the
// table lookups stay one sample at a time. The passes compute each pixel alone and in the same
// order whatever the row or band, so the pixels never depend on how a frame is split.

// The arithmetic passes are compiled twice, for AVX2 (eight values at a time) and for the
// baseline, and the processor's best is chosen once when the program loads. Neither uses fused
// multiply-add, so both give the same bytes.
#if defined(__x86_64__) && defined(__GNUC__)
#define PICTOREL_VECTOR_PASS __attribute__((target_clones("avx2", "default")))
#else
#define PICTOREL_VECTOR_PASS
#endif

namespace {

// Table sizes: the HDR signal (10 or 12 bits) is looked up at 16 steps per 10-bit code, the
// scene luminance of HLG likewise.
constexpr int SignalSteps = 16384;
constexpr int LuminanceSteps = 16384;
// The tone-mapped light (0..1) is looked up by its floating-point bits: 1024 steps in each
// octave from 2^-24 to 1, each a 0.1% step of light, far below one step of the 8-bit signal
// (which the light's 1/2.4 power at 2^-24 leaves at a quarter of a step).
constexpr int LightOctaves = 24;
constexpr int LightStepBits = 10;
constexpr int LightSteps = (LightOctaves << LightStepBits) + 1;
constexpr int LightShift = 23 - LightStepBits;
// Tone-mapped light above twice the SDR reference white fades towards grey.
constexpr float DesaturationStart = 2.0f;
// Light in units of the SDR reference white.
constexpr double ReferenceWhiteNits = 100;

// Where luma position `position` falls between two chroma samples (`sub` luma samples per
// chroma sample, sited between luma samples or on the first, `count` chroma samples).
struct Between {
  int first, second;
  float secondWeight;
};

Between between(int position, int sub, bool centred, int count) {
  const double site = (position - (centred ? (sub - 1) / 2.0 : 0.0)) / sub;
  const double base = std::floor(site);
  const int first = int(base);
  const auto clampIndex = [count](int i) { return std::clamp(i, 0, count - 1); };
  return {clampIndex(first), clampIndex(first + 1), float(site - base)};
}

// Comparisons by value, which the vectoriser turns into vector minima and maxima (std::min and
// std::max, by reference, it leaves alone).
inline float atLeast(float value, float least) { return value > least ? value : least; }
inline float within(float value, float least, float most) {
  value = value > least ? value : least;
  return value < most ? value : most;
}

PICTOREL_VECTOR_PASS void loadSamples(const SampleRows& rows, int row, int count, uint32_t mask,
                                      float* __restrict out) {
  const uint8_t* __restrict p = rows.data + row * rows.stride;
  const int step = rows.pixelStride;
  if (rows.bytes == 1) {
    if (step == 1) {
      for (int i = 0; i < count; ++i) out[i] = p[i];
    } else {
      for (int i = 0; i < count; ++i) out[i] = p[i * step];
    }
    return;
  }
  const int shift = rows.shift;
  if (step == 2) {
    for (int i = 0; i < count; ++i) {
      uint16_t word;
      std::memcpy(&word, p + 2 * i, 2);  // little-endian, as the host
      out[i] = float((uint32_t(word) >> shift) & mask);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    uint16_t word;
    std::memcpy(&word, p + i * step, 2);
    out[i] = float((uint32_t(word) >> shift) & mask);
  }
}

// The bits of 2^-24, where the light table starts.
constexpr int32_t LightTableStart = (127 - LightOctaves) << 23;

// The light table's index of light 0..1: its exponent and first mantissa bits.
PICTOREL_VECTOR_PASS void lightIndices(const float* __restrict light, int count,
                                       int* __restrict out) {
  for (int i = 0; i < count; ++i) {
    int32_t bits;
    std::memcpy(&bits, &light[i], 4);
    int index = (bits - LightTableStart) >> LightShift;
    index = index > 0 ? index : 0;
    out[i] = index < LightSteps - 1 ? index : LightSteps - 1;
  }
}

PICTOREL_VECTOR_PASS void blendRows(float* __restrict first, const float* __restrict second,
                                    int count, float weight) {
  for (int i = 0; i < count; ++i) first[i] += weight * (second[i] - first[i]);
}

// Chroma at every column from chroma at its own width.
PICTOREL_VECTOR_PASS void spreadChroma(const float* __restrict in, int count, int width, int sub,
                                       bool centred, const int* __restrict left,
                                       const int* __restrict right,
                                       const float* __restrict rightWeight, float* __restrict out) {
  if (sub == 1) {
    std::copy(in, in + width, out);
  } else if (sub == 2 && !centred) {
    // On the even columns; the odd ones halfway between.
    for (int j = 0; j < width / 2; ++j) {
      out[2 * j] = in[j];
      out[2 * j + 1] = 0.5f * (in[j] + in[std::min(j + 1, count - 1)]);
    }
    if (width & 1) out[width - 1] = in[count - 1];
  } else {
    for (int x = 0; x < width; ++x) {
      const float a = in[left[x]], b = in[right[x]];
      out[x] = a + rightWeight[x] * (b - a);
    }
  }
}

// R, G, B from Y', Cb, Cr, kept within [least, most].
PICTOREL_VECTOR_PASS void applyMatrix(const float* __restrict y, const float* __restrict cb,
                                      const float* __restrict cr, int width,
                                      const ColourRows::Matrix m, float least, float most,
                                      float* __restrict red, float* __restrict green,
                                      float* __restrict blue) {
  for (int x = 0; x < width; ++x) {
    const float luma = y[x] * m.luma;
    red[x] = within(luma + cr[x] * m.cr[0] + m.offset[0], least, most);
    green[x] = within(luma + cb[x] * m.cb[1] + cr[x] * m.cr[1] + m.offset[1], least, most);
    blue[x] = within(luma + cb[x] * m.cb[2] + m.offset[2], least, most);
  }
}

// Indices of `count` values 0..1 into a table of `steps` entries.
PICTOREL_VECTOR_PASS void tableIndices(const float* __restrict values, int count, int steps,
                                       int* __restrict out) {
  const float top = float(steps - 1);
  for (int i = 0; i < count; ++i) out[i] = int(within(values[i], 0.0f, 1.0f) * top + 0.5f);
}

void lookUp(const int* __restrict index, int count, const float* __restrict table,
            float* __restrict out) {
  for (int i = 0; i < count; ++i) out[i] = table[index[i]];
}

PICTOREL_VECTOR_PASS void weightedSum(const float* __restrict a, const float* __restrict b,
                                      const float* __restrict c, int count, const float* weights,
                                      float* __restrict out) {
  const float wa = weights[0], wb = weights[1], wc = weights[2];
  for (int i = 0; i < count; ++i) out[i] = wa * a[i] + wb * b[i] + wc * c[i];
}

PICTOREL_VECTOR_PASS void scale(float* __restrict red, float* __restrict green,
                                float* __restrict blue, int count, const float* __restrict gain) {
  for (int i = 0; i < count; ++i) {
    red[i] *= gain[i];
    green[i] *= gain[i];
    blue[i] *= gain[i];
  }
}

// Light of the source primaries to tone-mapped BT.709 light.
PICTOREL_VECTOR_PASS void toneMap(float* __restrict red, float* __restrict green,
                                  float* __restrict blue, int count, const ColourRows::ToneMap t) {
  for (int x = 0; x < count; ++x) {
    const float r0 = red[x], g0 = green[x], b0 = blue[x];
    float r = t.gamut[0][0] * r0 + t.gamut[0][1] * g0 + t.gamut[0][2] * b0;
    float g = t.gamut[1][0] * r0 + t.gamut[1][1] * g0 + t.gamut[1][2] * b0;
    float b = t.gamut[2][0] * r0 + t.gamut[2][1] * g0 + t.gamut[2][2] * b0;
    // Light above twice the reference white loses its colour towards grey as it brightens, so
    // that highlights look white rather than a clipped, oversaturated hue: each component
    // becomes c + (L - c) * fade, fade = max(L - 2, e) / max(L, e) for luminance L. Then Hable's
    // curve on the brightest component, the same factor on all three so that hues keep; what
    // stays outside BT.709's gamut is clipped. Written over the fade's denominator, so that one
    // division serves the fade, the curve and the factor.
    const float luminance = t.luminance[0] * r + t.luminance[1] * g + t.luminance[2] * b;
    const float fadeTop = atLeast(luminance - DesaturationStart, 1e-6f);
    const float fadeBottom = atLeast(luminance, 1e-6f);
    const float keep = fadeBottom - fadeTop;
    const float grey = luminance * fadeTop;
    // The brightest faded component, times fadeBottom.
    const float brightest = atLeast(keep * atLeast(atLeast(r, g), b) + grey, 1e-6f * fadeBottom);
    const Fraction<float> curve = HableCurveFraction(brightest, fadeBottom);
    const float gain = curve.numerator / (curve.denominator * t.peakCurve * brightest);
    red[x] = atLeast((r * keep + grey) * gain, 0.0f);
    green[x] = atLeast((g * keep + grey) * gain, 0.0f);
    blue[x] = atLeast((b * keep + grey) * gain, 0.0f);
  }
}

// Values that already hold the half step for rounding, truncated into BGR bytes.
void storeBgr(const float* __restrict red, const float* __restrict green,
              const float* __restrict blue, int count, uint8_t* __restrict out) {
  for (int x = 0; x < count; ++x) {
    out[3 * x] = uint8_t(int(blue[x]));
    out[3 * x + 1] = uint8_t(int(green[x]));
    out[3 * x + 2] = uint8_t(int(red[x]));
  }
}

void storeBgr(const int* __restrict red, const int* __restrict green, const int* __restrict blue,
              int count, const uint8_t* __restrict table, uint8_t* __restrict out) {
  for (int x = 0; x < count; ++x) {
    out[3 * x] = table[blue[x]];
    out[3 * x + 1] = table[green[x]];
    out[3 * x + 2] = table[red[x]];
  }
}

}  // namespace

struct ColourRows::Scratch {
  Scratch(int width, int chromaWidth) {
    for (auto* row : {&y, &u, &v, &r, &g, &b}) row->resize(size_t(width));
    for (auto* row : {&ri, &gi, &bi}) row->resize(size_t(width));
    for (auto* row : {&other, &cb, &cr}) row->resize(size_t(chromaWidth));
  }
  std::vector<float> y, u, v;  // the row's samples, chroma at every column
  std::vector<float> r, g, b;  // what the passes make of them
  std::vector<int> ri, gi, bi;
  std::vector<float> cb, cr, other;  // chroma rows at their own width
};

ColourRows::ColourRows(const ColourRecipe& recipe) : m_recipe(recipe) {
  const ColourRecipe& r = m_recipe;
  m_chromaWidth = (r.width + r.subX - 1) / r.subX;
  m_chromaHeight = (r.height + r.subY - 1) / r.subY;
  for (int x = 0; x < r.width; ++x) {
    const Between b = between(x, r.subX, r.chromaCentredX, m_chromaWidth);
    m_left.push_back(b.first);
    m_right.push_back(b.second);
    m_rightWeight.push_back(b.secondWeight);
  }

  // Code values to normalised Y' (0..1) and Cb, Cr (-0.5..0.5).
  const double unit = std::ldexp(1.0, r.depth - 8);
  const double lumaZero = r.fullRange ? 0 : 16 * unit;
  const double lumaSpan = r.fullRange ? std::ldexp(1.0, r.depth) - 1 : 219 * unit;
  const double chromaZero = std::ldexp(1.0, r.depth - 1);
  const double chromaSpan = r.fullRange ? std::ldexp(1.0, r.depth) - 1 : 224 * unit;
  const double kg = 1 - r.kr - r.kb;
  const double cbWeights[3] = {0, -2 * r.kb * (1 - r.kb) / kg, 2 * (1 - r.kb)};
  const double crWeights[3] = {2 * (1 - r.kr), -2 * r.kr * (1 - r.kr) / kg, 0};
  // SDR comes out in 8-bit steps with a half step added for rounding; HDR as a 0..1 signal.
  const bool sdr = r.transfer == Transfer::Sdr;
  const double scale = sdr ? 255 : 1;
  m_matrix.luma = float(scale / lumaSpan);
  for (int i = 0; i < 3; ++i) {
    m_matrix.cb[i] = float(scale * cbWeights[i] / chromaSpan);
    m_matrix.cr[i] = float(scale * crWeights[i] / chromaSpan);
    m_matrix.offset[i] = float(
        -scale * (lumaZero / lumaSpan + (cbWeights[i] + crWeights[i]) * chromaZero / chromaSpan) +
        (sdr ? 0.5 : 0.0));
  }
  if (sdr) return;

  m_toLight.resize(SignalSteps);
  for (int i = 0; i < SignalSteps; ++i) {
    const double signal = double(i) / (SignalSteps - 1);
    m_toLight[size_t(i)] = float(r.transfer == Transfer::Pq ? PqToNits(signal) / ReferenceWhiteNits
                                                            : HlgToScene(signal));
  }
  if (r.transfer == Transfer::Hlg) {
    // The display's rendering of scene light (BT.2100's OOTF) on a display of the content's
    // peak: F = peak * Ys^(gamma - 1) * E, with Ys the scene luminance.
    const double gamma = HlgSystemGamma(r.peakNits);
    m_hlgGain.resize(LuminanceSteps);
    for (int i = 0; i < LuminanceSteps; ++i) {
      const double ys = double(i) / (LuminanceSteps - 1);
      m_hlgGain[size_t(i)] =
          float(r.peakNits / ReferenceWhiteNits * (i == 0 ? 0.0 : std::pow(ys, gamma - 1)));
    }
    for (int i = 0; i < 3; ++i) m_hlgLuminance[i] = float(r.sourceLuminance[size_t(i)]);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_toneMap.gamut[i][j] = float(r.toBt709[size_t(i)][size_t(j)]);
  const std::array<double, 3> bt709Luminance = RgbToXyz(Bt709Primaries)[1];
  for (int i = 0; i < 3; ++i) m_toneMap.luminance[i] = float(bt709Luminance[size_t(i)]);
  m_toneMap.peakCurve = float(HableCurve(r.peakNits / ReferenceWhiteNits));
  // Each entry holds the signal of the light in the middle of its step (the last, of 1 and
  // above; the first, of all below 2^-24 as well).
  m_toSignal.resize(LightSteps);
  for (int i = 0; i < LightSteps; ++i) {
    const int octave = i >> LightStepBits;
    const double mantissa = 1 + ((i & ((1 << LightStepBits) - 1)) + 0.5) / (1 << LightStepBits);
    const double light = i == LightSteps - 1 ? 1.0 : std::ldexp(mantissa, octave - LightOctaves);
    m_toSignal[size_t(i)] = uint8_t(std::lround(255 * Bt1886InverseEotf(light)));
  }
}

void ColourRows::chromaRow(const YuvFrame& frame, int row, Scratch& s) const {
  const ColourRecipe& r = m_recipe;
  const uint32_t mask = (1u << r.depth) - 1;
  Between rows;
  if (frame.fieldChroma && r.subY == 2) {
    // Field rows count within their field; so do that field's chroma rows.
    const int field = row & 1;
    const int fieldRows = std::max(1, (m_chromaHeight - field + 1) / 2);
    rows = between(row >> 1, 2, r.chromaCentredY, fieldRows);
    rows.first = std::min(2 * rows.first + field, m_chromaHeight - 1);
    rows.second = std::min(2 * rows.second + field, m_chromaHeight - 1);
  } else {
    rows = between(row, r.subY, r.chromaCentredY, m_chromaHeight);
  }
  const int n = m_chromaWidth;
  for (auto [samples, chroma, spread] :
       {std::tuple{&frame.u, &s.cb, &s.u}, std::tuple{&frame.v, &s.cr, &s.v}}) {
    loadSamples(*samples, rows.first, n, mask, chroma->data());
    if (rows.secondWeight != 0 && rows.first != rows.second) {
      loadSamples(*samples, rows.second, n, mask, s.other.data());
      blendRows(chroma->data(), s.other.data(), n, rows.secondWeight);
    }
    spreadChroma(chroma->data(), n, r.width, r.subX, r.chromaCentredX, m_left.data(),
                 m_right.data(), m_rightWeight.data(), spread->data());
  }
}

void ColourRows::hdrRow(Scratch& s, uint8_t* out) const {
  const int width = m_recipe.width;
  // The R'G'B' signal, then the light it stands for.
  applyMatrix(s.y.data(), s.u.data(), s.v.data(), width, m_matrix, 0.0f, 1.0f, s.r.data(),
              s.g.data(), s.b.data());
  for (auto [values, index] :
       {std::pair{&s.r, &s.ri}, std::pair{&s.g, &s.gi}, std::pair{&s.b, &s.bi}}) {
    tableIndices(values->data(), width, SignalSteps, index->data());
    lookUp(index->data(), width, m_toLight.data(), values->data());
  }
  if (m_recipe.transfer == Transfer::Hlg) {
    float* gain = s.u.data();  // the chroma is no longer needed
    weightedSum(s.r.data(), s.g.data(), s.b.data(), width, m_hlgLuminance, gain);
    tableIndices(gain, width, LuminanceSteps, s.ri.data());
    lookUp(s.ri.data(), width, m_hlgGain.data(), gain);
    scale(s.r.data(), s.g.data(), s.b.data(), width, gain);
  }
  toneMap(s.r.data(), s.g.data(), s.b.data(), width, m_toneMap);
  lightIndices(s.r.data(), width, s.ri.data());
  lightIndices(s.g.data(), width, s.gi.data());
  lightIndices(s.b.data(), width, s.bi.data());
  storeBgr(s.ri.data(), s.gi.data(), s.bi.data(), width, m_toSignal.data(), out);
}

void ColourRows::Convert(const YuvFrame& frame, uint8_t* bgr, ptrdiff_t bgrStride, int firstRow,
                         int endRow) const {
  const ColourRecipe& r = m_recipe;
  const uint32_t mask = (1u << r.depth) - 1;
  Scratch s(r.width, m_chromaWidth);
  for (int row = std::max(0, firstRow); row < std::min(endRow, r.height); ++row) {
    loadSamples(frame.y, row, r.width, mask, s.y.data());
    chromaRow(frame, row, s);
    uint8_t* out = bgr + row * bgrStride;
    if (r.transfer == Transfer::Sdr) {
      applyMatrix(s.y.data(), s.u.data(), s.v.data(), r.width, m_matrix, 0.0f, 255.0f, s.r.data(),
                  s.g.data(), s.b.data());
      storeBgr(s.r.data(), s.g.data(), s.b.data(), r.width, out);
    } else {
      hdrRow(s, out);
    }
  }
}
