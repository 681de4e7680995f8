/*
 * Draws test pictures straight into a 4-byte-per-pixel buffer: a moving colour ramp, a ten-cell
 * binary frame-index band across the top third, text in a 3 x 5 dot font, and a level shift. Every
 * solid fill goes through fillRect, which clips to the target, so cells or text running past an
 * edge are cut at that edge.
 */
#include "media/devices/FramePainter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// 3 x 5 dot figures, one row a string of '#' and '.'.
// clang-format off
const char* glyphRows(QChar c) {
  // Each figure is fifteen characters, five rows of three read left to right; a character without
  // a figure draws blank but still takes its cell.
  switch (c.unicode()) {
    case '0': return "###" "#.#" "#.#" "#.#" "###";
    case '1': return ".#." "##." ".#." ".#." "###";
    case '2': return "###" "..#" "###" "#.." "###";
    case '3': return "###" "..#" "###" "..#" "###";
    case '4': return "#.#" "#.#" "###" "..#" "..#";
    case '5': return "###" "#.." "###" "..#" "###";
    case '6': return "###" "#.." "###" "#.#" "###";
    case '7': return "###" "..#" "..#" "..#" "..#";
    case '8': return "###" "#.#" "###" "#.#" "###";
    case '9': return "###" "#.#" "###" "..#" "###";
    case ':': return "..." ".#." "..." ".#." "...";
    case '-': return "..." "..." "###" "..." "...";
    case '.': return "..." "..." "..." "..." ".#.";
    case 'C': return "###" "#.." "#.." "#.." "###";
    case 'D': return "##." "#.#" "#.#" "#.#" "##.";
    case 'E': return "###" "#.." "##." "#.." "###";
    case 'I': return "###" ".#." ".#." ".#." "###";
    case 'L': return "#.." "#.." "#.." "#.." "###";
    case 'M': return "#.#" "###" "###" "#.#" "#.#";
    case 'N': return "##." "#.#" "#.#" "#.#" "#.#";
    case 'O': return "###" "#.#" "#.#" "#.#" "###";
    case 'P': return "###" "#.#" "###" "#.." "#..";
    case 'S': return "###" "#.." "###" "..#" "###";
    case 'T': return "###" ".#." ".#." ".#." ".#.";
    case 'V': return "#.#" "#.#" "#.#" "#.#" ".#.";
    default: return "..." "..." "..." "..." "...";
  }
}
// clang-format on

void fillRect(const PaintTarget& t, int x0, int y0, int w, int h, uint8_t value) {
  // Far edges are capped at the width and height and near ones at 0; when nothing is left, nothing
  // is written.
  const int x1 = std::min(x0 + w, t.width), y1 = std::min(y0 + h, t.height);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.stride);
    // All four bytes of each pixel get `value`, so 255 gives white and 0 black.
    if (x1 > x0) std::memset(row + size_t(x0) * 4, value, size_t(x1 - x0) * 4);
  }
}

}  // namespace

void PaintBackground(const PaintTarget& t, int64_t index) {
  // The top third is left to the frame-index band.
  const int band = t.height / 3;
  for (int y = band; y < t.height; ++y) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.stride);
    for (int x = 0; x < t.width; ++x) {
      // The ramp runs 40..199 across the width and slides 4 pixels left per index. With width 640,
      // x 0 and index 10: 40 % 640 = 40, 40 * 160 / 640 = 10, so grey is 50.
      const uint8_t grey = uint8_t(((x + index * 4) % t.width) * 160 / std::max(t.width, 1) + 40);
      row[x * 4] = grey;
      // Channels 0 and 2 move in opposite directions with the ramp, and channel 1 at half the
      // rate; the fourth byte is set to 255.
      row[x * 4 + 1] = uint8_t(grey / 2 + 60);
      row[x * 4 + 2] = uint8_t(200 - grey / 2);
      row[x * 4 + 3] = 255;
    }
  }
}

void PaintFrameIndex(const PaintTarget& t, int64_t index) {
  const int band = t.height / 3;
  for (int i = 0; i < 10; ++i) {
    // Cell edges are integer fractions of the width, so the cells together cover it exactly: width
    // 105 gives edges 0, 10, 21, 31, 42 and so on.
    const int x = i * t.width / 10, next = (i + 1) * t.width / 10;
    // The leftmost cell is bit 9, so index 5 (binary 0000000101) lights the 8th and 10th cells.
    const bool set = (index >> (9 - i)) & 1;
    fillRect(t, x, 0, next - x, band, set ? 255 : 0);
  }
}

void PaintText(const PaintTarget& t, const QString& text, int top) {
  // The dot grows with the height but is never below 2 pixels: height 480 gives 8, and 720 gives
  // 12.
  const int dot = std::max(2, t.height / 60);
  const int advance = 4 * dot;
  // Each character takes 3 dots plus a 1-dot gap, and the extra dot leaves one dot of black on
  // each side. The box is 7 dots high: 5 rows with a dot of margin above and below.
  const int width = int(text.size()) * advance + dot;
  // Centred; text wider than the picture starts at the left edge and is clipped on the right.
  const int left = std::max(0, (t.width - width) / 2);
  fillRect(t, left, top, width, 7 * dot, 0);
  for (int i = 0; i < text.size(); ++i) {
    const char* rows = glyphRows(text.at(i));
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx)
        if (rows[gy * 3 + gx] == '#')
          fillRect(t, left + dot + i * advance + gx * dot, top + dot + gy * dot, dot, dot, 255);
  }
}

void ShiftLevels(const PaintTarget& t, int top, int delta) {
  if (delta == 0) return;
  // Rows above `top` are untouched, and a negative top starts at row 0; only the three colour
  // bytes change, so a level of 250 raised by 10 stays at 255.
  for (int y = std::max(top, 0); y < t.height; ++y) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.stride);
    for (int x = 0; x < t.width; ++x)
      for (int c = 0; c < 3; ++c)
        row[x * 4 + c] = uint8_t(std::clamp(row[x * 4 + c] + delta, 0, 255));
  }
}
