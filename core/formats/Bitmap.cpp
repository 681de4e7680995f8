/*
 * Holds pixels either in its own zeroed heap block or in memory shared from elsewhere, kept alive
 * by m_owner. Copies share the same m_owner. MutableRow calls Detach, which copies the pixels
 * unless this object is the only holder of its own block. SetSize builds a new bitmap and copies
 * the overlap into it.
 */
#include "core/formats/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace {
// Zero-filled, so new pixels are black. At least one byte is allocated, so an empty bitmap still
// has a pixel pointer.
std::shared_ptr<uint8_t[]> allocatePixels(int64_t size) {
  return std::shared_ptr<uint8_t[]>(new uint8_t[size > 0 ? size : 1]());
}
}  // namespace

// Example: width 5 in BGR24 gives 15 bytes, padded to 16. In BGRx32 the row size is already a
// multiple of 4.
int Bitmap::StrideFor(int width, Format format) {
  const int bytes = width * (format == Format::BGR24 ? 3 : 4);
  return (bytes + 3) & ~3;
}

Bitmap::Bitmap(int width, int height, Format format)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_format(format) {
  m_stride = StrideFor(m_width, format);
  auto block = allocatePixels(int64_t(m_stride) * m_height);
  m_pixels = block.get();
  m_owner = std::move(block);
  m_owned = true;
}

// Nothing is checked, and m_owned is false, so the first MutableRow always copies the pixels.
Bitmap Bitmap::Share(int width, int height, int stride, Format format, const uint8_t* pixels,
                     std::shared_ptr<const void> owner) {
  Bitmap b;
  b.m_width = width;
  b.m_height = height;
  b.m_stride = stride;
  b.m_format = format;
  b.m_pixels = pixels;
  b.m_owner = std::move(owner);
  b.m_owned = false;
  return b;
}

void Bitmap::Detach() {
  // Shared pixels are always copied, even when this object holds the only reference to their
  // owner.
  if (m_owned && m_owner.use_count() == 1) return;
  Bitmap copy(m_width, m_height, m_format);
  // The copy gets a packed stride of its own, so a wider source stride's extra bytes are not
  // copied.
  const int rowBytes = std::min(m_stride, copy.m_stride);
  for (int y = 0; y < m_height; ++y)
    std::memcpy(const_cast<uint8_t*>(copy.Row(y)), Row(y), rowBytes);
  *this = std::move(copy);
}

uint8_t* Bitmap::MutableRow(int y) {
  Detach();
  return const_cast<uint8_t*>(Row(y));
}

void Bitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == m_width && height == m_height) return;
  Bitmap resized(width, height, m_format);
  // A new block is always allocated. Rows and columns outside the old size stay zero.
  const int rowBytes = std::min(m_width, width) * BytesPerPixel();
  for (int y = 0; y < std::min(m_height, height); ++y)
    std::memcpy(const_cast<uint8_t*>(resized.Row(y)), Row(y), rowBytes);
  *this = std::move(resized);
}
