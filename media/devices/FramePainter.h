// Painting the simulated devices' pictures: the frame-index band the test clips carry (ten cells
// across the top third, cell i white when bit 9 - i of the index is set) and a line of digits.
#pragma once

#include <QString>
#include <cstdint>

struct PaintTarget {
  uint8_t* pixels = nullptr;  // 4 bytes a pixel (BGRx), top row first
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes a row
};

// A background below the band: a grey ramp that moves with `index`, so motion is visible.
void PaintBackground(const PaintTarget& target, int64_t index);
// The band with the low ten bits of `index`.
void PaintFrameIndex(const PaintTarget& target, int64_t index);
// Adds `delta` to every colour level from row `top` down, clamped to 0..255.
void ShiftLevels(const PaintTarget& target, int top, int delta);
// `text` (digits, ':', '-', '.', space and the capitals of the camera's input names) in large white
// figures on black, `top` pixels down.
void PaintText(const PaintTarget& target, const QString& text, int top);
