// How far a picture is from a reference picture of the same size: per channel, the mean and the
// largest absolute difference, in 8-bit levels.
#pragma once

#include <array>
#include <ostream>

#include "core/formats/Bitmap.h"

struct PictureDifference {
  bool sameSize = false;
  std::array<double, 3> mean{};  // blue, green, red
  std::array<int, 3> max{};

  double WorstMean() const;
  int WorstMax() const;
};

// Both pictures 24-bit BGR; a size mismatch gives sameSize false and nothing else.
PictureDifference MeasureDifference(const Bitmap& picture, const Bitmap& reference);

std::ostream& operator<<(std::ostream& out, const PictureDifference& difference);
