// Encoding a picture as PNG through libpng: lossless 8-bit RGB, with text chunks.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class Bitmap;

// zlib's levels: 0 stores, 9 packs tightest; 6 is zlib's own balance of size and time.
constexpr int MinPngCompression = 0;
constexpr int MaxPngCompression = 9;
constexpr int DefaultPngCompression = 6;

// One text chunk: a keyword (Latin-1, 1 to 79 characters) and its text.
using PngText = std::pair<QString, QString>;

// Encodes `picture` at `compressionLevel` (kept to 0..9) with `texts`: a tEXt chunk where the
// text is Latin-1, an iTXt chunk (UTF-8) otherwise. False with `errorText` set when the picture
// cannot be encoded; a keyword that PNG cannot carry is left out (and logged).
bool encodePng(const Bitmap& picture, int compressionLevel, const std::vector<PngText>& texts,
               std::vector<uint8_t>& out, QString* errorText = nullptr);
