// The EXIF block of a JPEG picture: where it comes from (core/formats/PictureMetadata.h) in the
// tags photo managers read, built with libexif.
#pragma once

#include <cstdint>
#include <vector>

#include "core/formats/PictureMetadata.h"

// The payload of the APP1 marker ("Exif\0\0", then the TIFF structure) for a picture of
// `width` x `height` pixels:
//   IFD 0     ImageDescription (the origin's one line), DocumentName (the source), Software,
//             and the resolution tags the format asks for;
//   EXIF IFD  DateTimeOriginal, SubSecTimeOriginal and OffsetTimeOriginal when the recording
//             time is known and says that much, the pixel size, version and colour space.
// Texts are UTF-8. Empty when the block cannot be built or would not fit in one marker.
std::vector<uint8_t> ExifBlock(const PictureOrigin& origin, int width, int height);

// The most an APP1 marker holds besides its length.
constexpr size_t MaxExifBlockBytes = 65533;
