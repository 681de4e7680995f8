/*
 * Compares two 24-bit BGR bitmaps byte by byte and records, per channel, the mean and the largest
 * absolute difference in a PictureDifference. MeasureDifference fills the struct, WorstMean and
 * WorstMax pick the largest of the three channel figures, and operator<< prints it.
 */
#include "tests/support/PictureDifference.h"

#include <algorithm>
#include <cstdlib>

double PictureDifference::WorstMean() const { return *std::max_element(mean.begin(), mean.end()); }

int PictureDifference::WorstMax() const { return *std::max_element(max.begin(), max.end()); }

PictureDifference MeasureDifference(const Bitmap& picture, const Bitmap& reference) {
  PictureDifference difference;
  // An empty picture or any mismatch in size or format returns the struct untouched: sameSize
  // false, every mean and maximum 0.
  if (picture.IsEmpty() || picture.Width() != reference.Width() ||
      picture.Height() != reference.Height() || picture.PixelFormat() != Bitmap::Format::BGR24 ||
      reference.PixelFormat() != Bitmap::Format::BGR24)
    return difference;
  difference.sameSize = true;
  std::array<double, 3> sums{};
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* a = picture.Row(y);
    const uint8_t* b = reference.Row(y);
    // A row is walked as Width() * 3 bytes in B, G, R order, so x % 3 picks the channel: byte 4 is
    // green (4 % 3 == 1) of the second pixel.
    for (int x = 0; x < picture.Width() * 3; ++x) {
      const int d = std::abs(int(a[x]) - int(b[x]));
      sums[size_t(x % 3)] += d;
      difference.max[size_t(x % 3)] = std::max(difference.max[size_t(x % 3)], d);
    }
  }
  const double pixels = double(picture.Width()) * picture.Height();
  for (size_t c = 0; c < 3; ++c) difference.mean[c] = sums[c] / pixels;
  return difference;
}

std::ostream& operator<<(std::ostream& out, const PictureDifference& difference) {
  if (!difference.sameSize) return out << "pictures of different sizes";
  const char* names[] = {"blue", "green", "red"};
  for (size_t c = 0; c < 3; ++c)
    out << (c ? ", " : "") << names[c] << " mean " << difference.mean[c] << " max "
        << difference.max[c];
  return out;
}
