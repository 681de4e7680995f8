// Decoded Y'CbCr rows to 24-bit BGR rows, exactly as the stream's colour description says: its
// matrix and range, its chroma siting, and for HDR video a tone mapping into SDR. Free of any
// framework, so that the arithmetic is the same wherever a frame is converted.
//
// Each output row depends only on the input frame: rows may be converted in any order, in any
// number of bands on any number of threads, and the bytes come out the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/ColourMath.h"

// One colour component's samples in a mapped frame.
struct SampleRows {
  const uint8_t* data = nullptr;  // the first sample of row 0
  ptrdiff_t stride = 0;           // bytes from one row to the next
  int pixelStride = 1;            // bytes from one sample to the next
  int bytes = 1;                  // 1, or 2 for little-endian 16-bit words
  int shift = 0;                  // where the value sits in its word
};

struct YuvFrame {
  SampleRows y, u, v;
  // Interlaced: each field's chroma rows belong to that field alone (rows alternate).
  bool fieldChroma = false;
};

enum class Transfer { Sdr, Pq, Hlg };

// How a stream's samples become colour; fixed by its caps.
struct ColourRecipe {
  int width = 0, height = 0;
  int depth = 8;                // bits per sample
  int subX = 2, subY = 2;       // luma samples per chroma sample, across and down (1, 2 or 4)
  bool chromaCentredX = false;  // chroma between luma columns (JPEG) or on them (MPEG)
  bool chromaCentredY = true;
  bool fullRange = false;
  double kr = 0.2126, kb = 0.0722;  // the Y'CbCr matrix's luma weights
  Transfer transfer = Transfer::Sdr;
  // HDR only: the source primaries' linear RGB to BT.709's, and their luminance row (the
  // second row of their RGB-to-XYZ matrix).
  Matrix3 toBt709{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> sourceLuminance{0.2627, 0.6780, 0.0593};
  double peakNits = 1000;  // the brightest light the HDR content holds
};

class ColourRows {
 public:
  explicit ColourRows(const ColourRecipe& recipe);

  // Output rows [firstRow, endRow) of `frame` into `bgr` (row 0 at `bgr`).
  void Convert(const YuvFrame& frame, uint8_t* bgr, ptrdiff_t bgrStride, int firstRow,
               int endRow) const;

  // Code values to R, G, B: out = y * luma + cb * cb[i] + cr * cr[i] + offset[i] (0..255 with
  // a half step for rounding for SDR, a 0..1 signal for HDR).
  struct Matrix {
    float luma = 0;
    float cb[3]{}, cr[3]{}, offset[3]{};
  };
  // The tone mapping's constants: the source primaries' light to BT.709's, BT.709 luminance, and
  // the curve at the content's peak (which becomes SDR white).
  struct ToneMap {
    float gamut[3][3]{};
    float luminance[3]{};
    float peakCurve = 1;
  };

 private:
  struct Scratch;
  void chromaRow(const YuvFrame& frame, int row, Scratch& s) const;
  void hdrRow(Scratch& s, uint8_t* out) const;

  ColourRecipe m_recipe;
  int m_chromaWidth = 0, m_chromaHeight = 0;
  // Per output column: the two chroma columns around it and the weight of the second.
  std::vector<int> m_left, m_right;
  std::vector<float> m_rightWeight;
  Matrix m_matrix;

  // HDR: signal to light (units of 100 nits; for HLG scene light 0..1), the HLG system gamma's
  // factor by scene luminance, and the square root of display light 0..1 to the 8-bit signal.
  std::vector<float> m_toLight;
  std::vector<float> m_hlgGain;
  std::vector<uint8_t> m_toSignal;
  float m_hlgLuminance[3]{};
  ToneMap m_toneMap;
};
