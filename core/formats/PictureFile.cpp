/*
 * Turns a Bitmap into JPEG or BMP bytes and writes picture files through a hidden temporary file
 * that is renamed over the target. WritePictureFile first filters the picture's origin through
 * WrittenOrigin. For BMP, it streams the header and rows straight to the temporary file's
 * descriptor with a flush. For JPEG and PNG, it encodes into memory, with an EXIF block or text
 * entries when there is an origin, and then hands the bytes to writeFileAtomically. libjpeg errors
 * leave compressJpeg through longjmp, and vector growth failures become libjpeg errors.
 */
#include "core/formats/PictureFile.h"
#include "core/sources/TimingTrace.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

#include "core/Log.h"
#include "core/formats/ExifBlock.h"
#include "core/formats/StaleTemporaries.h"

// libjpeg's headers need <cstdio> first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// Every failure message names the target path.
QString failureText(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot write the file \"%1\": %2").arg(path, reason);
}

QString errnoText(int error) {
  return QString::fromStdString(std::generic_category().message(error));
}

PictureWriteResult failure(const QString& path, const QString& reason) {
  return PictureWriteResult{false, failureText(path, reason)};
}

// ---- JPEG through libjpeg, into a growing vector

struct JpegErrorManager {
  // pub must stay the first member: cinfo->err points at it and is cast back to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return; the formatted message travels back to compressJpeg's
// setjmp.
void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpegIgnoreMessage(j_common_ptr) {}  // warnings would go to stderr otherwise

// pub comes first for the same cast as in JpegErrorManager.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
  size_t initialSize;
};

// Catches the exception so that none crosses libjpeg's C frames; callers turn false into a libjpeg
// error.
bool growVector(std::vector<uint8_t>& out, size_t size) {
  try {
    out.resize(size);
    return true;
  } catch (const std::exception&) {
    LogCaughtException(lcCore, "picture buffer");
    return false;
  }
}

void vectorInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  if (!growVector(*dest->out, dest->initialSize)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->out->data();
  // Hands libjpeg the whole vector as free space.
  dest->pub.free_in_buffer = dest->out->size();
}

boolean vectorEmpty(j_compress_ptr cinfo) {
  // libjpeg calls this only when the whole buffer is full.
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const size_t used = dest->out->size();
  // The buffer is full, so its size is the used count. Example: 65,536 bytes grow to 131,072. The
  // pointers are taken again because the resize may move the data.
  if (!growVector(*dest->out, used * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void vectorTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  // Trims the vector to the bytes actually written.
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

// Only trivially destructible locals live here: the error manager leaves through longjmp.
bool compressJpeg(const Bitmap& picture, int quality, const std::vector<uint8_t>& exifBlock,
                  std::vector<uint8_t>& out, char* message) {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  VectorDestination dest;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpegErrorExit;
  err.pub.output_message = jpegIgnoreMessage;
  err.message[0] = '\0';
  // setjmp returns nonzero when jpegErrorExit jumps back; the message is copied out and libjpeg's
  // memory is released.
  if (setjmp(err.jump)) {
    std::memcpy(message, err.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);

  dest.pub.init_destination = vectorInit;
  dest.pub.empty_output_buffer = vectorEmpty;
  dest.pub.term_destination = vectorTerm;
  dest.out = &out;
  dest.initialSize =
      std::max<size_t>(size_t(1) << 16, size_t(picture.Width()) * size_t(picture.Height()) / 2);
  cinfo.dest = &dest.pub;

  cinfo.image_width = JDIMENSION(picture.Width());
  cinfo.image_height = JDIMENSION(picture.Height());
  const bool packed = picture.PixelFormat() == Bitmap::Format::BGR24;
  cinfo.input_components = packed ? 3 : 4;
  cinfo.in_color_space = packed ? JCS_EXT_BGR : JCS_EXT_BGRX;  // before jpeg_set_defaults
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Written after jpeg_start_compress, which has already put out the start marker and the JFIF
  // header, so the EXIF APP1 marker follows them.
  if (!exifBlock.empty())
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exifBlock.data(), unsigned(exifBlock.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    // The cast is only for libjpeg's non-const row type; the rows are only read.
    JSAMPROW row = const_cast<JSAMPROW>(picture.Row(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---- BMP: 24 bits per pixel, bottom-up rows padded to 4 bytes, behind the 54-byte header

void putU16(uint8_t* p, uint16_t v) {
  // Little-endian, as BMP headers store their fields.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void putU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The 14-byte file header followed by the 40-byte info header.
constexpr size_t BmpHeaderSize = 14 + 40;

// The process's file creation mask, read without changing it (umask() would, for every thread).
mode_t currentUmask() {
  // Parses the octal "Umask:" line. 022 is used when the file cannot be opened or has no such
  // line.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mode_t(mask);
  }
  return 022;
}

// Each call writes at most 1 GiB; an interrupted call is retried, and a short write continues from
// where it stopped.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, std::min<size_t>(size, size_t(1) << 30));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= size_t(written);
  }
  return true;
}

// Writes every byte the buffers hold, in order, going on after a short write.
bool writeAllVectored(int fd, iovec* buffers, int count, size_t bytes) {
  while (bytes > 0) {
    const ssize_t written = ::writev(fd, buffers, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skips the buffers already written and trims the partly written one. Example: three rows of
    // 100 bytes with 250 written leave the third row starting 50 bytes in. The caller's array is
    // changed.
    bytes -= size_t(written);
    size_t done = size_t(written);
    while (count > 0 && done >= buffers->iov_len) {
      done -= buffers->iov_len;
      ++buffers;
      --count;
    }
    if (count > 0) {
      buffers->iov_base = static_cast<uint8_t*>(buffers->iov_base) + done;
      buffers->iov_len -= done;
    }
  }
  return true;
}

}  // namespace

// The same as the other overload with no EXIF block.
bool encodeJpeg(const Bitmap& picture, int jpegQuality, std::vector<uint8_t>& out,
                QString* errorText) {
  return encodeJpeg(picture, jpegQuality, {}, out, errorText);
}

bool encodeJpeg(const Bitmap& picture, int jpegQuality, const std::vector<uint8_t>& exifBlock,
                std::vector<uint8_t>& out, QString* errorText) {
  if (picture.IsEmpty()) {
    if (errorText) *errorText = QStringLiteral("the picture is empty");
    return false;
  }
  char message[JMSG_LENGTH_MAX];
  // Larger blocks cannot fit in one APP1 marker.
  if (exifBlock.size() > MaxExifBlockBytes) {
    if (errorText) *errorText = QStringLiteral("the EXIF block is too large");
    return false;
  }
  // Quality is clamped, so 0 becomes 1 and 150 becomes 100. `out` is cleared on failure because it
  // may hold part of the output.
  if (!compressJpeg(picture, std::clamp(jpegQuality, 1, 100), exifBlock, out, message)) {
    out.clear();
    if (errorText)
      *errorText = QStringLiteral("JPEG encoding failed: %1").arg(QString::fromUtf8(message));
    return false;
  }
  return true;
}

namespace {

// The 54 bytes before the pixels, and the size of a stored row; false (with the reason) when the
// picture cannot be a BMP file.
bool bmpHeader(const Bitmap& picture, uint8_t (&h)[BmpHeaderSize], size_t& rowSize,
               uint64_t& fileSize, QString* errorText) {
  if (picture.IsEmpty()) {
    if (errorText) *errorText = QStringLiteral("the picture is empty");
    return false;
  }
  const int width = picture.Width();
  const int height = picture.Height();
  // Example: width 5 gives 15 bytes, padded to 16.
  rowSize = (size_t(width) * 3 + 3) & ~size_t(3);
  fileSize = BmpHeaderSize + uint64_t(rowSize) * uint64_t(height);
  // The BMP size field is 32 bits.
  if (fileSize > std::numeric_limits<uint32_t>::max()) {
    if (errorText) *errorText = QStringLiteral("the picture is too large for a BMP file");
    return false;
  }
  std::memset(h, 0, sizeof h);  // colours used and important colours stay 0
  h[0] = 'B';
  h[1] = 'M';
  putU32(h + 2, uint32_t(fileSize));
  putU32(h + 10, uint32_t(BmpHeaderSize));  // offset of the pixels
  putU32(h + 14, 40);                       // size of the info header
  putU32(h + 18, uint32_t(width));
  putU32(h + 22, uint32_t(height));  // positive: rows stored bottom-up
  putU16(h + 26, 1);                 // planes
  putU16(h + 28, 24);                // bits per pixel
  putU32(h + 30, 0);                 // no compression
  // The size of the pixel data.
  putU32(h + 34, uint32_t(rowSize * size_t(height)));
  putU32(h + 38, uint32_t(BmpPixelsPerMeter));
  putU32(h + 42, uint32_t(BmpPixelsPerMeter));
  return true;
}

// Row y of the picture as stored: 24 bits a pixel, zero padding to `rowSize`.
void storeBmpRow(const Bitmap& picture, int y, uint8_t* dst, size_t rowSize) {
  const int width = picture.Width();
  const uint8_t* src = picture.Row(y);
  if (picture.PixelFormat() == Bitmap::Format::BGR24) {
    std::memcpy(dst, src, size_t(width) * 3);
  } else {
    // Drops each pixel's fourth byte.
    for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  // The padding bytes are written as zeros, not left as they were.
  std::memset(dst + size_t(width) * 3, 0, rowSize - size_t(width) * 3);
}

// Writes the whole file to `fd`, the rows bottom-up. Packed rows that need no padding go out
// straight from the picture (no file-sized copy, whose page faults cost more than the write);
// others through a small buffer of stored rows.
bool writeBmp(int fd, const Bitmap& picture, const uint8_t (&header)[BmpHeaderSize],
              size_t rowSize) {
  if (!writeAll(fd, header, BmpHeaderSize)) return false;
  const int height = picture.Height();
  // Direct only when a stored row needs no padding (width × 3 a multiple of 4), so each row can be
  // written as it is in memory.
  const bool direct =
      picture.PixelFormat() == Bitmap::Format::BGR24 && size_t(picture.Width()) * 3 == rowSize;
  if (direct) {
    constexpr int Batch = 256;  // well under IOV_MAX
    iovec rows[Batch];
    // Starts from the bottom row, because BMP rows run bottom-up.
    for (int y = height - 1; y >= 0;) {
      int count = 0;
      size_t bytes = 0;
      for (; count < Batch && y >= 0; ++count, --y) {
        rows[count].iov_base = const_cast<uint8_t*>(picture.Row(y));
        rows[count].iov_len = rowSize;
        bytes += rowSize;
      }
      if (!writeAllVectored(fd, rows, count, bytes)) return false;
    }
    return true;
  }
  // About 1 MiB of rows per write, from 1 to 4,096 rows: 1,920 pixels wide gives rows of 5,760
  // bytes and 182 rows per chunk.
  const int rowsPerChunk = int(std::clamp<size_t>((size_t(1) << 20) / rowSize, 1, 4096));
  std::vector<uint8_t> chunk(rowSize * size_t(rowsPerChunk));
  for (int y = height - 1; y >= 0;) {
    int count = 0;
    for (; count < rowsPerChunk && y >= 0; ++count, --y)
      storeBmpRow(picture, y, chunk.data() + size_t(count) * rowSize, rowSize);
    if (!writeAll(fd, chunk.data(), size_t(count) * rowSize)) return false;
  }
  return true;
}

}  // namespace

// bmpHeader already limits the file to 32-bit sizes, so the buffer size fits. Picture row y goes
// to stored row height − 1 − y.
bool encodeBmp(const Bitmap& picture, std::vector<uint8_t>& out, QString* errorText) {
  uint8_t header[BmpHeaderSize];
  size_t rowSize = 0;
  uint64_t fileSize = 0;
  if (!bmpHeader(picture, header, rowSize, fileSize, errorText)) return false;
  try {
    out.resize(size_t(fileSize));
  } catch (const std::exception&) {
    LogCaughtException(lcCore, "BMP buffer");
    if (errorText) *errorText = errnoText(ENOMEM);
    return false;
  }
  std::memcpy(out.data(), header, BmpHeaderSize);
  uint8_t* pixels = out.data() + BmpHeaderSize;
  const int height = picture.Height();
  for (int y = 0; y < height; ++y)
    storeBmpRow(picture, y, pixels + size_t(height - 1 - y) * rowSize, rowSize);
  return true;
}

namespace {

PictureWriteResult writeFileAtomicallyWith(const QString& path,
                                           const std::function<bool(int fd)>& writeBody,
                                           bool syncToDisk) {
  QByteArray target = QFile::encodeName(path);
  // An empty encoded name fails as ENOENT.
  if (target.isEmpty()) return failure(path, errnoText(ENOENT));

  // Write through a symbolic link, as opening the file for writing would.
  struct stat info;
  if (::lstat(target.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // When the link cannot be resolved, the link's own path is kept, and rename later replaces the
    // link itself.
    if (char* resolved = ::realpath(target.constData(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  mode_t mode;
  if (::stat(target.constData(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return failure(path, errnoText(EISDIR));
    // A new file gets 0666 less the umask, as open() with 0666 would give.
    mode = info.st_mode & 0777;
  } else {
    mode = 0666 & ~currentUmask();
  }

  // Without a slash, slash is −1, so the folder is empty and the temporary file goes in the
  // working directory; "." is then passed for the stale-file cleanup.
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = target.left(slash + 1);
  const QByteArray name = target.mid(slash + 1);
  // A path ending in '/' names no file.
  if (name.isEmpty()) return failure(path, errnoText(EISDIR));
  // Hidden, beside the target (rename only works within one file system).
  QByteArray temp = folder + PictureTemporaryTemplate(name);
  RemoveStaleTemporaries(QFile::decodeName(folder.isEmpty() ? QByteArray(".") : folder),
                         PictureTemporaryPattern());

  // mkostemp fills in the template in place and creates the file with owner-only permissions;
  // fchmod sets the final mode below.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure(path, errnoText(errno));

  int error = 0;
  errno = 0;
  // Steps run in order and the first error is kept. A failed body with errno still 0 counts as
  // EIO.
  if (!writeBody(fd))
    error = errno != 0 ? errno : EIO;
  else if (::fchmod(fd, mode) != 0)
    error = errno;
  else if (syncToDisk) {
    TraceMark("picture written, flushing");
    // File systems that cannot flush say so with EINVAL or ENOTSUP.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
    TraceMark("picture flushed");
  }
  // A close error counts only when nothing failed before it.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  // Renamed only when every step succeeded, so the target is replaced in one step: a reader sees
  // the old file or the complete new one.
  if (error == 0 && ::rename(temp.constData(), target.constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.constData());
    return failure(path, errnoText(error));
  }
  return PictureWriteResult{true, {}};
}

}  // namespace

PictureWriteResult writeFileAtomically(const QString& path, const uint8_t* data, size_t size,
                                       bool syncToDisk) {
  return writeFileAtomicallyWith(
      path, [&](int fd) { return writeAll(fd, data, size); }, syncToDisk);
}

PictureWriteResult WritePictureFile(const Bitmap& picture, const QString& path,
                                    PictureFormat format, int jpegQuality) {
  PictureEncoding encoding;
  encoding.format = format;
  encoding.jpegQuality = jpegQuality;
  return WritePictureFile(picture, path, encoding);
}

PictureWriteResult WritePictureFile(const Bitmap& picture, const QString& path,
                                    const PictureEncoding& encoding) {
  QString reason;
  std::vector<uint8_t> bytes;
  // Every origin written passes here, whatever its source: a date no frame can have been filmed
  // on (a clock never set, a value read wrong) stays out of the file.
  std::optional<PictureOrigin> origin;
  // Checked against the current UTC time.
  if (encoding.origin) origin = WrittenOrigin(*encoding.origin, QDateTime::currentDateTimeUtc());
  switch (encoding.format) {
    case PictureFormat::BMP: {
      uint8_t header[BmpHeaderSize];
      size_t rowSize = 0;
      uint64_t fileSize = 0;
      // The header is built before any temporary file exists, so a picture too large for BMP
      // creates none. BMP is always flushed to disk.
      if (!bmpHeader(picture, header, rowSize, fileSize, &reason)) return failure(path, reason);
      return writeFileAtomicallyWith(
          path, [&](int fd) { return writeBmp(fd, picture, header, rowSize); }, true);
    }
    case PictureFormat::JPEG: {
      std::vector<uint8_t> exif;
      // An empty block, when ExifBlock fails, gives a JPEG without EXIF.
      if (origin) exif = ExifBlock(*origin, picture.Width(), picture.Height());
      if (!encodeJpeg(picture, encoding.jpegQuality, exif, bytes, &reason))
        return failure(path, reason);
      break;
    }
    case PictureFormat::PNG: {
      std::vector<PngText> texts;
      if (origin) texts = PngTextEntries(*origin);
      if (!encodePng(picture, encoding.pngCompression, texts, bytes, &reason))
        return failure(path, reason);
      break;
    }
  }
  // JPEG and PNG are written here from memory, with writeFileAtomically's default flush setting.
  return writeFileAtomically(path, bytes.data(), bytes.size());
}
