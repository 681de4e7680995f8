/*
 * Encodes a Bitmap as PNG into a byte vector through libpng. Output goes through a PngSink that
 * appends to the vector and keeps libpng's error text. encodePng refuses an empty picture,
 * converts the text pairs into png_text chunks held by TextChunks, clamps the level, and calls
 * compressPng, which writes the header, the text, the rows and the end. A libpng error arrives in
 * pngFail, which records the message and longjmps back to compressPng's setjmp; there libpng's
 * structures are freed and false is returned, and encodePng then clears the partial output.
 */
#include "core/formats/PngFile.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "core/Log.h"
#include "core/formats/Bitmap.h"

namespace {

struct PngSink {
  std::vector<uint8_t>* out;
  // Filled by pngFail or by compressPng's own out-of-memory cases; snprintf cuts a longer text to
  // 255 characters plus its terminator.
  char message[256];
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    // A throw from insert is caught here and turned into png_error, which goes through pngFail to
    // compressPng's setjmp, so the exception never unwinds through libpng.
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::exception&) {
    LogCaughtException(lcCore, "PNG buffer");
    png_error(png, "out of memory");
  }
}

// Output goes to memory, so there is nothing to flush.
void pngFlush(png_structp) {}

void pngFail(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "");
  // Does not return: control resumes at compressPng's setjmp, which then gets a nonzero value.
  png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp message) {
  qCInfo(lcCore) << "PNG encoder:" << message;
}

// The chunks as libpng takes them; the byte arrays they point into outlive the encoding.
struct TextChunks {
  std::vector<QByteArray> bytes;
  std::vector<png_text> chunks;
};

bool isKeyword(const QString& keyword) {
  // PNG keyword rules: 1 to 79 characters, no leading, trailing or doubled space, and only
  // printable Latin-1 (32 to 126, 161 to 255).
  if (keyword.isEmpty() || keyword.size() > 79 || keyword.startsWith(u' ') ||
      keyword.endsWith(u' ') || keyword.contains(QStringLiteral("  ")))
    return false;
  return std::all_of(keyword.begin(), keyword.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 32 && u <= 126) || (u >= 161 && u <= 255);
  });
}

bool isLatin1Text(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    // Newline is the only control character allowed; anything else, or any character above 255,
    // sends the text to UTF-8 instead.
    return u == u'\n' || (u >= 32 && u <= 126) || (u >= 161 && u <= 255);
  });
}

TextChunks textChunks(const std::vector<PngText>& texts) {
  TextChunks t;
  // Two byte arrays per text; reserving them up front keeps the vector from reallocating while
  // chunks hold pointers into earlier arrays.
  t.bytes.reserve(texts.size() * 2);
  for (const auto& [keyword, text] : texts) {
    if (!isKeyword(keyword)) {
      qCWarning(lcCore) << "PNG text chunk left out, its keyword cannot be stored:" << keyword;
      continue;
    }
    png_text chunk;
    // Zeroes the fields not set below, such as the iTXt language fields, so they are empty rather
    // than garbage.
    std::memset(&chunk, 0, sizeof chunk);
    const bool latin1 = isLatin1Text(text);
    t.bytes.push_back(keyword.toLatin1());
    chunk.key = t.bytes.back().data();
    t.bytes.push_back(latin1 ? text.toLatin1() : text.toUtf8());
    chunk.text = t.bytes.back().data();
    chunk.text_length = size_t(t.bytes.back().size());
    // Latin-1 text becomes an uncompressed tEXt chunk, any other text an uncompressed iTXt chunk.
    chunk.compression = latin1 ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    t.chunks.push_back(chunk);
  }
  return t;
}

// Only trivially destructible locals live here: libpng leaves through longjmp.
bool compressPng(const Bitmap& picture, int level, TextChunks& texts, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, pngFail, pngWarn);
  if (!png) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the first pass; it returns nonzero when pngFail jumps back, and both that
  // case and a missing info end here.
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) std::snprintf(sink.message, sizeof sink.message, "out of memory");
    // When info could not be created, only the write struct is destroyed.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &sink, pngWrite, pngFlush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, png_uint_32(picture.Width()), png_uint_32(picture.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!texts.chunks.empty()) png_set_text(png, info, texts.chunks.data(), int(texts.chunks.size()));
  png_write_info(png, info);
  png_set_bgr(png);  // our rows are blue, green, red
  // libpng drops the fourth byte of each BGRx32 pixel, so each row matches the 3-byte RGB that
  // IHDR declares.
  if (picture.PixelFormat() == Bitmap::Format::BGRx32) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < picture.Height(); ++y)
    png_write_row(png, const_cast<png_bytep>(picture.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encodePng(const Bitmap& picture, int compressionLevel, const std::vector<PngText>& texts,
               std::vector<uint8_t>& out, QString* errorText) {
  out.clear();
  if (picture.IsEmpty()) {
    if (errorText) *errorText = QStringLiteral("the picture is empty");
    return false;
  }
  TextChunks chunks = textChunks(texts);
  PngSink sink{&out, {}};
  // The level is clamped to zlib's range: 12 becomes 9, and -1 becomes 0.
  if (!compressPng(picture, std::clamp(compressionLevel, MinPngCompression, MaxPngCompression),
                   chunks, sink)) {
    // The sink may already have appended part of a file before the error, so that is discarded
    // here.
    out.clear();
    if (errorText)
      *errorText = QStringLiteral("PNG encoding failed: %1").arg(QString::fromUtf8(sink.message));
    return false;
  }
  return true;
}
