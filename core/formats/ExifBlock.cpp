#include "core/formats/ExifBlock.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include "core/Log.h"

namespace {

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataUnref>;

// A tag with the value libexif gives it by default (the ones the format asks for). Null when
// libexif has no memory left.
ExifEntry* initialisedEntry(ExifData* exif, ExifIfd ifd, ExifTag tag) {
  ExifEntry* entry = exif_entry_new();
  if (!entry) return nullptr;
  entry->tag = tag;
  exif_content_add_entry(exif->ifd[ifd], entry);
  exif_entry_initialize(entry, tag);
  exif_entry_unref(entry);  // the IFD holds it
  return entry;
}

// A tag of `format` holding `bytes` (ASCII texts with their final zero). False when the memory
// for it could not be had.
bool putBytes(ExifData* exif, ExifIfd ifd, ExifTag tag, ExifFormat format, const QByteArray& bytes,
              unsigned long components) {
  ExifEntry* entry = exif_entry_new();
  if (!entry) return false;
  entry->tag = tag;
  exif_content_add_entry(exif->ifd[ifd], entry);
  exif_entry_unref(entry);  // the IFD holds it
  // The entry frees its data with the allocator it was made with, which is malloc's.
  entry->data = static_cast<unsigned char*>(std::malloc(size_t(bytes.size())));
  if (!entry->data) {
    exif_content_remove_entry(exif->ifd[ifd], entry);
    return false;
  }
  std::memcpy(entry->data, bytes.constData(), size_t(bytes.size()));
  entry->size = unsigned(bytes.size());
  entry->format = format;
  entry->components = components;
  return true;
}

bool putText(ExifData* exif, ExifIfd ifd, ExifTag tag, const QString& text) {
  if (text.isEmpty()) return true;
  QByteArray bytes = text.toUtf8();
  bytes.append('\0');
  return putBytes(exif, ifd, tag, EXIF_FORMAT_ASCII, bytes, unsigned(bytes.size()));
}

bool putLong(ExifData* exif, ExifIfd ifd, ExifTag tag, uint32_t value) {
  QByteArray bytes(4, '\0');
  exif_set_long(reinterpret_cast<unsigned char*>(bytes.data()), exif_data_get_byte_order(exif),
                value);
  return putBytes(exif, ifd, tag, EXIF_FORMAT_LONG, bytes, 1);
}

}  // namespace

std::vector<uint8_t> ExifBlock(const PictureOrigin& origin, int width, int height) {
  ExifDataPtr exif(exif_data_new());
  if (!exif) {
    qCWarning(lcCore) << "no memory for the picture's EXIF block";
    return {};
  }
  // Exactly the tags below: nothing added or dropped behind our back.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_data_type(exif.get(), EXIF_DATA_TYPE_COMPRESSED);
  exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_INTEL);

  // Each IFD in ascending tag order, as TIFF readers expect.
  ExifData* e = exif.get();
  bool ok = putText(e, EXIF_IFD_0, EXIF_TAG_DOCUMENT_NAME, origin.Source) &&
            putText(e, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, OriginDescription(origin)) &&
            initialisedEntry(e, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION) &&
            initialisedEntry(e, EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION) &&
            initialisedEntry(e, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT) &&
            putText(e, EXIF_IFD_0, EXIF_TAG_SOFTWARE, origin.Software) &&
            initialisedEntry(e, EXIF_IFD_0, EXIF_TAG_YCBCR_POSITIONING);

  const bool recorded = origin.Recorded && origin.Recorded->IsValid();
  const RecordingTime when = recorded ? *origin.Recorded : RecordingTime{};
  // 2.31: the first version with the offset of the original time.
  ok = ok &&
       putBytes(e, EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, EXIF_FORMAT_UNDEFINED,
                QByteArrayLiteral("0231"), 4) &&
       putText(e, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, ExifDateTimeText(when)) &&
       putText(e, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, ExifOffsetText(when)) &&
       initialisedEntry(e, EXIF_IFD_EXIF, EXIF_TAG_COMPONENTS_CONFIGURATION) &&
       putText(e, EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, ExifSubSecondText(when)) &&
       initialisedEntry(e, EXIF_IFD_EXIF, EXIF_TAG_FLASH_PIX_VERSION) &&
       initialisedEntry(e, EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE) &&
       putLong(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, uint32_t(std::max(0, width))) &&
       putLong(e, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, uint32_t(std::max(0, height)));
  if (!ok) {
    qCWarning(lcCore) << "no memory for the picture's EXIF tags";
    return {};
  }

  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(e, &bytes, &size);
  std::vector<uint8_t> block;
  if (bytes && size > 0 && size <= MaxExifBlockBytes)
    block.assign(bytes, bytes + size);
  else
    qCWarning(lcCore) << "the picture's EXIF block could not be made (" << size << "bytes)";
  std::free(bytes);
  return block;
}
