// Pictures that say where they come from: PNG written and decoded back (pixels and text chunks),
// JPEG's EXIF read back with libexif, and the date forms both use.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

#include <QFile>
#include <QTemporaryDir>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
#include <png.h>

#include "core/formats/Bitmap.h"
#include "core/formats/ExifBlock.h"
#include "core/formats/PictureFile.h"
#include "core/formats/PictureMetadata.h"
#include "tests/support/TimeZoneForTest.h"

namespace {

// Every byte different from its neighbours, so that a lost or shifted byte shows.
Bitmap patterned(int width, int height, Bitmap::Format format) {
  // The multipliers 7, 31 and 13, 3 differ per channel, and uint8_t wraps modulo 256. For example,
  // pixel (1,0) gets bytes 7, 121 and 217. The fourth byte of a 4-byte pixel is set but never
  // compared, because packedBgr copies only the first three.
  Bitmap picture(width, height, format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.MutableRow(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + x * picture.BytesPerPixel();
      p[0] = uint8_t(x * 7 + y * 13);
      p[1] = uint8_t(x * 31 + y * 3 + 90);
      p[2] = uint8_t((x ^ y) * 17 + 200);
      if (picture.BytesPerPixel() == 4) p[3] = 0xA5;  // never written
    }
  }
  return picture;
}

// Copies the first three bytes of each pixel in row order, with no row padding and no fourth byte.
// That is the layout decodePng fills, so the two compare directly. A 7x5 picture gives 105 bytes.
std::vector<uint8_t> packedBgr(const Bitmap& picture) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* p = picture.Row(y) + x * picture.BytesPerPixel();
      bytes.insert(bytes.end(), p, p + 3);
    }
  return bytes;
}

// Returns an empty array when the file cannot be opened. decodePng then fails on its first read
// and reports ok as false.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ok stays false whenever libpng raises an error, because the error path returns a
// default-constructed value.
struct DecodedPng {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;  // top-down, packed
  std::vector<std::pair<QString, QString>> texts;
  // This runs in step with texts: entry i tells how texts[i] was stored.
  std::vector<bool> international;  // iTXt rather than tEXt, per text
};

// A read cursor for the libpng callback. file is only borrowed, so the array must outlive the
// decode.
struct PngSource {
  const QByteArray* file;
  qsizetype at = 0;
};

// Decodes a whole PNG file with libpng, as any viewer would.
DecodedPng decodePng(const QByteArray& file) {
  DecodedPng out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource source{&file};
  std::vector<png_bytep> rows;
  // png_error, whether raised by libpng or by the read callback below, jumps back here. For that
  // reason this must follow the creation of both structs and come before any read.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DecodedPng{};
  }
  // The callback refuses to read past the end of the array. A truncated file therefore ends in the
  // setjmp branch, not in a read out of range.
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
    if (s->at + qsizetype(length) > s->file->size()) png_error(p, "truncated");
    std::memcpy(data, s->file->constData() + s->at, length);
    s->at += qsizetype(length);
  });
  png_read_info(png, info);
  // No conversion is requested, so the writer must produce 8-bit RGB. Otherwise the buffer sized
  // at width*height*3 would not fit the rows.
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  // This swaps red and blue on read, so the bytes come out in the Bitmap's BGR order.
  // png_read_update_info has to follow for the change to take effect.
  png_set_bgr(png);
  png_read_update_info(png, info);
  out.bgr.resize(size_t(out.width) * size_t(out.height) * 3);
  // Each row pointer points into out.bgr, top row first, with a stride of exactly width*3.
  for (int y = 0; y < out.height; ++y) rows.push_back(out.bgr.data() + size_t(y) * out.width * 3);
  png_read_image(png, rows.data());
  // Reading to the end also collects text chunks stored after the image data, so png_get_text sees
  // them all.
  png_read_end(png, info);
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    // Only iTXt entries carry these two compression values. Their text is UTF-8 and its length is
    // in itxt_length. tEXt and zTXt entries are Latin-1 and use text_length.
    const bool itxt = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                      texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
    const QByteArray text(texts[i].text,
                          qsizetype(itxt ? texts[i].itxt_length : texts[i].text_length));
    out.texts.emplace_back(QString::fromLatin1(texts[i].key),
                           itxt ? QString::fromUtf8(text) : QString::fromLatin1(text));
    out.international.push_back(itxt);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  out.ok = true;
  return out;
}

// The EXIF tags of a JPEG file, by tag, as libexif reads them; empty without EXIF.
struct ExifTags {
  // ifd0 holds the main image directory and exif the EXIF sub-directory. A repeated tag keeps its
  // last value.
  std::map<ExifTag, QByteArray> ifd0, exif;
};

// Returns empty maps when libexif finds no EXIF, which the tests use to show that none was
// written. ASCII entries lose their trailing NUL, and 4-byte LONG entries become decimal text in
// the data's own byte order, so a width of 64 reads "64". Other formats stay raw bytes.
// e->parent->parent is the entry's content, then its ExifData.
ExifTags readExif(const QString& path) {
  ExifTags tags;
  ExifData* data = exif_data_new_from_file(QFile::encodeName(path).constData());
  if (!data) return tags;
  const auto collect = [](ExifContent* content, std::map<ExifTag, QByteArray>& into) {
    for (unsigned i = 0; i < content->count; ++i) {
      ExifEntry* e = content->entries[i];
      QByteArray bytes(reinterpret_cast<const char*>(e->data), qsizetype(e->size));
      if (e->format == EXIF_FORMAT_ASCII && bytes.endsWith('\0')) bytes.chop(1);
      if (e->format == EXIF_FORMAT_LONG && e->size == 4)
        bytes = QByteArray::number(
            exif_get_long(e->data, exif_data_get_byte_order(e->parent->parent)));
      into[e->tag] = bytes;
    }
  };
  collect(data->ifd[EXIF_IFD_0], tags.ifd0);
  collect(data->ifd[EXIF_IFD_EXIF], tags.exif);
  exif_data_unref(data);
  return tags;
}

// An offset of 7200 s is "+02:00". WholeSeconds false lets the 250 ms appear as ".250" in ISO form
// and as "250" in EXIF.
RecordingTime containerTime() {  // a phone's clip: a moment, to the millisecond
  RecordingTime when;
  when.Date = QDate(2021, 7, 14);
  when.Time = QTime(11, 30, 15, 250);
  when.WholeSeconds = false;
  when.UtcOffsetSeconds = 2 * 3600;
  return when;
}

// No offset is set and WholeSeconds keeps its default. The tests expect such a stamp to carry no
// fraction and no zone.
RecordingTime camcorderStamp() {  // a DV frame's stamp: the local clock, whole seconds
  RecordingTime when;
  when.Date = QDate(2004, 5, 1);
  when.Time = QTime(11, 15, 20);
  return when;
}

// The timecode and software are fixed, so each expected text varies only with source and time. The
// writers are expected to add a Comment of the form "<timecode> of <source>".
PictureOrigin originOf(const QString& source, std::optional<RecordingTime> when) {
  PictureOrigin origin;
  origin.Source = source;
  origin.Timecode = QStringLiteral("0:00:02:10");
  origin.Recorded = when;
  origin.Software = QStringLiteral("Pictorel 4.1.3");
  return origin;
}

// Every test gets a fresh temporary folder, which QTemporaryDir removes afterwards. SetUp stops
// the test if that folder could not be made.
class PictureOriginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
  QString pathOf(const QString& name) const { return m_folder.filePath(name); }
  QTemporaryDir m_folder;
};

}  // namespace

struct PngCase {
  int width, height;
  Bitmap::Format format;
  int compression;
};

// Each case writes its own file, named by its size. The cases mix 3- and 4-byte pixels, widths
// whose 3-byte rows are not a multiple of four, a single pixel, and levels from stored (0) to
// highest (9). With no origin set, the writer must add no text chunks.
TEST_F(PictureOriginTest, PngDecodesBackPixelExactAtEveryCompressionLevel) {
  const PngCase cases[] = {
      {1, 1, Bitmap::Format::BGR24, 0},     {7, 5, Bitmap::Format::BGR24, 6},
      {33, 17, Bitmap::Format::BGRx32, 9},  {320, 240, Bitmap::Format::BGR24, 1},
      {13, 3, Bitmap::Format::BGRx32, 0},   {640, 7, Bitmap::Format::BGR24, 9},
  };
  for (const PngCase& c : cases) {
    const Bitmap picture = patterned(c.width, c.height, c.format);
    PictureEncoding encoding;
    encoding.format = PictureFormat::PNG;
    encoding.pngCompression = c.compression;
    const QString path = pathOf(QStringLiteral("p%1x%2.png").arg(c.width).arg(c.height));
    ASSERT_TRUE(WritePictureFile(picture, path, encoding).ok);
    const DecodedPng decoded = decodePng(readFile(path));
    ASSERT_TRUE(decoded.ok) << c.width << "x" << c.height;
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.bgr, packedBgr(picture)) << c.width << "x" << c.height;
    EXPECT_TRUE(decoded.texts.empty()) << "no origin given, no text";
  }
}

// Calls encodePng directly with an empty text list. Level 0 must give the larger file, and both
// files must decode to the same bytes.
TEST_F(PictureOriginTest, HigherPngCompressionGivesASmallerFileOfTheSamePixels) {
  const Bitmap picture = patterned(200, 150, Bitmap::Format::BGR24);
  std::vector<uint8_t> stored, packed;
  ASSERT_TRUE(encodePng(picture, 0, {}, stored));
  ASSERT_TRUE(encodePng(picture, 9, {}, packed));
  EXPECT_LT(packed.size(), stored.size());
  const QByteArray a(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size()));
  const QByteArray b(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
  EXPECT_EQ(decodePng(a).bgr, decodePng(b).bgr);
}

struct TextCase {
  const char* what;
  QString source;
  std::optional<RecordingTime> recorded;
  std::vector<std::pair<QString, QString>> expected;
  // sourceInternational says whether the first chunk, Source, is iTXt.
  bool sourceInternational;
};

// Chunks come in the order Source, Timecode, Creation Time, Comment, Software, and Creation Time
// is left out when there is no recording time. The ISO time keeps milliseconds and offset only
// when the stamp has them. Every case overwrites the same file.
TEST_F(PictureOriginTest, PngCarriesTheOriginInStandardTextChunks) {
  const TextCase cases[] = {
      {"a clip with a creation time", "/videos/été/clip.mp4", containerTime(),
       {{"Source", "/videos/été/clip.mp4"},
        {"Timecode", "0:00:02:10"},
        {"Creation Time", "2021-07-14T11:30:15.250+02:00"},
        {"Comment", "0:00:02:10 of /videos/été/clip.mp4"},
        {"Software", "Pictorel 4.1.3"}},
       false},
      {"a DV frame", "/videos/holiday.avi", camcorderStamp(),
       {{"Source", "/videos/holiday.avi"},
        {"Timecode", "0:00:02:10"},
        {"Creation Time", "2004-05-01T11:15:20"},
        {"Comment", "0:00:02:10 of /videos/holiday.avi"},
        {"Software", "Pictorel 4.1.3"}},
       false},
      {"a name beyond Latin-1, no recording time", QString::fromUtf8("/видео/東京.mkv"),
       std::nullopt,
       {{"Source", QString::fromUtf8("/видео/東京.mkv")},
        {"Timecode", "0:00:02:10"},
        {"Comment", QString::fromUtf8("0:00:02:10 of /видео/東京.mkv")},
        {"Software", "Pictorel 4.1.3"}},
       true},
  };
  for (const TextCase& c : cases) {
    PictureEncoding encoding;
    encoding.format = PictureFormat::PNG;
    encoding.origin = originOf(c.source, c.recorded);
    const Bitmap picture = patterned(16, 9, Bitmap::Format::BGR24);
    const QString path = pathOf("origin.png");
    ASSERT_TRUE(WritePictureFile(picture, path, encoding).ok) << c.what;
    const DecodedPng decoded = decodePng(readFile(path));
    ASSERT_TRUE(decoded.ok) << c.what;
    EXPECT_EQ(decoded.bgr, packedBgr(picture)) << c.what;
    EXPECT_EQ(decoded.texts, c.expected) << c.what;
    // Source is always first in the expected lists, so element 0 is its chunk kind. Only Latin-1
    // text may stay in tEXt.
    ASSERT_FALSE(decoded.international.empty());
    EXPECT_EQ(decoded.international[0], c.sourceInternational)
        << c.what << ": tEXt for Latin-1, iTXt beyond it";
  }
}

// at() throws when a tag is missing, which fails the test. The date uses colons, while the
// fraction and the zone sit in separate tags. The pixel dimensions are LONGs that readExif turns
// into decimal text.
TEST_F(PictureOriginTest, JpegCarriesTheOriginAsExifThatLibexifReadsBack) {
  const Bitmap picture = patterned(64, 48, Bitmap::Format::BGR24);
  PictureEncoding encoding;
  encoding.format = PictureFormat::JPEG;
  encoding.jpegQuality = 90;
  encoding.origin = originOf(QStringLiteral("/videos/clip.mp4"), containerTime());
  const QString path = pathOf("origin.jpg");
  ASSERT_TRUE(WritePictureFile(picture, path, encoding).ok);

  const ExifTags tags = readExif(path);
  EXPECT_EQ(tags.ifd0.at(EXIF_TAG_DOCUMENT_NAME), "/videos/clip.mp4");
  EXPECT_EQ(tags.ifd0.at(EXIF_TAG_IMAGE_DESCRIPTION), "0:00:02:10 of /videos/clip.mp4");
  EXPECT_EQ(tags.ifd0.at(EXIF_TAG_SOFTWARE), "Pictorel 4.1.3");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_DATE_TIME_ORIGINAL), "2021:07:14 11:30:15");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_SUB_SEC_TIME_ORIGINAL), "250");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_OFFSET_TIME_ORIGINAL), "+02:00");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_EXIF_VERSION), "0231");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_PIXEL_X_DIMENSION), "64");
  EXPECT_EQ(tags.exif.at(EXIF_TAG_PIXEL_Y_DIMENSION), "48");
}

// With a local whole-second stamp, only the date and time tag is written. Both the sub-second tag
// and the offset tag must be absent.
TEST_F(PictureOriginTest, ACamcorderStampHasNoFractionAndNoZoneInExif) {
  PictureEncoding encoding;
  encoding.format = PictureFormat::JPEG;
  encoding.origin = originOf(QStringLiteral("/videos/holiday.avi"), camcorderStamp());
  const QString path = pathOf("dv.jpg");
  ASSERT_TRUE(WritePictureFile(patterned(32, 24, Bitmap::Format::BGR24), path, encoding).ok);
  const ExifTags tags = readExif(path);
  EXPECT_EQ(tags.exif.at(EXIF_TAG_DATE_TIME_ORIGINAL), "2004:05:01 11:15:20");
  EXPECT_EQ(tags.exif.count(EXIF_TAG_SUB_SEC_TIME_ORIGINAL), 0u);
  EXPECT_EQ(tags.exif.count(EXIF_TAG_OFFSET_TIME_ORIGINAL), 0u);
}

// This overload takes a format and a quality but no origin. Neither libexif nor a raw byte search
// may find an EXIF header.
TEST_F(PictureOriginTest, WithoutAnOriginTheFilesSayNothingOfIt) {
  const Bitmap picture = patterned(32, 24, Bitmap::Format::BGR24);
  ASSERT_TRUE(WritePictureFile(picture, pathOf("plain.jpg"), PictureFormat::JPEG, 80).ok);
  const ExifTags tags = readExif(pathOf("plain.jpg"));
  EXPECT_TRUE(tags.ifd0.empty());
  EXPECT_TRUE(tags.exif.empty());
  EXPECT_FALSE(readFile(pathOf("plain.jpg")).contains(QByteArray("Exif\0\0", 6)));

  PictureEncoding bmp;
  bmp.format = PictureFormat::BMP;
  bmp.origin = originOf(QStringLiteral("/videos/clip.mp4"), containerTime());
  ASSERT_TRUE(WritePictureFile(picture, pathOf("plain.bmp"), bmp).ok);
  // A BMP has a 54-byte header plus 24 rows of 32×3 = 96 bytes, a row size already a multiple of
  // four. The origin is dropped completely.
  EXPECT_EQ(readFile(pathOf("plain.bmp")).size(), 54 + 24 * 96) << "a BMP file stays as it was";
  EXPECT_FALSE(readFile(pathOf("plain.bmp")).contains("clip.mp4"));
}

// Encodes the same picture with and without the EXIF block.
TEST_F(PictureOriginTest, ExifWithTheOriginStillDecodesToThePicture) {
  // The APP1 marker sits between the JFIF header and the picture: the decoder steps over it.
  const Bitmap picture = patterned(40, 30, Bitmap::Format::BGR24);
  std::vector<uint8_t> plain, tagged;
  ASSERT_TRUE(encodeJpeg(picture, 95, plain));
  const std::vector<uint8_t> block =
      ExifBlock(originOf(QStringLiteral("/v/a.mp4"), containerTime()), 40, 30);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.data()), 6), QByteArray("Exif\0\0", 6));
  ASSERT_TRUE(encodeJpeg(picture, 95, block, tagged));
  // The same picture data after the markers: the files differ only by the block.
  EXPECT_EQ(tagged.size(), plain.size() + block.size() + 4);
  // Both files end with the same compressed picture data, so their last 1000 bytes match.
  EXPECT_TRUE(std::equal(plain.end() - 1000, plain.end(), tagged.end() - 1000));
}

namespace {

// Without an offset, the stamp is read on the local clock.
RecordingTime stampOn(QDate date, QTime time, std::optional<int> utcOffsetSeconds = {}) {
  RecordingTime when;
  when.Date = date;
  when.Time = time;
  when.UtcOffsetSeconds = utcOffsetSeconds;
  return when;
}

}  // namespace

struct PlausibleCase {
  const char* what;
  RecordingTime when;
  bool plausible;
};

// "now" is noon UTC. The earliest accepted moment is midnight on the first day of 1956, and
// moments up to a day after now pass. A stamp with an offset is first turned into UTC. For
// example, 23:00 at +14:00 is 09:00 UTC the next day, 21 hours ahead, so it passes. 23:00 at
// -10:00 is 09:00 UTC a day later still, 45 hours ahead, so it fails. An empty RecordingTime is
// never plausible.
TEST(RecordingTimeTextTest, OnlyADateFromTheFirstVideoRecordersToADayFromNowIsPlausible) {
  const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
  const PlausibleCase cases[] = {
      {"a DV stamp", camcorderStamp(), true},
      {"a phone's clip", containerTime(), true},
      {"a garbled stamp", stampOn(QDate(1739, 9, 23), QTime(0, 12, 44)), false},
      {"year 1 wrapped", stampOn(QDate(1955, 12, 31), QTime(23, 59, 59)), false},
      {"the first day of video recorders", stampOn(QDate(1956, 1, 1), QTime(0, 0)), true},
      {"before the Unix epoch is no error", stampOn(QDate(1969, 12, 23), QTime(8, 0)), true},
      {"year 9999 wrapped", stampOn(QDate(1893, 4, 2), QTime(10, 0)), false},
      {"a camera clock hours ahead", stampOn(QDate(2024, 6, 2), QTime(11, 0)), true},
      {"two days ahead", stampOn(QDate(2024, 6, 3), QTime(12, 0, 1)), false},
      {"year 9999", stampOn(QDate(9999, 12, 31), QTime(23, 59, 59)), false},
      // A moment compares as a moment: the same wall clock is within the day east of UTC, beyond
      // it west of UTC.
      {"tomorrow far east", stampOn(QDate(2024, 6, 2), QTime(23, 0), 14 * 3600), true},
      {"tomorrow far west", stampOn(QDate(2024, 6, 2), QTime(23, 0), -10 * 3600), false},
      {"no date at all", RecordingTime{}, false},
  };
  for (const PlausibleCase& c : cases)
    EXPECT_EQ(IsPlausibleRecordingTime(c.when, now), c.plausible) << c.what;
}

// Whatever the format, a recording time that cannot be true stays out of the file and the rest
// of the origin is written all the same.
TEST_F(PictureOriginTest, AnImpossibleRecordingTimeIsLeftOutOfJpegAndPng) {
  // One stamp is before the accepted range and one is far in the future at offset zero.
  const RecordingTime impossible[] = {stampOn(QDate(1739, 9, 23), QTime(0, 12, 44)),
                                      stampOn(QDate(2200, 1, 1), QTime(0, 0), 0)};
  const Bitmap picture = patterned(16, 9, Bitmap::Format::BGR24);
  for (const RecordingTime& when : impossible) {
    // SCOPED_TRACE tags every failure with the stamp that caused it.
    SCOPED_TRACE(IsoDateTimeText(when).toStdString());
    PictureEncoding encoding;
    encoding.origin = originOf(QStringLiteral("/videos/clip.avi"), when);

    encoding.format = PictureFormat::JPEG;
    ASSERT_TRUE(WritePictureFile(picture, pathOf("clip.jpg"), encoding).ok);
    const ExifTags tags = readExif(pathOf("clip.jpg"));
    EXPECT_EQ(tags.exif.count(EXIF_TAG_DATE_TIME_ORIGINAL), 0u);
    EXPECT_EQ(tags.exif.count(EXIF_TAG_OFFSET_TIME_ORIGINAL), 0u);
    // The rest of the origin is still written: DocumentName is still present.
    EXPECT_EQ(tags.ifd0.at(EXIF_TAG_DOCUMENT_NAME), "/videos/clip.avi");

    encoding.format = PictureFormat::PNG;
    ASSERT_TRUE(WritePictureFile(picture, pathOf("clip.png"), encoding).ok);
    const DecodedPng decoded = decodePng(readFile(pathOf("clip.png")));
    ASSERT_TRUE(decoded.ok);
    // Creation Time is missing from the list, but everything else is in the order the writer
    // normally uses.
    const std::vector<std::pair<QString, QString>> expected = {
        {"Source", "/videos/clip.avi"},
        {"Timecode", "0:00:02:10"},
        {"Comment", "0:00:02:10 of /videos/clip.avi"},
        {"Software", "Pictorel 4.1.3"}};
    EXPECT_EQ(decoded.texts, expected);
  }
}

struct TextFormCase {
  RecordingTime when;
  const char* exif;
  const char* subSecond;
  const char* offset;
  const char* iso;
};

TEST(RecordingTimeTextTest, ExifAndIsoFormsSayWhatTheSourceKnows) {
  // An offset of -(3 h 30 min) = -12600 s prints as "-03:30", and 5 ms prints as "005", padded to
  // three digits.
  RecordingTime west = containerTime();
  west.UtcOffsetSeconds = -(3 * 3600 + 30 * 60);
  west.Time = QTime(23, 59, 59, 5);
  // An empty RecordingTime gives empty text in every form.
  const TextFormCase cases[] = {
      {containerTime(), "2021:07:14 11:30:15", "250", "+02:00", "2021-07-14T11:30:15.250+02:00"},
      {camcorderStamp(), "2004:05:01 11:15:20", "", "", "2004-05-01T11:15:20"},
      {west, "2021:07:14 23:59:59", "005", "-03:30", "2021-07-14T23:59:59.005-03:30"},
      {RecordingTime{}, "", "", "", ""},
  };
  for (const TextFormCase& c : cases) {
    EXPECT_EQ(ExifDateTimeText(c.when), c.exif);
    EXPECT_EQ(ExifSubSecondText(c.when), c.subSecond);
    EXPECT_EQ(ExifOffsetText(c.when), c.offset);
    EXPECT_EQ(IsoDateTimeText(c.when), c.iso);
  }
}

struct LocalCase {
  const char* zone;
  QDateTime created;
  int64_t frameTime;
  QDate date;
  QTime time;
  int offsetSeconds;
};

TEST(RecordingTimeTextTest, ACreationTimePlusTheFrameTimeReadsOnTheLocalClock) {
  const LocalCase cases[] = {
      // 09:30:15.250 UTC in a zone two hours east, 1.5 s into the clip.
      {"XYZ-02:00", QDateTime(QDate(2021, 7, 14), QTime(9, 30, 15, 250), Qt::UTC), 15'000'000,
       QDate(2021, 7, 14), QTime(11, 30, 16, 750), 7200},
      // A clip begun a second before clocks went forward: its third second is in summer time.
      {"CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2021, 3, 28), QTime(0, 59, 59), Qt::UTC),
       20'000'000, QDate(2021, 3, 28), QTime(3, 0, 1), 7200},
      // West of UTC the day can go back.
      {"ABC+05:00", QDateTime(QDate(2021, 1, 1), QTime(2, 0, 0), Qt::UTC), 0, QDate(2020, 12, 31),
       QTime(21, 0, 0), -18000},
  };
  for (const LocalCase& c : cases) {
    const TimeZoneForTest zone(c.zone);
    const RecordingTime when = LocalRecordingTime(c.created, c.frameTime);
    EXPECT_EQ(when.Date, c.date) << c.zone;
    EXPECT_EQ(when.Time, c.time) << c.zone;
    EXPECT_EQ(when.UtcOffsetSeconds, c.offsetSeconds) << c.zone;
    EXPECT_FALSE(when.WholeSeconds);
  }
}
